// SPDX-License-Identifier: Apache-2.0
// Spreads waitable objects over as many wait threads as they need, making a
// thread when every existing one is full and destroying one that empties.
#pragma once

#include <list>
#include <memory>

#include "notify/MultiHandleWait.h"
#include "notify/MultiHandleWaitThread.h"
#include "platform/win32/Kernel.h"

class CMultiHandleWaitThreadMgr : public IMultiHandleWait
{
public:
    CMultiHandleWaitThreadMgr();
    virtual ~CMultiHandleWaitThreadMgr();
    CMultiHandleWaitThreadMgr(const CMultiHandleWaitThreadMgr&) = delete;
    CMultiHandleWaitThreadMgr& operator=(const CMultiHandleWaitThreadMgr&) = delete;

    HRESULT AddWaitableHandle(CWaitableHandle* pObject, DWORD_PTR dwContext) override;
    HRESULT RemoveWaitableHandle(CWaitableHandle* pObject) override;
    HRESULT RemoveAllWaitableHandles() override;
    HRESULT StartWaiting() override;
    HRESULT StopWaiting() override;
    HRESULT IsEmpty(bool* pbEmpty) override;

    // The name stands in every wait thread's log lines; set it before the
    // first registration.
    void SetName(const char* pszName);
    size_t GetThreadCount();

    char m_szName[1020];
    std::list<std::unique_ptr<CMultiHandleWaitThread>> m_listThreads;
    CRITICAL_SECTION m_cs;
};
