// SPDX-License-Identifier: Apache-2.0
// Network resource entry points (connections with credentials, browsing),
// dispatched to the active spooler backend.
#pragma once

#include "platform/win32/Win32Types.h"

// Plain values, not bits: 3 is also 1 | 2, so a scope has to be compared with ==, as WNetOpenEnumA
// does.
constexpr DWORD RESOURCE_CONNECTED = 0x00000001;
constexpr DWORD RESOURCE_GLOBALNET = 0x00000002;
constexpr DWORD RESOURCE_REMEMBERED = 0x00000003;
constexpr DWORD RESOURCE_CONTEXT = 0x00000005;

constexpr DWORD RESOURCETYPE_ANY = 0x00000000;
constexpr DWORD RESOURCETYPE_DISK = 0x00000001;
constexpr DWORD RESOURCETYPE_PRINT = 0x00000002;

constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 0x00000001;
constexpr DWORD RESOURCEUSAGE_CONTAINER = 0x00000002;
constexpr DWORD RESOURCEUSAGE_ALL = 0x00000013;
// Ours, above the platform's bits: a shared printer that is a printer class.
constexpr DWORD RESOURCEUSAGE_PRINTER_CLASS = 0x00010000;

constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0x00000000;
constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 0x00000001;
constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 0x00000002;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 0x00000003;
constexpr DWORD RESOURCEDISPLAYTYPE_NETWORK = 0x00000006;

constexpr DWORD CONNECT_UPDATE_PROFILE = 0x00000001;
constexpr DWORD CONNECT_INTERACTIVE = 0x00000008;
constexpr DWORD CONNECT_PROMPT = 0x00000010;

// In entries from WNetEnumResourceA the strings lie in the caller's own buffer, so they are not
// freed singly and go stale when that buffer is reused.
struct NETRESOURCEA {
    DWORD dwScope;
    DWORD dwType;
    DWORD dwDisplayType;
    DWORD dwUsage;
    LPSTR lpLocalName;
    LPSTR lpRemoteName;
    LPSTR lpComment;
    LPSTR lpProvider;
};
using NETRESOURCE = NETRESOURCEA;
using LPNETRESOURCEA = NETRESOURCEA*;
using LPNETRESOURCE = NETRESOURCEA*;

// lpRemoteName names the server ("\\server" or "\\server\share"); the
// credentials are kept for that one server.
DWORD WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword, LPCSTR lpUserName,
                          DWORD dwFlags);
DWORD WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource,
                    LPHANDLE lphEnum);
// Set *lpcCount again before each call: it comes back as the number of entries delivered, and a 0
// passed in is refused with ERROR_INVALID_PARAMETER.
DWORD WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize);
// Needed once for each successful WNetOpenEnumA, even after the entries have run out.
DWORD WNetCloseEnum(HANDLE hEnum);
