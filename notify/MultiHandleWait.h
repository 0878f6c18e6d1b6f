// SPDX-License-Identifier: Apache-2.0
// The interface shared by one wait thread and the manager that spreads
// objects over many of them.
#pragma once

#include "core/WaitableHandle.h"
#include "platform/win32/Win32Types.h"

class IMultiHandleWait
{
public:
    virtual HRESULT AddWaitableHandle(CWaitableHandle* pObject, DWORD_PTR dwContext) = 0;
    virtual HRESULT RemoveWaitableHandle(CWaitableHandle* pObject) = 0;
    virtual HRESULT RemoveAllWaitableHandles() = 0;
    virtual HRESULT StartWaiting() = 0;
    virtual HRESULT StopWaiting() = 0;
    virtual HRESULT IsEmpty(bool* pbEmpty) = 0;

protected:
    ~IMultiHandleWait() = default;
};
