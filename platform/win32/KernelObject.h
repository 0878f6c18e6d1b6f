// SPDX-License-Identifier: Apache-2.0
// The process-wide handle table and the kernel objects it holds. Used by the
// platform layer itself (events, threads, printer handles, notifications);
// system code only ever sees HANDLE values.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/win32/Win32Types.h"

namespace presslet::win32 {

class CKernelObject
{
public:
    virtual ~CKernelObject();

    // File descriptor that becomes readable while the object is signalled,
    // or -1 for objects that cannot be waited on (printer handles).
    virtual int WaitFd() const { return -1; }

    // Called by a waiter that saw WaitFd() readable. Returns true when the
    // waiter owns the signal: always for manual-reset objects, and for an
    // auto-reset event only for the one waiter that consumed it.
    virtual bool Acquire() { return false; }
};

// An eventfd-backed event. Manual-reset stays signalled until Reset;
// auto-reset is consumed by the waiter that wins it.
class CEventObject : public CKernelObject
{
public:
    CEventObject(bool bManualReset, bool bInitialState);
    ~CEventObject() override;
    CEventObject(const CEventObject&) = delete;
    CEventObject& operator=(const CEventObject&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int WaitFd() const override { return m_fd; }
    bool Acquire() override;
    void Set();
    void Reset();
    bool IsSet() const;
    bool IsManualReset() const { return m_bManual; }

private:
    int m_fd = -1;
    bool m_bManual;
    // Bumped (release) by Set and read (acquire) by a waiter that saw the
    // descriptor readable. The kernel already orders the two through the
    // eventfd; this makes that ordering visible to the thread sanitizer,
    // which cannot see through poll.
    std::atomic<std::uint64_t> m_nPublished{0};
};

// Insert an object and return its new handle value (never reused within the
// process), or null when the table is out of room.
HANDLE InsertObject(std::shared_ptr<CKernelObject> obj);
// The object a handle names, or null for a closed or unknown handle.
std::shared_ptr<CKernelObject> ReferenceObject(HANDLE h);
template <class T> std::shared_ptr<T> ReferenceObjectAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(ReferenceObject(h));
}
// Drop the table's reference; false when the handle was not in the table.
bool RemoveObject(HANDLE h);

} // namespace presslet::win32
