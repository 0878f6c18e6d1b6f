// SPDX-License-Identifier: Apache-2.0
// The process-wide handle table and the kernel objects it holds. Used by the
// platform layer itself (events, threads, printer handles, notifications);
// system code only ever sees HANDLE values.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace presslet::win32 {

// One wait call that sleeps. The objects it waits on wake it through its
// thread's own descriptor, with one write however many of them are set
// meanwhile; so a Set costs a system call only when it wakes a sleeper.
class CWaitBlock
{
public:
    explicit CWaitBlock(int fd) : m_fd(fd) {}
    // Called by an object's Set, under that object's lock.
    void Wake();
    bool Woken() const { return m_bWoken.load(std::memory_order_acquire); }

private:
    int m_fd;
    std::atomic<bool> m_bWoken{false};
};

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

    // Whether TryAcquire and Enlist answer for this object; a wait over any
    // object that does not polls every descriptor.
    virtual bool KnowsOwnState() const { return false; }

    // The state without a system call, for waits that find an object
    // already signalled (or, with a zero timeout, none): 1 when signalled,
    // taken as Acquire takes it; 0 when not; -1 when only the descriptor
    // can tell.
    virtual int TryAcquire() { return -1; }

    // A wait about to sleep registers with the object: 1 when the object is
    // signalled already (taken as Acquire takes it; nothing registered), 0
    // when registered (the next Set wakes the wait), -1 when the object can
    // only be waited on through WaitFd().
    virtual int Enlist(CWaitBlock*) { return -1; }
    // The wait has woken or timed out; the object forgets it.
    virtual void Delist(CWaitBlock*) {}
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
    // A caller that polls the descriptor itself gets it readable while the
    // event is set, from this call on.
    int WaitFd() const override;
    bool KnowsOwnState() const override { return m_fd >= 0; }
    bool Acquire() override;
    int TryAcquire() override;
    int Enlist(CWaitBlock* pWait) override;
    void Delist(CWaitBlock* pWait) override;
    void Set();
    void Reset();
    bool IsSet() const;
    bool IsManualReset() const { return m_bManual; }

private:
    // Takes the signal of an auto-reset event; under m_lock.
    void Consume();

    int m_fd = -1;
    bool m_bManual;
    // The state and those who wait for it, under the lock, which also orders
    // a Set before the waiter that takes it (for the thread sanitizer too).
    // A wait learns the state without a system call; a Set writes only to
    // wake a sleeping wait, or the descriptor once someone polls it
    // (m_bFdWanted), which is then readable exactly while the event is set.
    mutable std::mutex m_lock;
    bool m_bSet = false;
    mutable bool m_bFdArmed = false; // the descriptor's counter is not zero
    mutable bool m_bFdWanted = false;
    std::vector<CWaitBlock*> m_waiters;
};

// Insert an object and return its new handle value (never reused within the
// process), or null when the table is out of room.
HANDLE InsertObject(std::shared_ptr<CKernelObject> obj);
// The object a handle names, or null for a closed or unknown handle.
std::shared_ptr<CKernelObject> ReferenceObject(HANDLE h);
// The objects of n handles, under one look at the table; a closed or
// unknown handle gives null.
void ReferenceObjects(const HANDLE* handles, std::size_t n, std::shared_ptr<CKernelObject>* out);
template <class T> std::shared_ptr<T> ReferenceObjectAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(ReferenceObject(h));
}
// Drop the table's reference; false when the handle was not in the table.
bool RemoveObject(HANDLE h);

} // namespace presslet::win32
