// SPDX-License-Identifier: Apache-2.0
// Registry stand-in: one SQLite database per root under the user's config
// folder ($PRESSLET_CONFIG_DIR, else $XDG_CONFIG_HOME/presslet, else
// ~/.config/presslet). Every call returns a Win32 error number.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

LONG RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                     REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                     LPDWORD lpdwDisposition);
LONG RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LONG RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                    DWORD cbData);
LONG RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                      LPBYTE lpData, LPDWORD lpcbData);
LONG RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                   LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LONG RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                   LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);
// Deletes a key that has no sub-keys, with its values.
LONG RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LONG RegCloseKey(HKEY hKey);

namespace presslet::win32 {
// Folder of the registry databases (created on demand).
const char* RegistryFolder();
// The key file of the stored secrets, kept in that folder beside them.
constexpr const char* kProtectionKeyFileName = "presslet-data.key";
// Close the open databases so that the next call reopens them, for example
// after a test moved PRESSLET_CONFIG_DIR. Everything written is then in the
// .db files themselves (their write-ahead logs are emptied); the same
// happens at exit.
void ResetRegistry();

// While one of these lives, the writes of every thread go into one
// transaction per database, committed when the last one ends: for loading
// thousands of values at once. Nested ones join the outer one.
class CRegistryBatch
{
public:
    CRegistryBatch();
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;
};

// How many transactions the registry has committed in this process (for
// the tests and the benchmarks).
unsigned long RegistryCommitCount();

// A stored file found damaged: moved aside under "<path>.damaged-<time>"
// (never over another file), so that a fresh one can be made. Returns the
// new name, or empty when it could not be moved.
std::string MoveDamagedFileAside(const std::string& path);
// Tells the user about a problem with the stored files. The default handler
// writes the text to standard error; the debug log installs one that also
// traces it.
void ReportStorageProblem(const std::string& text);
using StorageProblemHandler = void (*)(const char* text);
void SetStorageProblemHandler(StorageProblemHandler handler);
} // namespace presslet::win32
