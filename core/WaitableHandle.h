// SPDX-License-Identifier: Apache-2.0
// Base of every object the wait threads watch.
#pragma once

#include "platform/win32/Win32Types.h"

class CWaitableHandle
{
public:
    CWaitableHandle() = default;
    virtual ~CWaitableHandle() = default;
    CWaitableHandle(const CWaitableHandle&) = delete;
    CWaitableHandle& operator=(const CWaitableHandle&) = delete;

    // Called on a wait thread when m_hWaitableHandle is signalled. The
    // context is the value given when the object was registered.
    virtual void OnWaitableHandleSignaled(HANDLE /*hSignaled*/, DWORD_PTR /*dwContext*/) {}
    // Creates the handle, stores it in m_hWaitableHandle and returns it.
    virtual HANDLE CreateWaitableHandle() { return INVALID_HANDLE_VALUE; }
    // Closes a handle made by CreateWaitableHandle.
    virtual BOOL CloseWaitableHandle(HANDLE /*hHandle*/) { return 0; }

    HANDLE m_hWaitableHandle = INVALID_HANDLE_VALUE;
};
