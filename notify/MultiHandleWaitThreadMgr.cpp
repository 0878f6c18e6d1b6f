// SPDX-License-Identifier: Apache-2.0
#include "notify/MultiHandleWaitThreadMgr.h"

#include <cstring>
#include <iterator>
#include <new>

#include "diag/CoolDebug.h"

// Keeps a list of wait threads and places each registered object on one of them, so that callers
// see a single waiter without the limit of 62 handles per thread. A registration goes to the
// thread that already knows the object, else to a running one with room, else to a new thread
// started on the spot; a removal that leaves its thread empty destroys it. The list is guarded by
// m_cs, which is taken before any lock of a thread and stays held while a worker is stopped.
CMultiHandleWaitThreadMgr::CMultiHandleWaitThreadMgr()
{
    m_szName[0] = '\0';
    InitializeCriticalSection(&m_cs);
}

CMultiHandleWaitThreadMgr::~CMultiHandleWaitThreadMgr()
{
    {
        // The inner block releases the lock before the critical section is deleted.
        CCritSecLock lock(m_cs);
        m_szName[0] = '\0';
        for (auto& pThread : m_listThreads) {
            if (FAILED(pThread->StopWaiting()))
                break;
        }
        while (!m_listThreads.empty()) {
            m_listThreads.front()->RemoveAllWaitableHandles();
            m_listThreads.pop_front();
        }
    }
    DeleteCriticalSection(&m_cs);
}

// Each thread copies the name when it is constructed, so a later change reaches only threads made
// afterwards.
void CMultiHandleWaitThreadMgr::SetName(const char* pszName)
{
    CCritSecLock lock(m_cs);
    std::strncpy(m_szName, pszName != nullptr ? pszName : "", sizeof m_szName - 1);
    m_szName[sizeof m_szName - 1] = '\0';
}

size_t CMultiHandleWaitThreadMgr::GetThreadCount()
{
    CCritSecLock lock(m_cs);
    return m_listThreads.size();
}

HRESULT CMultiHandleWaitThreadMgr::AddWaitableHandle(CWaitableHandle* pObject, DWORD_PTR dwContext)
{
    CCritSecLock lock(m_cs);
    // A thread that ended on its own would never serve a new handle.
    for (auto& pThread : m_listThreads) {
        if (pThread->HasEnded() && !pThread->m_bEndLogged) {
            // Logs an ended thread once instead of at every later registration.
            pThread->m_bEndLogged = true;
            DebugLog("%s - CMultiHandleWaitThreadMgr::AddWaitableHandle() - a wait thread has "
                     "ended; its handles are no longer served",
                     m_szName);
        }
    }
    // An object registered already stays with its thread, which takes the
    // new handle in place of the old; one on an ended thread moves.
    for (auto& pThread : m_listThreads) {
        if (!pThread->Knows(pObject))
            continue;
        if (!pThread->HasEnded())
            return pThread->AddWaitableHandle(pObject, dwContext);
        // Must leave the old thread first, or Knows would find the object there again at the next
        // registration.
        pThread->RemoveWaitableHandle(pObject);
        break;
    }
    // The newest thread first: older threads that regained room fill up
    // again only once the newer ones are full.
    for (auto it = m_listThreads.rbegin(); it != m_listThreads.rend(); ++it) {
        if ((*it)->HasEnded())
            continue;
        const HRESULT hr = (*it)->AddWaitableHandle(pObject, dwContext);
        // S_FALSE means full: with 62 objects on the only thread, the 63rd falls through to a new
        // one. An error such as E_HANDLE would be the same on any thread, so it is returned at
        // once.
        if (hr != S_FALSE)
            return hr;
    }

    DebugLog("CMultiHandleWaitThreadMgr::AddWaitableHandle() - Allocating another 64");
    std::unique_ptr<CMultiHandleWaitThread> pThread(new (std::nothrow)
                                                        CMultiHandleWaitThread(m_szName));
    // The worker may start without handles: it sleeps on its control events until
    // AddWaitableHandle below signals m_hChanged.
    if (!pThread || !pThread->HasEvents() || FAILED(pThread->StartWaiting()))
        return E_OUTOFMEMORY;
    // Taken before the move, which leaves pThread null.
    CMultiHandleWaitThread* pNew = pThread.get();
    try {
        m_listThreads.push_back(std::move(pThread));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return pNew->AddWaitableHandle(pObject, dwContext);
}

HRESULT CMultiHandleWaitThreadMgr::RemoveWaitableHandle(CWaitableHandle* pObject)
{
    CCritSecLock lock(m_cs);
    HRESULT hr = S_FALSE;
    for (auto it = m_listThreads.rbegin(); it != m_listThreads.rend(); ++it) {
        hr = (*it)->RemoveWaitableHandle(pObject);
        if (hr != S_OK)
            continue;
        // std::next(it).base() is the forward iterator to the thread that it refers to. The erase
        // invalidates it, hence the return right after.
        bool bEmpty = false;
        (*it)->IsEmpty(&bEmpty);
        // Destroying the thread object stops its thread first.
        if (bEmpty)
            m_listThreads.erase(std::next(it).base());
        return S_OK;
    }
    return hr;
}

HRESULT CMultiHandleWaitThreadMgr::RemoveAllWaitableHandles()
{
    CCritSecLock lock(m_cs);
    HRESULT hr = S_FALSE;
    while (!m_listThreads.empty()) {
        hr = m_listThreads.front()->RemoveAllWaitableHandles();
        // Destroys the thread object, whose destructor stops the worker; the next registration
        // starts with a new thread.
        m_listThreads.pop_front();
    }
    return hr;
}

// Threads are started when made, so this matters after StopWaiting, which keeps the registrations.
// The result is that of the last thread tried, S_FALSE if it was already started or there is none.
HRESULT CMultiHandleWaitThreadMgr::StartWaiting()
{
    CCritSecLock lock(m_cs);
    HRESULT hr = S_FALSE;
    for (auto& pThread : m_listThreads) {
        hr = pThread->StartWaiting();
        if (FAILED(hr))
            break;
    }
    return hr;
}

HRESULT CMultiHandleWaitThreadMgr::StopWaiting()
{
    CCritSecLock lock(m_cs);
    HRESULT hr = S_FALSE;
    for (auto& pThread : m_listThreads) {
        hr = pThread->StopWaiting();
        if (FAILED(hr))
            break;
    }
    return hr;
}

HRESULT CMultiHandleWaitThreadMgr::IsEmpty(bool* pbEmpty)
{
    if (pbEmpty == nullptr)
        return E_INVALIDARG;
    CCritSecLock lock(m_cs);
    *pbEmpty = true;
    HRESULT hr = S_OK;
    for (auto& pThread : m_listThreads) {
        // Stops at the first thread with handles; a later empty one would overwrite the false with
        // true.
        if (hr != S_OK || !*pbEmpty)
            break;
        hr = pThread->IsEmpty(pbEmpty);
    }
    return hr;
}
