// SPDX-License-Identifier: Apache-2.0
// One worker thread that waits on up to 62 objects' handles plus its own two
// control events, and calls the handler of each object whose handle fires.
#pragma once

#include <map>

#include "core/WaitableHandle.h"
#include "notify/MultiHandleWait.h"
#include "platform/win32/Kernel.h"

class CMultiHandleWaitThread : public IMultiHandleWait
{
public:
    // With the two control events, one wait covers 64 handles, the most one
    // wait call accepts.
    static constexpr size_t kMaxWaitableHandles = 62;
    static constexpr DWORD kPassTimeout = 10000;
    static constexpr DWORD kStopTimeout = 60000;

    explicit CMultiHandleWaitThread(const char* pszName = "");
    virtual ~CMultiHandleWaitThread();
    CMultiHandleWaitThread(const CMultiHandleWaitThread&) = delete;
    CMultiHandleWaitThread& operator=(const CMultiHandleWaitThread&) = delete;

    HRESULT AddWaitableHandle(CWaitableHandle* pObject, DWORD_PTR dwContext) override;
    HRESULT RemoveWaitableHandle(CWaitableHandle* pObject) override;
    HRESULT RemoveAllWaitableHandles() override;
    HRESULT StartWaiting() override;
    HRESULT StopWaiting() override;
    HRESULT IsEmpty(bool* pbEmpty) override;

    // Whether the object is registered with this thread.
    bool Knows(const CWaitableHandle* pObject);
    // Whether both control events exist.
    bool HasEvents() const { return m_hChanged != nullptr && m_hStop != nullptr; }
    // Whether the worker thread has been started and not yet stopped.
    bool IsRunning() const { return m_hThread != nullptr; }
    // Whether the worker thread ended on its own (a handler threw, or a
    // handle went bad); its handles are no longer served.
    bool HasEnded() const;
    // How long a thread without handles sleeps between checks.
    static DWORD IdleTimeout();

    char m_szName[1020];
    std::map<HANDLE, CWaitableHandle*> m_mapHandles;
    std::map<CWaitableHandle*, DWORD_PTR> m_mapContexts;
    HANDLE m_hChanged = nullptr;
    HANDLE m_hStop = nullptr;
    HANDLE m_hThread = nullptr;
    // The manager has logged that this thread ended.
    bool m_bEndLogged = false;
    // Held while a handler runs, and by removal, which so waits for a
    // running handler of this thread.
    CRITICAL_SECTION m_cs;
    // Guards both maps, for moments only: a registration never waits for
    // a handler, which may wait a long time for its server.
    CRITICAL_SECTION m_csMaps;

private:
    static DWORD thread_HookProc(LPVOID pParam);
    DWORD WaitForChange();
    // After a failed wait: whether a handle of the wait array has been
    // removed since the array was built (the failure is then stale).
    bool ArrayIsStale(const HANDLE* pHandles, DWORD nHandles);
    // Drops every handle entry of the object; under m_csMaps.
    bool EraseHandlesOf(const CWaitableHandle* pObject);
    // Serves one signalled entry of the wait array; false for the stop event.
    bool Serve(HANDLE h);
};
