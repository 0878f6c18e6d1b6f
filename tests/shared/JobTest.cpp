// SPDX-License-Identifier: Apache-2.0
// Reading, copying, commanding and updating one job.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Shared/include/Job.h"
#include "diag/ExceptionInfo.h"
#include "tests/diag/LogFile.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::Fake;
using presslet::test::HandleIsOpen;
using presslet::test::MakeJob;
using presslet::test::MakePrinter;

namespace {

// Runs the job class against a fake spooler that tests fill with printers and jobs and later
// question about calls and open handles. A job built from a printer name opens a handle of its
// own, while one built from a printer object borrows that object's handle. Either way the job is
// read at once into a cached JOB_INFO_2, which later changes through notification items and not
// through commands. The fake is shared by all tests, so its state has to be reset before each one.
class JobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the seeding, and also returns the call counters to zero, which the test
        // expecting no open calls relies on.
        Fake().Clear();
        Fake().m_printers["P1"] = MakePrinter("P1");
        Fake().m_jobs["P1"] = {MakeJob(7, "report.pdf", JOB_STATUS_PRINTING, 2048),
                               MakeJob(8, "memo.txt")};
    }
};

// Builds an item that carries its value inside itself. NotifyData is a union, so an item holds
// either a number or a buffer, depending on the field.
PRINTER_NOTIFY_INFO_DATA NumberItem(WORD field, DWORD value)
{
    PRINTER_NOTIFY_INFO_DATA data{};
    data.Type = JOB_NOTIFY_TYPE;
    data.Field = field;
    data.NotifyData.adwData[0] = value;
    return data;
}

// The item only points at the buffer, which must stay alive until the item has been applied. The
// const_cast is there because pBuf is not const.
PRINTER_NOTIFY_INFO_DATA BufferItem(WORD field, const void* buffer, DWORD cb)
{
    PRINTER_NOTIFY_INFO_DATA data{};
    data.Type = JOB_NOTIFY_TYPE;
    data.Field = field;
    data.NotifyData.Data.cbBuf = cb;
    data.NotifyData.Data.pBuf = const_cast<void*>(buffer);
    return data;
}

} // namespace

TEST_F(JobTest, JobIsReadOverItsOwnHandle)
{
    CJob job("P1", 7);
    // m_hrGetJob is 0 after a successful read, 1 when no read was tried, and an error value
    // otherwise.
    EXPECT_EQ(job.m_hrGetJob, 0);
    EXPECT_EQ(job.m_dwJobId, 7u);
    EXPECT_STREQ(job.GetJobInfo().pDocument, "report.pdf");
    EXPECT_STREQ(job.GetJobInfo().pUserName, "ann");
    EXPECT_EQ(job.GetJobInfo().Size, 2048u);
    EXPECT_EQ(job.GetJobInfo().pDevMode, nullptr);
    EXPECT_EQ(job.GetStatusText(), "Printing");
    EXPECT_FALSE(job.m_printer.m_bBorrowedHandle);
    EXPECT_NE(job.m_printer.m_hPrinter, nullptr);
    EXPECT_EQ(job.m_printer.m_hrStatus, S_OK) << "the job's printer was read as well";
    EXPECT_STREQ(job.m_printer.GetPrinterInfo().pPrinterName, "P1");
}

// With kNoJob the constructor returns before it opens the printer, so even a valid name causes no
// spooler traffic.
TEST_F(JobTest, NoJobIdMeansNoSpoolerCall)
{
    CJob job("P1", CJob::kNoJob);
    EXPECT_EQ(job.m_hrGetJob, 1);
    EXPECT_EQ(job.m_printer.m_hPrinter, nullptr);
    EXPECT_EQ(Fake().nOpen, 0);
    EXPECT_EQ(Fake().nGetJob, 0);
}

TEST_F(JobTest, UnknownJobIdFailsAndIsLogged)
{
    ScopedLogFile log;
    CJob job("P1", 99);
    EXPECT_EQ(job.m_hrGetJob, E_FAIL);
    // A second read of the same id. It fails in the same way and logs again, which accounts for
    // the two equal lines.
    EXPECT_FALSE(job.GetJob());
    EXPECT_EQ(job.m_hrGetJob, E_FAIL);
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    // 87 is ERROR_INVALID_PARAMETER. The carriage return is part of the logged text.
    EXPECT_EQ(lines[0], "CJob::GetJob() - ERROR: m_dwJobId=99, GetLastError=87, dwBytesNeeded=0\r");
    EXPECT_EQ(lines[1], lines[0]);
}

TEST_F(JobTest, PrinterThatCannotBeOpenedIsLoggedAndTheReadFails)
{
    ScopedLogFile log;
    CJob job("Missing", 3);
    EXPECT_EQ(job.m_hrGetJob, E_FAIL);
    const auto lines = log.Messages();
    // One line for the failed open and one for the read, which is still attempted and sets the
    // result.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ERROR: CJobChangeLog::CreateWaitableHandle called, but printer could "
                        "not be opened");
    // Finding the text at position 0 makes this a prefix check, so the error number after it may
    // vary.
    EXPECT_EQ(lines[1].rfind("CJob::GetJob() - ERROR: m_dwJobId=3, GetLastError=", 0), 0u);
}

// The job is read in two calls, the first for the size and the second for the data. If it grows in
// between, the buffer is too small, the second call fails, and the error number itself is kept in
// place of E_FAIL. The cached info stays empty.
TEST_F(JobTest, JobGrowingBetweenTheCallsKeepsTheErrorNumber)
{
    Fake().m_bGrowJobOnSecondRead = true;
    CJob job("P1", 7);
    EXPECT_EQ(job.m_hrGetJob, static_cast<HRESULT>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(job.GetJobInfo().pDocument, nullptr);
}

TEST_F(JobTest, FailureInsideTheConstructorBecomesAnExceptionRecord)
{
    // The hook throws a standard exception from inside the read that the constructor performs. The
    // caller must see a CExceptionInfo instead.
    Fake().m_onGetJob = [](DWORD) { throw std::runtime_error("spooler went away"); };
    ScopedLogFile log;
    bool bCaught = false;
    try {
        CJob job("P1", 7);
    } catch (const CExceptionInfo& e) {
        bCaught = true;
        // The same number appears in the log line checked below, so both expectations have to
        // change together if the recorded position moves.
        EXPECT_EQ(e.m_nLine, 30u);
        EXPECT_EQ(e.m_dwError, 0u);
        EXPECT_EQ(e.m_nKind, CExceptionInfo::kMessage);
    }
    EXPECT_TRUE(bCaught);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{
                  "CEI(0x00000000): Shared/include/Job(30): CJob::CJob(sPrinter,7)"});
}

TEST_F(JobTest, SnapshotJobBorrowsTheLogsHandle)
{
    CPrinter owner("P1", TRUE);
    // Counted after the owner has opened its handle, so any further open would come from the jobs.
    const int nOpens = Fake().nOpen;
    {
        CJob job(owner, 8);
        EXPECT_TRUE(job.m_printer.m_bBorrowedHandle);
        EXPECT_EQ(job.m_printer.m_hPrinter, owner.m_hPrinter);
        EXPECT_EQ(job.m_printer.GetPrinterName(), "P1");
        EXPECT_EQ(job.m_hrGetJob, 0);
        EXPECT_STREQ(job.GetJobInfo().pDocument, "memo.txt");
        EXPECT_EQ(Fake().nOpen, nOpens);

        // The rule for kNoJob also holds with a borrowed handle.
        CJob empty(owner, CJob::kNoJob);
        EXPECT_EQ(empty.m_hrGetJob, 1);
    }
    // Checked after the inner scope, when both jobs are destroyed. A job that closed a borrowed
    // handle would break the owner.
    EXPECT_TRUE(HandleIsOpen(owner.m_hPrinter)) << "the jobs left the borrowed handle open";
}

TEST_F(JobTest, CopyIsValidAndOwnsItsStrings)
{
    CPrinter owner("P1", TRUE);
    CJob original(owner, 7);
    const int nOpens = Fake().nOpen;
    CJob copy(original);
    EXPECT_EQ(copy.m_hrGetJob, 0);
    EXPECT_EQ(copy.m_dwJobId, 7u);
    // A copy of a borrowing job borrows the same handle, so no printer is opened.
    EXPECT_EQ(copy.m_printer.m_hPrinter, owner.m_hPrinter);
    EXPECT_EQ(Fake().nOpen, nOpens);
    EXPECT_STREQ(copy.GetJobInfo().pDocument, "report.pdf");
    // Equal text at different addresses: each job frees its own strings, so sharing them would
    // leave one job with dangling pointers.
    EXPECT_NE(copy.GetJobInfo().pDocument, original.GetJobInfo().pDocument);
    EXPECT_EQ(copy.GetJobInfo().Submitted.wYear, 2024);

    // A job with its own handle is copied with a handle of the copy's own.
    CJob own("P1", 8);
    CJob ownCopy(own);
    EXPECT_FALSE(ownCopy.m_printer.m_bBorrowedHandle);
    EXPECT_NE(ownCopy.m_printer.m_hPrinter, nullptr);
    // Both jobs close their handle when destroyed, so the copy has to open another one.
    EXPECT_NE(ownCopy.m_printer.m_hPrinter, own.m_printer.m_hPrinter);
}

TEST_F(JobTest, CommandsGoToTheSpoolerWithTheJobId)
{
    CJob job("P1", 7);
    EXPECT_TRUE(job.Pause());
    EXPECT_TRUE(job.Resume());
    EXPECT_TRUE(job.Cancel());
    EXPECT_TRUE(job.Restart());
    ASSERT_EQ(Fake().m_jobCommands.size(), 4u);
    const DWORD expected[] = {JOB_CONTROL_PAUSE, JOB_CONTROL_RESUME, JOB_CONTROL_CANCEL,
                              JOB_CONTROL_RESTART};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Fake().m_jobCommands[i].command, expected[i]);
        EXPECT_EQ(Fake().m_jobCommands[i].jobId, 7u);
    }
    // A command only goes to the spooler. The cached status changes when a notification or a new
    // read brings it.
    EXPECT_EQ(job.GetJobInfo().Status, JOB_STATUS_PRINTING) << "the cache waits for the spooler";
}

TEST_F(JobTest, NotificationItemsUpdateTheirFields)
{
    CJob job("P1", 7);
    struct StringCase {
        WORD field;
        // A pointer to member lets one loop check every string field against the place where it
        // should land.
        char* JOB_INFO_2::*member;
    };
    const StringCase strings[] = {
        {JOB_NOTIFY_FIELD_PRINTER_NAME, &JOB_INFO_2::pPrinterName},
        {JOB_NOTIFY_FIELD_MACHINE_NAME, &JOB_INFO_2::pMachineName},
        {JOB_NOTIFY_FIELD_USER_NAME, &JOB_INFO_2::pUserName},
        {JOB_NOTIFY_FIELD_NOTIFY_NAME, &JOB_INFO_2::pNotifyName},
        {JOB_NOTIFY_FIELD_DATATYPE, &JOB_INFO_2::pDatatype},
        {JOB_NOTIFY_FIELD_PRINT_PROCESSOR, &JOB_INFO_2::pPrintProcessor},
        {JOB_NOTIFY_FIELD_PARAMETERS, &JOB_INFO_2::pParameters},
        {JOB_NOTIFY_FIELD_DRIVER_NAME, &JOB_INFO_2::pDriverName},
        {JOB_NOTIFY_FIELD_STATUS_STRING, &JOB_INFO_2::pStatus},
        {JOB_NOTIFY_FIELD_DOCUMENT, &JOB_INFO_2::pDocument},
    };
    for (const StringCase& c : strings) {
        SCOPED_TRACE(c.field);
        char text[] = "new value";
        // The size includes the terminator, as text is an array of 10 bytes.
        EXPECT_TRUE(job.ApplyNotifyData(BufferItem(c.field, text, sizeof text)));
        ASSERT_NE(job.GetJobInfo().*c.member, nullptr);
        EXPECT_STREQ(job.GetJobInfo().*c.member, "new value");
        EXPECT_NE(job.GetJobInfo().*c.member, text) << "a copy, not the notification's buffer";
        // An item without a buffer clears the field to null. It does not keep the old text.
        EXPECT_TRUE(job.ApplyNotifyData(BufferItem(c.field, nullptr, 0)));
        EXPECT_EQ(job.GetJobInfo().*c.member, nullptr);
    }

    struct NumberCase {
        WORD field;
        DWORD JOB_INFO_2::*member;
    };
    const NumberCase numbers[] = {
        {JOB_NOTIFY_FIELD_STATUS, &JOB_INFO_2::Status},
        {JOB_NOTIFY_FIELD_PRIORITY, &JOB_INFO_2::Priority},
        {JOB_NOTIFY_FIELD_POSITION, &JOB_INFO_2::Position},
        {JOB_NOTIFY_FIELD_START_TIME, &JOB_INFO_2::StartTime},
        {JOB_NOTIFY_FIELD_UNTIL_TIME, &JOB_INFO_2::UntilTime},
        {JOB_NOTIFY_FIELD_TIME, &JOB_INFO_2::Time},
        {JOB_NOTIFY_FIELD_TOTAL_PAGES, &JOB_INFO_2::TotalPages},
        {JOB_NOTIFY_FIELD_PAGES_PRINTED, &JOB_INFO_2::PagesPrinted},
        {JOB_NOTIFY_FIELD_TOTAL_BYTES, &JOB_INFO_2::Size},
    };
    DWORD value = 100;
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(c.field);
        // Each field gets a different number, from 101 for the status to 109 for the size, so a
        // value written to the wrong member would be noticed.
        EXPECT_TRUE(job.ApplyNotifyData(NumberItem(c.field, ++value)));
        EXPECT_EQ(job.GetJobInfo().*c.member, value);
    }
}

TEST_F(JobTest, SubmittedComesFromTheItemsBuffer)
{
    CJob job("P1", 7);
    const SYSTEMTIME st = {2025, 11, 3, 20, 9, 8, 7, 6};
    EXPECT_TRUE(job.ApplyNotifyData(BufferItem(JOB_NOTIFY_FIELD_SUBMITTED, &st, sizeof st)));
    // A SYSTEMTIME is eight WORDs without padding, so comparing bytes compares every part.
    EXPECT_EQ(std::memcmp(&job.GetJobInfo().Submitted, &st, sizeof st), 0);

    // At most a SYSTEMTIME is taken from a longer buffer.
    unsigned char longer[64];
    // 64 bytes, where a SYSTEMTIME takes 16. The year is made of two bytes of 0x11, hence 0x1111.
    std::memset(longer, 0x11, sizeof longer);
    EXPECT_TRUE(job.ApplyNotifyData(BufferItem(JOB_NOTIFY_FIELD_SUBMITTED, longer, sizeof longer)));
    EXPECT_EQ(job.GetJobInfo().Submitted.wYear, 0x1111);
    // Time directly follows Submitted in JOB_INFO_2, so it would be the first member hit by
    // copying too much.
    EXPECT_EQ(job.GetJobInfo().Time, 0u) << "nothing past the SYSTEMTIME was written";
}

TEST_F(JobTest, IgnoredFieldsChangeNothing)
{
    CJob job("P1", 7);
    // A shallow copy that shares the string pointers, so the comparison also notices a string that
    // was replaced.
    const JOB_INFO_2 before = job.GetJobInfo();
    char text[] = "ignored";
    // These fields are accepted and dropped: ApplyNotifyData still returns TRUE, so the result
    // does not tell a caller whether anything changed.
    const WORD ignored[] = {JOB_NOTIFY_FIELD_PORT_NAME, JOB_NOTIFY_FIELD_DEVMODE,
                            JOB_NOTIFY_FIELD_SECURITY_DESCRIPTOR, JOB_NOTIFY_FIELD_BYTES_PRINTED,
                            0x42};
    for (WORD field : ignored)
        EXPECT_TRUE(job.ApplyNotifyData(BufferItem(field, text, sizeof text)));
    EXPECT_EQ(std::memcmp(&before, &job.GetJobInfo(), sizeof before), 0);
}

TEST_F(JobTest, StringItemIsReadNoFurtherThanItsBuffer)
{
    CJob job("P1", 7);
    // There is no terminator, so the item's size of 4 is the only limit on reading. The stored
    // copy adds its own terminator and becomes "abcd".
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_TRUE(job.ApplyNotifyData(
        BufferItem(JOB_NOTIFY_FIELD_DOCUMENT, unterminated, sizeof unterminated)));
    EXPECT_STREQ(job.GetJobInfo().pDocument, "abcd");
}
