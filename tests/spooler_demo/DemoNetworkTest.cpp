// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "DemoTestEnv.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Mpr.h"

namespace presslet::spooler::demo::test {
namespace {

// Runs the Win32 calls for printers, jobs, network browsing and settings against the demo network
// in m_net and compares the answers with its scenario. Small helpers open printers, make
// connections and list network nodes; a handle they return must be closed by the test. Spooler
// errors come through the last-error value, so they are read straight after the failing call,
// while the WNet calls return theirs. Tests change the network through handles or directly through
// m_net, and DemoQueue adds four jobs of its own.
HANDLE Open(const std::string& name)
{
    HANDLE h = nullptr;
    std::string n = name;
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterA(n.data(), &h, &defaults))
        return nullptr;
    return h;
}

// Returns 0 when the printer opens, and closes it again; otherwise the error. The last error is
// cleared first, so a value left by an earlier call cannot be mistaken for this one's.
DWORD OpenError(const std::string& name)
{
    HANDLE h = nullptr;
    std::string n = name;
    SetLastError(0);
    if (OpenPrinterA(n.data(), &h, nullptr)) {
        ClosePrinter(h);
        return 0;
    }
    return GetLastError();
}

// WNetAddConnection2A takes the password before the user, the reverse of this helper's own order.
// The result is the error code itself, not the last error.
DWORD Connect(const char* remote, const char* user, const char* password)
{
    NETRESOURCEA nr{};
    nr.dwScope = RESOURCE_GLOBALNET;
    nr.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    nr.dwUsage = RESOURCEUSAGE_CONTAINER;
    std::string r = remote;
    nr.lpRemoteName = r.data();
    return WNetAddConnection2A(&nr, password, user, 0);
}

// The result points into the buffer and lives only as long as it does. A temporary buffer lasts to
// the end of the full expression, which is enough to read a field in place, as in
// Info(ReadPrinter(h))->Status.
const PRINTER_INFO_2* Info(const std::vector<BYTE>& buf)
{
    return reinterpret_cast<const PRINTER_INFO_2*>(buf.data());
}

using DemoNetwork = DemoFixture;

TEST_F(DemoNetwork, LocalPrintersUnderBareNamesAndServersUnderTheirs)
{
    // The empty name, the bare computer name and the name with backslashes all mean the local
    // machine and must give the same four printers.
    for (const std::string& name : {std::string(), m_sComputer, "\\\\" + m_sComputer}) {
        DWORD n = 0;
        auto buf = ReadPrinters(PRINTER_ENUM_LOCAL, name.c_str(), n);
        ASSERT_EQ(n, 4u) << "name \"" << name << "\"";
        const auto* pi = Info(buf);
        for (DWORD i = 0; i < n; ++i) {
            EXPECT_EQ(pi[i].pServerName, nullptr);
            EXPECT_EQ(std::strchr(pi[i].pPrinterName, '\\'), nullptr);
            EXPECT_TRUE(pi[i].Attributes & PRINTER_ATTRIBUTE_LOCAL);
            EXPECT_FALSE(pi[i].Attributes & PRINTER_ATTRIBUTE_NETWORK);
        }
    }
    DWORD n = 0;
    auto buf = ReadPrinters(PRINTER_ENUM_NAME, "\\\\ATLAS", n);
    ASSERT_EQ(n, 10u);
    const auto* pi = Info(buf);
    for (DWORD i = 0; i < n; ++i) {
        EXPECT_STREQ(pi[i].pServerName, "\\\\ATLAS");
        // rfind with start 0 can match only at the beginning, so a result of 0 means that the name
        // starts with the server's prefix.
        EXPECT_EQ(std::string(pi[i].pPrinterName).rfind("\\\\ATLAS\\", 0), 0u);
        EXPECT_TRUE(pi[i].Attributes & PRINTER_ATTRIBUTE_NETWORK);
        // The shared bit and a non-empty share name must go together, in both directions.
        EXPECT_EQ((pi[i].Attributes & PRINTER_ATTRIBUTE_SHARED) != 0,
                  pi[i].pShareName && *pi[i].pShareName);
    }
    // Byte order: capitals before small letters.
    for (DWORD i = 1; i < n; ++i)
        EXPECT_LT(std::strcmp(pi[i - 1].pPrinterName, pi[i].pPrinterName), 0);
}

TEST_F(DemoNetwork, OpensAndReadsPrintersAndJobs)
{
    HANDLE h = Open("\\\\ATLAS\\Floor1-Laser");
    ASSERT_NE(h, nullptr);
    auto pbuf = ReadPrinter(h);
    ASSERT_FALSE(pbuf.empty());
    EXPECT_STREQ(Info(pbuf)->pPrinterName, "\\\\ATLAS\\Floor1-Laser");
    EXPECT_STREQ(Info(pbuf)->pShareName, "floor1");
    EXPECT_EQ(Info(pbuf)->cJobs, 3u);
    EXPECT_EQ(Info(pbuf)->Status, PRINTER_STATUS_PRINTING);

    DWORD n = 0;
    auto jbuf = ReadJobs(h, n);
    ASSERT_EQ(n, 3u);
    const auto* jobs = reinterpret_cast<const JOB_INFO_2*>(jbuf.data());
    for (DWORD i = 0; i < n; ++i) {
        // Positions count from 1 in queue order. Each job is then read alone by its id and must
        // agree with its entry in the list.
        EXPECT_EQ(jobs[i].Position, i + 1);
        auto one = ReadJob(h, jobs[i].JobId);
        ASSERT_FALSE(one.empty());
        const auto* j = reinterpret_cast<const JOB_INFO_2*>(one.data());
        EXPECT_STREQ(j->pDocument, jobs[i].pDocument);
        // A job names its printer without the server, unlike the printer's own record above.
        EXPECT_STREQ(j->pPrinterName, "Floor1-Laser");
        EXPECT_EQ(j->Status, jobs[i].Status);
    }
    EXPECT_STREQ(jobs[0].pDocument, "Board minutes.docx");
    EXPECT_EQ(jobs[0].Status, JOB_STATUS_PRINTING);
    EXPECT_EQ(jobs[0].TotalPages, 22u);
    EXPECT_EQ(jobs[0].PagesPrinted, 17u);
    EXPECT_GE(jobs[0].Submitted.wYear, 2020);

    DWORD needed = 0;
    // The buffer is null and its size 0, yet the error is about the id: an unknown job is reported
    // before the buffer's size matters.
    EXPECT_FALSE(GetJobA(h, 999999, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ClosePrinter(h);
}

TEST_F(DemoNetwork, UnknownNamesAreRefused)
{
    // The last two names differ from real printers only in case, so names are matched exactly. A
    // server's name alone does not open as a printer either.
    for (const std::string& name :
         {std::string("No Such Printer"), std::string("\\\\ATLAS\\Nope"),
          std::string("\\\\NOSERVER\\X"), std::string("\\\\ATLAS"), std::string("office laser"),
          std::string("\\\\atlas\\Floor1-Laser")})
        EXPECT_EQ(OpenError(name), ERROR_INVALID_PRINTER_NAME) << name;
    EXPECT_EQ(OpenError("Office Laser"), 0u);
    EXPECT_EQ(OpenError("\\\\" + m_sComputer + "\\Office Laser"), 0u);
}

TEST_F(DemoNetwork, CredentialsOpenTheServer)
{
    const std::string cheques = "\\\\VAULT\\Cheques";
    EXPECT_EQ(OpenError(cheques), ERROR_ACCESS_DENIED);
    DWORD n = 0;
    ReadPrinters(PRINTER_ENUM_NAME, "\\\\VAULT", n);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    EXPECT_EQ(Connect("\\\\VAULT", "demo", "wrong"), ERROR_LOGON_FAILURE);
    // User names are matched with their case, so "Demo" is refused where "demo" is accepted
    // further down.
    EXPECT_EQ(Connect("\\\\VAULT", "Demo", "vault-demo"), ERROR_LOGON_FAILURE);
    EXPECT_EQ(Connect("\\\\VAULT", nullptr, nullptr), ERROR_LOGON_FAILURE);
    // An unknown server and an unknown share on a known server give different errors, even with
    // the right credentials.
    EXPECT_EQ(Connect("\\\\NOSERVER", "demo", "vault-demo"), ERROR_BAD_NETPATH);
    EXPECT_EQ(Connect("\\\\VAULT\\nosuchshare", "demo", "vault-demo"), ERROR_BAD_NET_NAME);
    // None of the failed attempts may have opened the server.
    EXPECT_EQ(OpenError(cheques), ERROR_ACCESS_DENIED);

    EXPECT_EQ(Connect("\\\\VAULT", "demo", "vault-demo"), 0u);
    EXPECT_EQ(OpenError(cheques), 0u);
    ReadPrinters(PRINTER_ENUM_NAME, "\\\\VAULT", n);
    EXPECT_EQ(n, 6u);

    // Credentials the control interface adds close the server again.
    ASSERT_EQ(m_net->RequireCredentials("ATLAS", "admin", "s3cret"), 0u);
    EXPECT_EQ(OpenError("\\\\ATLAS\\Legal"), ERROR_ACCESS_DENIED);
    // Connecting to one share, here "legal", is enough for the printer "Legal" to open.
    EXPECT_EQ(Connect("\\\\ATLAS\\legal", "admin", "s3cret"), 0u);
    EXPECT_EQ(OpenError("\\\\ATLAS\\Legal"), 0u);
}

TEST_F(DemoNetwork, UnreachableServer)
{
    EXPECT_EQ(OpenError("\\\\NIMBUS\\Branch-Laser"), RPC_S_SERVER_UNAVAILABLE);
    DWORD n = 0;
    ReadPrinters(PRINTER_ENUM_NAME, "\\\\NIMBUS", n);
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    // The same dead server gives a different error here: the network call reports a bad path, the
    // spooler calls an unavailable server.
    EXPECT_EQ(Connect("\\\\NIMBUS", "x", "y"), ERROR_BAD_NETPATH);

    // The server may be named with or without the leading backslashes, as the second call below
    // shows.
    ASSERT_EQ(m_net->SetServerReachable("NIMBUS", true), 0u);
    HANDLE h = Open("\\\\NIMBUS\\Branch-Laser");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(ReadPrinter(h).empty());
    // A handle opened before the link went down fails from then on.
    ASSERT_EQ(m_net->SetServerReachable("\\\\NIMBUS", false), 0u);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), RPC_S_SERVER_UNAVAILABLE);
    ClosePrinter(h);
}

TEST_F(DemoNetwork, SlowServerStillAnswers)
{
    // Only success is checked, not the time taken, so a busy machine cannot make this fail.
    ASSERT_EQ(m_net->SetLatency("ATLAS", 20), 0u);
    HANDLE h = Open("\\\\ATLAS\\Legal");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(ReadPrinter(h).empty());
    ClosePrinter(h);
    EXPECT_EQ(m_net->SetLatency("NOSERVER", 20), ERROR_BAD_NETPATH);
}

// A printer with four queued jobs, ids in queue order.
class DemoQueue : public DemoFixture
{
protected:
    // The base class goes first because it provides m_net. The ids are kept in the order the jobs
    // were added, which the tests take as the starting order of the queue. A failed assertion here
    // keeps the test body from running.
    void SetUp() override
    {
        DemoFixture::SetUp();
        for (int i = 0; i < 4; ++i) {
            JobData j;
            j.Document = "doc" + std::to_string(i + 1);
            j.UserName = "tester";
            j.Priority = 1;
            j.TotalPages = 2;
            DWORD id = 0;
            ASSERT_EQ(m_net->AddJob("Draft Printer", j, 0, &id), 0u);
            m_ids.push_back(id);
        }
        m_h = Open("Draft Printer");
        ASSERT_NE(m_h, nullptr);
    }
    // googletest calls this even when SetUp failed, so the handle may still be null. It is closed
    // before the base class takes down the network.
    void TearDown() override
    {
        if (m_h)
            ClosePrinter(m_h);
        DemoFixture::TearDown();
    }
    // Returns the ids in queue order. Each call also checks that the positions run from 1 without
    // gaps, so every test that reads the order checks the renumbering too.
    std::vector<DWORD> Order()
    {
        DWORD n = 0;
        auto buf = ReadJobs(m_h, n);
        const auto* jobs = reinterpret_cast<const JOB_INFO_2*>(buf.data());
        std::vector<DWORD> ids;
        for (DWORD i = 0; i < n; ++i) {
            EXPECT_EQ(jobs[i].Position, i + 1);
            ids.push_back(jobs[i].JobId);
        }
        return ids;
    }
    // Level 2 writes the whole record, so the job is read first and its other fields go back
    // unchanged. The strings in ji point into buf, which therefore has to outlive the SetJobA
    // call. Position 0 leaves the job where it is.
    BOOL SetJob2(DWORD id, DWORD priority, DWORD position)
    {
        auto buf = ReadJob(m_h, id);
        EXPECT_FALSE(buf.empty());
        if (buf.empty())
            return FALSE;
        JOB_INFO_2 ji = *reinterpret_cast<JOB_INFO_2*>(buf.data());
        ji.Priority = priority;
        ji.Position = position;
        return SetJobA(m_h, id, 2, reinterpret_cast<LPBYTE>(&ji), 0);
    }

    HANDLE m_h = nullptr;
    std::vector<DWORD> m_ids;
};

TEST_F(DemoQueue, PriorityOutsideOneToNinetyNineIsRefused)
{
    struct {
        DWORD priority;
        bool ok;
    } cases[] = {{0, false}, {1, true}, {50, true}, {99, true}, {100, false}, {0xFFFFFFFF, false}};
    // The priority the jobs were added with. It changes only when a value is accepted, so after
    // the refused 100 the job must still read 99.
    DWORD last = 1;
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(SetJob2(m_ids[1], c.priority, 0) != 0, c.ok) << c.priority;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.priority;
        } else {
            last = c.priority;
        }
        auto buf = ReadJob(m_h, m_ids[1]);
        ASSERT_FALSE(buf.empty());
        EXPECT_EQ(reinterpret_cast<const JOB_INFO_2*>(buf.data())->Priority, last);
    }
    EXPECT_EQ(Order(), m_ids); // position 0 moves nothing
}

TEST_F(DemoQueue, PositionMovesTheJobAndRenumbers)
{
    // The new position counts in the finished queue: from 1 2 3 4, moving the fourth job to 1
    // gives 4 1 2 3, and moving it on to 3 gives 1 2 4 3.
    ASSERT_TRUE(SetJob2(m_ids[3], 1, 1));
    EXPECT_EQ(Order(), (std::vector<DWORD>{m_ids[3], m_ids[0], m_ids[1], m_ids[2]}));
    ASSERT_TRUE(SetJob2(m_ids[3], 1, 3));
    EXPECT_EQ(Order(), (std::vector<DWORD>{m_ids[0], m_ids[1], m_ids[3], m_ids[2]}));
    // The queue holds four jobs, so position 5 is out of range. It is refused, not cut to 4, and
    // the order stays.
    EXPECT_FALSE(SetJob2(m_ids[0], 1, 5));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Order(), (std::vector<DWORD>{m_ids[0], m_ids[1], m_ids[3], m_ids[2]}));
}

TEST_F(DemoQueue, NotifyNameAndTimeWindowAreSet)
{
    auto buf = ReadJob(m_h, m_ids[0]);
    ASSERT_FALSE(buf.empty());
    JOB_INFO_2 ji = *reinterpret_cast<JOB_INFO_2*>(buf.data());
    // SetJobA gets only a pointer to this text, so the string must live until the call returns.
    // The other strings in ji still point into buf.
    std::string notify = "boss";
    ji.pNotifyName = notify.data();
    ji.StartTime = 60;
    ji.UntilTime = 120;
    ASSERT_TRUE(SetJobA(m_h, m_ids[0], 2, reinterpret_cast<LPBYTE>(&ji), 0));
    auto after = ReadJob(m_h, m_ids[0]);
    ASSERT_FALSE(after.empty());
    const auto* j = reinterpret_cast<const JOB_INFO_2*>(after.data());
    EXPECT_STREQ(j->pNotifyName, "boss");
    EXPECT_EQ(j->StartTime, 60u);
    EXPECT_EQ(j->UntilTime, 120u);
    // The times are minutes after midnight, and 24 * 60 = 1440 is one past the last minute of a
    // day.
    ji.StartTime = 1440;
    EXPECT_FALSE(SetJobA(m_h, m_ids[0], 2, reinterpret_cast<LPBYTE>(&ji), 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DemoQueue, JobControls)
{
    const DWORD id = m_ids[2];
    auto status = [&] {
        auto buf = ReadJob(m_h, id);
        // All bits set means that the job could not be read. It must differ from 0, which is a
        // waiting job without any status.
        return buf.empty() ? 0xFFFFFFFFu : reinterpret_cast<const JOB_INFO_2*>(buf.data())->Status;
    };
    ASSERT_TRUE(SetJobA(m_h, id, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ(status(), JOB_STATUS_PAUSED);
    ASSERT_TRUE(SetJobA(m_h, id, 0, nullptr, JOB_CONTROL_RESUME));
    EXPECT_EQ(status(), 0u);
    ASSERT_TRUE(SetJobA(m_h, id, 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(status(), JOB_STATUS_RESTART);
    ASSERT_TRUE(SetJobA(m_h, id, 0, nullptr, JOB_CONTROL_CANCEL));
    // A cancelled job is gone at once: it can no longer be read, the rest close up, and a further
    // control on its id is refused.
    EXPECT_EQ(status(), 0xFFFFFFFFu);
    EXPECT_EQ(Order(), (std::vector<DWORD>{m_ids[0], m_ids[1], m_ids[3]}));
    EXPECT_FALSE(SetJobA(m_h, id, 0, nullptr, JOB_CONTROL_PAUSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(DemoQueue, PrinterControlsAndPurge)
{
    ASSERT_TRUE(SetPrinterA(m_h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(Info(ReadPrinter(m_h))->Status, PRINTER_STATUS_PAUSED);
    ASSERT_TRUE(SetPrinterA(m_h, 0, nullptr, PRINTER_CONTROL_RESUME));
    EXPECT_EQ(Info(ReadPrinter(m_h))->Status, 0u);
    EXPECT_EQ(Info(ReadPrinter(m_h))->cJobs, 4u);
    // This counts the jobs of the whole network, so a drop of exactly 4 shows that the purge left
    // the other printers' queues alone.
    const std::size_t before = m_net->JobCount();
    ASSERT_TRUE(SetPrinterA(m_h, 0, nullptr, PRINTER_CONTROL_PURGE));
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(Info(ReadPrinter(m_h))->cJobs, 0u);
    EXPECT_EQ(m_net->JobCount(), before - 4);
    // An unknown command gives an error of its own, not the one for a bad parameter.
    EXPECT_FALSE(SetPrinterA(m_h, 0, nullptr, 77));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_COMMAND);
}

TEST_F(DemoNetwork, AddAndDeletePrinter)
{
    // Zeroed, so fields the test does not name are null or 0. The structure only points to the
    // strings below, which must outlive each AddPrinterA call.
    PRINTER_INFO_2 pi{};
    std::string name = "Office Laser", port = "LPT2:", driver = "Generic / Text Only";
    pi.pPrinterName = name.data();
    pi.pPortName = port.data();
    pi.pDriverName = driver.data();
    SetLastError(0);
    EXPECT_EQ(AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

    std::string fresh = "Fresh Printer";
    pi.pPrinterName = fresh.data();
    HANDLE h = AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(Info(ReadPrinter(h))->pPrinterName, "Fresh Printer");
    // Adding a local printer also writes its entry under Devices, made of "winspool" and the port.
    // Deleting the printer removes the entry again, as the end of the test checks.
    EXPECT_EQ(
        GetUserString("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", "Fresh Printer"),
        "winspool,LPT2:");
    DWORD n = 0;
    ReadPrinters(PRINTER_ENUM_LOCAL, nullptr, n);
    EXPECT_EQ(n, 5u);

    // On a server, by the server's name.
    std::string server = "\\\\ATLAS";
    // The same record with the same bare name works here, because names need to be unique only
    // within one server. The printer comes back with the server's prefix.
    HANDLE hr = AddPrinterA(server.data(), 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(hr, nullptr);
    EXPECT_STREQ(Info(ReadPrinter(hr))->pPrinterName, "\\\\ATLAS\\Fresh Printer");
    ClosePrinter(hr);

    // Deleting works through the open handle but does not close it, so ClosePrinter still follows.
    ASSERT_TRUE(DeletePrinter(h));
    ClosePrinter(h);
    EXPECT_EQ(OpenError("Fresh Printer"), ERROR_INVALID_PRINTER_NAME);
    ReadPrinters(PRINTER_ENUM_LOCAL, nullptr, n);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(
        GetUserString("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", "Fresh Printer"),
        "<no value>");
}

TEST_F(DemoNetwork, DeletedPrinterFailsOnOpenHandles)
{
    // Two handles to one printer: it is deleted through the first, and the second has to notice.
    // Its three jobs go with it.
    HANDLE a = Open("\\\\ATLAS\\Floor1-Laser");
    HANDLE b = Open("\\\\ATLAS\\Floor1-Laser");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::size_t before = m_net->JobCount();
    ASSERT_TRUE(DeletePrinter(a));
    EXPECT_EQ(m_net->JobCount(), before - 3);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(b, 2, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_DELETED);
    ClosePrinter(a);
    ClosePrinter(b);
}

const char kWindows[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
const char kDevices[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

// Opens the printer afresh at each call, so the bits are current. It returns 0 on failure, which
// would satisfy a check for a missing bit; the recorded expectation makes the test fail all the
// same.
DWORD Attributes(const char* name)
{
    HANDLE h = Open(name);
    EXPECT_NE(h, nullptr) << name;
    if (!h)
        return 0;
    auto buf = ReadPrinter(h);
    ClosePrinter(h);
    return buf.empty() ? 0 : Info(buf)->Attributes;
}

TEST_F(DemoNetwork, DefaultPrinterFollowsTheDeviceValue)
{
    // A first start names the scenario's default printer.
    EXPECT_EQ(GetUserString(kWindows, "Device"), "Office Laser,winspool,IP_10.1.0.21");
    EXPECT_EQ(GetUserString(kDevices, "Office Laser"), "winspool,IP_10.1.0.21");
    EXPECT_TRUE(Attributes("Office Laser") & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_FALSE(Attributes("Draft Printer") & PRINTER_ATTRIBUTE_DEFAULT);

    // A new value counts once the settings broadcast says so.
    SetUserString(kWindows, "Device", "Draft Printer,winspool,LPT1:");
    // The registry alone changes nothing yet: the old default stands until the message below is
    // sent.
    EXPECT_TRUE(Attributes("Office Laser") & PRINTER_ATTRIBUTE_DEFAULT);
    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
    EXPECT_FALSE(Attributes("Office Laser") & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_TRUE(Attributes("Draft Printer") & PRINTER_ATTRIBUTE_DEFAULT);

    // Names are compared exactly; remote printers are never the default.
    SetUserString(kWindows, "Device", "draft printer,winspool,LPT1:");
    // The message counts with a null section name as well as with "Windows".
    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    EXPECT_FALSE(Attributes("Draft Printer") & PRINTER_ATTRIBUTE_DEFAULT);
    SetUserString(kWindows, "Device", "\\\\ATLAS\\Legal,winspool,Ne00:");
    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, 0);
    EXPECT_FALSE(Attributes("\\\\ATLAS\\Legal") & PRINTER_ATTRIBUTE_DEFAULT);
}

TEST_F(DemoNetwork, ExistingDeviceValueIsKeptAtStart)
{
    // The value is written before the scenario is loaded again, so this start finds a choice
    // already made and must not put the scenario's default, "Office Laser", over it.
    SetUserString(kWindows, "Device", "PDF Writer,winspool,FILE:");
    UseScenario(CScenario::Builtin());
    EXPECT_EQ(GetUserString(kWindows, "Device"), "PDF Writer,winspool,FILE:");
    EXPECT_TRUE(Attributes("PDF Writer") & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_FALSE(Attributes("Office Laser") & PRINTER_ATTRIBUTE_DEFAULT);
}

// Lists everything directly below a node, or the top level for a null parent. The strings of the
// returned entries point into the buffers in keep, so keep must outlive the result. Growing keep
// is harmless, since moving a vector leaves its bytes where they are. error is 0 when the list was
// read to its end.
std::vector<NETRESOURCEA> Children(NETRESOURCEA* parent, DWORD& error,
                                   std::vector<std::vector<BYTE>>& keep)
{
    std::vector<NETRESOURCEA> out;
    HANDLE e = nullptr;
    error = WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, parent, &e);
    if (error)
        return out;
    for (;;) {
        keep.emplace_back(4096);
        // Both values are inputs and outputs of the call, so they are set again for every round.
        DWORD count = 128, size = 4096;
        DWORD r = WNetEnumResourceA(e, &count, keep.back().data(), &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        // ERROR_MORE_DATA does not end the listing: the entries returned so far are taken and the
        // loop asks for the next ones.
        if (r != 0 && r != ERROR_MORE_DATA) {
            error = r;
            break;
        }
        const auto* nr = reinterpret_cast<const NETRESOURCEA*>(keep.back().data());
        out.insert(out.end(), nr, nr + count);
    }
    WNetCloseEnum(e);
    return out;
}

TEST_F(DemoNetwork, BrowsesNetworkDomainsServersAndShares)
{
    std::vector<std::vector<BYTE>> keep;
    DWORD error = 0;
    auto top = Children(nullptr, error, keep);
    ASSERT_EQ(error, 0u);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].dwDisplayType, RESOURCEDISPLAYTYPE_NETWORK);
    EXPECT_STREQ(top[0].lpProvider, "Demo Network");

    auto domains = Children(&top[0], error, keep);
    ASSERT_EQ(error, 0u);
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_STREQ(domains[0].lpRemoteName, "BRANCH");
    EXPECT_STREQ(domains[1].lpRemoteName, "VELLOMAR");
    EXPECT_EQ(domains[1].dwDisplayType, RESOURCEDISPLAYTYPE_DOMAIN);

    auto servers = Children(&domains[1], error, keep);
    ASSERT_EQ(error, 0u);
    // A set, so the test does not depend on the order in which the servers are listed.
    std::set<std::string> names;
    for (const auto& s : servers) {
        EXPECT_EQ(s.dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);
        names.insert(s.lpRemoteName);
    }
    EXPECT_EQ(names, (std::set<std::string>{"\\\\ATLAS", "\\\\VAULT", "\\\\" + m_sComputer}));

    // A node built by hand works as a parent as well as a listed one; the display type and the
    // remote name are enough.
    NETRESOURCEA atlas{};
    std::string an = "\\\\ATLAS";
    atlas.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    atlas.lpRemoteName = an.data();
    auto shares = Children(&atlas, error, keep);
    ASSERT_EQ(error, 0u);
    // The server has ten printers, and only the shared ones are listed.
    ASSERT_EQ(shares.size(), 9u); // "Canteen" is not shared
    for (const auto& s : shares) {
        EXPECT_EQ(s.dwType, RESOURCETYPE_PRINT);
        EXPECT_EQ(s.dwDisplayType, RESOURCEDISPLAYTYPE_SHARE);
        EXPECT_EQ(std::string(s.lpRemoteName).rfind("\\\\ATLAS\\", 0), 0u);
    }

    NETRESOURCEA vault = atlas;
    std::string vn = "\\\\VAULT";
    vault.lpRemoteName = vn.data();
    // Browsing is barred like opening: the shares can be listed only after the connection below.
    Children(&vault, error, keep);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    ASSERT_EQ(Connect("\\\\VAULT", "demo", "vault-demo"), 0u);
    EXPECT_EQ(Children(&vault, error, keep).size(), 6u);
    EXPECT_EQ(error, 0u);
}

TEST_F(DemoNetwork, ServersOfASecondNetworkAndADeadServer)
{
    CScenario scenario;
    std::string error;
    // "ONE" names no network and falls under the top-level "Main", while "TWO" sets its own. Both
    // use the domain "D", so a mix-up between the networks would show as a second server.
    ASSERT_TRUE(CScenario::FromJson(R"json({ "network": "Main", "servers": [
        { "name": "ONE", "domain": "D", "printers": [ { "name": "P", "share": "p" } ] },
        { "name": "TWO", "domain": "D", "network": "Other", "reachable": false,
          "printers": [ { "name": "Q", "share": "q" } ] } ] })json",
                                    "test", scenario, error))
        << error;
    UseScenario(scenario);
    std::vector<std::vector<BYTE>> keep;
    DWORD e = 0;
    auto top = Children(nullptr, e, keep);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_STREQ(top[0].lpProvider, "Main");
    EXPECT_STREQ(top[1].lpProvider, "Other");
    // The same domain name in each network holds that network's servers.
    auto domains = Children(&top[1], e, keep);
    ASSERT_EQ(domains.size(), 1u);
    auto servers = Children(&domains[0], e, keep);
    // The unreachable server is still listed under its domain; only looking inside it fails.
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_STREQ(servers[0].lpRemoteName, "\\\\TWO");
    // A server that does not answer fails as its printers do.
    Children(&servers[0], e, keep);
    EXPECT_EQ(e, RPC_S_SERVER_UNAVAILABLE);
}

} // namespace
} // namespace presslet::spooler::demo::test
