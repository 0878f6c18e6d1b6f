// SPDX-License-Identifier: Apache-2.0
// The printer change log and the error trap over the fake spooler.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "notify/PrinterChangeLog.h"
#include "tests/notify/EngineFixture.h"
#include "tests/notify/LogCapture.h"
#include "tests/support/FakeSpooler.h"

using namespace presslet::test;

namespace {

using PrinterChange = CObjectChange<CPrinter>;

// Watches printers of an in-memory spooler through one CPrinterChangeLog and checks the records,
// reference counts, error traps and handles that result. With trapping on, a watched printer
// brings two notifications, its own and that of its error trap, which follows the jobs; both are
// served by the log's wait threads and report into m_queue for the same printer. A printer is
// entered, opened and watched in that order, and is later removed or shut down. It can outlive its
// removal until the queue is drained.
class PrinterChangeLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallLogCapture();
        ClearCapturedLines();
        m_fake = &CFakeSpooler::Install();
        m_fake->AddPrinter("P1", PRINTER_STATUS_PAUSED);
        m_fake->AddJob("P1", 5, 0);
        m_fake->AddPrinter("P2");
        m_pLog = std::make_unique<CPrinterChangeLog>();
        m_pLog->AddChangeQueue(&m_queue);
    }
    void TearDown() override
    {
        // The queue is taken off before the shutdown, so that it gets no further records. Draining
        // comes before the fake is uninstalled, because popping a record can destroy its printer,
        // which closes a spooler handle.
        m_pLog->RemoveChangeQueue(&m_queue);
        m_pLog->Shutdown();
        m_pLog.reset();
        DrainQueue(m_queue);
        CFakeSpooler::Uninstall();
    }

    // What the document does: enter, open, watch.
    CPrinter* Watch(const std::string& name)
    {
        // EnterPrinter adds a reference even if the name is already entered, so each call needs a
        // RemovePrinter of its own before the printer goes. Watching expects S_OK, so this helper
        // is only for printers that can be opened.
        CPrinter* pPrinter = m_pLog->EnterPrinter(name);
        if (pPrinter->Open(nullptr))
            pPrinter->GetPrinter();
        EXPECT_EQ(m_pLog->WatchPrinter(pPrinter), S_OK);
        return pPrinter;
    }

    std::vector<PrinterChange> WaitForRecords(size_t n)
    {
        EXPECT_TRUE(Eventually([&] { return m_queue.GetCount() >= n; }))
            << "only " << m_queue.GetCount() << " of " << n << " records";
        return DrainQueue(m_queue);
    }

    CPrinterErrorTrap* Trap(const std::string& name) { return m_pLog->FindErrorTrap(name); }

    CFakeSpooler* m_fake = nullptr;
    CChangeQueue<CPrinter> m_queue;
    std::unique_ptr<CPrinterChangeLog> m_pLog;
};

TEST_F(PrinterChangeLogTest, WatchedPrinterIsAddedAndRegisteredWithItsTrap)
{
    CPrinter* pPrinter = Watch("P1");
    EXPECT_EQ(m_pLog->FindPrinter("P1"), pPrinter);
    EXPECT_EQ(m_pLog->FindPrinter("p1"), nullptr) << "names are case-sensitive";
    EXPECT_TRUE(m_pLog->Contains(pPrinter));
    const auto records = DrainQueue(m_queue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_ADDED);
    EXPECT_EQ(records[0].m_pItem, pPrinter);
    EXPECT_EQ(records[0].m_dwParam1, 0u);
    ASSERT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 1u);
    EXPECT_EQ(m_pLog->m_waitMgr.m_listThreads.front()->m_mapHandles.size(), 2u)
        << "the printer and its trap";
    EXPECT_EQ(m_pLog->m_waitMgr.m_listThreads.front()->m_mapContexts[pPrinter],
              m_pLog->GetSinkContext());
    EXPECT_EQ(std::string(m_pLog->m_waitMgr.m_szName), "CPrinterChangeLog");
}

TEST_F(PrinterChangeLogTest, EachItemIsOneRecordAndAChangedCommentIsReadAgain)
{
    CPrinter* pPrinter = Watch("P1");
    DrainQueue(m_queue);
    EXPECT_STREQ(pPrinter->m_pi2.pComment, "comment of P1");
    // The spooler's description changes, and so its notification says.
    m_fake->m_printers["P1"].Comment = std::string("new comment");
    m_fake->Post("P1", PRINTER_CHANGE_SET_PRINTER,
                 {PrinterNumberItem(PRINTER_NOTIFY_FIELD_STATUS, PRINTER_STATUS_PAPER_OUT),
                  PrinterNumberItem(PRINTER_NOTIFY_FIELD_CJOBS, 9),
                  PrinterStringItem(PRINTER_NOTIFY_FIELD_COMMENT, "new comment")});
    const auto records = WaitForRecords(3);
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        EXPECT_EQ(r.m_dwChange, CHANGE_MODIFIED);
        EXPECT_EQ(r.m_pItem, pPrinter);
        EXPECT_EQ(r.m_dwParam1, 0u);
        EXPECT_EQ(r.m_dwParam2, 0u);
    }
    // The numbers as the items give them; the description read again
    // before the records were pushed.
    EXPECT_EQ(pPrinter->GetStatus(), PRINTER_STATUS_PAPER_OUT);
    // Both sources are told apart here: the item says 9 jobs while the fake's queue holds one, so
    // the new read brought the comment but did not overwrite the number from the item.
    EXPECT_EQ(pPrinter->m_pi2.cJobs, 9u);
    EXPECT_STREQ(pPrinter->m_pi2.pComment, "new comment");
}

TEST_F(PrinterChangeLogTest, DiscardedBlockIsLoggedOnceAndRefreshed)
{
    CPrinter* pPrinter = Watch("P1");
    DrainQueue(m_queue);
    m_fake->SetPrinterStatus("P1", PRINTER_STATUS_OFFLINE, 0);
    m_fake->PostDiscarded("P1");
    // The eight fields of the printer request, each one record, and the one
    // job status the trap asks for (the trap lost its notifications too).
    const auto records = WaitForRecords(9);
    // Printer and trap have handles of their own, and both put records into the same queue, so
    // each is settled before the 8 + 1 = 9 records are counted for good.
    ASSERT_TRUE(Settle(pPrinter->m_hWaitableHandle, m_pLog->m_waitMgr));
    ASSERT_TRUE(Settle(Trap("P1")->m_hWaitableHandle, m_pLog->m_waitMgr));
    EXPECT_EQ(records.size() + m_queue.GetCount(), 9u);
    EXPECT_EQ(pPrinter->GetStatus(), PRINTER_STATUS_OFFLINE);
    EXPECT_EQ(pPrinter->m_pi2.cJobs, 1u) << "the fake counts its queue";
    EXPECT_EQ(CountLinesEqual("CPrinter::OnWaitableHandleSignaled - Error! Notifications dropped "
                              "for P1"),
              1);
    EXPECT_EQ(CountLinesEqual("CPrinterErrorTrap::OnWaitableHandleSignaled - Error! Notifications "
                              "dropped for P1"),
              1);
}

TEST_F(PrinterChangeLogTest, TimeoutProducesNoRecord)
{
    CPrinter* pPrinter = Watch("P1");
    DrainQueue(m_queue);
    m_fake->PostTimeout("P1");
    // An empty queue proves something only after the block has been handled; the status must still
    // be the PAUSED of SetUp.
    ASSERT_TRUE(Settle(pPrinter->m_hWaitableHandle, m_pLog->m_waitMgr));
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(pPrinter->GetStatus(), PRINTER_STATUS_PAUSED);
}

TEST_F(PrinterChangeLogTest, TrapFollowsJobErrors)
{
    CPrinter* pPrinter = Watch("P1");
    CPrinterErrorTrap* pTrap = Trap("P1");
    ASSERT_NE(pTrap, nullptr);
    // 0x462 is 0x2 + 0x20 + 0x40 + 0x400, the job status bits ERROR, OFFLINE, PAPEROUT and
    // USER_INTERVENTION.
    EXPECT_EQ(pTrap->m_dwErrorMask, 0x462u);
    EXPECT_FALSE(pPrinter->m_bJobError);
    DrainQueue(m_queue);

    struct Step {
        DWORD dwStatus;
        bool bInError;
    };
    // Error sets the flag, no error clears it, error while deleting removes it.
    for (const Step& step :
         {Step{0x2, true}, Step{0x0, false}, Step{0x2, true}, Step{0x6, false}}) {
        SCOPED_TRACE(step.dwStatus);
        // Traced against the mask: 0x2 & 0x462 is 0x2, so job 5 is in error, and 0x0 gives none.
        // 0x6 has the error bit as well, but its 0x4 is JOB_STATUS_DELETING, and a job being
        // deleted no longer counts.
        m_fake->Post("P1", PRINTER_CHANGE_SET_JOB, {JobStatusItem(5, step.dwStatus)});
        // The printer's own notification does not ask for jobs: one record,
        // from the trap, for the watched printer.
        const auto records = WaitForRecords(1);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].m_dwChange, CHANGE_MODIFIED);
        EXPECT_EQ(records[0].m_pItem, pPrinter);
        // Read right after the record arrives, without settling, so the trap has to update its set
        // and the printer's flag before it pushes the record.
        EXPECT_EQ(pTrap->IsJobInError(5), step.bInError);
        EXPECT_EQ(pPrinter->m_bJobError != 0, step.bInError);
    }
    EXPECT_EQ(pPrinter->GetStatusText(), "Paused");
}

TEST_F(PrinterChangeLogTest, TrapForgetsJobGoneDuringLoss)
{
    m_fake->AddJob("P1", 6, JOB_STATUS_USER_INTERVENTION);
    CPrinter* pPrinter = Watch("P1");
    CPrinterErrorTrap* pTrap = Trap("P1");
    ASSERT_TRUE(pPrinter->m_bJobError);
    DrainQueue(m_queue);
    // The job leaves unreported; the refresh after the loss no longer names
    // it, so the printer is no longer in error.
    m_fake->RemoveJob("P1", 6);
    m_fake->PostDiscarded("P1");
    ASSERT_TRUE(Eventually([&] { return pTrap->GetJobsInErrorCount() == 0; }));
    // The set may be empty before the handler has finished; settling makes sure that the printer's
    // flag is final when it is read.
    ASSERT_TRUE(Settle(pTrap->m_hWaitableHandle, m_pLog->m_waitMgr));
    EXPECT_FALSE(pPrinter->m_bJobError);
}

TEST_F(PrinterChangeLogTest, TrapSeedsFromSnapshot)
{
    m_fake->AddJob("P1", 6, JOB_STATUS_PAPEROUT);
    m_fake->AddJob("P1", 7, JOB_STATUS_ERROR | JOB_STATUS_DELETING);
    m_fake->AddJob("P1", 8, JOB_STATUS_PRINTING);
    CPrinter* pPrinter = Watch("P1");
    CPrinterErrorTrap* pTrap = Trap("P1");
    ASSERT_NE(pTrap, nullptr);
    // Four jobs are queued and one counts: 5 has status 0, 7 has an error but is being deleted, 8
    // is merely printing, and 6 is out of paper.
    EXPECT_EQ(pTrap->GetJobsInErrorCount(), 1u);
    EXPECT_TRUE(pTrap->IsJobInError(6));
    EXPECT_TRUE(pPrinter->m_bJobError);
    EXPECT_EQ(pPrinter->GetStatusText().rfind("Error", 0), 0u) << pPrinter->GetStatusText();
}

TEST_F(PrinterChangeLogTest, RemovePrinterListedTwice)
{
    CPrinter* pPrinter = Watch("P1");
    EXPECT_EQ(m_pLog->EnterPrinter("P1"), pPrinter) << "a second folder lists it";
    EXPECT_EQ(pPrinter->m_nRefs, 2);
    DrainQueue(m_queue);

    // Takes the count from 2 to 1 and does nothing else: no record, no closed notification. The
    // return value 0 means that the name was entered, not that the printer is gone; 1 below means
    // an unknown name.
    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->FindPrinter("P1"), pPrinter);
    EXPECT_EQ(pPrinter->m_nRefs, 1);
    EXPECT_TRUE(m_pLog->Contains(pPrinter));
    EXPECT_EQ(m_fake->ChannelCount("P1"), 2u) << "still watched, with its trap";
    EXPECT_TRUE(m_queue.IsEmpty());

    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->FindPrinter("P1"), nullptr);
    EXPECT_EQ(Trap("P1"), nullptr);
    EXPECT_EQ(m_fake->ChannelCount("P1"), 0u) << "both notifications closed";
    EXPECT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 0u);
    const auto records = DrainQueue(m_queue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_ERASED);
    // Compared as an address only. The drain has already popped the last record and with it
    // destroyed the printer, so pPrinter must not be dereferenced from here on.
    EXPECT_EQ(records[0].m_pItem, pPrinter);
    EXPECT_EQ(m_fake->OpenCount("P1"), 0) << "printer and trap destroyed once drained";

    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 1);
    EXPECT_EQ(m_pLog->RemovePrinter("Unknown"), 1);
}

TEST_F(PrinterChangeLogTest, EnteredPrintersAreCountedAndVisitedByName)
{
    Watch("P2");
    // Switching trapping off leaves the trap that P2 already has. The three counts below measure
    // different things: two printers entered, one trap made, one printer watched.
    m_pLog->m_bErrorTrapping = 0;
    m_pLog->EnterPrinter("Unopened");
    CPrinter* pPrinter = m_pLog->EnterPrinter("P2");
    EXPECT_EQ(m_pLog->GetPrinterCount(), 2u) << "entered twice is one printer";
    EXPECT_EQ(m_pLog->GetErrorTrapCount(), 1u) << "made while trapping was on";
    EXPECT_EQ(m_pLog->GetCount(), 1u) << "watched";
    EXPECT_NE(m_pLog->FindErrorTrap("P2"), nullptr);
    EXPECT_EQ(m_pLog->FindErrorTrap("Unopened"), nullptr);
    std::vector<std::string> seen;
    m_pLog->ForEachPrinter([&](const std::string& sName, CPrinter& printer) {
        EXPECT_EQ(&printer, m_pLog->FindPrinter(sName));
        seen.push_back(sName);
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"P2", "Unopened"}));
    EXPECT_EQ(m_pLog->RemovePrinter("P2"), 0);
    EXPECT_EQ(m_pLog->FindPrinter("P2"), pPrinter);
}

// What the document does before the last release: the handlers stop while
// the printer is still entered, and only the last reference stops them.
TEST_F(PrinterChangeLogTest, StopHandlersOfLastStopsOnlyForTheLastReference)
{
    CPrinter* pPrinter = Watch("P1");
    ASSERT_EQ(m_pLog->EnterPrinter("P1"), pPrinter);
    DrainQueue(m_queue);
    EXPECT_FALSE(m_pLog->StopHandlersOfLast("Unknown"));
    EXPECT_FALSE(m_pLog->StopHandlersOfLast("P1")) << "two folders list it";
    ASSERT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 1u);
    EXPECT_EQ(m_pLog->m_waitMgr.m_listThreads.front()->m_mapHandles.size(), 2u);

    // Brings the count to 1, so that the next StopHandlersOfLast meets the last reference. That
    // call only ends the waiting; the printer, its trap and its place in the log remain until
    // RemovePrinter, which sends CHANGE_ERASED.
    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_TRUE(m_pLog->StopHandlersOfLast("P1"));
    EXPECT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 0u) << "neither printer nor trap is waited on";
    EXPECT_EQ(m_pLog->FindPrinter("P1"), pPrinter) << "still entered";
    EXPECT_NE(Trap("P1"), nullptr);
    EXPECT_TRUE(m_pLog->Contains(pPrinter));
    EXPECT_TRUE(m_queue.IsEmpty());

    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->FindPrinter("P1"), nullptr);
    EXPECT_EQ(m_pLog->GetErrorTrapCount(), 0u);
    const auto records = DrainQueue(m_queue);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_dwChange, CHANGE_ERASED);
    EXPECT_EQ(records[0].m_pItem, pPrinter);
    EXPECT_EQ(m_fake->OpenCount("P1"), 0) << "printer and trap destroyed once drained";
}

// The views drain the printer queue later, on their own thread: a record
// queued for a printer just before its last folder let go of it must still
// find the printer, however the removal and the drain interleave.
TEST_F(PrinterChangeLogTest, RecordsQueuedForARemovedPrinterReadALivePrinter)
{
    CPrinter* pPrinter = Watch("P1");
    DrainQueue(m_queue);
    // Queues a record directly, without a notification, so it is certain to be waiting when the
    // printer is removed.
    m_pLog->SetItemModified(pPrinter, 1, 0, 0);
    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->FindPrinter("P1"), nullptr);
    EXPECT_EQ(m_fake->OpenCount("P1"), 1) << "kept while records name it";

    // As the tree drains: Front, read the printer, Pop.
    std::vector<DWORD> kinds;
    PrinterChange rec;
    // Front leaves the record queued, which keeps the printer alive while it is read.
    while (m_queue.Front(&rec)) {
        kinds.push_back(rec.m_dwChange);
        {
            // The inner block ends before Pop because popping the last record destroys the printer
            // together with the m_cs this lock holds.
            CCritSecLock lock(rec.m_pItem->m_cs);
            EXPECT_EQ(rec.m_pItem->m_sName, "P1");
        }
        m_queue.Pop(nullptr);
    }
    EXPECT_EQ(kinds, (std::vector<DWORD>{CHANGE_MODIFIED, CHANGE_ERASED}));
    EXPECT_EQ(m_fake->OpenCount("P1"), 0) << "the last record ended the printer";

    // With no queue to tell, the printer ends with its removal.
    m_pLog->RemoveChangeQueue(&m_queue);
    Watch("P2");
    EXPECT_EQ(m_pLog->RemovePrinter("P2"), 0);
    EXPECT_EQ(m_fake->OpenCount("P2"), 0);
    m_pLog->AddChangeQueue(&m_queue);
}

TEST_F(PrinterChangeLogTest, ASecondWatchOfAWatchedPrinterLeavesNothingBehind)
{
    // Two folders list it and each opening watches it.
    m_fake->AddJob("P1", 6, JOB_STATUS_PAPEROUT);
    CPrinter* pPrinter = Watch("P1");
    ASSERT_EQ(m_pLog->EnterPrinter("P1"), pPrinter);
    // Watching again answers S_OK but must change nothing: 2 channels, 2 handles and 1 job in
    // error, as after the first time. A second registration would leave a handle waited on after
    // both removals.
    EXPECT_EQ(m_pLog->WatchPrinter(pPrinter), S_OK);
    EXPECT_EQ(m_fake->ChannelCount("P1"), 2u) << "one notification each for printer and trap";
    ASSERT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 1u);
    EXPECT_EQ(m_pLog->m_waitMgr.m_listThreads.front()->m_mapHandles.size(), 2u);
    EXPECT_EQ(Trap("P1")->GetJobsInErrorCount(), 1u);

    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->RemovePrinter("P1"), 0);
    EXPECT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 0u) << "no handle of the printer is waited on";
    EXPECT_EQ(m_fake->ChannelCount("P1"), 0u);
    // Nothing may reach the freed printer now (the sanitizer build checks).
    m_fake->Post("P1", PRINTER_CHANGE_SET_PRINTER,
                 {PrinterNumberItem(PRINTER_NOTIFY_FIELD_STATUS, PRINTER_STATUS_PAUSED)});
    // No record is expected, so there is nothing to poll for; the pause gives a stray handler time
    // to run and touch the freed printer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(PrinterChangeLogTest, ANewNotificationOfTheTrapReseedsFromAnEmptySet)
{
    m_fake->AddJob("P1", 6, JOB_STATUS_PAPEROUT);
    CPrinter* pPrinter = Watch("P1");
    CPrinterErrorTrap* pTrap = Trap("P1");
    ASSERT_NE(pTrap, nullptr);
    ASSERT_TRUE(pTrap->IsJobInError(6));
    // The job's error ended and it left while nobody listened.
    m_fake->RemoveJob("P1", 6);
    // Taken off the wait threads first, so that none of them waits on the handle while it is
    // replaced and no handler of the trap runs during the reseeding.
    m_pLog->m_waitMgr.RemoveWaitableHandle(pTrap);
    const HANDLE hOld = pTrap->m_hWaitableHandle;
    // A new notification comes with a new reading of the jobs. Job 6 is gone by now, so the
    // emptied set stays empty and the flag clears; adding to the old set would have kept it.
    ASSERT_NE(pTrap->CreateWaitableHandle(), INVALID_HANDLE_VALUE);
    EXPECT_NE(pTrap->m_hWaitableHandle, hOld);
    EXPECT_EQ(pTrap->GetJobsInErrorCount(), 0u);
    EXPECT_FALSE(pPrinter->m_bJobError);
    EXPECT_EQ(m_fake->ChannelCount("P1"), 2u) << "the earlier notification is closed";
    m_pLog->m_waitMgr.AddWaitableHandle(pTrap, m_pLog->GetSinkContext());
}

TEST_F(PrinterChangeLogTest, WithoutTrappingNoTrapIsMade)
{
    m_pLog->m_bErrorTrapping = 0;
    Watch("P2");
    EXPECT_EQ(Trap("P2"), nullptr);
    ASSERT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 1u);
    EXPECT_EQ(m_pLog->m_waitMgr.m_listThreads.front()->m_mapHandles.size(), 1u);
    EXPECT_EQ(m_fake->ChannelCount("P2"), 1u);
}

TEST_F(PrinterChangeLogTest, PrinterThatCannotBeOpenedIsNotWatched)
{
    CPrinter* pPrinter = m_pLog->EnterPrinter("Gone");
    pPrinter->Open(nullptr);
    // Differs from the job log, which keeps an unwatched log and answers S_OK: here the printer
    // stays entered but is not in the log, and S_FALSE says so.
    EXPECT_EQ(m_pLog->WatchPrinter(pPrinter), S_FALSE);
    EXPECT_FALSE(m_pLog->Contains(pPrinter));
    EXPECT_TRUE(m_queue.IsEmpty());
    EXPECT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 0u);
    EXPECT_EQ(pPrinter->GetStatusText(), "<Unable to connect>");
    EXPECT_EQ(CountLinesEqual("ERROR: CPrinter::CreateWaitableHandle called, but printer could "
                              "not be opened"),
              1);
    EXPECT_EQ(m_pLog->RemovePrinter("Gone"), 0);
    EXPECT_TRUE(m_queue.IsEmpty()) << "never watched, so never erased";
}

TEST_F(PrinterChangeLogTest, ShutdownDestroysEverything)
{
    Watch("P1");
    Watch("P2");
    m_pLog->EnterPrinter("Unopened");
    m_pLog->RemoveChangeQueue(&m_queue);
    // TearDown calls Shutdown once more, so it has to work on a log that is already empty. The
    // handle counts are read with no drain in between.
    EXPECT_EQ(m_pLog->Shutdown(), S_OK);
    EXPECT_EQ(m_pLog->GetPrinterCount(), 0u);
    EXPECT_EQ(m_pLog->GetErrorTrapCount(), 0u);
    EXPECT_EQ(m_pLog->GetCount(), 0u);
    EXPECT_EQ(m_pLog->m_waitMgr.GetThreadCount(), 0u);
    EXPECT_EQ(m_fake->OpenCount("P1") + m_fake->OpenCount("P2"), 0);
    EXPECT_EQ(m_fake->ChannelCount("P1") + m_fake->ChannelCount("P2"), 0u);
    m_pLog->AddChangeQueue(&m_queue);
}

} // namespace
