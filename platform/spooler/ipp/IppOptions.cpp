#include "platform/spooler/ipp/IppOptions.h"

#include <cstdlib>

namespace presslet::spooler::ipp {

namespace {

bool ReadMs(const char* name, DWORD lo, DWORD hi, DWORD& out)
{
    const char* v = std::getenv(name);
    if (!v || !*v)
        return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(v, &end, 10);
    if (*end != '\0' || n < lo || n > hi)
        return false;
    out = static_cast<DWORD>(n);
    return true;
}

} // namespace

CIppOptions CIppOptions::FromEnvironment()
{
    CIppOptions o;
    ReadMs("PRESSLET_IPP_POLL_MS", 20, 60000, o.dwPollMs);
    ReadMs("PRESSLET_IPP_TIMEOUT_MS", 100, 600000, o.dwRequestMs);
    return o;
}

} // namespace presslet::spooler::ipp
