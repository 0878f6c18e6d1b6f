// SPDX-License-Identifier: Apache-2.0
#include "notify/MultiHandleWaitThread.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/Helpers.h"
#include "diag/CoolDebug.h"

namespace {

// The object's handle, or null when there is no object or no handle to wait on.
HANDLE UsableHandle(const CWaitableHandle* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    HANDLE h = pObject->m_hWaitableHandle;
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

} // namespace

CMultiHandleWaitThread::CMultiHandleWaitThread(const char* pszName)
{
    m_szName[0] = '\0';
    if (pszName != nullptr) {
        std::strncpy(m_szName, pszName, sizeof m_szName - 1);
        m_szName[sizeof m_szName - 1] = '\0';
    }
    InitializeCriticalSection(&m_cs);
    InitializeCriticalSection(&m_csMaps);
    m_hChanged = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CMultiHandleWaitThread::~CMultiHandleWaitThread()
{
    if (m_hThread != nullptr) {
        SetEvent(m_hStop);
        WaitForSingleObject(m_hThread, kStopTimeout);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hChanged != nullptr)
        CloseHandle(m_hChanged);
    if (m_hStop != nullptr)
        CloseHandle(m_hStop);
    DeleteCriticalSection(&m_csMaps);
    DeleteCriticalSection(&m_cs);
}

DWORD CMultiHandleWaitThread::IdleTimeout()
{
    return IsWindowsNT() ? 30000 : 5000;
}

HRESULT CMultiHandleWaitThread::AddWaitableHandle(CWaitableHandle* pObject, DWORD_PTR dwContext)
{
    HANDLE h = UsableHandle(pObject);
    if (h == nullptr)
        return E_HANDLE;

    // Not m_cs: a handler of this thread may be waiting for a server, and
    // the new handle is taken at the next pass anyway.
    CCritSecLock lock(m_csMaps);
    // An object registered again with a new handle: the old one goes.
    const bool bKnown = EraseHandlesOf(pObject);
    if (!bKnown && m_mapHandles.size() >= kMaxWaitableHandles)
        return S_FALSE;
    m_mapContexts.insert({pObject, dwContext});
    m_mapHandles[h] = pObject;
    SetEvent(m_hChanged);
    return S_OK;
}

HRESULT CMultiHandleWaitThread::RemoveWaitableHandle(CWaitableHandle* pObject)
{
    if (UsableHandle(pObject) == nullptr)
        return E_HANDLE;

    // Holding the lock also waits for a running handler of this thread.
    CCritSecLock lock(m_cs);
    CCritSecLock maps(m_csMaps);
    // By object: a handle the object has replaced since must not stay behind.
    const bool bHandle = EraseHandlesOf(pObject);
    if (bHandle)
        SetEvent(m_hChanged);
    const bool bContext = m_mapContexts.erase(pObject) != 0;
    return bHandle && bContext ? S_OK : S_FALSE;
}

bool CMultiHandleWaitThread::HasEnded() const
{
    return m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0;
}

bool CMultiHandleWaitThread::Knows(const CWaitableHandle* pObject)
{
    CCritSecLock lock(m_csMaps);
    return m_mapContexts.count(const_cast<CWaitableHandle*>(pObject)) != 0;
}

bool CMultiHandleWaitThread::EraseHandlesOf(const CWaitableHandle* pObject)
{
    bool bFound = false;
    for (auto it = m_mapHandles.begin(); it != m_mapHandles.end();) {
        if (it->second == pObject) {
            it = m_mapHandles.erase(it);
            bFound = true;
        } else {
            ++it;
        }
    }
    return bFound;
}

HRESULT CMultiHandleWaitThread::RemoveAllWaitableHandles()
{
    CCritSecLock lock(m_cs);
    CCritSecLock maps(m_csMaps);
    if (m_mapHandles.empty() && m_mapContexts.empty())
        return S_OK;
    m_mapHandles.clear();
    m_mapContexts.clear();
    SetEvent(m_hChanged);
    return S_OK;
}

HRESULT CMultiHandleWaitThread::StartWaiting()
{
    if (m_hThread != nullptr)
        return S_FALSE; // already waiting
    if (!HasEvents())
        return E_FAIL;
    ResetEvent(m_hStop);
    m_hThread =
        CreateThread(nullptr, 0, &CMultiHandleWaitThread::thread_HookProc, this, 0, nullptr);
    return m_hThread != nullptr ? S_OK : E_FAIL;
}

HRESULT CMultiHandleWaitThread::StopWaiting()
{
    if (m_hThread == nullptr)
        return S_FALSE;
    SetEvent(m_hStop);
    WaitForSingleObject(m_hThread, kStopTimeout);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    return S_OK;
}

HRESULT CMultiHandleWaitThread::IsEmpty(bool* pbEmpty)
{
    if (pbEmpty == nullptr)
        return E_INVALIDARG;
    CCritSecLock lock(m_csMaps);
    *pbEmpty = m_mapHandles.empty();
    return S_OK;
}

DWORD CMultiHandleWaitThread::thread_HookProc(LPVOID pParam)
{
    auto* pThis = static_cast<CMultiHandleWaitThread*>(pParam);
    try {
        return pThis->WaitForChange();
    } catch (...) {
        DebugLog("CMultiHandleWaitThread::thread_HookProc - Exception!");
    }
    return 0;
}

bool CMultiHandleWaitThread::Serve(HANDLE h)
{
    if (h == m_hStop) {
        DebugLog("%s - CMultiHandleWaitThread::thread_HookProc - break2!", m_szName);
        return false;
    }
    if (h == m_hChanged)
        return true; // consumed; the next pass rebuilds the array
    CCritSecLock lock(m_cs);
    CWaitableHandle* pObject = nullptr;
    DWORD_PTR dwContext = 0;
    {
        CCritSecLock maps(m_csMaps);
        const auto it = m_mapHandles.find(h);
        if (it == m_mapHandles.end())
            return true; // removed meanwhile
        pObject = it->second;
        const auto itContext = m_mapContexts.find(pObject);
        dwContext = itContext != m_mapContexts.end() ? itContext->second : 0;
    }
    // Called under m_cs: removal waits for a running handler.
    pObject->OnWaitableHandleSignaled(h, dwContext);
    return true;
}

bool CMultiHandleWaitThread::ArrayIsStale(const HANDLE* pHandles, DWORD nHandles)
{
    CCritSecLock lock(m_csMaps);
    for (DWORD i = 0; i < nHandles; ++i) {
        if (m_mapHandles.find(pHandles[i]) == m_mapHandles.end())
            return true;
    }
    return false;
}

DWORD CMultiHandleWaitThread::WaitForChange()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    // Handlers may call component objects.
    CoInitialize(nullptr);
    const DWORD dwIdle = IdleTimeout();

    for (;;) {
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            break;

        bool bEmpty;
        {
            CCritSecLock lock(m_csMaps);
            bEmpty = m_mapHandles.empty();
        }
        if (bEmpty) {
            const HANDLE controls[2] = {m_hStop, m_hChanged};
            const DWORD dw = WaitForMultipleObjects(2, controls, FALSE, dwIdle);
            if (dw == WAIT_TIMEOUT || dw == WAIT_FAILED)
                continue;
            if (dw == WAIT_OBJECT_0) {
                DebugLog("%s - CMultiHandleWaitThread::thread_HookProc - break0!", m_szName);
                break;
            }
            continue; // the handle set changed: look again
        }

        std::vector<HANDLE> handles;
        bool bAllocated = true;
        {
            CCritSecLock lock(m_csMaps);
            if (m_mapHandles.empty())
                continue;
            try {
                handles.reserve(m_mapHandles.size() + 2);
                for (const auto& entry : m_mapHandles)
                    handles.push_back(entry.first);
            } catch (const std::bad_alloc&) {
                bAllocated = false;
            }
        }
        if (!bAllocated) {
            CoUninitialize();
            DebugLog("%s - CMultiHandleWaitThread::thread_HookProc - Error!", m_szName);
            return 0;
        }
        const DWORD nObjects = static_cast<DWORD>(handles.size());
        handles.push_back(m_hStop);
        handles.push_back(m_hChanged);
        const DWORD nCount = static_cast<DWORD>(handles.size());

        const DWORD dw = WaitForMultipleObjects(nCount, handles.data(), FALSE, kPassTimeout);
        if (dw == WAIT_TIMEOUT)
            continue;
        if (dw == WAIT_FAILED) {
            // A handle removed (and closed by its owner) after the array was
            // built fails the wait too; that one only needs a fresh array.
            // A handle that is still registered and invalid stops the thread.
            if (!ArrayIsStale(handles.data(), nObjects))
                SetEvent(m_hStop);
            continue;
        }
        if (dw >= WAIT_OBJECT_0 + nCount)
            continue;
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0) {
            DebugLog("%s - CMultiHandleWaitThread::thread_HookProc - break!", m_szName);
            break;
        }

        // Serve every handle signalled now, lower handle values first. The
        // entry the wait returned is signalled; a zero-timeout wait over the
        // rest of the array then finds the next signalled entry, and so on.
        DWORD i = dw - WAIT_OBJECT_0;
        for (;;) {
            if (!Serve(handles[i]))
                break; // the stop event: the top of the loop leaves
            const DWORD from = i + 1;
            if (from >= nCount)
                break;
            const DWORD next = WaitForMultipleObjects(nCount - from, &handles[from], FALSE, 0);
            if (next == WAIT_TIMEOUT || next >= WAIT_OBJECT_0 + (nCount - from)) {
                if (next != WAIT_FAILED)
                    break;
                // A handle of the rest has gone since the array was built:
                // test the others one by one.
                for (DWORD k = from; k < nCount; ++k) {
                    if (WaitForSingleObject(handles[k], 0) == WAIT_OBJECT_0 && !Serve(handles[k]))
                        break;
                }
                break;
            }
            i = from + (next - WAIT_OBJECT_0);
        }
    }

    CoUninitialize();
    DebugLog("%s - CMultiHandleWaitThread::WaitForChange - exiting...", m_szName);
    return 1;
}
