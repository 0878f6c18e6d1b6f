// SPDX-License-Identifier: Apache-2.0
// The profile half of the application, apart so that programs without a
// profile need no registry.
#include "platform/framework/WinApp.h"

#include "platform/win32/Registry.h"

// Keeps per-user settings as registry values under HKEY_CURRENT_USER, with one key per section
// below GetProfileKey(). The readers open that key without creating it and fall back to the
// caller's default when the key or entry is missing or has another type. The writers create the
// key when it is not there and turn the registry's result into TRUE or FALSE. Each call opens and
// closes its own key, so no handle is shared between calls.
std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* lpszDefault) const
{
    std::string def = lpszDefault ? lpszDefault : "";
    HKEY key = nullptr;
    std::string path = GetProfileKey() + "\\" + section;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return def;
    DWORD type = 0, size = 0;
    std::string out = def;
    // The first query passes no buffer and learns only the type and size; anything but REG_SZ
    // leaves the default in out.
    if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ) {
        std::string buf(size + 1, '\0');
        DWORD cb = size;
        if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&buf[0]), &cb) ==
            ERROR_SUCCESS) {
            // cb now holds the bytes read, stored terminator included: "abc" gives 4, which the
            // loop cuts to 3 characters. A stored empty string comes back empty, not as the
            // default.
            buf.resize(cb);
            while (!buf.empty() && buf.back() == '\0')
                buf.pop_back();
            out = buf;
        }
    }
    RegCloseKey(key);
    return out;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) const
{
    HKEY key = nullptr;
    std::string path = GetProfileKey() + "\\" + section;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    LONG r;
    // Null removes the entry, while "" is stored as an empty string.
    if (value == nullptr) {
        r = RegDeleteValueA(key, entry);
    } else {
        r = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::char_traits<char>::length(value) + 1));
    }
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? TRUE : FALSE;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int nDefault) const
{
    HKEY key = nullptr;
    std::string path = GetProfileKey() + "\\" + section;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return static_cast<UINT>(nDefault);
    DWORD type = 0, v = 0, cb = sizeof(v);
    UINT out = static_cast<UINT>(nDefault);
    if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&v), &cb) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
        out = v;
    RegCloseKey(key);
    return out;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int nValue) const
{
    HKEY key = nullptr;
    std::string path = GetProfileKey() + "\\" + section;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return FALSE;
    // A negative number keeps its bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns that
    // as a UINT.
    DWORD v = static_cast<DWORD>(nValue);
    LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? TRUE : FALSE;
}
