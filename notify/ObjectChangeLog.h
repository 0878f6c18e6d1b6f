// SPDX-License-Identifier: Apache-2.0
// The watched objects of one kind and the queues that receive their change
// records. Every change becomes one record in every registered queue.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "diag/CoolDebug.h"
#include "notify/ChangeQueue.h"
#include "notify/ObjectChange.h"
#include "platform/win32/Kernel.h"

template <class T> class CObjectChangeLog
{
public:
    using Record = CObjectChange<T>;
    using Queue = CChangeQueue<T>;

    CObjectChangeLog() { InitializeCriticalSection(&m_cs); }
    virtual ~CObjectChangeLog()
    {
        try {
            clear();
        } catch (...) {
            // Already logged by clear; a destructor goes on.
        }
        DeleteCriticalSection(&m_cs);
    }
    CObjectChangeLog(const CObjectChangeLog&) = delete;
    CObjectChangeLog& operator=(const CObjectChangeLog&) = delete;

    // Adds the item and tells every queue (CHANGE_ADDED, dwParam1, 0).
    HRESULT insert(T* pItem, DWORD dwParam1)
    {
        CCritSecLock lock(m_cs);
        m_setItems.insert(pItem);
        NotifyQueues(CHANGE_ADDED, pItem, dwParam1, 0);
        return S_OK;
    }

    // CHANGE_MODIFIED for an item of the set; S_FALSE for any other.
    HRESULT SetItemModified(T* pItem, DWORD /*dwIgnored*/, DWORD dwParam1, DWORD dwParam2)
    {
        return Guarded("CObjectChangeLog::SetItemModified - ERROR: Exception!", [&] {
            if (m_setItems.find(pItem) == m_setItems.end())
                return S_FALSE;
            NotifyQueues(CHANGE_MODIFIED, pItem, dwParam1, dwParam2);
            return S_OK;
        });
    }

    // Takes the item out of the set after telling every queue
    // (CHANGE_ERASED). With bDelete the item belongs to the records from now
    // on: it dies at once when no queue got one, else when the last queue
    // that got one has popped it.
    HRESULT erase(T* pItem, bool bDelete)
    {
        return Guarded("CObjectChangeLog::erase - ERROR: Exception!", [&] {
            if (m_setItems.find(pItem) == m_setItems.end())
                return S_FALSE;
            std::shared_ptr<T> pShare;
            if (bDelete) {
                // Out of the set before the share exists: should anything
                // below throw, the share still destroys the item and the
                // set never holds a dead pointer.
                m_setItems.erase(pItem);
                pShare.reset(pItem);
            }
            NotifyQueues(CHANGE_ERASED, pItem, 0, 0, pShare);
            m_setItems.erase(pItem);
            return S_OK;
        });
    }

    // As erase with bDelete, for an item whose end is not a plain delete:
    // every queued record holds a copy of pShare, and the last copy ends it.
    HRESULT erase(T* pItem, const std::shared_ptr<T>& pShare)
    {
        return Guarded("CObjectChangeLog::erase - ERROR: Exception!", [&] {
            if (m_setItems.erase(pItem) == 0)
                return S_FALSE;
            NotifyQueues(CHANGE_ERASED, pItem, 0, 0, pShare);
            return S_OK;
        });
    }

    // Destroys every item; one CHANGE_CLEARED record per queue. Nothing at
    // all when the set is empty.
    HRESULT clear()
    {
        bool bLocked = false;
        try {
            EnterCriticalSection(&m_cs);
            bLocked = true;
            if (m_setItems.empty()) {
                bLocked = false;
                LeaveCriticalSection(&m_cs);
                return S_FALSE;
            }
            std::set<T*> items;
            items.swap(m_setItems);
            for (T* pItem : items)
                delete pItem;
            // The record goes in while the lock is held, so that it keeps its
            // place among the log's records; the callbacks run after release.
            const Record change(nullptr, CHANGE_CLEARED, 0, 0);
            std::vector<Queue*> queues;
            queues.reserve(m_mapQueues.size());
            for (const auto& entry : m_mapQueues) {
                entry.first->Push(change);
                queues.push_back(entry.first);
            }
            bLocked = false;
            LeaveCriticalSection(&m_cs);
            for (Queue* pQueue : queues) {
                if (pQueue->m_pfnNotify != nullptr)
                    pQueue->m_pfnNotify(change, pQueue->m_dwNotifyContext);
            }
            return S_OK;
        } catch (...) {
            if (bLocked)
                LeaveCriticalSection(&m_cs);
            DebugLog("CObjectChangeLog::clear - ERROR: Exception!");
            throw;
        }
    }

    // Registers a queue once more; returns its new registration count.
    int AddChangeQueue(Queue* pQueue)
    {
        CCritSecLock lock(m_cs);
        return static_cast<int>(++m_mapQueues[pQueue]);
    }

    // Lowers the queue's count, unregistering it at 0; -1 when unknown.
    int RemoveChangeQueue(Queue* pQueue)
    {
        CCritSecLock lock(m_cs);
        const auto it = m_mapQueues.find(pQueue);
        if (it == m_mapQueues.end())
            return -1;
        const int nCount = static_cast<int>(--it->second);
        if (nCount == 0)
            m_mapQueues.erase(it);
        return nCount;
    }

    // One record to every queue, in queue-address order, each followed by
    // that queue's callback.
    void NotifyQueues(DWORD dwChange, T* pItem, DWORD dwParam1, DWORD dwParam2)
    {
        NotifyQueues(dwChange, pItem, dwParam1, dwParam2, std::shared_ptr<T>());
    }

    bool Contains(T* pItem)
    {
        CCritSecLock lock(m_cs);
        return m_setItems.find(pItem) != m_setItems.end();
    }

    size_t GetCount()
    {
        CCritSecLock lock(m_cs);
        return m_setItems.size();
    }

    std::set<T*> m_setItems;
    std::map<Queue*, DWORD> m_mapQueues;
    CRITICAL_SECTION m_cs;

protected:
    // Runs body under the lock. Should it throw, the lock is released first,
    // then failLog is logged and the exception goes on to the caller.
    template <class Body> auto Guarded(const char* failLog, Body body) -> decltype(body())
    {
        try {
            CCritSecLock lock(m_cs);
            return body();
        } catch (...) {
            DebugLog("%s", failLog);
            throw;
        }
    }

    void NotifyQueues(DWORD dwChange, T* pItem, DWORD dwParam1, DWORD dwParam2,
                      const std::shared_ptr<T>& pShare)
    {
        CCritSecLock lock(m_cs);
        for (const auto& entry : m_mapQueues) {
            Queue* pQueue = entry.first;
            Record change(pItem, dwChange, dwParam1, dwParam2);
            change.m_pShare = pShare;
            pQueue->Push(change);
            if (pQueue->m_pfnNotify != nullptr) {
                change.m_pShare.reset();
                pQueue->m_pfnNotify(change, pQueue->m_dwNotifyContext);
            }
        }
    }
};
