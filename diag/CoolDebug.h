// SPDX-License-Identifier: Apache-2.0
// The developer's trace, written through the optional debug-log library.
// Without the library every call returns at once.
#pragma once

#include <cstdarg>

#include "platform/win32/Win32Types.h"

class CCoolDebug
{
public:
    using PFN_InitDbgUtils = int (*)(int, int);
    using PFN_dprintf = int (*)(const char*, ...);
    using PFN_SendQAMessage = int (*)(const char*, ...);
    using PFN_vdprintf = int (*)(const char*, va_list);
    using PFN_vdprintfSysError = int (*)(DWORD, const char*, va_list);
    using PFN_ldprintf = int (*)(const char*, ...);
    using PFN_SetLogFilename = int (*)(const char*);

    CCoolDebug();
    virtual ~CCoolDebug();
    CCoolDebug(const CCoolDebug&) = delete;
    CCoolDebug& operator=(const CCoolDebug&) = delete;

    // Loads the library and resolves its entry points.
    void Load();
    // Writes the three shut-down lines, unloads the library.
    void Unload();

    HMODULE m_hModule = nullptr;
    PFN_InitDbgUtils m_pfnInitDbgUtils = nullptr;
    PFN_dprintf m_pfndprintf = nullptr;
    PFN_SendQAMessage m_pfnSendQAMessage = nullptr;
    PFN_vdprintf m_pfnvdprintf = nullptr;
    PFN_vdprintfSysError m_pfnvdprintfSysError = nullptr;
    PFN_ldprintf m_pfnldprintf = nullptr;
    PFN_SetLogFilename m_pfnSetLogFilename = nullptr;
};

// The process-wide instance, loaded during static initialisation.
CCoolDebug& TheCoolDebug();

int DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
int DebugLogSysError(DWORD dwError, const char* format, ...) __attribute__((format(printf, 2, 3)));
