// SPDX-License-Identifier: Apache-2.0
// The parts of the ipp backend that need no server: names, status maps,
// record helpers.
#include <gtest/gtest.h>

#include <cups/ipp.h>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/WinSpool.h"

using namespace presslet::spooler::ipp;

TEST(IppName, SplitsBareAndRemoteForms)
{
    struct {
        const char* name;
        DWORD result;
        const char* host;
        int port;
        const char* queue;
    } cases[] = {
        {"Laser", 0, "", 0, "Laser"},
        {"\\\\print01\\Laser", 0, "print01", 0, "Laser"},
        {"\\\\print01:8631\\Laser", 0, "print01", 8631, "Laser"},
        {"\\\\[::1]:631\\Laser", 0, "[::1]", 631, "Laser"},
        {"\\\\10.1.2.3\\odd+name@1", 0, "10.1.2.3", 0, "odd+name@1"},
        {"", ERROR_INVALID_PRINTER_NAME},
        {".", ERROR_INVALID_PRINTER_NAME},
        {"..", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01\\..", ERROR_INVALID_PRINTER_NAME},
        {"...", 0, "", 0, "..."},
        {"\\\\print01", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01\\", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01:0\\Laser", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01:65536\\Laser", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01:x\\Laser", ERROR_INVALID_PRINTER_NAME},
        {"\\\\user:pw@print01\\Laser", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01\\a\\b", ERROR_INVALID_PRINTER_NAME},
        {"a/../b", ERROR_INVALID_PRINTER_NAME},
        {"a?b", ERROR_INVALID_PRINTER_NAME},
        {"a#b", ERROR_INVALID_PRINTER_NAME},
        {"a%2Fb", ERROR_INVALID_PRINTER_NAME},
        // Single spaces inside, as IPP devices name their printers.
        {"a b", 0, "", 0, "a b"},
        {"\\\\127.0.0.1:8631\\Test Printer", 0, "127.0.0.1", 8631, "Test Printer"},
        {" a", ERROR_INVALID_PRINTER_NAME},
        {"a ", ERROR_INVALID_PRINTER_NAME},
        {"a  b", ERROR_INVALID_PRINTER_NAME},
        {"\\\\print01\\ ", ERROR_INVALID_PRINTER_NAME},
        {". .", 0, "", 0, ". ."},
        {"a /b", ERROR_INVALID_PRINTER_NAME},
        {"a\tb", ERROR_INVALID_PRINTER_NAME},
        {"a\"b", ERROR_INVALID_PRINTER_NAME},
    };
    for (const auto& c : cases) {
        CIppName n;
        EXPECT_EQ(CIppName::Parse(c.name, n), c.result) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(n.m_sHost, c.host) << c.name;
            EXPECT_EQ(n.m_nPort, c.port) << c.name;
            EXPECT_EQ(n.m_sQueue, c.queue) << c.name;
        }
    }
    CIppName n;
    EXPECT_EQ(CIppName::Parse(std::string(128, 'a'), n), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(CIppName::Parse(std::string(127, 'a'), n), 0u);
}

TEST(IppName, EncodingKeepsEveryNameInsideItsResource)
{
    EXPECT_EQ(CIppName::PrinterResource("Laser-2_b.x~"), "/printers/Laser-2_b.x~");
    EXPECT_EQ(CIppName::PrinterResource("odd+name@1"), "/printers/odd%2Bname%401");
    EXPECT_EQ(CIppName::Encode("../a/b?c#d%"), "..%2Fa%2Fb%3Fc%23d%25");
    EXPECT_EQ(CIppName::Encode("\xc3\xa9"), "%C3%A9");
    EXPECT_EQ(CIppRecords::QueueFromUri("ipp://h:631/printers/odd%2Bname%401"), "odd+name@1");
}

TEST(IppName, LoopbackIsOnlyWhatNamesThisMachine)
{
    for (const char* h :
         {"localhost", "LOCALHOST", "127.0.0.1", "127.1.2.3", "[::1]", "/run/x.sock"})
        EXPECT_TRUE(CIppName::IsLoopback(h)) << h;
    for (const char* h :
         {"127.0.0.1.example.com", "128.0.0.1", "print01", "10.0.0.1", "[::2]", "localhost.evil"})
        EXPECT_FALSE(CIppName::IsLoopback(h)) << h;
}

TEST(IppStatusMap, PrinterStateAndReasons)
{
    struct {
        int state;
        std::vector<std::string> reasons;
        DWORD status;
    } cases[] = {
        {3, {"none"}, 0},
        {4, {"none"}, PRINTER_STATUS_PRINTING},
        {5, {"paused"}, PRINTER_STATUS_PAUSED},
        {3, {"media-empty-error"}, PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_ERROR},
        {3, {"media-empty-warning"}, PRINTER_STATUS_PAPER_OUT},
        {3, {"media-empty"}, PRINTER_STATUS_PAPER_OUT},
        {3, {"media-jam-error"}, PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_ERROR},
        {3, {"toner-low-report"}, PRINTER_STATUS_TONER_LOW},
        {3, {"marker-supply-empty-warning"}, PRINTER_STATUS_NO_TONER},
        {3,
         {"door-open-error", "cover-open-warning"},
         PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_ERROR},
        {3, {"offline-report"}, PRINTER_STATUS_OFFLINE},
        {3, {"output-area-full-warning"}, PRINTER_STATUS_OUTPUT_BIN_FULL},
        {3, {"something-new-error"}, PRINTER_STATUS_ERROR},
        {3, {"something-new-warning"}, 0},
        {3, {"cups-waiting-for-job-completed"}, 0},
        // Only a real suffix counts as one.
        {3, {"media-empty-errors"}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIppStatusMap::PrinterStatus(c.state, c.reasons), c.status)
            << c.state << " " << c.reasons.front();
}

TEST(IppStatusMap, JobStateAndReasons)
{
    struct {
        int state;
        std::vector<std::string> reasons;
        DWORD status;
    } cases[] = {
        {3, {"none"}, 0},
        {4, {"job-hold-until-specified"}, JOB_STATUS_PAUSED},
        {5, {"job-printing"}, JOB_STATUS_PRINTING},
        {5, {"processing-to-stop-point"}, JOB_STATUS_PRINTING | JOB_STATUS_DELETING},
        {6, {"printer-stopped"}, JOB_STATUS_PRINTING | JOB_STATUS_BLOCKED_DEVQ},
        {7, {"job-canceled-by-user"}, JOB_STATUS_DELETED},
        {8, {"aborted-by-system"}, JOB_STATUS_ERROR | JOB_STATUS_DELETED},
        {9, {"job-completed-successfully"}, JOB_STATUS_PRINTED | JOB_STATUS_DELETED},
        {9,
         {"job-completed-with-errors"},
         JOB_STATUS_PRINTED | JOB_STATUS_DELETED | JOB_STATUS_ERROR},
        // A finished job is never shown as still printing or held.
        {7, {"job-printing", "job-hold-until-specified"}, JOB_STATUS_DELETED},
        {3, {"document-format-error"}, JOB_STATUS_ERROR},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIppStatusMap::JobStatus(c.state, c.reasons), c.status)
            << c.state << " " << c.reasons.front();
}

TEST(IppStatusMap, APrintingJobSharesItsPrintersTrouble)
{
    EXPECT_EQ(CIppStatusMap::JobStatusFromPrinter(0), 0u);
    EXPECT_EQ(CIppStatusMap::JobStatusFromPrinter(PRINTER_STATUS_PRINTING), 0u);
    EXPECT_EQ(CIppStatusMap::JobStatusFromPrinter(PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_ERROR),
              JOB_STATUS_PAPEROUT | JOB_STATUS_ERROR);
    EXPECT_EQ(CIppStatusMap::JobStatusFromPrinter(PRINTER_STATUS_OFFLINE), JOB_STATUS_OFFLINE);
    EXPECT_EQ(CIppStatusMap::JobStatusFromPrinter(PRINTER_STATUS_DOOR_OPEN),
              JOB_STATUS_USER_INTERVENTION);
    // Every bit it adds is one the error trap counts as an error (0x462).
    EXPECT_EQ(CIppStatusMap::PrinterDerivedJobBits() & ~0x462u, 0u);
}

TEST(IppStatusMap, PrioritiesRoundTrip)
{
    EXPECT_EQ(CIppStatusMap::PriorityFromIpp(1), 1u);
    EXPECT_EQ(CIppStatusMap::PriorityFromIpp(50), 50u);
    EXPECT_EQ(CIppStatusMap::PriorityFromIpp(100), 99u);
    EXPECT_EQ(CIppStatusMap::PriorityFromIpp(0), 1u);
    EXPECT_EQ(CIppStatusMap::PriorityToIpp(0), 1);
    EXPECT_EQ(CIppStatusMap::PriorityToIpp(120), 99);
    for (DWORD p = MIN_PRIORITY; p <= MAX_PRIORITY; ++p)
        EXPECT_EQ(CIppStatusMap::PriorityFromIpp(CIppStatusMap::PriorityToIpp(p)), p);
}

TEST(IppStatusMap, OneMeaningForEveryStatus)
{
    const struct {
        int status;
        DWORD error;
    } cases[] = {
        {IPP_STATUS_OK, ERROR_SUCCESS},
        {IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED, ERROR_SUCCESS},
        {IPP_STATUS_OK_EVENTS_COMPLETE, ERROR_SUCCESS},
        // Every refusal of who we are, the account statuses included.
        {IPP_STATUS_ERROR_FORBIDDEN, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_NOT_AUTHENTICATED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_NOT_AUTHORIZED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED, ERROR_ACCESS_DENIED},
        {IPP_STATUS_ERROR_NOT_FOUND, ERROR_INVALID_PRINTER_NAME},
        {IPP_STATUS_ERROR_NOT_POSSIBLE, ERROR_INVALID_PRINTER_STATE},
        {IPP_STATUS_ERROR_GONE, ERROR_INVALID_PARAMETER},
        {IPP_STATUS_ERROR_NOT_FETCHABLE, ERROR_INVALID_PARAMETER},
        {IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
        {IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES, ERROR_NOT_SUPPORTED},
        {IPP_STATUS_ERROR_BAD_REQUEST, ERROR_INVALID_PARAMETER},
        {IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED, ERROR_INVALID_PARAMETER},
        {IPP_STATUS_ERROR_INTERNAL, RPC_S_CALL_FAILED},
        {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, RPC_S_CALL_FAILED},
        {IPP_STATUS_ERROR_DEVICE, RPC_S_CALL_FAILED},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIppStatusMap::Error(c.status), c.error) << std::hex << c.status;
    EXPECT_TRUE(CIppStatusMap::IsTransportStatus(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE));
    EXPECT_FALSE(CIppStatusMap::IsTransportStatus(IPP_STATUS_ERROR_NOT_FOUND));
}

// CUPS reports no total for a job whose sender gave none (held, pending or
// printed alike), only the pages done: the page count is at least those.
TEST(IppRecords, PageCountsOfAJob)
{
    const struct {
        int impressions, sheets, done; // -1: not reported
        DWORD total, printed;
    } cases[] = {
        {-1, -1, 0, 0, 0},  // held or pending, as cupsd reports it
        {-1, -1, -1, 0, 0}, // nothing at all
        {-1, -1, 2, 2, 2},  // printed, no total given
        {5, -1, 2, 5, 2},   // a total from the sender
        {-1, 3, 1, 3, 1},   // sheets when impressions are missing
        {1, -1, 4, 4, 4},   // a total below what was done
    };
    for (const auto& c : cases) {
        CIppMessage msg(ippNew());
        ippAddSeparator(msg.get());
        ippAddInteger(msg.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
        auto add = [&](const char* name, int v) {
            if (v >= 0)
                ippAddInteger(msg.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, name, v);
        };
        add("job-impressions", c.impressions);
        add("job-media-sheets", c.sheets);
        add("job-impressions-completed", c.done);
        auto groups = CIppRecords::Groups(msg.get(), IPP_TAG_JOB);
        ASSERT_EQ(groups.size(), 1u);
        presslet::spooler::JobData j;
        groups[0].FillJob(j);
        EXPECT_EQ(j.TotalPages, c.total) << c.impressions << " " << c.sheets << " " << c.done;
        EXPECT_EQ(j.PagesPrinted, c.printed) << c.impressions << " " << c.sheets << " " << c.done;
    }
}

TEST(IppRecords, Helpers)
{
    EXPECT_EQ(CIppRecords::WithoutPassword("smb://bob:s3cret@host/share"), "smb://bob@host/share");
    EXPECT_EQ(CIppRecords::WithoutPassword("ipp://host:631/printers/a"),
              "ipp://host:631/printers/a");
    EXPECT_EQ(CIppRecords::WithoutPassword("socket://10.0.0.5:9100"), "socket://10.0.0.5:9100");
    EXPECT_EQ(CIppRecords::WithoutPassword("file:///dev/null"), "file:///dev/null");
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("22:30"), 22 * 60 + 30);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("07:05:59"), 7 * 60 + 5);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("indefinite"), -1);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("24:00"), -1);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("10:00x"), -1);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes(" 10:00"), -1);
    EXPECT_EQ(CIppRecords::HoldUntilMinutes("10:60"), -1);
    SYSTEMTIME st = CIppRecords::SystemTimeFromUnix(1700000000); // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wMonth, 11);
    EXPECT_EQ(st.wDay, 14);
    EXPECT_EQ(st.wHour, 22);
    EXPECT_EQ(st.wMinute, 13);
    EXPECT_EQ(st.wSecond, 20);
    EXPECT_EQ(CIppRecords::SystemTimeFromUnix(0).wYear, 0);
}

TEST(IppBackend, ServerNames)
{
    std::string host;
    int port = 0;
    EXPECT_TRUE(CIppBackend::SplitServer("print01:8631", host, port));
    EXPECT_EQ(host, "print01");
    EXPECT_EQ(port, 8631);
    EXPECT_TRUE(CIppBackend::SplitServer("/run/cups/cups.sock", host, port));
    EXPECT_EQ(host, "/run/cups/cups.sock");
    EXPECT_TRUE(CIppBackend::SplitServer("[::1]:631", host, port));
    EXPECT_EQ(host, "[::1]");
    for (const char* bad : {"", "a:b", "a:0", "a:70000", "user@host", "[::1", "a b"})
        EXPECT_FALSE(CIppBackend::SplitServer(bad, host, port)) << bad;
    // Nothing listens on port 1: the check gives up at once.
    EXPECT_FALSE(CIppBackend::DefaultServerAnswers("127.0.0.1:1", 500));
}
