// SPDX-License-Identifier: Apache-2.0
// The job snapshot of one printer.
#include <gtest/gtest.h>

#include <vector>

#include "Shared/include/Job.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::Fake;
using presslet::test::MakeJob;
using presslet::test::MakePrinter;

namespace {

// Checks how CPrinterJobs reads a printer's queue and walks it, against a fake spooler. The fake
// is shared by the tests, so it is cleared and filled again before each one. A test calls GetCount
// to read the queue, then steps through it with GetNextJobInfo or GetNextJob until they return
// false. The ids 12, 4, 9 and the documents c, a, b are out of order on purpose of the checks:
// sorting by either would show.
class PrinterJobsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake().Clear();
        Fake().m_printers["P1"] = MakePrinter("P1");
        Fake().m_printers["Empty"] = MakePrinter("Empty");
        Fake().m_jobs["P1"] = {MakeJob(12, "c"), MakeJob(4, "a"), MakeJob(9, "b")};
    }
};

} // namespace

TEST_F(PrinterJobsTest, EmptyQueueCountsZero)
{
    CPrinterJobs jobs("Empty");
    EXPECT_EQ(jobs.GetCount(), 0u);
    CJob job("Empty", CJob::kNoJob);
    EXPECT_FALSE(jobs.GetNextJob(job));
    const JOB_INFO_2* pInfo = nullptr;
    EXPECT_FALSE(jobs.GetNextJobInfo(&pInfo));
    // The failed step leaves the caller's pointer as it was.
    EXPECT_EQ(pInfo, nullptr);
}

TEST_F(PrinterJobsTest, WalkGivesTheJobsInSpoolerOrder)
{
    CPrinterJobs jobs("P1");
    ASSERT_EQ(jobs.GetCount(), 3u);
    EXPECT_EQ(Fake().m_openAccess.back(), PRINTER_ACCESS_ADMINISTER);
    std::vector<DWORD> ids;
    const JOB_INFO_2* pInfo = nullptr;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(jobs.GetNextJobInfo(&pInfo));
        ids.push_back(pInfo->JobId);
    }
    EXPECT_EQ(ids, (std::vector<DWORD>{12, 4, 9}));
    EXPECT_STREQ(pInfo->pDocument, "b");
    EXPECT_FALSE(jobs.GetNextJobInfo(&pInfo));
}

TEST_F(PrinterJobsTest, NextJobFillsAJobObject)
{
    CPrinter owner("P1", TRUE);
    CPrinterJobs jobs("P1");
    ASSERT_EQ(jobs.GetCount(), 3u);
    std::vector<DWORD> ids;
    CJob job(owner, CJob::kNoJob);
    // The same CJob is refilled at each step. The call that ends the loop leaves it untouched, so
    // it still holds job 9 with document "b" afterwards.
    while (jobs.GetNextJob(job)) {
        EXPECT_EQ(job.m_hrGetJob, 0);
        ids.push_back(job.m_dwJobId);
    }
    EXPECT_EQ(ids, (std::vector<DWORD>{12, 4, 9}));
    EXPECT_STREQ(job.GetJobInfo().pDocument, "b");
}

TEST_F(PrinterJobsTest, CountRereadsAndRestartsTheWalk)
{
    CPrinterJobs jobs("P1");
    ASSERT_EQ(jobs.GetCount(), 3u);
    const JOB_INFO_2* pInfo = nullptr;
    ASSERT_TRUE(jobs.GetNextJobInfo(&pInfo));

    // The queue grows after the first read. A count of 4 proves that GetCount reads again, and
    // getting job 12 instead of 4 proves that the walk went back to the start.
    Fake().m_jobs["P1"].push_back(MakeJob(30, "d"));
    ASSERT_EQ(jobs.GetCount(), 4u);
    ASSERT_TRUE(jobs.GetNextJobInfo(&pInfo));
    EXPECT_EQ(pInfo->JobId, 12u);
}

TEST_F(PrinterJobsTest, PrinterThatCannotBeOpenedReportsNoJobs)
{
    CPrinterJobs jobs("P1");
    ASSERT_EQ(jobs.GetCount(), 3u);
    // The failure comes after a good read, so the three jobs already held must be dropped and not
    // handed out again.
    Fake().m_openErrors["P1"] = ERROR_ACCESS_DENIED;
    EXPECT_EQ(jobs.GetCount(), 0u);
    const JOB_INFO_2* pInfo = nullptr;
    EXPECT_FALSE(jobs.GetNextJobInfo(&pInfo));
}

TEST_F(PrinterJobsTest, QueueGrowingBetweenTheCallsReportsNoJobs)
{
    // A queue that changes during the read gives a count of 0, not a partial list.
    Fake().m_bGrowQueueOnSecondEnum = true;
    CPrinterJobs jobs("P1");
    EXPECT_EQ(jobs.GetCount(), 0u);
    const JOB_INFO_2* pInfo = nullptr;
    EXPECT_FALSE(jobs.GetNextJobInfo(&pInfo));
}

// A queue longer than 65535 jobs is read whole, and a queue whose jobs
// cannot be read keeps why, so that nobody takes it for an empty one.
TEST_F(PrinterJobsTest, EveryJobIsReadAndAFailedReadSaysWhy)
{
    auto& jobs = Fake().m_jobs["P1"];
    jobs.clear();
    // 70000 does not fit in 16 bits: a counter of that width would show 70000 - 65536 = 4464.
    for (DWORD id = 1; id <= 70000; ++id)
        jobs.push_back(MakeJob(id, "d"));
    CPrinterJobs all("P1");
    EXPECT_EQ(all.GetCount(), 70000u);
    EXPECT_EQ(all.m_dwLastError, 0u);

    struct Case {
        const char* printer;
        DWORD failEnum;
        DWORD error;
    } cases[] = {
        {"P1", RPC_S_SERVER_UNAVAILABLE, RPC_S_SERVER_UNAVAILABLE},
        {"P1", ERROR_BAD_NET_RESP, ERROR_BAD_NET_RESP},
        {"Nowhere", 0, ERROR_INVALID_PRINTER_NAME},
        {"Empty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.failEnum));
        // Set anew for each case, so a 0 also clears the failure left by the case before. The
        // count is 0 in all four cases, and only m_dwLastError tells the really empty queue from
        // the failed reads.
        Fake().failEnumJobs = c.failEnum;
        CPrinterJobs read(c.printer);
        EXPECT_EQ(read.GetCount(), 0u);
        EXPECT_EQ(read.m_dwLastError, c.error);
    }
}
