// SPDX-License-Identifier: Apache-2.0
// The job change log over the fake spooler: snapshot, new jobs, changes,
// deletions, failed reads, losses and timeouts.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "notify/JobChangeLogMgr.h"
#include "tests/notify/EngineFixture.h"
#include "tests/notify/LogCapture.h"
#include "tests/support/FakeSpooler.h"

using namespace presslet::test;

namespace {

using JobChange = CObjectChange<CJob>;

// Posts notification items into an in-memory spooler and checks what CJobChangeLogMgr turns them
// into: records in m_queue, jobs in the log, captured log lines and open spooler handles. A posted
// block is handled on a wait thread, so the tests poll for records or settle the log before they
// look. JobLogsAside covers logs built on workers, where a gate can hold back the opening of a
// printer and a log counts only after the test's thread adopts it. Snapshot records need the
// manager's queue set before a log is added.
class JobChangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallLogCapture();
        ClearCapturedLines();
        m_fake = &CFakeSpooler::Install();
        m_fake->AddPrinter("P1");
        m_fake->AddJob("P1", 11, 0, "first");
        m_fake->AddJob("P1", 12, JOB_STATUS_PRINTING, "second");
    }
    void TearDown() override
    {
        // Clearing comes first, so that no wait thread can still push into m_queue. The drain then
        // ends jobs that only a queued record keeps alive, and their handles are closed while the
        // fake still exists.
        m_mgr.clear();
        DrainQueue(m_queue);
        CFakeSpooler::Uninstall();
    }

    // A log for P1 fed into m_queue, the snapshot records drained.
    CJobChangeLog* StartLog()
    {
        // Set before AddChangeLog because the snapshot is taken inside that call and goes to the
        // queue known then. Set later, the log would hold its jobs but the queue would stay empty.
        m_mgr.m_pQueue = &m_queue;
        EXPECT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
        CJobChangeLog* pLog = m_mgr.FindChangeLog("P1");
        EXPECT_NE(pLog, nullptr);
        DrainQueue(m_queue);
        return pLog;
    }

    // Waits until the log has handled everything posted so far.
    void SettleLog(CJobChangeLog* pLog)
    {
        // Waits for the handle to lose its signal and then takes each thread's lock once, which
        // covers a handler that has fetched its items but is still working on them. A failed
        // ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(Settle(pLog->m_hWaitableHandle, m_mgr.m_waitMgr));
    }

    // Returns everything queued once at least n records are there, so the result can hold more
    // than n, and later records stay in m_queue. Tests that need an exact total settle the log
    // afterwards and add m_queue.GetCount(). A timeout is reported but not fatal, hence the size
    // checks in the callers.
    std::vector<JobChange> WaitForRecords(size_t n)
    {
        EXPECT_TRUE(Eventually([&] { return m_queue.GetCount() >= n; }))
            << "only " << m_queue.GetCount() << " of " << n << " records";
        return DrainQueue(m_queue);
    }

    // A document change of job 11: proof that everything before it was
    // handled, and the only record expected after a silent block.
    void ExpectOnlySentinelFollows(CJobChangeLog* pLog)
    {
        // Settling puts any stray record of the earlier block into the queue before the
        // sentinel's, so it would show as a second record or as the wrong first one.
        SettleLog(pLog);
        m_fake->Post("P1", PRINTER_CHANGE_SET_JOB, {JobDocumentItem(11, "sentinel")});
        const auto records = WaitForRecords(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_dwChange, CHANGE_MODIFIED);
        EXPECT_EQ(records[0].m_pItem->m_dwJobId, 11u);
        EXPECT_STREQ(records[0].m_pItem->m_pi2.pDocument, "sentinel");
    }

    CFakeSpooler* m_fake = nullptr;
    // Declared before m_mgr, and so destroyed after it, because the manager and its logs keep a
    // pointer to this queue.
    CChangeQueue<CJob> m_queue;
    CJobChangeLogMgr m_mgr;
};

TEST_F(JobChangeLogTest, SnapshotFillsLogAndReachesRegisteredQueue)
{
    m_mgr.m_pQueue = &m_queue;
    ASSERT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
    EXPECT_EQ(CountLinesEqual("CJobChangeLogMgr::AddChangeLog(P1)"), 1);
    CJobChangeLog* pLog = m_mgr.FindChangeLog("P1");
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->GetCount(), 2u);
    CJob* pJob = pLog->FindItem(12);
    ASSERT_NE(pJob, nullptr);
    EXPECT_EQ(pJob->m_pi2.Status, JOB_STATUS_PRINTING);
    EXPECT_TRUE(pJob->m_printer.m_bBorrowedHandle) << "snapshot jobs share the log's handle";
    EXPECT_EQ(pLog->FindItem(99), nullptr);

    const auto records = DrainQueue(m_queue);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.m_dwChange, CHANGE_ADDED);
        // Snapshot jobs carry 3 here; a job first met in a notification is also CHANGE_ADDED but
        // carries 2.
        EXPECT_EQ(r.m_dwParam1, 3u);
        EXPECT_EQ(r.m_dwParam2, 0u);
    }
    // Registered with the job logs' wait threads.
    EXPECT_EQ(m_mgr.m_waitMgr.GetThreadCount(), 1u);
    EXPECT_EQ(std::string(m_mgr.m_waitMgr.m_szName), "CJobChangeLog");
}

TEST_F(JobChangeLogTest, LogsAreCountedAndVisitedByPrinterName)
{
    m_fake->AddPrinter("P0");
    m_fake->AddJob("P0", 7, 0);
    ASSERT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
    ASSERT_EQ(m_mgr.AddChangeLog("P0"), S_OK);
    EXPECT_EQ(m_mgr.AddChangeLog("P1"), S_FALSE);
    EXPECT_EQ(m_mgr.GetLogCount(), 2u);
    std::vector<std::pair<std::string, size_t>> seen;
    m_mgr.ForEachLog([&](const std::string& sName, CJobChangeLog& log) {
        EXPECT_EQ(&log, m_mgr.FindChangeLog(sName));
        seen.emplace_back(sName, log.GetCount());
    });
    const std::vector<std::pair<std::string, size_t>> expected{{"P0", 1u}, {"P1", 2u}};
    EXPECT_EQ(seen, expected);
    m_mgr.clear();
    EXPECT_EQ(m_mgr.GetLogCount(), 0u);
    m_mgr.ForEachLog([](const std::string& sName, CJobChangeLog&) {
        ADD_FAILURE() << sName << " visited after clear";
    });
}

TEST_F(JobChangeLogTest, SnapshotWithoutQueueProducesNoRecords)
{
    ASSERT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
    EXPECT_EQ(m_mgr.FindChangeLog("P1")->GetCount(), 2u);
    EXPECT_TRUE(m_queue.IsEmpty());
    // The document registers its queue afterwards; live changes then arrive.
    m_mgr.FindChangeLog("P1")->AddChangeQueue(&m_queue);
    m_fake->Post("P1", PRINTER_CHANGE_SET_JOB, {JobDocumentItem(11, "late")});
    EXPECT_EQ(WaitForRecords(1).size(), 1u);
}

TEST_F(JobChangeLogTest, NewJobWithSeveralItemsIsAddedOnceThenModified)
{
    CJobChangeLog* pLog = StartLog();
    // The job must be in the fake before the post, because the log reads an unknown job from the
    // spooler when it meets the first item.
    m_fake->AddJob("P1", 21, JOB_STATUS_SPOOLING, "new one");
    m_fake->Post("P1", PRINTER_CHANGE_ADD_JOB,
                 {JobStatusItem(21, JOB_STATUS_SPOOLING), JobDocumentItem(21, "new one"),
                  JobNumberItem(JOB_NOTIFY_FIELD_PRIORITY, 21, 5)});
    // Each of the three items gives one record. The status item meets an unknown id, so it creates
    // the job and becomes CHANGE_ADDED with 2; the document and priority items then find job 21
    // and become CHANGE_MODIFIED on the same object.
    const auto records = WaitForRecords(3);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_ADDED);
    EXPECT_EQ(records[0].m_dwParam1, 2u);
    EXPECT_EQ(records[0].m_dwParam2, 0u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(records[i].m_dwChange, CHANGE_MODIFIED);
        EXPECT_EQ(records[i].m_pItem, records[0].m_pItem);
        EXPECT_EQ(records[i].m_dwParam1, 0u);
        EXPECT_EQ(records[i].m_dwParam2, 0xFFFFFFFFu);
    }
    CJob* pJob = pLog->FindItem(21);
    ASSERT_EQ(pJob, records[0].m_pItem);
    EXPECT_EQ(pJob->m_pi2.Priority, 5u);
    EXPECT_FALSE(pJob->m_printer.m_bBorrowedHandle) << "a new job reads with its own handle";
    EXPECT_EQ(CountLinesContaining("CJobChangeLog::OnWaitableHandleSignaled - Job: 21 = New Job, "
                                   "GetPrinterName=P1, Handle="),
              1);
    EXPECT_EQ(CountLinesContaining("Job: 21 - Status: 00000008"), 1);
}

TEST_F(JobChangeLogTest, StatusAndDocumentItemsOfKnownJob)
{
    CJobChangeLog* pLog = StartLog();
    m_fake->Post("P1", PRINTER_CHANGE_SET_JOB,
                 {JobStatusItem(12, JOB_STATUS_PAPEROUT), JobDocumentItem(11, "renamed")});
    const auto records = WaitForRecords(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_MODIFIED);
    // A status item is told by 1 here, with the old status in the second parameter. Job 12 goes
    // from PRINTING, kept in the record, to PAPEROUT, already in the job; the document item of job
    // 11 has 0 and all ones instead.
    EXPECT_EQ(records[0].m_dwParam1, 1u);
    EXPECT_EQ(records[0].m_dwParam2, JOB_STATUS_PRINTING) << "the status before the item";
    EXPECT_EQ(records[0].m_pItem->m_pi2.Status, JOB_STATUS_PAPEROUT);
    EXPECT_EQ(records[1].m_dwParam1, 0u);
    EXPECT_EQ(records[1].m_dwParam2, 0xFFFFFFFFu);
    EXPECT_STREQ(pLog->FindItem(11)->m_pi2.pDocument, "renamed");
    // PRINTER_CHANGE_SET_JOB is 0x200. The line is written once for the block, not for each of its
    // two items, and an exact match has to include the line end.
    EXPECT_EQ(CountLinesEqual("CJobChangeLog::OnWaitableHandleSignaled - Entering "
                              "(dwChange=00000200)\r\n"),
              1);
}

TEST_F(JobChangeLogTest, PrinterNameItemNeverProducesRecord)
{
    CJobChangeLog* pLog = StartLog();
    m_fake->Post(
        "P1", PRINTER_CHANGE_SET_JOB,
        {NotifyItem::String(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_PRINTER_NAME, 11, std::string("P1")),
         NotifyItem::String(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_PRINTER_NAME, 77,
                            std::string("P1"))});
    ExpectOnlySentinelFollows(pLog);
    EXPECT_EQ(pLog->FindItem(77), nullptr) << "no job is created from a printer-name item";
}

TEST_F(JobChangeLogTest, DeletingKnownJobErasesItAndPopDestroysIt)
{
    CJobChangeLog* pLog = StartLog();
    // A job of its own handle, so that its destruction shows in the spooler.
    m_fake->AddJob("P1", 31, 0);
    m_fake->Post("P1", PRINTER_CHANGE_ADD_JOB, {JobStatusItem(31, 0)});
    WaitForRecords(1);
    const int nOpenWithJob = m_fake->OpenCount("P1");

    m_fake->Post("P1", PRINTER_CHANGE_DELETE_JOB, {JobStatusItem(31, JOB_STATUS_DELETING)});
    // Polls the count instead of calling WaitForRecords, which would pop the record and destroy
    // the job that is examined next.
    ASSERT_TRUE(Eventually([&] { return m_queue.GetCount() == 1; }));
    EXPECT_EQ(pLog->FindItem(31), nullptr) << "out of the log at once";
    EXPECT_EQ(m_fake->OpenCount("P1"), nOpenWithJob) << "alive until popped";
    JobChange change;
    // Front reads the record but leaves it queued, so the job stays alive until Pop.
    ASSERT_TRUE(m_queue.Front(&change));
    EXPECT_EQ(change.m_dwChange, CHANGE_ERASED);
    EXPECT_EQ(change.m_pItem->m_dwJobId, 31u) << "still readable while applied";
    ASSERT_TRUE(m_queue.Pop(&change));
    EXPECT_EQ(m_fake->OpenCount("P1"), nOpenWithJob - 1) << "the pop destroyed the job";
    EXPECT_EQ(CountLinesEqual("CJobChangeLog::OnWaitableHandleSignaled - Job: 31 - Erasing "
                              "from log\r\n"),
              1);
}

TEST_F(JobChangeLogTest, DeletedStatusForUnknownJobIsSkipped)
{
    CJobChangeLog* pLog = StartLog();
    m_fake->Post("P1", PRINTER_CHANGE_DELETE_JOB,
                 {JobStatusItem(55, JOB_STATUS_DELETED), JobStatusItem(56, JOB_STATUS_DELETING)});
    ExpectOnlySentinelFollows(pLog);
    EXPECT_EQ(pLog->GetCount(), 2u);
    EXPECT_EQ(CountLinesContaining("New Job"), 0);
}

TEST_F(JobChangeLogTest, AJobThatEndedStaysEndedForTheRestOfTheBlock)
{
    // The spooler still answers for the ended job, as a server that keeps
    // job history does.
    struct Case {
        const char* what;
        DWORD dwJobId;
        std::vector<NotifyItem> items;
        // Expected CHANGE_ERASED records. A 0 also tells the loop that the log must not know the
        // job, so it is added to the fake only after the snapshot.
        size_t nErased;
    } cases[] = {
        {"known job, deleting then later fields",
         11,
         {JobStatusItem(11, JOB_STATUS_DELETING), JobDocumentItem(11, "late"),
          JobNumberItem(JOB_NOTIFY_FIELD_PAGES_PRINTED, 11, 2)},
         1},
        {"known job, deleted then a plain status",
         12,
         {JobStatusItem(12, JOB_STATUS_DELETED), JobStatusItem(12, JOB_STATUS_PRINTING)},
         1},
        {"unknown job reported ended, then its fields",
         57,
         {JobStatusItem(57, JOB_STATUS_DELETED), JobDocumentItem(57, "history")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh log. The erasures of the case before left the fake alone, so the
        // new snapshot holds jobs 11 and 12 again; the drain removes the record that clear()
        // leaves.
        m_mgr.clear();
        DrainQueue(m_queue);
        CJobChangeLog* pLog = StartLog();
        // Unknown to the log, but GetJob still finds it.
        if (c.nErased == 0)
            m_fake->AddJob("P1", c.dwJobId, 0, "history");
        m_fake->Post("P1", PRINTER_CHANGE_DELETE_JOB, c.items);
        SettleLog(pLog);
        const auto records = DrainQueue(m_queue);
        ASSERT_EQ(records.size(), c.nErased);
        for (const auto& r : records)
            EXPECT_EQ(r.m_dwChange, CHANGE_ERASED);
        EXPECT_EQ(pLog->FindItem(c.dwJobId), nullptr);
        EXPECT_EQ(CountLinesContaining("New Job"), 0);
    }
}

TEST_F(JobChangeLogTest, FailedReadSkipsItsRunOfItems)
{
    CJobChangeLog* pLog = StartLog();
    m_fake->AddJob("P1", 41, 0);
    m_fake->FailReads("P1", 41);
    // The read fails at the first item of job 41, which drops its whole run of three. Handling
    // then goes on with job 12, so one record comes from four items.
    m_fake->Post("P1", PRINTER_CHANGE_ADD_JOB,
                 {JobStatusItem(41, 0), JobDocumentItem(41, "unread"),
                  JobNumberItem(JOB_NOTIFY_FIELD_PRIORITY, 41, 3), JobDocumentItem(12, "other")});
    const auto records = WaitForRecords(1);
    SettleLog(pLog);
    ASSERT_EQ(records.size() + m_queue.GetCount(), 1u) << "only the other job's item";
    EXPECT_EQ(records[0].m_dwChange, CHANGE_MODIFIED);
    EXPECT_EQ(records[0].m_pItem->m_dwJobId, 12u);
    EXPECT_EQ(pLog->FindItem(41), nullptr);
    EXPECT_EQ(CountLinesEqual("CJobChangeLog::OnWaitableHandleSignaled - Job: 41 - Deleting "
                              "because GetJob Failed"),
              1);
    EXPECT_EQ(CountLinesEqual("CJobChangeLog::OnWaitableHandleSignaled - Job: 41 - Skipped 3 "
                              "notifications for this job"),
              1);
}

TEST_F(JobChangeLogTest, TimeoutChangesNothing)
{
    CJobChangeLog* pLog = StartLog();
    m_fake->PostTimeout("P1");
    ExpectOnlySentinelFollows(pLog);
    // PRINTER_CHANGE_TIMEOUT is 0x80000000, so its entry line would begin with an 8.
    EXPECT_EQ(CountLinesContaining("Entering (dwChange=8"), 0);
}

TEST_F(JobChangeLogTest, DiscardedBlockIsRefreshedItemByItem)
{
    CJobChangeLog* pLog = StartLog();
    // Changed behind the log's back while notifications were lost.
    m_fake->SetJobStatus("P1", 11, JOB_STATUS_PAUSED);
    m_fake->PostDiscarded("P1");
    // Every requested field of both jobs, the printer name excepted: 24
    // distinct fields asked for, 23 of them recorded.
    const auto records = WaitForRecords(46);
    SettleLog(pLog);
    // Two jobs of 23 recorded fields each make 46; the sum is taken after settling, so a 47th
    // record would show.
    EXPECT_EQ(records.size() + m_queue.GetCount(), 46u);
    for (const auto& r : records)
        EXPECT_EQ(r.m_dwChange, CHANGE_MODIFIED);
    EXPECT_EQ(pLog->FindItem(11)->m_pi2.Status, JOB_STATUS_PAUSED);
    EXPECT_EQ(CountLinesContaining("dropped"), 0) << "the job log logs no loss line";
}

TEST_F(JobChangeLogTest, JobGoneDuringLossIsErasedByRefresh)
{
    CJobChangeLog* pLog = StartLog();
    // Job 11 leaves while its notifications are lost: the refresh does not
    // name it, and the log must not keep it.
    m_fake->RemoveJob("P1", 11);
    m_fake->PostDiscarded("P1");
    // Job 12 alone is refreshed, for 23 records, and the missing job 11 adds one. The erase comes
    // last because only after the whole refresh is it clear which jobs were not named.
    const auto records = WaitForRecords(24);
    SettleLog(pLog);
    ASSERT_EQ(records.size() + m_queue.GetCount(), 24u) << "23 refreshed items and one erase";
    EXPECT_EQ(records.back().m_dwChange, CHANGE_ERASED);
    EXPECT_EQ(pLog->FindItem(11), nullptr);
    EXPECT_NE(pLog->FindItem(12), nullptr);
    EXPECT_EQ(pLog->GetCount(), 1u);
}

TEST_F(JobChangeLogTest, ClearOnEmptyManagerLogsAndReturnsOne)
{
    CJobChangeLogMgr mgr;
    EXPECT_EQ(mgr.clear(), 1);
    EXPECT_EQ(CountLinesEqual("CJobChangeLogMgr::clear()"), 1);
}

TEST_F(JobChangeLogTest, ClearDestroysLogsWithOneClearedRecord)
{
    StartLog();
    EXPECT_EQ(m_mgr.clear(), 1);
    EXPECT_EQ(m_mgr.GetLogCount(), 0u);
    EXPECT_EQ(m_mgr.m_waitMgr.GetThreadCount(), 0u);
    EXPECT_EQ(m_fake->ChannelCount("P1"), 0u) << "the notification was closed";
    const auto records = DrainQueue(m_queue);
    // The log held two jobs, but the whole clear is one CHANGE_CLEARED record, with no
    // CHANGE_ERASED for each job.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_CLEARED);
}

TEST_F(JobChangeLogTest, PrinterThatCannotBeOpenedKeepsAnUnwatchedLog)
{
    // S_OK tells only that the log was entered, not that the printer is watched; the invalid
    // handle below shows the failure.
    EXPECT_EQ(m_mgr.AddChangeLog("Missing"), S_OK);
    CJobChangeLog* pLog = m_mgr.FindChangeLog("Missing");
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->GetCount(), 0u);
    EXPECT_EQ(pLog->m_hWaitableHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CountLinesEqual("ERROR: CJobChangeLog::CreateWaitableHandle called, but printer "
                              "could not be opened"),
              1);
    bool bEmpty = false;
    m_mgr.m_waitMgr.IsEmpty(&bEmpty);
    EXPECT_TRUE(bEmpty) << "refused by the wait threads";
}

// Opening a printer waits here until the test opens the gate: a server
// that does not answer.
class CGate
{
public:
    // Blocks the calling worker until Open. The wait gives up the mutex, so Waiting and Open can
    // run meanwhile, and since the gate never closes again, later callers go straight through.
    void Pass(const std::string& name)
    {
        std::unique_lock<std::mutex> lock(m_m);
        m_waiting.insert(name);
        m_cv.wait(lock, [&] { return m_bOpen; });
        // Erases one entry through an iterator; erasing by name would also remove others waiting
        // under the same name.
        m_waiting.erase(m_waiting.find(name));
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_m);
        m_bOpen = true;
        m_cv.notify_all();
    }
    std::multiset<std::string> Waiting()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_waiting;
    }

private:
    std::mutex m_m;
    std::condition_variable m_cv;
    bool m_bOpen = false;
    std::multiset<std::string> m_waiting;
};

// Logs made on workers and entered on the owner's thread (here the test's).
class JobLogsAside : public JobChangeLogTest
{
protected:
    void SetUp() override
    {
        JobChangeLogTest::SetUp();
        m_mgr.m_pQueue = &m_queue;
        m_mgr.m_fnLogsMade = [this] { ++m_nMade; };
    }
    void TearDown() override
    {
        // Opened first, even after a test stopped at a failed ASSERT, so that no worker is left
        // blocked on the gate when the fake is uninstalled and the fixture destroyed.
        m_gate.Open();
        JobChangeLogTest::TearDown();
    }
    void HoldOpens()
    {
        m_fake->m_onOpen = [this](const std::string& name) { m_gate.Pass(name); };
    }
    // Enters what the workers made until there are n logs.
    bool AdoptUntil(size_t n)
    {
        // Adoption is part of the polled condition because a made log does not enter itself: each
        // round takes over what is ready.
        return Eventually([&] {
            m_mgr.AdoptMadeLogs();
            return m_mgr.GetLogCount() >= n;
        });
    }

    CGate m_gate;
    std::atomic<int> m_nMade{0};
};

TEST_F(JobLogsAside, AMadeLogIsEnteredWithItsJobsAsRecordsAndWatched)
{
    m_mgr.StartChangeLogs({"P1"});
    EXPECT_EQ(CountLinesEqual("CJobChangeLogMgr::AddChangeLog(P1)"), 1);
    ASSERT_TRUE(Eventually([&] { return m_nMade == 1; }));
    // A log that is made but not yet adopted still counts as being made: IsMakingLogs stays true
    // and no record is out until AdoptMadeLogs runs on this thread.
    EXPECT_EQ(m_mgr.GetLogCount(), 0u) << "entered by the owner only";
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_TRUE(m_mgr.IsMakingLogs());
    ASSERT_EQ(m_mgr.AdoptMadeLogs(), 1u);
    EXPECT_FALSE(m_mgr.IsMakingLogs());
    CJobChangeLog* pLog = m_mgr.FindChangeLog("P1");
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->GetCount(), 2u);
    const auto records = DrainQueue(m_queue);
    ASSERT_EQ(records.size(), 2u);
    std::set<DWORD> ids;
    for (const auto& r : records) {
        EXPECT_EQ(r.m_dwChange, CHANGE_ADDED);
        EXPECT_EQ(r.m_dwParam1, 3u);
        EXPECT_EQ(r.m_dwParam2, 0u);
        ids.insert(r.m_pItem->m_dwJobId);
    }
    EXPECT_EQ(ids, (std::set<DWORD>{11, 12}));
    // Live from here on.
    m_fake->Post("P1", PRINTER_CHANGE_SET_JOB, {JobDocumentItem(11, "live")});
    const auto live = WaitForRecords(1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].m_dwChange, CHANGE_MODIFIED);
    // Nothing more to enter; a printer with a log already gets no second.
    EXPECT_EQ(m_mgr.AdoptMadeLogs(), 0u);
    // P1 already has a log, so no work is started, and IsMakingLogs can be checked at once without
    // polling.
    m_mgr.StartChangeLogs({"P1"});
    EXPECT_FALSE(m_mgr.IsMakingLogs());
    EXPECT_TRUE(Eventually([&] { return m_mgr.WorkersRunning() == 0; }));
    EXPECT_EQ(m_mgr.GetLogCount(), 1u);
}

TEST_F(JobLogsAside, EachServerWaitsOnAWorkerOfItsOwn)
{
    for (const char* name : {"\\\\S1\\a", "\\\\S1\\b", "\\\\S2\\c", "L"})
        m_fake->AddPrinter(name);
    HoldOpens();
    // The paths give three groups: S1 with a and b, S2 with c, and L, which names no server. Four
    // printers therefore need three workers, and b is opened only after a has come through the
    // gate.
    m_mgr.StartChangeLogs({"\\\\S1\\a", "\\\\S1\\b", "\\\\S2\\c", "L"});
    // One printer of each server waits; the second of S1 waits behind the
    // first.
    const std::multiset<std::string> first = {"\\\\S1\\a", "\\\\S2\\c", "L"};
    ASSERT_TRUE(Eventually([&] { return m_gate.Waiting() == first; }));
    EXPECT_EQ(m_mgr.WorkersRunning(), 3u);
    EXPECT_EQ(m_nMade, 0);
    m_gate.Open();
    ASSERT_TRUE(AdoptUntil(4));
    for (const char* name : {"\\\\S1\\a", "\\\\S1\\b", "\\\\S2\\c", "L"})
        EXPECT_NE(m_mgr.FindChangeLog(name), nullptr) << name;
    EXPECT_TRUE(Eventually([&] { return m_mgr.WorkersRunning() == 0; }));
}

TEST_F(JobLogsAside, AClearDropsWhatIsStillBeingMade)
{
    HoldOpens();
    m_mgr.StartChangeLogs({"P1"});
    ASSERT_TRUE(Eventually([&] { return m_gate.Waiting().size() == 1; }));
    // The clear does not wait for the server.
    EXPECT_EQ(m_mgr.clear(), 1);
    EXPECT_FALSE(m_mgr.IsMakingLogs());
    m_gate.Open();
    // Zero counts prove something only once the worker has ended; before that they could just mean
    // that it is not done yet.
    ASSERT_TRUE(Eventually([&] { return m_mgr.WorkersRunning() == 0; }));
    EXPECT_EQ(m_nMade, 0) << "nobody is told of a log made for a filter that is gone";
    EXPECT_EQ(m_mgr.AdoptMadeLogs(), 0u);
    EXPECT_EQ(m_mgr.GetLogCount(), 0u);
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(m_fake->ChannelCount("P1"), 0u) << "its notification was closed";
}

} // namespace

// A queue whose jobs could not be read keeps why, made in place or on a
// worker, so that it is never shown as an empty queue.
TEST_F(JobLogsAside, ALogWhoseJobsCouldNotBeReadKeepsWhy)
{
    m_fake->failEnumJobs = ERROR_BAD_NET_RESP;
    // The failed job read does not fail the call: the log is entered, empty, and GetSnapshotError
    // tells it from a queue without jobs.
    ASSERT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
    CJobChangeLog* pLog = m_mgr.FindChangeLog("P1");
    ASSERT_NE(pLog, nullptr);
    EXPECT_EQ(pLog->GetCount(), 0u);
    EXPECT_EQ(pLog->GetSnapshotError(), static_cast<DWORD>(ERROR_BAD_NET_RESP));
    m_mgr.clear();

    m_fake->AddPrinter("P2");
    m_mgr.StartChangeLogs({"P2"});
    ASSERT_TRUE(Eventually([&] { return m_nMade == 1; }));
    ASSERT_EQ(m_mgr.AdoptMadeLogs(), 1u);
    ASSERT_NE(m_mgr.FindChangeLog("P2"), nullptr);
    EXPECT_EQ(m_mgr.FindChangeLog("P2")->GetSnapshotError(),
              static_cast<DWORD>(ERROR_BAD_NET_RESP));
    m_mgr.clear();

    // Read again, and read this time: the reason goes.
    m_fake->failEnumJobs = 0;
    ASSERT_EQ(m_mgr.AddChangeLog("P1"), S_OK);
    EXPECT_EQ(m_mgr.FindChangeLog("P1")->GetSnapshotError(), 0u);
    EXPECT_EQ(m_mgr.FindChangeLog("P1")->GetCount(), 2u);
}
