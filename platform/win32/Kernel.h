// SPDX-License-Identifier: Apache-2.0
// Kernel stand-ins: events, threads, waits, critical sections, time, error
// texts and dynamic loading, with the platform's names and contracts.
#pragma once

#include <cstdarg>
#include <mutex>

#include "platform/win32/Win32Types.h"

// ---- last error (per thread) ----
DWORD GetLastError();
void SetLastError(DWORD dwError);

// ---- handles ----
BOOL CloseHandle(HANDLE hObject);

// ---- events ----
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// ---- waits ----
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);
void Sleep(DWORD dwMilliseconds);

// ---- threads ----
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpParameter);
constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 259;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The returned handle becomes signalled when the thread function returns.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
// Pseudo handle naming the calling thread (not in the handle table).
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);

// ---- critical sections (recursive) ----
struct CRITICAL_SECTION {
    std::recursive_mutex m;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
void InitializeCriticalSection(LPCRITICAL_SECTION lpCs);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCs);
void EnterCriticalSection(LPCRITICAL_SECTION lpCs);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCs);

// Scoped holder of a critical section.
class CCritSecLock
{
public:
    explicit CCritSecLock(CRITICAL_SECTION& cs) : m_cs(cs) { EnterCriticalSection(&m_cs); }
    ~CCritSecLock() { LeaveCriticalSection(&m_cs); }
    CCritSecLock(const CCritSecLock&) = delete;
    CCritSecLock& operator=(const CCritSecLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

// The same for a critical section that may be absent (null holds nothing).
class CMaybeLock
{
public:
    explicit CMaybeLock(CRITICAL_SECTION* pcs) : m_pcs(pcs)
    {
        if (m_pcs != nullptr)
            EnterCriticalSection(m_pcs);
    }
    ~CMaybeLock()
    {
        if (m_pcs != nullptr)
            LeaveCriticalSection(m_pcs);
    }
    CMaybeLock(const CMaybeLock&) = delete;
    CMaybeLock& operator=(const CMaybeLock&) = delete;

private:
    CRITICAL_SECTION* m_pcs;
};

// ---- time ----
DWORD GetTickCount();
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetLocalTime(LPSYSTEMTIME lpSystemTime);

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    char StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    char DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFF;
// The process's zone (TZ) now: biases in minutes, universal = local + bias.
// TIME_ZONE_ID_UNKNOWN for a zone without daylight saving; the transition
// dates are left empty.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation);
// With a null zone the process's time zone (TZ) is used.
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZone,
                                     const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime);

// ---- system information ----
constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;
BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize);

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInfo);

// ---- error texts ----
constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x00000400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;
constexpr DWORD LANG_NEUTRAL = 0x00;
constexpr DWORD SUBLANG_DEFAULT = 0x01;
constexpr DWORD MAKELANGID(DWORD p, DWORD s)
{
    return (s << 10) | p;
}
// Only FORMAT_MESSAGE_FROM_SYSTEM is served, from our own table of texts.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer receives a char* to release
// with LocalFree.
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, va_list* Arguments);
HANDLE LocalFree(HANDLE hMem);

// ---- dynamic loading ----
// "NAME.DLL" loads libname.so beside the executable first, then from the
// library path.
HMODULE LoadLibraryA(LPCSTR lpLibFileName);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// ---- component objects: nothing to do on this platform ----
HRESULT CoInitialize(LPVOID pvReserved);
void CoUninitialize();
HRESULT OleInitialize(LPVOID pvReserved);
void OleUninitialize();

// ---- settings-change broadcast ----
// Listeners registered here receive every broadcast sent with
// SendNotifyMessageA(HWND_BROADCAST, ...). Returns a cookie for removal.
using PFN_BROADCAST_LISTENER = void (*)(UINT msg, WPARAM wParam, LPARAM lParam, void* ctx);
int AddBroadcastListener(PFN_BROADCAST_LISTENER pfn, void* ctx);
void RemoveBroadcastListener(int cookie);
BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
