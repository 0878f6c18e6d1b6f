// SPDX-License-Identifier: Apache-2.0
// What the engine tests over the fake spooler share: draining a queue and
// waiting until a notification has been handled completely.
#pragma once

#include <vector>

#include "notify/ChangeQueue.h"
#include "notify/MultiHandleWaitThreadMgr.h"
#include "platform/win32/Kernel.h"
#include "tests/notify/Eventually.h"

namespace presslet::test {

template <class T> std::vector<CObjectChange<T>> DrainQueue(CChangeQueue<T>& queue)
{
    std::vector<CObjectChange<T>> records;
    CObjectChange<T> change;
    while (queue.Pop(&change))
        records.push_back(change);
    return records;
}

// True once the notification's pending items have been taken and no
// handler of the manager's threads is running any more.
inline bool Settle(HANDLE hNotification, CMultiHandleWaitThreadMgr& mgr)
{
    if (!Eventually([&] { return WaitForSingleObject(hNotification, 0) == WAIT_TIMEOUT; }))
        return false;
    CCritSecLock managerLock(mgr.m_cs);
    for (auto& pThread : mgr.m_listThreads) {
        CCritSecLock threadLock(pThread->m_cs);
    }
    return true;
}

} // namespace presslet::test
