// SPDX-License-Identifier: Apache-2.0
// A consumer of change records: a locked first-in first-out queue with a
// callback that the producer calls after every append.
#pragma once

#include <deque>

#include "notify/ObjectChange.h"
#include "platform/win32/Kernel.h"

template <class T> class CChangeQueue
{
public:
    using Record = CObjectChange<T>;
    using PFN_NOTIFY = void (*)(Record change, DWORD_PTR dwContext);

    CChangeQueue() { InitializeCriticalSection(&m_cs); }
    virtual ~CChangeQueue()
    {
        m_pfnNotify = nullptr;
        {
            // Discarding the records releases the shares they hold.
            CCritSecLock lock(m_cs);
            m_queue.clear();
        }
        DeleteCriticalSection(&m_cs);
    }
    CChangeQueue(const CChangeQueue&) = delete;
    CChangeQueue& operator=(const CChangeQueue&) = delete;

    void Push(const Record& change)
    {
        CCritSecLock lock(m_cs);
        m_queue.push_back(change);
    }

    // The front record, left in the queue.
    bool Front(Record* pChange)
    {
        CCritSecLock lock(m_cs);
        if (m_queue.empty())
            return false;
        if (pChange != nullptr) {
            *pChange = m_queue.front();
            pChange->m_pShare.reset();
        }
        return true;
    }

    // Takes the front record out. When it held the last share of an erased
    // item the item is destroyed here, so the copy must not reach it then.
    bool Pop(Record* pChange)
    {
        Record taken;
        {
            CCritSecLock lock(m_cs);
            if (m_queue.empty())
                return false;
            taken = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (pChange != nullptr) {
            *pChange = taken;
            pChange->m_pShare.reset();
        }
        return true; // taken's share goes here, outside the lock
    }

    bool IsEmpty()
    {
        CCritSecLock lock(m_cs);
        return m_queue.empty();
    }

    size_t GetCount()
    {
        CCritSecLock lock(m_cs);
        return m_queue.size();
    }

    std::deque<Record> m_queue;
    CRITICAL_SECTION m_cs;
    PFN_NOTIFY m_pfnNotify = nullptr;
    DWORD_PTR m_dwNotifyContext = 0;
};
