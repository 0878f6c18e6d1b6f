// SPDX-License-Identifier: Apache-2.0
// The wait threads: how objects are spread over threads, how signalled
// handles are served, and how threads end.
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "notify/MultiHandleWaitThreadMgr.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"
#include "tests/notify/Eventually.h"
#include "tests/notify/LogCapture.h"

using presslet::test::CountLinesContaining;
using presslet::test::CountLinesEqual;
using presslet::test::Eventually;

namespace {

const char kAllocLine[] = "CMultiHandleWaitThreadMgr::AddWaitableHandle() - Allocating another 64";
const char kExitLine[] = "TestWaits - CMultiHandleWaitThread::WaitForChange - exiting...";

// Every call of every object's handler, in call order.
struct CallLog {
    std::mutex m;
    std::vector<std::pair<int, DWORD_PTR>> calls; // object id, context

    void Add(int id, DWORD_PTR context)
    {
        std::lock_guard<std::mutex> lock(m);
        calls.emplace_back(id, context);
    }
    std::vector<std::pair<int, DWORD_PTR>> Get()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m);
        return calls.size();
    }
};

// An object watched through a manual-reset event of its own.
class CEventObject : public CWaitableHandle
{
public:
    CEventObject(int id, CallLog* pLog) : m_id(id), m_pLog(pLog)
    {
        m_hWaitableHandle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~CEventObject() override
    {
        if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
            CloseHandle(m_hWaitableHandle);
    }

    void OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext) override
    {
        EXPECT_EQ(hSignaled, m_hWaitableHandle);
        m_nPriority = GetThreadPriority(GetCurrentThread());
        if (m_pLog != nullptr)
            m_pLog->Add(m_id, dwContext);
        if (m_nResetAfter > 0 && ++m_nCalls >= m_nResetAfter)
            ResetEvent(m_hWaitableHandle);
        if (m_bThrow)
            throw std::runtime_error("handler failed");
    }

    void Signal() { SetEvent(m_hWaitableHandle); }

    int m_id;
    CallLog* m_pLog;
    int m_nResetAfter = 1; // calls before the handler resets its event
    int m_nCalls = 0;
    bool m_bThrow = false;
    std::atomic<int> m_nPriority{THREAD_PRIORITY_ERROR_RETURN};
};

class WaitThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presslet::test::InstallLogCapture();
        presslet::test::ClearCapturedLines();
        m_mgr.SetName("TestWaits");
    }

    CEventObject* Make(int id, CallLog* pLog = nullptr)
    {
        m_objects.push_back(std::make_unique<CEventObject>(id, pLog));
        return m_objects.back().get();
    }
    std::vector<CEventObject*> MakeObjects(int n, CallLog* pLog = nullptr)
    {
        std::vector<CEventObject*> objects;
        for (int i = 0; i < n; ++i)
            objects.push_back(Make(i, pLog));
        return objects;
    }

    // Declared before the manager, so that the manager has stopped every
    // thread before any watched object goes.
    CallLog m_log;
    std::vector<std::unique_ptr<CEventObject>> m_objects;
    CMultiHandleWaitThreadMgr m_mgr;
};

TEST_F(WaitThreadTest, SixtyThirdRegistrationAllocatesSecondThread)
{
    auto objects = MakeObjects(63, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(objects[0], 1), S_OK);
    EXPECT_EQ(CountLinesEqual(kAllocLine), 1);
    EXPECT_EQ(m_mgr.GetThreadCount(), 1u);

    for (int i = 1; i < 62; ++i)
        ASSERT_EQ(m_mgr.AddWaitableHandle(objects[i], 1), S_OK) << i;
    EXPECT_EQ(CountLinesEqual(kAllocLine), 1) << "registrations 2 to 62 fit the first thread";
    EXPECT_EQ(m_mgr.GetThreadCount(), 1u);
    EXPECT_EQ(m_mgr.m_listThreads.front()->m_mapHandles.size(), 62u);

    ASSERT_EQ(m_mgr.AddWaitableHandle(objects[62], 1), S_OK);
    EXPECT_EQ(CountLinesEqual(kAllocLine), 2);
    ASSERT_EQ(m_mgr.GetThreadCount(), 2u);
    EXPECT_EQ(m_mgr.m_listThreads.back()->m_mapHandles.size(), 1u);

    // Every object is served, on either thread.
    for (auto* object : objects)
        object->Signal();
    EXPECT_TRUE(Eventually([&] { return m_log.Count() >= 63; }));
}

TEST_F(WaitThreadTest, FullThreadAnswersFalseAndKeepsItsMaps)
{
    CMultiHandleWaitThread thread("one");
    auto objects = MakeObjects(63);
    for (int i = 0; i < 62; ++i)
        ASSERT_EQ(thread.AddWaitableHandle(objects[i], i), S_OK);
    EXPECT_EQ(thread.AddWaitableHandle(objects[62], 62), S_FALSE);
    EXPECT_EQ(thread.m_mapHandles.size(), 62u);
    EXPECT_EQ(thread.m_mapContexts.size(), 62u);
    EXPECT_EQ(thread.m_mapContexts.count(objects[62]), 0u);
    // A second registration of the same object keeps the first context.
    EXPECT_EQ(thread.RemoveWaitableHandle(objects[61]), S_OK);
    EXPECT_EQ(thread.AddWaitableHandle(objects[0], 999), S_OK);
    EXPECT_EQ(thread.m_mapContexts[objects[0]], 0u);
    // Handles are kept in ascending order of their values.
    HANDLE previous = nullptr;
    for (const auto& entry : thread.m_mapHandles) {
        EXPECT_LT(reinterpret_cast<uintptr_t>(previous), reinterpret_cast<uintptr_t>(entry.first));
        previous = entry.first;
    }
}

TEST_F(WaitThreadTest, NewestThreadIsOfferedFirst)
{
    auto objects = MakeObjects(64);
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(m_mgr.AddWaitableHandle(objects[i], 0), S_OK);
    ASSERT_EQ(m_mgr.GetThreadCount(), 2u);
    // The first thread regains room, but the second still has some.
    ASSERT_EQ(m_mgr.RemoveWaitableHandle(objects[5]), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(objects[63], 0), S_OK);
    EXPECT_EQ(m_mgr.m_listThreads.back()->m_mapContexts.count(objects[63]), 1u);
    EXPECT_EQ(m_mgr.m_listThreads.front()->m_mapHandles.size(), 61u);
    EXPECT_EQ(CountLinesEqual(kAllocLine), 2);
}

TEST_F(WaitThreadTest, RemovingLastHandleDestroysThread)
{
    auto objects = MakeObjects(63);
    for (auto* object : objects)
        ASSERT_EQ(m_mgr.AddWaitableHandle(object, 0), S_OK);
    ASSERT_EQ(m_mgr.GetThreadCount(), 2u);
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(objects[62]), S_OK);
    EXPECT_EQ(m_mgr.GetThreadCount(), 1u);
    // Its thread really ended, and said so with the manager's name.
    EXPECT_EQ(CountLinesEqual(kExitLine), 1);

    // Objects that no thread holds.
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(objects[62]), S_FALSE);
    CEventObject stranger(99, nullptr);
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(&stranger), S_FALSE);
}

TEST_F(WaitThreadTest, ManagerWithoutThreads)
{
    CEventObject object(1, nullptr);
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(&object), S_FALSE);
    EXPECT_EQ(m_mgr.StopWaiting(), S_FALSE);
    EXPECT_EQ(m_mgr.StartWaiting(), S_FALSE);
    EXPECT_EQ(m_mgr.RemoveAllWaitableHandles(), S_FALSE);
    bool bEmpty = false;
    EXPECT_EQ(m_mgr.IsEmpty(&bEmpty), S_OK);
    EXPECT_TRUE(bEmpty);
}

TEST_F(WaitThreadTest, InvalidHandleIsRefusedButThreadStays)
{
    struct Case {
        HANDLE h;
        const char* what;
    };
    for (const Case& c : {Case{INVALID_HANDLE_VALUE, "invalid"}, Case{nullptr, "null"}}) {
        CMultiHandleWaitThreadMgr mgr;
        CWaitableHandle object;
        object.m_hWaitableHandle = c.h;
        EXPECT_EQ(mgr.AddWaitableHandle(&object, 0), E_HANDLE) << c.what;
        // The thread made for it stays, empty.
        EXPECT_EQ(mgr.GetThreadCount(), 1u) << c.what;
        bool bEmpty = false;
        EXPECT_EQ(mgr.IsEmpty(&bEmpty), S_OK);
        EXPECT_TRUE(bEmpty);
        // A second refusal comes from that thread: no new one.
        EXPECT_EQ(mgr.AddWaitableHandle(&object, 0), E_HANDLE) << c.what;
        EXPECT_EQ(mgr.GetThreadCount(), 1u) << c.what;
        EXPECT_EQ(mgr.RemoveWaitableHandle(&object), E_HANDLE) << c.what;
    }
}

TEST_F(WaitThreadTest, HandlerGetsItsContextAtLowestPriority)
{
    CEventObject& a = *Make(1, &m_log);
    CEventObject& b = *Make(2, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&a, 0x1234), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&b, static_cast<DWORD_PTR>(-2)), S_OK);
    b.Signal();
    ASSERT_TRUE(Eventually([&] { return m_log.Count() == 1; }));
    a.Signal();
    ASSERT_TRUE(Eventually([&] { return m_log.Count() == 2; }));
    const auto calls = m_log.Get();
    EXPECT_EQ(calls[0], std::make_pair(2, static_cast<DWORD_PTR>(-2)));
    EXPECT_EQ(calls[1], std::make_pair(1, static_cast<DWORD_PTR>(0x1234)));
    EXPECT_EQ(a.m_nPriority.load(), THREAD_PRIORITY_LOWEST);
}

TEST_F(WaitThreadTest, TwoSignalledHandlesAreServedInOnePassLowerFirst)
{
    CEventObject& low = *Make(1, &m_log);
    CEventObject& high = *Make(2, &m_log);
    ASSERT_LT(reinterpret_cast<uintptr_t>(low.m_hWaitableHandle),
              reinterpret_cast<uintptr_t>(high.m_hWaitableHandle));
    // The lower one stays signalled through its first call: a thread that
    // served one handle per pass would call it twice before the higher one.
    low.m_nResetAfter = 2;
    // Registered in the other order, to show the order is the handles'.
    ASSERT_EQ(m_mgr.AddWaitableHandle(&high, 0), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&low, 0), S_OK);

    ASSERT_EQ(m_mgr.StopWaiting(), S_OK);
    low.Signal();
    high.Signal();
    ASSERT_EQ(m_mgr.StartWaiting(), S_OK);

    ASSERT_TRUE(Eventually([&] { return m_log.Count() >= 3; }));
    const auto calls = m_log.Get();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[1].first, 2) << "the higher handle is served in the same pass";
    EXPECT_EQ(calls[2].first, 1) << "a handle still signalled is served again next pass";
}

TEST_F(WaitThreadTest, RemoveWaitsForRunningHandler)
{
    // The handler blocks until released; removal must wait for it.
    class CBlocking : public CEventObject
    {
    public:
        CBlocking() : CEventObject(1, nullptr) {}
        void OnWaitableHandleSignaled(HANDLE h, DWORD_PTR c) override
        {
            m_bEntered = true;
            while (!m_bRelease)
                std::this_thread::yield();
            CEventObject::OnWaitableHandleSignaled(h, c);
            m_bLeft = true;
        }
        std::atomic<bool> m_bEntered{false}, m_bRelease{false}, m_bLeft{false};
    } object;

    ASSERT_EQ(m_mgr.AddWaitableHandle(&object, 0), S_OK);
    object.Signal();
    ASSERT_TRUE(Eventually([&] { return object.m_bEntered.load(); }));

    std::atomic<bool> bRemoved{false};
    std::atomic<bool> bLeftWhenRemoved{false};
    std::thread remover([&] {
        EXPECT_EQ(m_mgr.RemoveWaitableHandle(&object), S_OK);
        bLeftWhenRemoved = object.m_bLeft.load();
        bRemoved = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(bRemoved.load()) << "removal returned while the handler still ran";
    object.m_bRelease = true;
    remover.join();
    EXPECT_TRUE(bLeftWhenRemoved.load());
    EXPECT_EQ(m_mgr.GetThreadCount(), 0u);
}

// A handler may wait a long time for its server, and a registration on the
// same thread (the start-up opening the next printer) must not wait for it:
// this handler returns only once the registration has. Without that the
// test never ends (the test's time limit ends it).
TEST_F(WaitThreadTest, RegistrationDoesNotWaitForARunningHandler)
{
    class CWaitsForRegistration : public CEventObject
    {
    public:
        CWaitsForRegistration() : CEventObject(1, nullptr) {}
        void OnWaitableHandleSignaled(HANDLE h, DWORD_PTR c) override
        {
            m_bEntered = true;
            while (!m_bRegistered)
                std::this_thread::yield();
            CEventObject::OnWaitableHandleSignaled(h, c);
        }
        std::atomic<bool> m_bEntered{false}, m_bRegistered{false};
    } waiting;
    CEventObject& next = *Make(2, &m_log);

    ASSERT_EQ(m_mgr.AddWaitableHandle(&waiting, 0), S_OK);
    waiting.Signal();
    ASSERT_TRUE(Eventually([&] { return waiting.m_bEntered.load(); }));
    // The same thread takes it: it has room.
    EXPECT_EQ(m_mgr.AddWaitableHandle(&next, 7), S_OK);
    EXPECT_EQ(m_mgr.GetThreadCount(), 1u);
    waiting.m_bRegistered = true;
    next.Signal();
    ASSERT_TRUE(Eventually([&] { return m_log.Count() == 1; }));
    EXPECT_EQ(m_log.Get()[0], std::make_pair(2, DWORD_PTR(7)));
}

TEST_F(WaitThreadTest, NewRegistrationWakesWaitingThread)
{
    CEventObject& first = *Make(1, &m_log);
    CEventObject& second = *Make(2, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&first, 0), S_OK);
    // The thread now waits on one handle for up to 10 s a pass; the new
    // handle wakes it through the changed event, well before that.
    ASSERT_EQ(m_mgr.AddWaitableHandle(&second, 0), S_OK);
    second.Signal();
    ASSERT_TRUE(Eventually([&] { return m_log.Count() == 1; }, std::chrono::seconds(8)));
    EXPECT_EQ(m_log.Get()[0].first, 2);
}

TEST_F(WaitThreadTest, ThrowingHandlerEndsItsThread)
{
    CEventObject& bad = *Make(1, &m_log);
    CEventObject& good = *Make(2, &m_log);
    bad.m_bThrow = true;
    ASSERT_EQ(m_mgr.AddWaitableHandle(&bad, 0), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&good, 0), S_OK);
    bad.Signal();
    ASSERT_TRUE(Eventually([] {
        return CountLinesEqual("CMultiHandleWaitThread::thread_HookProc - Exception!") == 1;
    }));
    // The thread has ended; the manager keeps it listed until it is emptied,
    // and its other handle is no longer served.
    EXPECT_TRUE(Eventually([&] {
        return WaitForSingleObject(m_mgr.m_listThreads.front()->m_hThread, 0) == WAIT_OBJECT_0;
    }));
    good.Signal();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_log.Count(), 1u);
    EXPECT_EQ(m_mgr.GetThreadCount(), 1u);
}

TEST_F(WaitThreadTest, AnEndedThreadGetsNoNewHandlesAndItsEndIsLogged)
{
    CEventObject& bad = *Make(1, &m_log);
    bad.m_bThrow = true;
    ASSERT_EQ(m_mgr.AddWaitableHandle(&bad, 0), S_OK);
    bad.Signal();
    ASSERT_TRUE(Eventually([&] {
        return WaitForSingleObject(m_mgr.m_listThreads.front()->m_hThread, 0) == WAIT_OBJECT_0;
    }));
    CEventObject& late = *Make(2, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&late, 7), S_OK);
    EXPECT_EQ(m_mgr.GetThreadCount(), 2u) << "a live thread was started for it";
    EXPECT_EQ(m_mgr.m_listThreads.back()->m_mapContexts.count(&late), 1u);
    late.Signal();
    EXPECT_TRUE(Eventually([&] { return m_log.Count() == 2; })) << "the new handle is served";
    EXPECT_EQ(CountLinesContaining("a wait thread has ended"), 1);
    // The object of the ended thread, registered again, moves to a live one.
    bad.m_bThrow = false;
    ASSERT_EQ(m_mgr.AddWaitableHandle(&bad, 0), S_OK);
    EXPECT_EQ(m_mgr.m_listThreads.front()->m_mapContexts.count(&bad), 0u);
    EXPECT_EQ(m_mgr.m_listThreads.back()->m_mapContexts.count(&bad), 1u);
    EXPECT_EQ(CountLinesContaining("a wait thread has ended"), 1) << "logged once";
}

TEST_F(WaitThreadTest, AnObjectRegisteredWithANewHandleLeavesNoOldEntry)
{
    CEventObject& object = *Make(1, &m_log);
    CEventObject& other = *Make(2, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&object, 3), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&other, 4), S_OK);
    const HANDLE hOld = object.m_hWaitableHandle;
    object.m_hWaitableHandle = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&object, 3), S_OK);
    ASSERT_EQ(m_mgr.GetThreadCount(), 1u);
    auto& thread = *m_mgr.m_listThreads.front();
    EXPECT_EQ(thread.m_mapHandles.size(), 2u);
    EXPECT_EQ(thread.m_mapHandles.count(hOld), 0u);
    CloseHandle(hOld);
    object.Signal();
    EXPECT_TRUE(Eventually([&] { return m_log.Count() == 1; }));
    // Removal by the object finds it whatever handle it holds now.
    ASSERT_EQ(m_mgr.RemoveWaitableHandle(&object), S_OK);
    EXPECT_EQ(thread.m_mapHandles.size(), 1u);
    EXPECT_EQ(thread.m_mapContexts.count(&object), 0u);
}

TEST_F(WaitThreadTest, InvalidRegisteredHandleStopsThread)
{
    CEventObject& doomed = *Make(1, &m_log);
    CEventObject& other = *Make(2, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&doomed, 0), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&other, 0), S_OK);
    // Closed while still registered: the wait fails and the thread ends.
    CloseHandle(doomed.m_hWaitableHandle);
    // Wake the thread so that it rebuilds its array around the dead handle.
    CEventObject& third = *Make(3, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&third, 0), S_OK);
    EXPECT_TRUE(Eventually([] { return CountLinesEqual(kExitLine) == 1; }));
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(&doomed), S_OK);
    doomed.m_hWaitableHandle = INVALID_HANDLE_VALUE;
}

// A kernel object that can hold a waiter inside the wait call, after the
// wait array was built, and then fail that wait as a closed handle would.
class CGateObject : public presslet::win32::CEventObject
{
public:
    CGateObject() : CEventObject(true, false) {}
    // Waited on through its descriptor, so that every wait asks for it.
    bool KnowsOwnState() const override { return false; }
    int WaitFd() const override
    {
        if (!m_bArmed.exchange(false))
            return CEventObject::WaitFd();
        m_bHeld = true;
        while (!m_bRelease)
            std::this_thread::yield();
        return -1;
    }
    mutable std::atomic<bool> m_bArmed{false}, m_bHeld{false}, m_bRelease{false};
};

TEST_F(WaitThreadTest, WaitFailedByRemovedHandleKeepsThreadServing)
{
    // An owner removes its object and closes the handle while the thread is
    // already waiting with it in its array: that wait fails, and the thread
    // must go on serving the others.
    auto pGate = std::make_shared<CGateObject>();
    CWaitableHandle gated;
    gated.m_hWaitableHandle = presslet::win32::InsertObject(pGate);
    ASSERT_NE(gated.m_hWaitableHandle, nullptr);
    CEventObject& steady = *Make(1, &m_log); // a higher handle than the gate's
    ASSERT_EQ(m_mgr.AddWaitableHandle(&gated, 0), S_OK);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&steady, 0), S_OK);

    pGate->m_bArmed = true;
    steady.Signal(); // served; the next pass's wait meets the armed gate
    ASSERT_TRUE(Eventually([&] { return pGate->m_bHeld.load(); }));
    EXPECT_EQ(m_mgr.RemoveWaitableHandle(&gated), S_OK);
    CloseHandle(gated.m_hWaitableHandle);
    pGate->m_bRelease = true;

    // The first signal may only be served once the gate has let go.
    ASSERT_TRUE(Eventually([&] { return m_log.Count() == 1; }));
    steady.Signal();
    EXPECT_TRUE(Eventually([&] { return m_log.Count() == 2; }));
    EXPECT_EQ(CountLinesContaining("exiting..."), 0);
}

TEST_F(WaitThreadTest, StopAndStartKeepTheHandles)
{
    CEventObject& object = *Make(1, &m_log);
    ASSERT_EQ(m_mgr.AddWaitableHandle(&object, 7), S_OK);
    ASSERT_EQ(m_mgr.StopWaiting(), S_OK);
    EXPECT_EQ(CountLinesEqual(kExitLine), 1);
    EXPECT_FALSE(m_mgr.m_listThreads.front()->IsRunning());
    EXPECT_EQ(m_mgr.StartWaiting(), S_OK);
    object.Signal();
    EXPECT_TRUE(Eventually([&] { return m_log.Count() == 1; }));
    EXPECT_EQ(m_log.Get()[0].second, 7u);
}

TEST_F(WaitThreadTest, RemoveAllLeavesNoThreads)
{
    auto objects = MakeObjects(70);
    for (auto* object : objects)
        ASSERT_EQ(m_mgr.AddWaitableHandle(object, 0), S_OK);
    ASSERT_EQ(m_mgr.GetThreadCount(), 2u);
    EXPECT_EQ(m_mgr.RemoveAllWaitableHandles(), S_OK);
    EXPECT_EQ(m_mgr.GetThreadCount(), 0u);
    presslet::test::ClearCapturedLines();
    ASSERT_EQ(m_mgr.AddWaitableHandle(objects[0], 0), S_OK);
    EXPECT_EQ(CountLinesEqual(kAllocLine), 1);
}

TEST(WaitThreadTimeouts, BoundsOfOnePassAndOfIdling)
{
    // The platform layer reports the NT family, so the idle bound is long.
    EXPECT_EQ(CMultiHandleWaitThread::IdleTimeout(), 30000u);
    EXPECT_EQ(CMultiHandleWaitThread::kPassTimeout, 10000u);
}

} // namespace
