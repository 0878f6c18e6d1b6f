// SPDX-License-Identifier: Apache-2.0
// Last error, handle closing, events, critical sections and the no-op
// component-object calls.
#include "platform/win32/Kernel.h"

#include "platform/win32/KernelObject.h"

using presslet::win32::CEventObject;

namespace {
// Backs a small set of platform calls with standard C++ primitives and the process-wide handle
// table. Event calls turn a handle into a shared CEventObject, act on it and report failure
// through a per-thread error code. Successful calls here leave that code as it was, so it means
// something only after a failure. Critical sections go straight to the mutex inside the caller's
// structure and touch neither the table nor the error code.
thread_local DWORD t_dwLastError = ERROR_SUCCESS;

// Value of GetCurrentThread(); it names no table entry.
const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
} // namespace

DWORD GetLastError()
{
    return t_dwLastError;
}

void SetLastError(DWORD dwError)
{
    t_dwLastError = dwError;
}

BOOL CloseHandle(HANDLE hObject)
{
    // The pseudo handle is absent from the table, so without this test closing it would fail with
    // ERROR_INVALID_HANDLE.
    if (hObject == kCurrentThreadPseudo)
        return TRUE;
    // Only the table's reference goes; a call still holding the object's shared_ptr keeps it
    // alive. Closing the same handle twice fails the second time.
    if (!presslet::win32::RemoveObject(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Names are accepted and ignored: events here are private to the process.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR)
{
    auto ev = std::make_shared<CEventObject>(bManualReset != FALSE, bInitialState != FALSE);
    if (!ev->IsValid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    HANDLE h = presslet::win32::InsertObject(std::move(ev));
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return h;
}

namespace {
std::shared_ptr<CEventObject> EventFromHandle(HANDLE h)
{
    // The lookup also checks the type, so a live handle to another kind of object is refused like
    // a closed one.
    auto ev = presslet::win32::ReferenceObjectAs<CEventObject>(h);
    if (!ev)
        SetLastError(ERROR_INVALID_HANDLE);
    return ev;
}
} // namespace

BOOL SetEvent(HANDLE hEvent)
{
    auto ev = EventFromHandle(hEvent);
    if (!ev)
        return FALSE;
    ev->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto ev = EventFromHandle(hEvent);
    if (!ev)
        return FALSE;
    ev->Reset();
    return TRUE;
}

// The mutex is built by the structure's own constructor, so the structure must be a constructed
// C++ object, not raw memory.
void InitializeCriticalSection(LPCRITICAL_SECTION) {}

void DeleteCriticalSection(LPCRITICAL_SECTION) {}

void EnterCriticalSection(LPCRITICAL_SECTION lpCs)
{
    lpCs->m.lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCs)
{
    lpCs->m.unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCs)
{
    // The mutex is recursive, so the owning thread can enter again; each successful entry needs
    // its own LeaveCriticalSection.
    return lpCs->m.try_lock() ? TRUE : FALSE;
}

HRESULT CoInitialize(LPVOID)
{
    return S_OK;
}

void CoUninitialize() {}

HRESULT OleInitialize(LPVOID)
{
    return S_OK;
}

void OleUninitialize() {}
