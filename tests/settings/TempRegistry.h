// SPDX-License-Identifier: Apache-2.0
// A private registry folder for one test: PRESSLET_CONFIG_DIR points at a
// fresh temporary folder and the registry layer is reopened there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/win32/Registry.h"

// Gives a test its own registry storage and removes it afterwards, with free functions beside it
// that reach single values without the settings classes. It must be built before the code under
// test first uses the registry and outlive its last use. The environment variable and the registry
// layer belong to the whole process, so two of these objects must not overlap. The helpers open
// and close a key on each call and report failure as false.
class CTempRegistry
{
public:
    CTempRegistry()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/presslet-settings-XXXXXX";
        if (::mkdtemp(tmpl))
            m_dir = tmpl;
        // Only named here, not created.
        m_folder = m_dir + "/config";
        ::setenv("PRESSLET_CONFIG_DIR", m_folder.c_str(), 1);
        // Must follow setenv, or the layer would reopen on the previous folder.
        presslet::win32::ResetRegistry();
    }
    ~CTempRegistry()
    {
        // Done before the folder is deleted, so the layer no longer works on files inside it.
        presslet::win32::ResetRegistry();
        ::unsetenv("PRESSLET_CONFIG_DIR");
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a
        // destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
    // A copy would delete the same folder when it went away, while the other was still using it.
    CTempRegistry(const CTempRegistry&) = delete;
    CTempRegistry& operator=(const CTempRegistry&) = delete;

    const std::string& Folder() const { return m_folder; }

    // The bytes of every file of the folder, one after the other.
    std::string AllBytes() const
    {
        std::string all;
        // The order of the files is unspecified, so search the result for content and do not rely
        // on positions. A folder that does not exist makes this throw.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return all;
    }

private:
    std::string m_dir;
    std::string m_folder;
};

// Raw registry reads for checks.
inline bool ReadRegDword(HKEY root, const char* path, const char* name, DWORD& out)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &h) != 0)
        return false;
    DWORD type = 0, cb = sizeof out;
    const LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&out), &cb);
    RegCloseKey(h);
    // A value of another type or size counts as a failure, though out may have been written by
    // then.
    return rc == 0 && type == REG_DWORD && cb == sizeof out;
}

inline bool ReadRegString(HKEY root, const char* path, const char* name, std::string& out)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &h) != 0)
        return false;
    DWORD type = 0, cb = 0;
    // The first query only asks for the size, and the second fills a buffer of that size.
    LONG rc = RegQueryValueExA(h, name, nullptr, &type, nullptr, &cb);
    std::string buf(cb, '\0');
    if (rc == 0)
        rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &cb);
    RegCloseKey(h);
    if (rc != 0 || type != REG_SZ)
        return false;
    buf.resize(cb);
    // Drops one terminator if one was stored. Zeros further in are kept.
    if (!buf.empty() && buf.back() == '\0')
        buf.pop_back();
    out = buf;
    return true;
}

inline bool WriteRegString(HKEY root, const char* path, const char* name, const std::string& v)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != 0)
        return false;
    // The size leaves out the terminator, so an empty text is stored as zero bytes.
    const LONG rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.data()),
                                   static_cast<DWORD>(v.size()));
    RegCloseKey(h);
    return rc == 0;
}

inline bool WriteRegDword(HKEY root, const char* path, const char* name, DWORD v)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) != 0)
        return false;
    const LONG rc =
        RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(h);
    return rc == 0;
}

inline bool ValueExists(HKEY root, const char* path, const char* name)
{
    HKEY h = nullptr;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &h) != 0)
        return false;
    // Asks for neither type nor data, so a value of any type counts.
    const LONG rc = RegQueryValueExA(h, name, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(h);
    return rc == 0;
}
