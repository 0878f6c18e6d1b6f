// SPDX-License-Identifier: Apache-2.0
// Computer name and system version.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/win32/Kernel.h"

// The host name up to its first dot (the short name), at most
// MAX_COMPUTERNAME_LENGTH characters, in the case the host gives it.
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize)
{
    if (!nSize || (!lpBuffer && *nSize != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    char szHost[HOST_NAME_MAX + 1] = {};
    if (::gethostname(szHost, sizeof szHost - 1) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::size_t cch = std::strcspn(szHost, ".");
    if (cch > MAX_COMPUTERNAME_LENGTH)
        cch = MAX_COMPUTERNAME_LENGTH;
    if (*nSize < cch + 1) {
        *nSize = static_cast<DWORD>(cch + 1);
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return FALSE;
    }
    std::memcpy(lpBuffer, szHost, cch);
    lpBuffer[cch] = '\0';
    *nSize = static_cast<DWORD>(cch);
    return TRUE;
}

// Always the NT family at version 10.0, which is what the program's
// version checks expect of a current system.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInfo)
{
    if (!lpVersionInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (lpVersionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    lpVersionInfo->dwMajorVersion = 10;
    lpVersionInfo->dwMinorVersion = 0;
    lpVersionInfo->dwBuildNumber = 19041;
    lpVersionInfo->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(lpVersionInfo->szCSDVersion, 0, sizeof lpVersionInfo->szCSDVersion);
    return TRUE;
}
