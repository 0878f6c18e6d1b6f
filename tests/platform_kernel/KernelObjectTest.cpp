// SPDX-License-Identifier: Apache-2.0
// Handle table, events, last error and critical sections.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"

using namespace presslet::win32;

namespace {

// Exercises the handle table directly through InsertObject, ReferenceObject and RemoveObject, and
// indirectly through the event calls, whose handles resolve in the same table. A plain object that
// counts its own destruction shows when the last reference has gone and serves as a live handle of
// the wrong kind for event calls. Event state is mostly probed with zero-timeout waits, which
// never block but do consume an auto-reset event. Failure checks clear the last error first, so
// the code read afterwards must come from the call under test.
const HANDLE kPseudoThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// The counter belongs to the test and is written by the destructor, so it must outlive the last
// reference, the table's own included.
class CPlainObject : public CKernelObject
{
public:
    explicit CPlainObject(std::atomic<int>* pDestroyed) : m_pDestroyed(pDestroyed) {}
    ~CPlainObject() override { ++*m_pDestroyed; }

private:
    std::atomic<int>* m_pDestroyed;
};

// Each handle is removed before the next insert, so a table that recycled free slots would break
// the ascending order here.
TEST(HandleTable, ValuesAscendAreNeverReusedAndAvoidReservedValues)
{
    std::atomic<int> destroyed{0};
    HANDLE prev = nullptr;
    for (int i = 0; i < 100; ++i) {
        HANDLE h = InsertObject(std::make_shared<CPlainObject>(&destroyed));
        ASSERT_NE(h, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_NE(h, kPseudoThread);
        EXPECT_GT(reinterpret_cast<std::uintptr_t>(h), 0xFFFFu);
        if (prev) {
            EXPECT_GT(reinterpret_cast<std::uintptr_t>(h), reinterpret_cast<std::uintptr_t>(prev));
        }
        EXPECT_TRUE(RemoveObject(h));
        EXPECT_EQ(ReferenceObject(h), nullptr);
        prev = h;
    }
    // The shared pointer passed in was a temporary, which leaves the table holding the only
    // reference: 100 removals mean 100 destructions.
    EXPECT_EQ(destroyed.load(), 100);
}

TEST(HandleTable, ReferenceKeepsObjectAliveAfterRemoval)
{
    std::atomic<int> destroyed{0};
    HANDLE h = InsertObject(std::make_shared<CPlainObject>(&destroyed));
    auto ref = ReferenceObject(h);
    ASSERT_NE(ref, nullptr);
    EXPECT_TRUE(RemoveObject(h));
    // The handle is dead as soon as it leaves the table, even though ref still keeps the object
    // alive.
    EXPECT_FALSE(RemoveObject(h));
    EXPECT_EQ(destroyed.load(), 0);
    ref.reset();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(HandleTable, ReferenceAsChecksTheKind)
{
    std::atomic<int> destroyed{0};
    HANDLE hPlain = InsertObject(std::make_shared<CPlainObject>(&destroyed));
    HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    // A live handle of another kind gives null, not a miscast pointer.
    EXPECT_EQ(ReferenceObjectAs<CEventObject>(hPlain), nullptr);
    EXPECT_NE(ReferenceObjectAs<CEventObject>(hEvent), nullptr);
    EXPECT_EQ(ReferenceObject(nullptr), nullptr);
    EXPECT_EQ(ReferenceObject(INVALID_HANDLE_VALUE), nullptr);
    EXPECT_TRUE(RemoveObject(hPlain));
    EXPECT_TRUE(CloseHandle(hEvent));
}

TEST(HandleTable, CloseUnknownHandleFails)
{
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(h));
    // The first value was valid a moment ago; 1 lies below the range that handles are issued from.
    const HANDLE bad[] = {h, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(1)};
    for (HANDLE b : bad) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(b));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

TEST(HandleTable, ConcurrentInsertsGiveDistinctHandles)
{
    constexpr int kThreads = 4, kEach = 500;
    std::vector<HANDLE> got[kThreads];
    std::vector<std::thread> threads;
    std::atomic<int> destroyed{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread fills only its own vector, chosen by the t it captured by value, so the
            // vectors need no lock and the contention falls on the table.
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(InsertObject(std::make_shared<CPlainObject>(&destroyed)));
        });
    for (auto& th : threads)
        th.join();
    std::set<HANDLE> all;
    for (auto& v : got)
        for (HANDLE h : v) {
            // Inserting into the set reports false when two threads were given the same value.
            EXPECT_TRUE(all.insert(h).second);
            EXPECT_TRUE(RemoveObject(h));
        }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(destroyed.load(), kThreads * kEach);
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(h));
    EXPECT_TRUE(SetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    // IsSet reads the state without a wait.
    EXPECT_TRUE(ReferenceObjectAs<CEventObject>(h)->IsSet());
    EXPECT_TRUE(ResetEvent(h));
    EXPECT_FALSE(ReferenceObjectAs<CEventObject>(h)->IsSet());
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Event, AutoResetIsConsumedByOneWait)
{
    HANDLE h = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    // Two sets before a wait still count once.
    EXPECT_TRUE(SetEvent(h));
    EXPECT_TRUE(SetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(h));
    // A reset discards a set that no wait has taken yet.
    EXPECT_TRUE(ResetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Event, InitialStateManual)
{
    HANDLE h = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Event, SetOnNonEventFails)
{
    std::atomic<int> destroyed{0};
    HANDLE hPlain = InsertObject(std::make_shared<CPlainObject>(&destroyed));
    HANDLE hClosed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(hClosed);
    // A live object of the wrong kind, a closed handle and null must all give the same error.
    for (HANDLE h : {hPlain, hClosed, static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(SetEvent(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(ResetEvent(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    // Left in the table, the object would keep pointing at a counter that ends with this test.
    RemoveObject(hPlain);
}

TEST(LastError, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts as a value other than success, so the check below passes only if the new thread
    // really read a clean last error.
    DWORD seenInOther = 12345;
    std::thread t([&] {
        seenInOther = GetLastError();
        SetLastError(ERROR_BUSY);
    });
    t.join();
    EXPECT_EQ(seenInOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    // Three levels are held by the time the other thread tries: this call, the try below and the
    // scoped lock. The guard gives back one and the two leaves the others.
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));
    {
        CCritSecLock lock(cs);
        BOOL otherGot = TRUE;
        std::thread t([&] { otherGot = TryEnterCriticalSection(&cs); });
        t.join();
        EXPECT_FALSE(otherGot);
    }
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    BOOL otherGot = FALSE;
    // The try has to run on another thread, because the owner would succeed by recursion even with
    // a level still held.
    std::thread t([&] {
        otherGot = TryEnterCriticalSection(&cs);
        if (otherGot)
            LeaveCriticalSection(&cs);
    });
    t.join();
    EXPECT_TRUE(otherGot);
    DeleteCriticalSection(&cs);
}

} // namespace
