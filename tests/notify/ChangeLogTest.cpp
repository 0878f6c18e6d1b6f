// SPDX-License-Identifier: Apache-2.0
// Change logs and change queues on their own, over a small item type that
// counts its live objects.
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "notify/ChangeQueue.h"
#include "notify/ObjectChangeLog.h"
#include "tests/notify/LogCapture.h"

using presslet::test::CountLinesEqual;

namespace {

// Counts constructions through this constructor only. A copy would not be counted but its
// destructor would still subtract one, so the tests pass items by pointer.
struct Item {
    static std::atomic<int> s_nAlive;
    explicit Item(int n) : m_n(n) { ++s_nAlive; }
    ~Item() { --s_nAlive; }
    int m_n;
};
std::atomic<int> Item::s_nAlive{0};

using Log = CObjectChangeLog<Item>;
using Queue = CChangeQueue<Item>;
using Change = CObjectChange<Item>;

// Every callback call: which queue, and how many records it held then.
struct CallbackCall {
    Queue* pQueue;
    size_t nQueued;
    DWORD dwChange;
};
std::vector<CallbackCall> g_calls;

// The context is the queue's own address. Reading the count during the call shows whether the
// record was already in the queue when the callback ran.
void RecordCallback(Change change, DWORD_PTR dwContext)
{
    auto* pQueue = reinterpret_cast<Queue*>(dwContext);
    g_calls.push_back({pQueue, pQueue->GetCount(), change.m_dwChange});
}

void ThrowingCallback(Change, DWORD_PTR)
{
    throw std::runtime_error("callback failed");
}

class ChangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        presslet::test::InstallLogCapture();
        presslet::test::ClearCapturedLines();
        g_calls.clear();
        // Starts from zero again, so that a leak in one test does not fail the ones after it.
        Item::s_nAlive = 0;
    }
    // Runs after the test body has returned, when its local items, logs and queues are gone, so
    // whatever is still counted has no owner left.
    void TearDown() override { EXPECT_EQ(Item::s_nAlive.load(), 0) << "items leaked"; }

    // Popping the last record of a deleted item destroys that item, and the copies collected here
    // do not keep it alive. Afterwards m_pItem may be compared as an address but must not be
    // followed unless the item is known to live on.
    static std::vector<Change> Drain(Queue& queue)
    {
        std::vector<Change> records;
        Change change;
        while (queue.Pop(&change))
            records.push_back(change);
        return records;
    }
};

TEST_F(ChangeLogTest, RecordsArriveInProductionOrder)
{
    Queue queue;
    Log log;
    log.AddChangeQueue(&queue);
    Item* a = new Item(1);
    Item* b = new Item(2);
    // The number given to insert comes back as m_dwParam1 of the added record, 3 here and 2 for
    // the next item, with m_dwParam2 left at 0.
    log.insert(a, 3);
    log.insert(b, 2);
    EXPECT_EQ(log.SetItemModified(a, 1, 1, 0x10), S_OK);
    // Only b is erased. The item a stays in the log, and the count in TearDown reaches zero only
    // because the log destroys what it still holds.
    EXPECT_EQ(log.erase(b, true), S_OK);

    const auto records = Drain(queue);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_ADDED);
    EXPECT_EQ(records[0].m_pItem, a);
    EXPECT_EQ(records[0].m_dwParam1, 3u);
    EXPECT_EQ(records[0].m_dwParam2, 0u);
    EXPECT_EQ(records[1].m_dwChange, CHANGE_ADDED);
    EXPECT_EQ(records[1].m_dwParam1, 2u);
    EXPECT_EQ(records[2].m_dwChange, CHANGE_MODIFIED);
    EXPECT_EQ(records[2].m_dwParam1, 1u);
    EXPECT_EQ(records[2].m_dwParam2, 0x10u);
    EXPECT_EQ(records[3].m_dwChange, CHANGE_ERASED);
    // By now b has been destroyed by the drain, so only its address is compared.
    EXPECT_EQ(records[3].m_pItem, b);
    log.RemoveChangeQueue(&queue);
}

TEST_F(ChangeLogTest, ModifyingUnknownItemIsFalseAndSilent)
{
    Queue queue;
    Log log;
    log.AddChangeQueue(&queue);
    Item stranger(9);
    EXPECT_EQ(log.SetItemModified(&stranger, 1, 0, 0), S_FALSE);
    EXPECT_EQ(log.erase(&stranger, false), S_FALSE);
    EXPECT_TRUE(queue.IsEmpty());
    log.RemoveChangeQueue(&queue);
}

TEST_F(ChangeLogTest, ClearDestroysItemsWithOneRecordPerQueue)
{
    // Only q1 gets a callback, so g_calls counts the notifications of one queue while both queues
    // receive records.
    Queue q1, q2;
    q1.m_pfnNotify = &RecordCallback;
    q1.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(&q1);
    Log log;
    // Empty: nothing at all.
    log.AddChangeQueue(&q1);
    log.AddChangeQueue(&q2);
    EXPECT_EQ(log.clear(), S_FALSE);
    EXPECT_TRUE(q1.IsEmpty());
    EXPECT_TRUE(g_calls.empty());

    for (int i = 0; i < 3; ++i)
        log.insert(new Item(i), 3);
    // The three inserts left three added records in each queue and three callback calls. They are
    // dropped so that what is counted below comes from clear alone.
    Drain(q1);
    Drain(q2);
    g_calls.clear();
    ASSERT_EQ(Item::s_nAlive.load(), 3);
    EXPECT_EQ(log.clear(), S_OK);
    // The items are gone before either queue is drained, unlike after an erase. That is why the
    // record carries a null item, and why one record stands for all three.
    EXPECT_EQ(Item::s_nAlive.load(), 0);
    EXPECT_EQ(log.GetCount(), 0u);
    for (Queue* q : {&q1, &q2}) {
        const auto records = Drain(*q);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_dwChange, CHANGE_CLEARED);
        EXPECT_EQ(records[0].m_pItem, nullptr);
    }
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].dwChange, CHANGE_CLEARED);
    log.RemoveChangeQueue(&q1);
    log.RemoveChangeQueue(&q2);
}

TEST_F(ChangeLogTest, ErasedItemLivesUntilLastQueuePops)
{
    struct Case {
        int nQueues;
    };
    for (const Case& c : {Case{0}, Case{1}, Case{2}}) {
        SCOPED_TRACE(c.nQueues);
        Queue q1, q2;
        Queue* queues[] = {&q1, &q2};
        Log log;
        for (int i = 0; i < c.nQueues; ++i)
            log.AddChangeQueue(queues[i]);
        Item* item = new Item(7);
        log.insert(item, 2);
        // Takes the added record out of each queue, so the erased record is at the front when it
        // is looked at below.
        for (int i = 0; i < c.nQueues; ++i)
            Drain(*queues[i]);

        EXPECT_EQ(log.erase(item, true), S_OK);
        EXPECT_FALSE(log.Contains(item)) << "out of the set at once";
        if (c.nQueues == 0) {
            EXPECT_EQ(Item::s_nAlive.load(), 0) << "no queue: destroyed at once";
            continue;
        }
        // Each registered queue now holds an erased record for the item, and those records keep it
        // alive although the log no longer contains it.
        EXPECT_EQ(Item::s_nAlive.load(), 1);
        // Looking at the front keeps it alive and readable.
        Change change;
        ASSERT_TRUE(q1.Front(&change));
        EXPECT_EQ(change.m_dwChange, CHANGE_ERASED);
        EXPECT_EQ(change.m_pItem->m_n, 7);
        EXPECT_EQ(Item::s_nAlive.load(), 1);
        ASSERT_TRUE(q1.Pop(&change));
        // With one queue this pop takes the last record, so the count goes from 1 to 0. With two,
        // q2 still holds its record and the count stays at 1 until the pop below.
        EXPECT_EQ(Item::s_nAlive.load(), c.nQueues == 1 ? 0 : 1);
        if (c.nQueues == 2) {
            ASSERT_TRUE(q2.Pop(&change));
            EXPECT_EQ(Item::s_nAlive.load(), 0) << "the second pop destroys it";
        }
        for (int i = 0; i < c.nQueues; ++i)
            log.RemoveChangeQueue(queues[i]);
    }
}

TEST_F(ChangeLogTest, QueueDestroyedWithErasedRecordReleasesItem)
{
    Log log;
    {
        Queue queue;
        log.AddChangeQueue(&queue);
        Item* item = new Item(1);
        log.insert(item, 2);
        log.erase(item, true);
        // Unregistering does not empty the queue: the erased record stays in it and the item lives
        // on until the queue's destructor runs at the end of the block.
        log.RemoveChangeQueue(&queue);
        EXPECT_EQ(Item::s_nAlive.load(), 1);
    }
    EXPECT_EQ(Item::s_nAlive.load(), 0);
}

TEST_F(ChangeLogTest, EraseWithoutDeleteLeavesItemToOwner)
{
    Queue queue;
    Log log;
    log.AddChangeQueue(&queue);
    Item item(3);
    log.insert(&item, 0);
    EXPECT_EQ(log.erase(&item, false), S_OK);
    EXPECT_EQ(log.erase(&item, false), S_FALSE);
    // Popping the erased record must leave this item alone, since erase was told not to delete it.
    // It is on the stack, and a delete would be an error.
    Drain(queue);
    EXPECT_EQ(Item::s_nAlive.load(), 1);
    log.RemoveChangeQueue(&queue);
}

TEST_F(ChangeLogTest, QueueRegisteredTwice)
{
    Queue queue;
    Log log;
    Item item(1);
    // The result is the number of registrations now in force for this queue. Adding gives 1, then
    // 2; removing gives 1, then 0, and -1 once the queue is not registered at all.
    EXPECT_EQ(log.AddChangeQueue(&queue), 1);
    EXPECT_EQ(log.AddChangeQueue(&queue), 2);
    log.insert(&item, 0);
    EXPECT_EQ(Drain(queue).size(), 1u) << "each record once";

    EXPECT_EQ(log.RemoveChangeQueue(&queue), 1);
    log.SetItemModified(&item, 1, 0, 0);
    EXPECT_EQ(Drain(queue).size(), 1u) << "still registered";

    EXPECT_EQ(log.RemoveChangeQueue(&queue), 0);
    log.SetItemModified(&item, 1, 0, 0);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(log.RemoveChangeQueue(&queue), -1);
    // The item is on the stack and goes before the log does, so it has to be taken out first; the
    // log would otherwise delete it at its end.
    log.erase(&item, false);
}

TEST_F(ChangeLogTest, EveryQueueGetsRecordThenItsOwnCallback)
{
    Queue q1, q2;
    for (Queue* q : {&q1, &q2}) {
        q->m_pfnNotify = &RecordCallback;
        q->m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(q);
    }
    Log log;
    log.AddChangeQueue(&q1);
    log.AddChangeQueue(&q2);
    Item item(1);
    log.insert(&item, 0);
    log.SetItemModified(&item, 1, 0, 0);

    // Per record: push then callback for one queue, then the other, in
    // ascending queue-address order.
    Queue* first = &q1 < &q2 ? &q1 : &q2;
    Queue* second = first == &q1 ? &q2 : &q1;
    // Two records for two queues make four calls: insert gives calls 0 and 1, the change gives 2
    // and 3. Nothing is popped in between, so each queue holds one record at its first call and
    // two at its second.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[0].pQueue, first);
    EXPECT_EQ(g_calls[0].nQueued, 1u);
    EXPECT_EQ(g_calls[1].pQueue, second);
    EXPECT_EQ(g_calls[1].nQueued, 1u);
    EXPECT_EQ(g_calls[2].pQueue, first);
    EXPECT_EQ(g_calls[2].nQueued, 2u);
    EXPECT_EQ(g_calls[3].dwChange, CHANGE_MODIFIED);
    EXPECT_EQ(Drain(q1).size(), 2u);
    EXPECT_EQ(Drain(q2).size(), 2u);
    log.erase(&item, false);
    log.RemoveChangeQueue(&q1);
    log.RemoveChangeQueue(&q2);
}

TEST_F(ChangeLogTest, QueueWithoutCallbackStillReceives)
{
    Queue queue;
    Log log;
    log.AddChangeQueue(&queue);
    Item item(1);
    log.insert(&item, 0);
    Change change;
    // Front copies the record without removing it, so the Pop after it still finds it. Once the
    // queue is empty both return false.
    EXPECT_TRUE(queue.Front(&change));
    EXPECT_TRUE(queue.Pop(&change));
    EXPECT_FALSE(queue.Front(&change));
    EXPECT_FALSE(queue.Pop(&change));
    log.erase(&item, false);
    log.RemoveChangeQueue(&queue);
}

// A guard logs its line, lets go of the lock and passes the exception on.
TEST_F(ChangeLogTest, ExceptionGuardsLogReleaseAndRethrow)
{
    Queue queue;
    queue.m_pfnNotify = &ThrowingCallback;
    Log log;
    Item* kept = new Item(1);
    Item* erased = new Item(2);
    // Filled before the throwing queue is registered.
    log.insert(kept, 0);
    log.insert(erased, 0);
    log.insert(new Item(3), 0);
    log.AddChangeQueue(&queue);

    // A critical section lets its owner enter again, so a try from this thread would succeed even
    // with the lock still held. Another thread has to try, and the join makes its answer ready to
    // read.
    auto lockIsFree = [&] {
        bool bFree = false;
        std::thread other([&] {
            bFree = TryEnterCriticalSection(&log.m_cs) != 0;
            if (bFree)
                LeaveCriticalSection(&log.m_cs);
        });
        other.join();
        return bFree;
    };

    EXPECT_THROW(log.SetItemModified(kept, 1, 0, 0), std::runtime_error);
    EXPECT_EQ(CountLinesEqual("CObjectChangeLog::SetItemModified - ERROR: Exception!"), 1);
    EXPECT_TRUE(lockIsFree());

    EXPECT_THROW(log.erase(erased, true), std::runtime_error);
    EXPECT_EQ(CountLinesEqual("CObjectChangeLog::erase - ERROR: Exception!"), 1);
    EXPECT_TRUE(lockIsFree());
    // With delete, the item has left the set although the callback threw.
    EXPECT_FALSE(log.Contains(erased));

    // Without delete the item is still the owner's, and still in the set.
    EXPECT_THROW(log.erase(kept, false), std::runtime_error);
    // Captured lines add up from SetUp on, so this is the line of the first erase plus the one
    // just logged.
    EXPECT_EQ(CountLinesEqual("CObjectChangeLog::erase - ERROR: Exception!"), 2);
    EXPECT_TRUE(log.Contains(kept));
    EXPECT_THROW(log.clear(), std::runtime_error);
    EXPECT_EQ(CountLinesEqual("CObjectChangeLog::clear - ERROR: Exception!"), 1);
    EXPECT_TRUE(lockIsFree());

    log.RemoveChangeQueue(&queue);
    // Records are pushed before the callback runs, so the throw does not keep them out of the
    // queue. Popping the erased one lets go of its item.
    Drain(queue);
}

} // namespace
