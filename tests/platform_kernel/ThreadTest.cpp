// SPDX-License-Identifier: Apache-2.0
// Threads: waitable handles, exit codes, ids and priorities.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cerrno>

#include "platform/win32/Kernel.h"

namespace {

// Starts threads that park on an event, so a test can inspect one that is certainly still running,
// then open the gate and see how it ended. The fixture creates the event before each test and
// closes it afterwards; a test that uses GatedThread must open the gate and wait for the thread's
// end, because the thread works on the fixture's memory. The exit code travels from the gate
// through the thread's return value to GetExitCodeThread, and is set before the thread is created.
// Priorities are checked both through the platform calls and against the nice value that Linux
// keeps for each thread.
struct Gate {
    HANDLE hGo = nullptr;
    std::atomic<DWORD> tidSeen{0};
    std::atomic<bool> ran{false};
    DWORD exitCode = 0;
};

DWORD GatedThread(LPVOID p)
{
    auto* g = static_cast<Gate*>(p);
    g->tidSeen = GetCurrentThreadId();
    WaitForSingleObject(g->hGo, INFINITE);
    g->ran = true;
    return g->exitCode;
}

class ThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Manual reset keeps the gate open once set, also when a test opens it before the thread
        // gets there.
        m_gate.hGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(m_gate.hGo, nullptr);
    }
    void TearDown() override { CloseHandle(m_gate.hGo); }
    Gate m_gate;
};

TEST_F(ThreadTest, HandleSignalledAtExitWithExitCode)
{
    m_gate.exitCode = 42;
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, GatedThread, &m_gate, 0, &tid);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(tid, 0u);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    // The gate is still shut, so the thread cannot have ended: its code reads as still active and
    // its handle is not signalled.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

    SetEvent(m_gate.hGo);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(m_gate.ran.load());
    EXPECT_EQ(m_gate.tidSeen.load(), tid);
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    // Stays signalled for every later waiter.
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    HANDLE pair[] = {m_gate.hGo, h};
    // With the gate left set, the wait would report index 0; after the reset only the thread's
    // handle at index 1 can satisfy it.
    ResetEvent(m_gate.hGo);
    EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_TRUE(CloseHandle(h));
    SetLastError(0);
    EXPECT_FALSE(GetExitCodeThread(h, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ThreadTest, ThreadOutlivesItsClosedHandle)
{
    HANDLE hDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The block lives on the test's stack. The thread last reads it to fetch hDone for SetEvent,
    // so the wait on hDone below also covers its lifetime.
    struct Ctx {
        HANDLE hGo, hDone;
    } ctx{m_gate.hGo, hDone};
    auto fn = [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        WaitForSingleObject(c->hGo, INFINITE);
        SetEvent(c->hDone);
        return 0;
    };
    HANDLE h = CreateThread(nullptr, 0, fn, &ctx, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    SetEvent(m_gate.hGo);
    EXPECT_EQ(WaitForSingleObject(hDone, INFINITE), WAIT_OBJECT_0);
    CloseHandle(hDone);
}

TEST_F(ThreadTest, UnsupportedOrBadCreationFails)
{
    SetLastError(0);
    // A suspended start is refused outright, so no thread ever touches the gate here.
    EXPECT_EQ(CreateThread(nullptr, 0, GatedThread, &m_gate, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    SetLastError(0);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ThreadTest, SmallStackSizeStillRuns)
{
    SetEvent(m_gate.hGo);
    m_gate.exitCode = 7;
    // One byte is far too little for a real stack; the call must still produce a thread that runs
    // and returns its code.
    HANDLE h = CreateThread(nullptr, 1, GatedThread, &m_gate, 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(h);
}

TEST_F(ThreadTest, LowestPriorityRaisesNiceOfThatThreadOnly)
{
    // getpriority can return -1 as a genuine nice value, so only errno, cleared beforehand, tells
    // an error apart.
    errno = 0;
    // On Linux a thread id given with PRIO_PROCESS selects that single thread, which lets the test
    // compare two threads of one process.
    int mainNice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
    ASSERT_EQ(errno, 0);
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, GatedThread, &m_gate, 0, &tid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_NORMAL);
    ASSERT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_LOWEST);
    errno = 0;
    int threadNice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    EXPECT_EQ(errno, 0);
    // A higher nice value means a lower priority.
    EXPECT_GT(threadNice, mainNice);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId())), mainNice);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    SetEvent(m_gate.hGo);
    EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    CloseHandle(h);

    SetLastError(0);
    // An unknown level is refused even for the calling thread, whose pseudo handle needs no
    // closing.
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 1234));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // Reading the priority through a closed handle gives a reserved value, as every ordinary
    // number could be a level.
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_ERROR_RETURN);
}

TEST_F(ThreadTest, PseudoHandleSetsCallingThread)
{
    // Plain fields suffice: the thread fills them in and the test reads them only after waiting
    // for its end.
    struct Ctx {
        int before = 0, after = 0, reported = 0;
        BOOL ok = FALSE;
    } ctx;
    auto fn = [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        id_t me = static_cast<id_t>(GetCurrentThreadId());
        // The nice value is read before and after on the same thread, so the test does not depend
        // on the level it started with.
        c->before = getpriority(PRIO_PROCESS, me);
        c->ok = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
        c->after = getpriority(PRIO_PROCESS, me);
        c->reported = GetThreadPriority(GetCurrentThread());
        return 0;
    };
    HANDLE h = CreateThread(nullptr, 0, fn, &ctx, 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ctx.ok);
    EXPECT_GT(ctx.after, ctx.before);
    EXPECT_EQ(ctx.reported, THREAD_PRIORITY_LOWEST);
    // The level set from inside shows through the handle too.
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_LOWEST);
    CloseHandle(h);
}

} // namespace
