// SPDX-License-Identifier: Apache-2.0
// Waits: the objects' own state when that answers, else one poll over
// their descriptors.
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, rounded up so a wait never ends
// before its time, and capped to what poll takes.
int RemainingMs(Clock::time_point deadline)
{
    auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

using ObjectRef = std::shared_ptr<presslet::win32::CKernelObject>;

// The waiting thread's own descriptor, which the objects of a sleeping wait
// write to wake it.
struct CThreadWake {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~CThreadWake()
    {
        if (fd >= 0)
            ::close(fd);
    }
};
thread_local CThreadWake t_wake;

// The old road: one poll over every object's descriptor.
DWORD WaitByPoll(const ObjectRef* objects, DWORD nCount, bool bInfinite, Clock::time_point deadline)
{
    pollfd fds[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < nCount; ++i) {
        int fd = objects[i]->WaitFd();
        if (fd < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds[i] = pollfd{fd, POLLIN, 0};
    }
    for (;;) {
        int timeout = bInfinite ? -1 : RemainingMs(deadline);
        for (DWORD i = 0; i < nCount; ++i)
            fds[i].revents = 0;
        int rc = ::poll(fds, nCount, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (rc > 0) {
            // Lowest index first; an auto-reset event another waiter took in
            // the meantime is skipped.
            for (DWORD i = 0; i < nCount; ++i) {
                if ((fds[i].revents & POLLIN) && objects[i]->Acquire())
                    return WAIT_OBJECT_0 + i;
            }
        }
        if (!bInfinite && RemainingMs(deadline) == 0)
            return WAIT_TIMEOUT;
    }
}

// When every object knows its own state: it is read without a system call
// (lowest index first), and a wait that has to sleep registers with each
// object and sleeps on its thread's one descriptor.
DWORD WaitByState(const ObjectRef* objects, DWORD nCount, bool bInfinite,
                  Clock::time_point deadline, bool bNoWait)
{
    for (;;) {
        for (DWORD i = 0; i < nCount; ++i) {
            const int state = objects[i]->TryAcquire();
            if (state > 0)
                return WAIT_OBJECT_0 + i;
            if (state < 0)
                return WaitByPoll(objects, nCount, bInfinite, deadline);
        }
        const int timeout = bNoWait ? 0 : bInfinite ? -1 : RemainingMs(deadline);
        if (timeout == 0)
            return WAIT_TIMEOUT;
        if (t_wake.fd < 0)
            return WaitByPoll(objects, nCount, bInfinite, deadline);

        presslet::win32::CWaitBlock block(t_wake.fd);
        DWORD nEnlisted = 0;
        int found = -1;
        bool bByPoll = false;
        for (; nEnlisted < nCount; ++nEnlisted) {
            const int r = objects[nEnlisted]->Enlist(&block);
            if (r != 0) {
                found = r > 0 ? static_cast<int>(nEnlisted) : -1;
                bByPoll = r < 0;
                break;
            }
        }
        if (found < 0 && !bByPoll) {
            pollfd p{t_wake.fd, POLLIN, 0};
            while (::poll(&p, 1, timeout) < 0 && errno == EINTR) {
            }
        }
        // After the objects have let go of the block no Set writes to the
        // descriptor any more, so one read empties it.
        for (DWORD k = 0; k < nEnlisted; ++k)
            objects[k]->Delist(&block);
        if (block.Woken()) {
            std::uint64_t v = 0;
            while (::read(t_wake.fd, &v, sizeof v) < 0 && errno == EINTR) {
            }
        }
        if (found >= 0)
            return WAIT_OBJECT_0 + static_cast<DWORD>(found);
        if (bByPoll)
            return WaitByPoll(objects, nCount, bInfinite, deadline);
    }
}

} // namespace

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Waiting for all of several objects is not needed by the program.
    if (bWaitAll && nCount > 1) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return WAIT_FAILED;
    }

    // The references keep every object (and so its descriptor) alive for the
    // whole wait, even when another thread closes a handle meanwhile.
    std::shared_ptr<presslet::win32::CKernelObject> objects[MAXIMUM_WAIT_OBJECTS];
    presslet::win32::ReferenceObjects(lpHandles, nCount, objects);
    bool bByState = true;
    for (DWORD i = 0; i < nCount; ++i) {
        if (!objects[i]) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        bByState = bByState && objects[i]->KnowsOwnState();
    }
    const bool bInfinite = dwMilliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    if (!bByState)
        return WaitByPoll(objects, nCount, bInfinite, deadline);
    return WaitByState(objects, nCount, bInfinite, deadline, dwMilliseconds == 0);
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    timespec ts{static_cast<time_t>(dwMilliseconds / 1000),
                static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}
