// SPDX-License-Identifier: Apache-2.0
// The process-wide debug-log object and the two log calls everything uses.
#include "diag/CoolDebug.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"

namespace {

void UnloadAtExit()
{
    TheCoolDebug().Unload();
}

// The entry points take a va_list; this builds one for a fixed line.
int CallWithArgs(CCoolDebug::PFN_vdprintf pfn, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = pfn(format, args);
    va_end(args);
    return result;
}

template <typename T> T Resolve(HMODULE hModule, const char* name)
{
    return reinterpret_cast<T>(GetProcAddress(hModule, name));
}

// Drops every entry point before the library goes, so none is called after.
void ForgetLibrary(CCoolDebug& d)
{
    d.m_pfnInitDbgUtils = nullptr;
    d.m_pfndprintf = nullptr;
    d.m_pfnSendQAMessage = nullptr;
    d.m_pfnvdprintf = nullptr;
    d.m_pfnvdprintfSysError = nullptr;
    d.m_pfnldprintf = nullptr;
    d.m_pfnSetLogFilename = nullptr;
    FreeLibrary(d.m_hModule);
    d.m_hModule = nullptr;
}

// Reaching the instance from a namespace-scope initialiser loads the library
// before main. This file also holds DebugLog, so every program that logs
// links it in and runs the initialiser.
const bool g_bCoolDebugReady = (TheCoolDebug(), true);

// Problems with the stored files go to the trace as well as to the user.
void StorageProblem(const char* text)
{
    std::fprintf(stderr, "presslet: %s\n", text);
    DebugLog("Storage: %s", text);
}
const bool g_bStorageProblemsTraced =
    (presslet::win32::SetStorageProblemHandler(&StorageProblem), true);

} // namespace

CCoolDebug::CCoolDebug() = default;

CCoolDebug::~CCoolDebug()
{
    Unload();
}

void CCoolDebug::Load()
{
    if (m_hModule != nullptr)
        return;
    m_hModule = LoadLibraryA("COOLDBG.DLL");
    if (m_hModule == nullptr)
        return;
    try {
        m_pfnInitDbgUtils = Resolve<PFN_InitDbgUtils>(m_hModule, "InitDbgUtils");
        m_pfndprintf = Resolve<PFN_dprintf>(m_hModule, "dprintf");
        m_pfnSendQAMessage = Resolve<PFN_SendQAMessage>(m_hModule, "SendQAMessage");
        m_pfnvdprintf = Resolve<PFN_vdprintf>(m_hModule, "vdprintf");
        m_pfnvdprintfSysError = Resolve<PFN_vdprintfSysError>(m_hModule, "vdprintfSysError");
        m_pfnldprintf = Resolve<PFN_ldprintf>(m_hModule, "ldprintf");
        m_pfnSetLogFilename = Resolve<PFN_SetLogFilename>(m_hModule, "SetLogFilename");
        if (m_pfnInitDbgUtils != nullptr)
            m_pfnInitDbgUtils(0, 16);
    } catch (...) {
        ForgetLibrary(*this);
        throw;
    }
}

void CCoolDebug::Unload()
{
    if (m_hModule == nullptr)
        return;
    if (m_pfnvdprintf != nullptr) {
        CallWithArgs(m_pfnvdprintf, "CCoolDebug::~CCoolDebug(): COOLDBG.DLL not unloaded.");
        CallWithArgs(m_pfnvdprintf, "CCoolDebug::~CCoolDebug(): FreeLibrary potentially being "
                                    "called in context of DllMain PROCESS_DETACH.");
        CallWithArgs(m_pfnvdprintf, "CCoolDebug::~CCoolDebug(): Other libraries may be "
                                    "prematurely unloaded on Windows 95 platform.");
    }
    ForgetLibrary(*this);
}

CCoolDebug& TheCoolDebug()
{
    // Never destroyed: the library is let go by the exit handler, and lines
    // logged by later destructors then simply do nothing.
    static CCoolDebug* const s_pInstance = [] {
        auto* p = new CCoolDebug();
        p->Load();
        std::atexit(UnloadAtExit);
        return p;
    }();
    return *s_pInstance;
}

int DebugLog(const char* format, ...)
{
    CCoolDebug& dbg = TheCoolDebug();
    if (dbg.m_pfnvdprintf == nullptr || format == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    const int result = dbg.m_pfnvdprintf(format, args);
    va_end(args);
    return result;
}

int DebugLogSysError(DWORD dwError, const char* format, ...)
{
    CCoolDebug& dbg = TheCoolDebug();
    if (dbg.m_pfnvdprintfSysError == nullptr)
        return 0;
    va_list args;
    va_start(args, format);
    const int result = dbg.m_pfnvdprintfSysError(dwError, format, args);
    va_end(args);
    return result;
}
