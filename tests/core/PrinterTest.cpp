// SPDX-License-Identifier: Apache-2.0
// The printer object over the fake spooler.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/Helpers.h"
#include "core/Printer.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "tests/diag/LogFile.h"
#include "tests/support/FakeSpooler.h"

using presslet::test::Fake;
using presslet::test::HandleIsOpen;
using presslet::test::MakePrinter;

namespace {

// Exercises CPrinter against the fake spooler and the current user's registry. The fixture starts
// from a cleared fake that holds P1, paused, and P2; a test typically opens a printer, reads it
// with GetPrinter, then checks the object's public fields, the fake's counters, the debug log and
// which handles are still open. The status line cases need no spooler because they set the fields
// directly. The default printer tests add registry values and a broadcast listener, which has to
// be removed again because it holds a pointer to the fixture.
const char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const char kWindowsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

std::string ComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cch = sizeof name;
    return GetComputerNameA(name, &cch) ? name : "";
}

std::string ReadValue(const char* key, const char* value)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return "<no key>";
    char data[512] = {};
    // One byte is held back so that the zeroed buffer stays terminated even if the stored value
    // has no null at its end.
    DWORD cb = sizeof data - 1;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExA(hKey, value, nullptr, &type, reinterpret_cast<LPBYTE>(data), &cb);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// A failed ASSERT_EQ returns from this helper only; the calling test is marked as failed but
// carries on.
void WriteValue(const char* key, const char* value, const std::string& data)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The length of a REG_SZ value includes its terminating null, hence size() + 1.
    ASSERT_EQ(RegSetValueExA(hKey, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                             static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
}

class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake().Clear();
        Fake().m_printers["P1"] = MakePrinter("P1", PRINTER_STATUS_PAUSED);
        Fake().m_printers["P2"] = MakePrinter("P2");
    }
};

} // namespace

// ---- status line ----

struct StatusCase {
    const char* name;
    // E_PENDING and E_FAIL each settle the text alone; only with S_OK do the job error and the
    // status bits show.
    HRESULT hrStatus;
    BOOL bJobError;
    DWORD dwStatus;
    const char* expected;
};

class PrinterStatusLine : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(PrinterStatusLine, RendersTheCase)
{
    const StatusCase& c = GetParam();
    CPrinter printer;
    printer.m_hrStatus = c.hrStatus;
    printer.m_bJobError = c.bJobError;
    printer.m_pi2.Status = c.dwStatus;
    EXPECT_EQ(printer.GetStatusText(), c.expected);
}

// 0x81 is paused (0x1) plus offline (0x80): it is ignored under E_PENDING and E_FAIL and gives
// "Paused, Offline" under S_OK. A job error puts its own "Error" in front, so together with the
// spooler's error bit 0x2 the word appears twice. Bits without a text, such as 0x00800000, add
// nothing, not even a separator. The order is that of a table and not of the bit values: "Door
// open" (0x400000) comes before the spooler's "Error" (0x2).
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterStatusLine,
    ::testing::Values(
        StatusCase{"Opening", E_PENDING, 1, 0x81, "<Opening>"},
        StatusCase{"UnableToConnect", E_FAIL, 1, 0x81, "<Unable to connect>"},
        StatusCase{"Ready", S_OK, 0, 0, ""},
        StatusCase{"PausedOffline", S_OK, 0, 0x81, "Paused, Offline"},
        StatusCase{"JobErrorAlone", S_OK, 1, 0, "Error"},
        StatusCase{"JobErrorAndSpoolerError", S_OK, 1, 0x2, "Error, Error"},
        StatusCase{"PrintingRedirected", S_OK, 0, 0x80000400, "Printing, Redirected"},
        StatusCase{"UnknownBitAlone", S_OK, 0, 0x00800000, ""},
        StatusCase{"PowerSaveAlone", S_OK, 0, 0x01000000, ""},
        StatusCase{"JobErrorBeforePaused", S_OK, 1, 0x1, "Error, Paused"},
        StatusCase{"CapitalsOfThePrinterTable", S_OK, 0, 0x00100010,
                   "Paper out, User Intervention"},
        StatusCase{"EveryBitInTableOrder", S_OK, 1, 0xFFFFFFFF,
                   "Error, Paused, Pending Deletion, Busy, Door open, Error, Initializing, IO "
                   "Active, Manual Feed, No Toner, Not Available, Offline, Out of memory, Output "
                   "bin full, Page punt, Paper Jam, Paper out, Paper problem, Printing, "
                   "Processing, Toner Low, User Intervention, Waiting, Warming up, Redirected"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

// ---- open, close, read ----

TEST_F(PrinterTest, NewPrinterIsOpeningAndConstructionNeverReads)
{
    CPrinter named("P1", FALSE);
    EXPECT_EQ(named.GetStatusText(), "<Opening>");
    EXPECT_EQ(named.m_hPrinter, nullptr);
    EXPECT_EQ(named.m_nRefs, 1);
    // -1 stands for "not determined yet"; IsRemote later stores 0 or 1 here.
    EXPECT_EQ(named.m_nIsRemote, -1);
    EXPECT_EQ(named.m_hWaitableHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Fake().nOpen, 0);

    CPrinter opened("P1", TRUE);
    EXPECT_NE(opened.m_hPrinter, nullptr);
    EXPECT_EQ(opened.m_hrStatus, S_OK);
    EXPECT_TRUE(opened.IsValid());
    EXPECT_EQ(Fake().nGetPrinter, 0);
    // With no defaults given, the constructor asks for full access.
    EXPECT_EQ(Fake().m_openAccess.back(), PRINTER_ALL_ACCESS);
    EXPECT_EQ(opened.GetStatusText(), "") << "nothing read yet: no status bits";
}

TEST_F(PrinterTest, FailedOpenKeepsTheErrorAndShowsUnableToConnect)
{
    Fake().m_openErrors["\\\\FAR\\P9"] = ERROR_ACCESS_DENIED;
    CPrinter printer("\\\\FAR\\P9", TRUE);
    EXPECT_EQ(printer.m_hPrinter, nullptr);
    // The state is a plain E_FAIL whatever went wrong; the system's error number is kept apart in
    // m_dwLastError.
    EXPECT_EQ(printer.m_hrStatus, E_FAIL);
    EXPECT_EQ(printer.m_dwLastError, ERROR_ACCESS_DENIED);
    // Set on purpose: the failed connection has to win over the status bit, or the line would read
    // "Paused".
    printer.m_pi2.Status = PRINTER_STATUS_PAUSED;
    EXPECT_EQ(printer.GetStatusText(), "<Unable to connect>");
    EXPECT_FALSE(printer.Close()) << "no handle to close";
}

TEST_F(PrinterTest, OpenPassesTheCallersDefaults)
{
    CPrinter printer("P1", FALSE);
    // This access differs from the full access requested without defaults, so the check can tell
    // whose value reached the spooler.
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(printer.Open(&defaults));
    EXPECT_EQ(Fake().m_openAccess.back(), PRINTER_ACCESS_USE);
}

TEST_F(PrinterTest, GetPrinterCopiesTheLevelTwoInformation)
{
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    const PRINTER_INFO_2& pi = printer.GetPrinterInfo();
    EXPECT_STREQ(pi.pPrinterName, "P1");
    EXPECT_STREQ(pi.pComment, "comment of P1");
    EXPECT_STREQ(pi.pPortName, "LPT1:");
    // Strings that are absent are expected as null, not as empty strings.
    EXPECT_EQ(pi.pServerName, nullptr);
    EXPECT_EQ(pi.pShareName, nullptr);
    EXPECT_EQ(pi.pDevMode, nullptr);
    EXPECT_EQ(pi.pSecurityDescriptor, nullptr);
    EXPECT_EQ(pi.AveragePPM, 12u);
    EXPECT_EQ(printer.GetStatus(), PRINTER_STATUS_PAUSED);
    EXPECT_EQ(printer.GetStatusText(), "Paused");
    EXPECT_EQ(printer.GetPrinterName(), "P1");

    // The copy is the object's own: a changed spooler is seen only on the
    // next read.
    Fake().m_printers["P1"].Comment = "changed";
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "comment of P1");
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "changed");
}

TEST_F(PrinterTest, FailedFirstCallIsLoggedAndKeepsTheCache)
{
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    // The fake takes its errors from this list call by call. A read makes two calls, the first for
    // the size and the second for the data, so a single entry hits the size call.
    Fake().m_getPrinterErrors = {ERROR_ACCESS_DENIED};
    // If the failed read touched the cached information, this text would show up in it.
    Fake().m_printers["P1"].Comment = "never seen";

    ScopedLogFile log;
    EXPECT_EQ(printer.GetPrinter(), E_FAIL);
    EXPECT_EQ(printer.m_dwLastError, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(printer.IsValid());
    EXPECT_EQ(printer.GetStatusText(), "<Unable to connect>");
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "comment of P1");
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves the system's wording after the number
    // open.
    EXPECT_EQ(lines[0].rfind("CPrinter::GetPrinter - Failed first call to GetPrinter - error 5", 0),
              0u)
        << lines[0];
}

TEST_F(PrinterTest, FailedSecondCallIsLoggedAndKeepsTheCache)
{
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    // The 0 lets the size call pass, so the error falls on the call that fetches the data.
    Fake().m_getPrinterErrors = {0, RPC_S_SERVER_UNAVAILABLE};
    Fake().m_printers["P1"].Comment = "never seen";

    ScopedLogFile log;
    EXPECT_EQ(printer.GetPrinter(), E_FAIL);
    EXPECT_EQ(printer.m_dwLastError, RPC_S_SERVER_UNAVAILABLE);
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "comment of P1");
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].rfind("CPrinter::GetPrinter - Failed second call to GetPrinter - error 1722", 0),
        0u)
        << lines[0];
}

TEST_F(PrinterTest, InformationGrowingBetweenTheCallsFailsTheRead)
{
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    // The second of the two calls sees a longer comment than the size call.
    const int nSecond = Fake().nGetPrinter + 2;
    // One read takes two calls, so after the read above the counter stands at 2 and nSecond is 4.
    // The size call, number 3, still sees the short comment; on call 4 the comment grows to 300
    // characters and no longer fits the buffer sized a moment before.
    Fake().m_onGetPrinter = [nSecond](int nCall, presslet::test::PrinterData& data) {
        if (nCall == nSecond)
            data.Comment = std::string(300, 'c');
    };
    ScopedLogFile log;
    EXPECT_EQ(printer.GetPrinter(), E_FAIL);
    // The read ends with this error instead of starting over with a larger buffer.
    EXPECT_EQ(printer.m_dwLastError, ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "comment of P1");
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Failed second call to GetPrinter"), std::string::npos);
}

TEST_F(PrinterTest, GetPrinterWithoutHandleFailsOnTheFirstCall)
{
    CPrinter printer("P1", FALSE);
    ScopedLogFile log;
    EXPECT_EQ(printer.GetPrinter(), E_FAIL);
    // Which error a missing handle gives is left open; it only has to be recorded.
    EXPECT_NE(printer.m_dwLastError, 0u);
    const auto lines = log.Messages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Failed first call to GetPrinter"), std::string::npos);
}

TEST_F(PrinterTest, CommandsReachTheSpoolerAndChangeNothingHere)
{
    CPrinter printer("P1", TRUE);
    EXPECT_TRUE(printer.Pause());
    EXPECT_TRUE(printer.Resume());
    EXPECT_TRUE(printer.Purge());
    ASSERT_EQ(Fake().m_printerCommands.size(), 3u);
    EXPECT_EQ(Fake().m_printerCommands[0].command, PRINTER_CONTROL_PAUSE);
    EXPECT_EQ(Fake().m_printerCommands[1].command, PRINTER_CONTROL_RESUME);
    EXPECT_EQ(Fake().m_printerCommands[2].command, PRINTER_CONTROL_PURGE);
    EXPECT_EQ(Fake().m_printerCommands[2].printer, "P1");
    EXPECT_EQ(printer.m_hrStatus, S_OK);

    CPrinter closed("P1", FALSE);
    EXPECT_FALSE(closed.Pause());
    // A command never moves the connection state: S_OK stayed after three that worked, and
    // E_PENDING stays after one that failed for want of a handle.
    EXPECT_EQ(closed.m_hrStatus, E_PENDING);
}

TEST_F(PrinterTest, InitFromCopiesWithoutCallingTheSpooler)
{
    char name[] = "Copy of P1";
    char comment[] = "from the caller";
    PRINTER_INFO_2 info{};
    info.pPrinterName = name;
    info.pComment = comment;
    info.Status = PRINTER_STATUS_OFFLINE;
    info.cJobs = 4;
    CPrinter printer;
    printer.InitFrom(info);
    // Changing the caller's buffer after the call shows whether the object kept its own text or
    // just the pointer.
    comment[0] = 'X';
    EXPECT_STREQ(printer.GetPrinterInfo().pComment, "from the caller");
    EXPECT_NE(printer.GetPrinterInfo().pPrinterName, name);
    EXPECT_EQ(printer.GetPrinterInfo().cJobs, 4u);
    // Both counters start at 0 and only count up, so a sum of 0 means that neither call was made.
    EXPECT_EQ(Fake().nOpen + Fake().nGetPrinter, 0);
}

// ---- handles ----

TEST_F(PrinterTest, BorrowedHandleIsNeitherReopenedNorClosed)
{
    CPrinter owner("P1", TRUE);
    ASSERT_NE(owner.m_hPrinter, nullptr);
    const int nOpens = Fake().nOpen;
    {
        // Passing a handle instead of a BOOL makes this object a borrower. The inner scope ends
        // its life while owner is still there, so the check after the scope sees what the
        // destructor did to the shared handle.
        CPrinter borrower("P1", owner.m_hPrinter);
        EXPECT_TRUE(borrower.m_bBorrowedHandle);
        EXPECT_TRUE(borrower.Open(nullptr));
        EXPECT_EQ(Fake().nOpen, nOpens) << "Open on a borrowed handle calls nobody";
        EXPECT_EQ(borrower.m_hPrinter, owner.m_hPrinter);
        // On a borrowed handle Close reports success and does nothing else: the handle stays open,
        // and this object keeps it for the read below.
        EXPECT_TRUE(borrower.Close());
        EXPECT_TRUE(HandleIsOpen(owner.m_hPrinter));
        EXPECT_EQ(borrower.GetPrinter(), S_OK) << "the borrowed handle still reads";
    }
    EXPECT_TRUE(HandleIsOpen(owner.m_hPrinter)) << "destroying the borrower left it open";
}

TEST_F(PrinterTest, BorrowingANullHandleOpensAnOwnOne)
{
    // A null handle counts as nothing borrowed. Open therefore gets a handle that belongs to this
    // object, and Close really releases it.
    CPrinter printer("P1", static_cast<HANDLE>(nullptr));
    EXPECT_TRUE(printer.Open(nullptr));
    EXPECT_FALSE(printer.m_bBorrowedHandle);
    ASSERT_NE(printer.m_hPrinter, nullptr);
    const HANDLE h = printer.m_hPrinter;
    EXPECT_TRUE(printer.Close());
    EXPECT_FALSE(HandleIsOpen(h));
}

TEST_F(PrinterTest, CloseReleasesAnOwnHandleOnce)
{
    CPrinter printer("P1", TRUE);
    // Kept aside because Close sets the member to null.
    const HANDLE h = printer.m_hPrinter;
    EXPECT_TRUE(printer.Close());
    EXPECT_EQ(printer.m_hPrinter, nullptr);
    EXPECT_FALSE(HandleIsOpen(h));
    EXPECT_FALSE(printer.Close());
    EXPECT_EQ(printer.m_hrStatus, S_OK) << "closing does not change the connection state";
}

TEST_F(PrinterTest, AssignmentFromABorrowerSharesItsHandle)
{
    CPrinter owner("P1", TRUE);
    ASSERT_EQ(owner.GetPrinter(), S_OK);
    CPrinter borrower("P1", owner.m_hPrinter);
    // Fills the borrower's information without a read, so that the assignment below has strings to
    // carry over.
    borrower.InitFrom(owner.GetPrinterInfo());

    CPrinter copy;
    const int nOpens = Fake().nOpen;
    // The handle and the borrowed flag are taken over as they are, so copy too depends on owner
    // keeping the handle open.
    copy = borrower;
    EXPECT_EQ(Fake().nOpen, nOpens);
    EXPECT_TRUE(copy.m_bBorrowedHandle);
    EXPECT_EQ(copy.m_hPrinter, owner.m_hPrinter);
    EXPECT_EQ(copy.GetPrinterName(), "P1");
    EXPECT_STREQ(copy.GetPrinterInfo().pComment, "comment of P1");
    // The handle is shared but the strings are not: each object has its own copy.
    EXPECT_NE(copy.GetPrinterInfo().pComment, borrower.GetPrinterInfo().pComment);
}

TEST_F(PrinterTest, AssignmentFromAnOwnerOpensItsOwnHandle)
{
    CPrinter first("P1", TRUE);
    ASSERT_EQ(first.GetPrinter(), S_OK);
    CPrinter second("P2", TRUE);
    const HANDLE hOld = second.m_hPrinter;

    // The target gives up its P2 handle and opens a new one under the name P1. Sharing the handle
    // of first would leave two owners that both close it.
    second = first;
    EXPECT_FALSE(HandleIsOpen(hOld)) << "the old own handle was closed";
    EXPECT_FALSE(second.m_bBorrowedHandle);
    ASSERT_NE(second.m_hPrinter, nullptr);
    EXPECT_NE(second.m_hPrinter, first.m_hPrinter);
    EXPECT_EQ(second.GetPrinterName(), "P1");
    EXPECT_STREQ(second.GetPrinterInfo().pPrinterName, "P1");
    EXPECT_EQ(second.GetStatus(), PRINTER_STATUS_PAUSED);

    const HANDLE hSecond = second.m_hPrinter;
    // Closing one of the two and looking at the other shows that the handles are independent.
    EXPECT_TRUE(second.Close());
    EXPECT_TRUE(HandleIsOpen(first.m_hPrinter));
    EXPECT_FALSE(HandleIsOpen(hSecond));
}

TEST_F(PrinterTest, ReleaseAtOneDestroysAndClosesTheHandle)
{
    // Created with new and not deleted here, because the last Release destroys the object. The
    // count starts at 1, so AddRef gives 2 and the two Releases give 1 and 0. After that the
    // pointer must not be used, which is why the handle value was saved in h.
    auto* printer = new CPrinter("P1", TRUE);
    const HANDLE h = printer->m_hPrinter;
    EXPECT_EQ(printer->AddRef(), 2);
    EXPECT_EQ(printer->Release(), 1);
    EXPECT_TRUE(HandleIsOpen(h));
    EXPECT_EQ(printer->Release(), 0);
    EXPECT_FALSE(HandleIsOpen(h)) << "the object was destroyed and closed its handle";
}

// ---- remote test ----

TEST_F(PrinterTest, IsRemoteComparesTheServerWithThisComputer)
{
    const std::string computer = ComputerName();
    ASSERT_FALSE(computer.empty());

    struct Case {
        std::string server;
        bool remote;
    };
    // Up to two leading backslashes are skipped before the names are compared. With three, one is
    // left over and the name no longer matches. The appended X makes sure that the whole name is
    // compared and not just its beginning.
    std::vector<Case> cases = {
        {"\\\\" + computer, false},      {"\\" + computer, false}, {computer, false},
        {"\\\\" + computer + "X", true}, {"\\\\OTHERHOST", true},  {"\\\\\\" + computer, true},
    };
    // The same name with one letter in the other case is another computer.
    std::string otherCase = computer;
    for (char& ch : otherCase) {
        // The character functions are defined only for unsigned char values and EOF, so a negative
        // char has to be converted first.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalpha(c)) {
            ch = static_cast<char>(std::islower(c) ? std::toupper(c) : std::tolower(c));
            cases.push_back({"\\\\" + otherCase, true});
            // One changed letter is enough. A computer name without letters simply adds no such
            // case.
            break;
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // A new object for each case, because IsRemote keeps its first answer. The server name is
        // put straight into the field, so no read is needed.
        CPrinter printer;
        ReplaceString(&printer.m_pi2.pServerName, c.server.c_str());
        EXPECT_EQ(printer.IsRemote(), c.remote);
        EXPECT_EQ(printer.m_nIsRemote, c.remote ? 1 : 0);
    }
}

TEST_F(PrinterTest, IsRemoteWithoutServerNameIsLocalAndNotCached)
{
    CPrinter printer;
    EXPECT_FALSE(printer.IsRemote());
    // Without a server name the answer is "local", but it is not stored, so a name that arrives
    // with a later read still counts.
    EXPECT_EQ(printer.m_nIsRemote, -1);

    // Once known, the answer is kept.
    ReplaceString(&printer.m_pi2.pServerName, "\\\\OTHERHOST");
    EXPECT_TRUE(printer.IsRemote());
    // Asked afresh, this name would give false, as it is this computer's; true shows that the
    // stored answer is used.
    ReplaceString(&printer.m_pi2.pServerName, ("\\\\" + ComputerName()).c_str());
    EXPECT_TRUE(printer.IsRemote());
}

// ---- default printer ----

class SetAsDefaultTest : public PrinterTest
{
protected:
    // P1 gets a Devices entry and P2 deliberately none. The Device value starts out naming another
    // printer, so a test can tell a value that was written from one that was left alone.
    void SetUp() override
    {
        PrinterTest::SetUp();
        WriteValue(kDevicesKey, "P1", "winspool,Ne01:");
        WriteValue(kWindowsKey, "Device", "Old,winspool,Ne00:");
        m_cookie = AddBroadcastListener(&SetAsDefaultTest::OnBroadcast, this);
    }
    void TearDown() override { RemoveBroadcastListener(m_cookie); }

    static void OnBroadcast(UINT msg, WPARAM wParam, LPARAM lParam, void* ctx)
    {
        auto* self = static_cast<SetAsDefaultTest*>(ctx);
        // lParam is 0 or points to a string. The text is copied at once, because the pointer need
        // not outlive the broadcast.
        self->m_broadcasts.push_back(
            {msg, wParam, lParam != 0 ? reinterpret_cast<const char*>(lParam) : ""});
    }

    struct Broadcast {
        UINT msg;
        WPARAM wParam;
        std::string section;
    };
    std::vector<Broadcast> m_broadcasts;
    int m_cookie = 0;
};

TEST_F(SetAsDefaultTest, LocalPrinterBecomesTheDefault)
{
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    EXPECT_EQ(printer.SetAsDefault(), 0);
    // The value is the printer name, a comma and the data of its Devices entry: "P1" and
    // "winspool,Ne01:".
    EXPECT_EQ(ReadValue(kWindowsKey, "Device"), "P1,winspool,Ne01:");
    ASSERT_EQ(m_broadcasts.size(), 1u);
    EXPECT_EQ(m_broadcasts[0].msg, WM_WININICHANGE);
    EXPECT_EQ(m_broadcasts[0].wParam, 0u);
    EXPECT_EQ(m_broadcasts[0].section, "Windows");
}

TEST_F(SetAsDefaultTest, PrinterWithoutDevicesEntryGetsAnEmptyPort)
{
    CPrinter printer("P2", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    EXPECT_EQ(printer.SetAsDefault(), 0);
    // Nothing was found under Devices, so nothing follows the comma; the value is still written
    // and announced.
    EXPECT_EQ(ReadValue(kWindowsKey, "Device"), "P2,");
    EXPECT_EQ(m_broadcasts.size(), 1u);
}

TEST_F(SetAsDefaultTest, PrinterOfThisComputerByServerNameBecomesTheDefault)
{
    // A server name is present here but it is this computer's, so the printer counts as local and
    // the change goes through.
    Fake().m_printers["P1"].ServerName = "\\\\" + ComputerName();
    CPrinter printer("P1", TRUE);
    ASSERT_EQ(printer.GetPrinter(), S_OK);
    EXPECT_EQ(printer.SetAsDefault(), 0);
    EXPECT_EQ(ReadValue(kWindowsKey, "Device"), "P1,winspool,Ne01:");
}

TEST_F(SetAsDefaultTest, ThreeCasesChangeNothing)
{
    // Not open, or open but not read successfully.
    CPrinter closed("P1", FALSE);
    // A successful change returns 0 as well, so this result alone proves nothing. The registry
    // value and the broadcast list checked at the end show that nothing happened.
    EXPECT_EQ(closed.SetAsDefault(), 0);

    CPrinter unread("P1", TRUE);
    Fake().m_getPrinterErrors = {ERROR_ACCESS_DENIED};
    ASSERT_EQ(unread.GetPrinter(), E_FAIL);
    // The open succeeded and only the read failed, so it must be the failed state, not a missing
    // handle, that stops the change.
    ASSERT_NE(unread.m_hPrinter, nullptr);
    EXPECT_EQ(unread.SetAsDefault(), 0);

    // Already the default printer.
    Fake().m_printers["P1"].Attributes = PRINTER_ATTRIBUTE_DEFAULT;
    CPrinter current("P1", TRUE);
    ASSERT_EQ(current.GetPrinter(), S_OK);
    // Being the default already is the one case here that returns 1.
    EXPECT_EQ(current.SetAsDefault(), 1);

    // A printer of another computer.
    Fake().m_printers["\\\\OTHERHOST\\P7"] = MakePrinter("\\\\OTHERHOST\\P7");
    Fake().m_printers["\\\\OTHERHOST\\P7"].ServerName = "\\\\OTHERHOST";
    // The printer opens and reads without trouble, so only its foreign server name is left to rule
    // it out.
    CPrinter remote("\\\\OTHERHOST\\P7", TRUE);
    ASSERT_EQ(remote.GetPrinter(), S_OK);
    EXPECT_EQ(remote.SetAsDefault(), 0);

    EXPECT_EQ(ReadValue(kWindowsKey, "Device"), "Old,winspool,Ne00:");
    EXPECT_TRUE(m_broadcasts.empty());
}
