// SPDX-License-Identifier: Apache-2.0
// Waits: one poll over the objects' descriptors.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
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
    pollfd fds[MAXIMUM_WAIT_OBJECTS];
    for (DWORD i = 0; i < nCount; ++i) {
        objects[i] = presslet::win32::ReferenceObject(lpHandles[i]);
        int fd = objects[i] ? objects[i]->WaitFd() : -1;
        if (fd < 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds[i] = pollfd{fd, POLLIN, 0};
    }

    const bool bInfinite = dwMilliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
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
