// SPDX-License-Identifier: Apache-2.0
// WaitForSingleObject / WaitForMultipleObjects.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"

using namespace presslet::win32;

namespace {

// A set of events closed at the end of a test.
class WaitTest : public ::testing::Test
{
protected:
    // The handle is stored for TearDown to close, so a test must not close it itself.
    HANDLE NewEvent(bool bManual, bool bInitial = false)
    {
        HANDLE h = CreateEventA(nullptr, bManual ? TRUE : FALSE, bInitial ? TRUE : FALSE, nullptr);
        EXPECT_NE(h, nullptr);
        m_handles.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (HANDLE h : m_handles)
            CloseHandle(h);
    }
    std::vector<HANDLE> m_handles;
};

// Waits until cond holds, with a generous limit for a loaded machine.
template <class F> bool Eventually(F cond)
{
    // The steady clock is not moved by changes to the system time. cond is tried before the limit
    // is looked at, so a condition that already holds returns true without sleeping.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST_F(WaitTest, SixtyFourHandlesGiveLowestSignalledIndex)
{
    std::vector<HANDLE> hs;
    // Even indexes are manual-reset and odd ones auto-reset, so both kinds take part in the same
    // wait.
    for (int i = 0; i < 64; ++i)
        hs.push_back(NewEvent(i % 2 == 0));
    struct Case {
        std::vector<int> signalled;
        DWORD expected;
    };
    // The order of setting must not matter: 40, 7, 63 gives 7. In the last case the first wait
    // uses up 33, and without a second SetEvent the next wait would report 34.
    const Case cases[] = {
        {{63}, 63},
        {{40, 7, 63}, 7},
        {{0, 1, 2}, 0},
        {{33, 34}, 33},
    };
    for (const Case& c : cases) {
        // Manual-reset events stay set from the case before, so all are cleared first.
        for (HANDLE h : hs)
            ResetEvent(h);
        for (int i : c.signalled)
            SetEvent(hs[i]);
        EXPECT_EQ(WaitForMultipleObjects(64, hs.data(), FALSE, 0), WAIT_OBJECT_0 + c.expected);
        // The odd ones reset themselves; set again for the unbounded wait.
        for (int i : c.signalled)
            SetEvent(hs[i]);
        EXPECT_EQ(WaitForMultipleObjects(64, hs.data(), FALSE, INFINITE),
                  WAIT_OBJECT_0 + c.expected);
    }
}

TEST_F(WaitTest, TakenAutoResetEventPassesToNextSignalled)
{
    // Index 0 is auto-reset and index 1 manual-reset, both signalled. The first wait consumes
    // index 0; after that index 1 answers every time, because waiting does not clear it.
    HANDLE hs[] = {NewEvent(false, true), NewEvent(true, true)};
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
}

TEST_F(WaitTest, BadCountsFail)
{
    std::vector<HANDLE> hs;
    // One more than the limit of 64, and all signalled, so a failure can only come from the count.
    for (int i = 0; i < 65; ++i)
        hs.push_back(NewEvent(true, true));
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(65, hs.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(0, hs.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WaitTest, UnsignalledWaitsTimeOut)
{
    HANDLE hs[] = {NewEvent(true), NewEvent(false)};
    EXPECT_EQ(WaitForSingleObject(hs[0], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hs[1], 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 20), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(WaitTest, ClosedUnknownOrUnwaitableHandleFails)
{
    // Signalled when closed, so a lookup that still found the old object would succeed instead of
    // failing.
    HANDLE hClosed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(hClosed));
    // A live handle to a base object, which has nothing to wait on. It is not in m_handles, so the
    // test removes it itself.
    HANDLE hPlain = InsertObject(std::make_shared<CKernelObject>());
    HANDLE good = NewEvent(true, true);
    const HANDLE bad[] = {hClosed, hPlain, nullptr, INVALID_HANDLE_VALUE, GetCurrentThread()};
    for (HANDLE b : bad) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        // One bad handle spoils the whole set, even behind a signalled one.
        HANDLE pair[] = {good, b};
        SetLastError(0);
        // The good event is signalled and comes first, so this passes only if the whole set is
        // checked before any signal is taken.
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, INFINITE), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    RemoveObject(hPlain);
}

TEST_F(WaitTest, SetFromAnotherThreadWakesWaiter)
{
    HANDLE hs[] = {NewEvent(false), NewEvent(false)};
    // The set may come before or after the wait begins. An auto-reset event holds its signal until
    // one waiter takes it, so both orders end the same way.
    std::thread setter([&] { SetEvent(hs[1]); });
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    // The successful wait consumed the signal, so nothing is left.
    EXPECT_EQ(WaitForMultipleObjects(2, hs, FALSE, 0), WAIT_TIMEOUT);
}

TEST_F(WaitTest, ClosingHandleDuringWaitKeepsObjectUsable)
{
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // This reference reaches the object without the handle, so Set can still be called after
    // CloseHandle.
    auto ev = ReferenceObjectAs<CEventObject>(h);
    ASSERT_NE(ev, nullptr);
    std::atomic<bool> started{false};
    DWORD result = 0;
    std::thread waiter([&] {
        // Says only that the thread is about to wait, not that it is waiting, which is why two
        // results are accepted below.
        started = true;
        result = WaitForSingleObject(h, INFINITE);
    });
    ASSERT_TRUE(Eventually([&] { return started.load(); }));
    // Whether the waiter got in before the close or not, it must come back:
    // with the object when it was already waiting, with a failure otherwise.
    EXPECT_TRUE(CloseHandle(h));
    ev->Set();
    // result is a plain variable, so it may be read only after the join.
    waiter.join();
    EXPECT_TRUE(result == WAIT_OBJECT_0 || result == WAIT_FAILED) << result;
}

TEST_F(WaitTest, RacingWaitersOneWinPerSet)
{
    // Manual reset, so a single SetEvent releases both waiters at the end, whereas hEv lets one
    // through for each signal.
    HANDLE hStop = NewEvent(true);
    HANDLE hEv = NewEvent(false);
    std::atomic<int> wins{0};
    auto waiter = [&] {
        HANDLE hs[] = {hStop, hEv};
        for (;;) {
            DWORD r = WaitForMultipleObjects(2, hs, FALSE, INFINITE);
            // The stop event and a failed wait both end the loop; only hEv counts as a win.
            if (r != WAIT_OBJECT_0 + 1)
                return;
            ++wins;
        }
    };
    std::thread a(waiter), b(waiter);
    constexpr int kRounds = 300;
    for (int i = 1; i <= kRounds; ++i) {
        ASSERT_TRUE(SetEvent(hEv));
        // The next signal waits until this one is counted. Setting an auto-reset event that is
        // already set has no further effect, so hurrying would lose a win.
        ASSERT_TRUE(Eventually([&] { return wins.load() >= i; }));
        ASSERT_EQ(wins.load(), i);
    }
    SetEvent(hStop);
    a.join();
    b.join();
    // Checked again after the joins, when no late extra win can still arrive.
    EXPECT_EQ(wins.load(), kRounds);
    EXPECT_EQ(WaitForSingleObject(hEv, 0), WAIT_TIMEOUT);
}

TEST_F(WaitTest, FiniteWaitsShareOneAutoResetEvent)
{
    // Waiters with a timeout that keep losing the race still end in time and
    // never both take the same signal.
    HANDLE hEv = NewEvent(false);
    std::atomic<int> wins{0}, timeouts{0};
    std::atomic<bool> stop{false};
    auto waiter = [&] {
        while (!stop) {
            // The short timeout makes the waiters keep leaving and re-entering the wait while
            // signals arrive.
            DWORD r = WaitForSingleObject(hEv, 5);
            if (r == WAIT_OBJECT_0)
                ++wins;
            else if (r == WAIT_TIMEOUT)
                ++timeouts;
            else
                ADD_FAILURE() << r;
        }
    };
    std::thread a(waiter), b(waiter), c(waiter);
    constexpr int kRounds = 100;
    for (int i = 1; i <= kRounds; ++i) {
        ASSERT_TRUE(SetEvent(hEv));
        ASSERT_TRUE(Eventually([&] { return wins.load() >= i; }));
    }
    // Makes sure that the timeout branch really ran. No signal is pending now, so a waiter soon
    // gets there.
    ASSERT_TRUE(Eventually([&] { return timeouts.load() > 0; }));
    stop = true;
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wins.load(), kRounds);
}

TEST_F(WaitTest, WaitAllOverSeveralIsRefused)
{
    // Both events are signalled, so the refusal is about the mode and not about a missing signal.
    HANDLE hs[] = {NewEvent(true, true), NewEvent(true, true)};
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(2, hs, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // For a single handle, waiting for all and waiting for any are the same thing, so this is
    // accepted.
    EXPECT_EQ(WaitForMultipleObjects(1, hs, TRUE, 0), WAIT_OBJECT_0);
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

// A wait learns an event's state without its descriptor, and a Set writes
// the descriptor only once someone polls it: from then on the descriptor
// must agree with the state through every kind of change.
TEST_F(WaitTest, DescriptorAgreesWithStateOnceAskedFor)
{
    for (bool bManual : {true, false}) {
        SCOPED_TRACE(bManual ? "manual-reset" : "auto-reset");
        HANDLE h = NewEvent(bManual);
        auto ev = ReferenceObjectAs<CEventObject>(h);
        ASSERT_NE(ev, nullptr);
        SetEvent(h);
        SetEvent(h);                 // a set event set again stays set once
        const int fd = ev->WaitFd(); // asked for while set: readable at once
        EXPECT_TRUE(Readable(fd));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        EXPECT_EQ(Readable(fd), bManual) << "taking an auto-reset event empties it";
        EXPECT_EQ(WaitForSingleObject(h, 0), bManual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        ResetEvent(h);
        EXPECT_FALSE(Readable(fd));
        EXPECT_FALSE(ev->IsSet());
        SetEvent(h);
        EXPECT_TRUE(Readable(fd));
        ResetEvent(h);
        ResetEvent(h);
        EXPECT_FALSE(Readable(fd));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    }
}

// A kernel object that only its descriptor can tell about.
class CFdOnlyObject : public CKernelObject
{
public:
    CFdOnlyObject() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~CFdOnlyObject() override { ::close(m_fd); }
    int WaitFd() const override { return m_fd; }
    bool Acquire() override { return true; }
    void Signal()
    {
        std::uint64_t one = 1;
        EXPECT_EQ(::write(m_fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }

private:
    int m_fd;
};

// A sleeping wait over many events is woken by a Set of any one of them, from
// another thread, and reports that one; a wait that also holds an object the
// events' own road cannot ask is woken the old way, and the lowest signalled
// index still wins either way.
TEST_F(WaitTest, SleepingWaitWakesForAnyObjectOnEitherRoad)
{
    for (bool bWithFdOnly : {false, true}) {
        SCOPED_TRACE(bWithFdOnly ? "with an object known by its descriptor only" : "events only");
        std::vector<HANDLE> handles;
        for (int i = 0; i < 40; ++i)
            handles.push_back(NewEvent(i % 2 == 0));
        auto fdOnly = std::make_shared<CFdOnlyObject>();
        HANDLE hFdOnly = nullptr;
        if (bWithFdOnly) {
            hFdOnly = InsertObject(fdOnly);
            handles.push_back(hFdOnly);
        }
        for (DWORD target : {39u, 0u, 17u}) {
            std::atomic<DWORD> got{WAIT_FAILED};
            std::thread waiter([&] {
                got = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                             FALSE, 30000);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // usually asleep by now
            SetEvent(handles[target]);
            waiter.join();
            EXPECT_EQ(got.load(), WAIT_OBJECT_0 + target);
            ResetEvent(handles[target]);
        }
        if (bWithFdOnly) {
            std::atomic<DWORD> got{WAIT_FAILED};
            std::thread waiter([&] {
                got = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(),
                                             FALSE, 30000);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fdOnly->Signal();
            waiter.join();
            EXPECT_EQ(got.load(), WAIT_OBJECT_0 + 40);
        }
        SetEvent(handles[30]);
        SetEvent(handles[12]);
        EXPECT_EQ(
            WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0),
            WAIT_OBJECT_0 + 12);
        if (hFdOnly)
            RemoveObject(hFdOnly);
        for (HANDLE h : handles)
            if (h != hFdOnly)
                ResetEvent(h);
    }
}

// One Set wakes every wait sleeping on a manual-reset event; a wait that
// times out leaves nothing behind that would wake the next one early.
TEST_F(WaitTest, ManualSetWakesEverySleeperAndTimeoutsLeaveNothing)
{
    HANDLE h = NewEvent(true);
    HANDLE other = NewEvent(false);
    const HANDLE pair[] = {other, h};
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 30), WAIT_TIMEOUT);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 60), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60));

    std::atomic<int> woken{0};
    std::vector<std::thread> sleepers;
    for (int i = 0; i < 4; ++i)
        sleepers.emplace_back([&] {
            if (WaitForMultipleObjects(2, pair, FALSE, 30000) == WAIT_OBJECT_0 + 1)
                ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(h);
    for (auto& t : sleepers)
        t.join();
    EXPECT_EQ(woken.load(), 4);
}

} // namespace
