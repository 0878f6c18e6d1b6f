// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppOptions.h"

#include <cstdlib>

#include "platform/win32/Registry.h"

namespace presslet::spooler::ipp {

namespace {

// Builds the options in layers: the member defaults, then two per-user registry values, then two
// environment variables, so the last usable source wins. Both readers write to their output only
// after the range check, so a missing, malformed or out-of-range setting leaves the earlier
// layer's value standing.
bool ReadMs(const char* name, DWORD lo, DWORD hi, DWORD& out)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return false;
    char* end = nullptr;
    // The number must run to the end of the text: "250ms" stops at the m and is refused. "-1"
    // wraps to the largest unsigned long and fails against hi.
    unsigned long n = std::strtoul(v, &end, 10);
    if (*end != '\0' || n < lo || n > hi)
        return false;
    out = static_cast<DWORD>(n);
    return true;
}

bool ReadSetting(HKEY key, const char* name, DWORD lo, DWORD hi, DWORD& out)
{
    DWORD value = 0, type = 0, size = sizeof value;
    // size limits the read to four bytes; the type check refuses a short string that would fit in
    // them.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || value < lo || value > hi)
        return false;
    out = value;
    return true;
}

} // namespace

CIppOptions CIppOptions::FromEnvironment()
{
    CIppOptions o;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        ReadSetting(key, "nIppPollMs", 20, 60000, o.dwPollMs);
        ReadSetting(key, "nIppTimeoutMs", 100, 600000, o.dwRequestMs);
        RegCloseKey(key);
    }
    ReadMs("PRESSLET_IPP_POLL_MS", 20, 60000, o.dwPollMs);
    ReadMs("PRESSLET_IPP_TIMEOUT_MS", 100, 600000, o.dwRequestMs);
    return o;
}

} // namespace presslet::spooler::ipp
