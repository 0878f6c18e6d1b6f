// SPDX-License-Identifier: Apache-2.0
// Threads with waitable handles, and thread priorities as nice values.
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"

namespace presslet::win32 {
namespace {

// A thread's table entry. It is signalled (for good) once the thread function
// has returned; the thread itself holds a reference until then.
class CThreadObject : public CKernelObject
{
public:
    CThreadObject(LPTHREAD_START_ROUTINE pfn, LPVOID param)
        : m_pfn(pfn), m_param(param), m_done(true, false)
    {
    }

    // CreateThread asks this before the object goes into the handle table, so no thread is started
    // whose end could not be waited for.
    bool IsValid() const { return m_done.IsValid(); }
    int WaitFd() const override { return m_done.WaitFd(); }
    // Taking a finished thread consumes nothing: the state is read and left set, so several
    // waiters, and later waits on the same handle, all succeed.
    bool Acquire() override { return m_done.IsSet(); }
    bool KnowsOwnState() const override { return m_done.KnowsOwnState(); }
    // Gives 1 for a finished thread and 0 for a running one, never the negative answer that makes
    // WaitByState fall back to polling.
    int TryAcquire() override { return m_done.IsSet() ? 1 : 0; }
    int Enlist(CWaitBlock* pWait) override { return m_done.Enlist(pWait); }
    void Delist(CWaitBlock* pWait) override { m_done.Delist(pWait); }

    LPTHREAD_START_ROUTINE m_pfn;
    LPVOID m_param;
    // Holds STILL_ACTIVE until ThreadMain stores the real result. It is atomic because
    // GetExitCodeThread reads it without m_lock.
    std::atomic<DWORD> m_dwExitCode{STILL_ACTIVE};

    // Guards the fields below: the tid is only used while the thread runs.
    std::mutex m_lock;
    // Used with m_lock: CreateThread sleeps on it until ThreadMain has filled in m_tid, where 0
    // means not yet known.
    std::condition_variable m_started;
    pid_t m_tid = 0;
    // Set under m_lock before the thread can exit. SetThreadPriority holds the same lock while it
    // uses m_tid, so the id cannot pass to another thread between its check and its call.
    bool m_bFinished = false;
    int m_nPriority = THREAD_PRIORITY_NORMAL;

    // The wait methods above all forward here, and ThreadMain sets it once, after the exit code is
    // stored.
    CEventObject m_done;
};

// The calling thread's own object, when it was made by CreateThread.
thread_local CThreadObject* t_pSelf = nullptr;
// Priority of a thread not made by CreateThread (the main thread, say).
thread_local int t_nForeignPriority = THREAD_PRIORITY_NORMAL;

// The value is compared before any table lookup and stands for whichever thread makes the call, so
// it means a different thread when passed to another one.
const HANDLE kCurrentThreadPseudo = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The kernel's id for the thread, not its pthread_t, because setpriority works on kernel ids.
pid_t CurrentTid()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Runs on the new thread: it publishes the tid, calls the caller's function, then records the end.
// The local shared_ptr keeps the object alive throughout, even if the creator closes its handle at
// once.
void* ThreadMain(void* arg)
{
    // Take over the reference CreateThread handed us.
    std::shared_ptr<CThreadObject> self(
        std::move(*static_cast<std::shared_ptr<CThreadObject>*>(arg)));
    delete static_cast<std::shared_ptr<CThreadObject>*>(arg);
    // A plain pointer is enough, since self outlives each use of it; it is cleared again before
    // self is released.
    t_pSelf = self.get();
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_tid = CurrentTid();
    }
    self->m_started.notify_all();

    DWORD rc = self->m_pfn(self->m_param);

    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_bFinished = true;
    }
    // The code must be stored before m_done is set. A waiter woken by Set may read it at once and
    // would otherwise still find STILL_ACTIVE.
    self->m_dwExitCode.store(rc);
    self->m_done.Set();
    t_pSelf = nullptr;
    return nullptr;
}

// Nice value for a priority level; 0 marks an unknown level.
bool NiceForPriority(int nPriority, int* pNice)
{
    // Lower nice values mean more processor time, so the scale runs opposite to the levels:
    // THREAD_PRIORITY_HIGHEST gives -10 and THREAD_PRIORITY_LOWEST gives 10. An unknown level
    // returns false and leaves *pNice untouched.
    switch (nPriority) {
    case THREAD_PRIORITY_IDLE:
        *pNice = 19;
        return true;
    case THREAD_PRIORITY_LOWEST:
        *pNice = 10;
        return true;
    case THREAD_PRIORITY_BELOW_NORMAL:
        *pNice = 5;
        return true;
    case THREAD_PRIORITY_NORMAL:
        *pNice = 0;
        return true;
    case THREAD_PRIORITY_ABOVE_NORMAL:
        *pNice = -5;
        return true;
    case THREAD_PRIORITY_HIGHEST:
        *pNice = -10;
        return true;
    case THREAD_PRIORITY_TIME_CRITICAL:
        *pNice = -20;
        return true;
    default:
        return false;
    }
}

// On Linux, PRIO_PROCESS with a thread id changes that one thread, not the whole process. Negative
// values usually need extra rights; a refusal becomes ERROR_ACCESS_DENIED, and other errors, such
// as a thread that is gone, become ERROR_INVALID_HANDLE.
bool ApplyNice(pid_t tid, int nice)
{
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0)
        return true;
    SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return false;
}

} // namespace
} // namespace presslet::win32

using presslet::win32::CThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (dwCreationFlags & CREATE_SUSPENDED) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto obj = std::make_shared<CThreadObject>(lpStartAddress, lpParameter);
    if (!obj->IsValid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The handle is made before the thread, so a full table is found while there is still nothing
    // to undo but the object itself.
    HANDLE h = presslet::win32::InsertObject(obj);
    if (!h) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins these threads. Their end is learned through m_done, and a detached thread frees
    // its own resources.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (dwStackSize != 0) {
        // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are
        // raised to it: with a minimum of 16384, a request for 4096 becomes 16384. A size of 0
        // keeps the default.
        SIZE_T size = dwStackSize < static_cast<SIZE_T>(PTHREAD_STACK_MIN)
                          ? static_cast<SIZE_T>(PTHREAD_STACK_MIN)
                          : dwStackSize;
        pthread_attr_setstacksize(&attr, size);
    }
    // pthread_create passes one plain pointer, so the thread's reference travels in a heap copy.
    // ThreadMain deletes it; if the thread was never created, the failure branch below does.
    auto* ref = new std::shared_ptr<CThreadObject>(obj);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, presslet::win32::ThreadMain, ref);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete ref;
        presslet::win32::RemoveObject(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }

    {
        // The caller may want the id at once; it is known once the thread runs.
        std::unique_lock<std::mutex> guard(obj->m_lock);
        // The condition covers a thread that set its tid and notified before this wait began; the
        // wait then returns at once.
        obj->m_started.wait(guard, [&] { return obj->m_tid != 0; });
        if (lpThreadId)
            *lpThreadId = static_cast<DWORD>(obj->m_tid);
    }
    return h;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The calling thread is by definition still running, so no lookup is needed, and this also
    // works for threads CreateThread did not make.
    if (hThread == presslet::win32::kCurrentThreadPseudo) {
        *lpExitCode = STILL_ACTIVE;
        return TRUE;
    }
    auto obj = presslet::win32::ReferenceObjectAs<CThreadObject>(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpExitCode = obj->m_dwExitCode.load();
    return TRUE;
}

HANDLE GetCurrentThread()
{
    return presslet::win32::kCurrentThreadPseudo;
}

DWORD GetCurrentThreadId()
{
    return static_cast<DWORD>(presslet::win32::CurrentTid());
}

// Applies the nice value first and records the level only if the host accepted it, so after a
// failure GetThreadPriority still reports the old level.
BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    int nice = 0;
    if (!presslet::win32::NiceForPriority(nPriority, &nice)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<CThreadObject> obj;
    if (hThread == presslet::win32::kCurrentThreadPseudo) {
        CThreadObject* self = presslet::win32::t_pSelf;
        if (!self) {
            // A thread CreateThread did not make has no object to lock or record in, so its level
            // goes into a thread-local variable.
            if (!presslet::win32::ApplyNice(presslet::win32::CurrentTid(), nice))
                return FALSE;
            presslet::win32::t_nForeignPriority = nPriority;
            return TRUE;
        }
        // Our own object stays alive while we run; take no table reference.
        std::lock_guard<std::mutex> guard(self->m_lock);
        if (!presslet::win32::ApplyNice(self->m_tid, nice))
            return FALSE;
        self->m_nPriority = nPriority;
        return TRUE;
    }
    obj = presslet::win32::ReferenceObjectAs<CThreadObject>(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(obj->m_lock);
    // After the thread function returned its tid may already belong to
    // another thread; only the recorded level changes then.
    if (!obj->m_bFinished && !presslet::win32::ApplyNice(obj->m_tid, nice))
        return FALSE;
    obj->m_nPriority = nPriority;
    return TRUE;
}

// Reports the level last recorded by SetThreadPriority, not the host's nice value, so a change
// made by other means does not show here.
int GetThreadPriority(HANDLE hThread)
{
    if (hThread == presslet::win32::kCurrentThreadPseudo) {
        CThreadObject* self = presslet::win32::t_pSelf;
        if (!self)
            return presslet::win32::t_nForeignPriority;
        std::lock_guard<std::mutex> guard(self->m_lock);
        return self->m_nPriority;
    }
    auto obj = presslet::win32::ReferenceObjectAs<CThreadObject>(hThread);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> guard(obj->m_lock);
    return obj->m_nPriority;
}
