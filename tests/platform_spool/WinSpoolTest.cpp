// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/WinSpool.h"
#include "tests/support/FakeSpooler.h"

using presslet::spooler::ActiveBackend;
using presslet::spooler::JobData;
using presslet::spooler::PrinterData;
using presslet::spooler::ResetActiveBackend;
using presslet::spooler::SetActiveBackend;
using presslet::test::Fake;
using presslet::test::InstallFake;

namespace {

constexpr BYTE kGuard = 0xA5;

// A caller buffer with guard bytes after the part the call may write.
struct GuardedBuffer {
    explicit GuardedBuffer(DWORD size) : bytes(size + 64, kGuard), size(size) {}
    LPBYTE data() { return bytes.data(); }
    bool GuardIntact() const
    {
        for (std::size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
    bool Inside(const char* p) const
    {
        auto* b = reinterpret_cast<const char*>(bytes.data());
        return p >= b && p < b + size;
    }
    std::vector<BYTE> bytes;
    DWORD size;
};

class SpoolTest : public ::testing::Test
{
protected:
    void SetUp() override { Fake().Reset(); }
    void TearDown() override
    {
        for (HANDLE h : m_open)
            ClosePrinter(h);
    }

    HANDLE Open(const char* name)
    {
        HANDLE h = nullptr;
        std::string n = name;
        EXPECT_TRUE(OpenPrinterA(n.data(), &h, nullptr)) << name << " " << GetLastError();
        if (h)
            m_open.push_back(h);
        return h;
    }

    std::vector<HANDLE> m_open;
};

TEST_F(SpoolTest, GetPrinterTwoCallReadPacksStringsInsideTheBuffer)
{
    HANDLE h = Open("Alpha");
    DWORD needed = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_GT(needed, sizeof(PRINTER_INFO_2A));

    // One byte short fails the same way and names the same size.
    GuardedBuffer shortBuf(needed - 1);
    DWORD needed2 = 0;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterA(h, 2, shortBuf.data(), needed - 1, &needed2));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(needed, needed2);
    EXPECT_TRUE(shortBuf.GuardIntact());

    GuardedBuffer buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed2));
    EXPECT_EQ(needed, needed2);
    EXPECT_TRUE(buf.GuardIntact());
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    const std::pair<const char*, const char*> strings[] = {
        {pi->pServerName, "\\\\printhost"}, {pi->pPrinterName, "Alpha"},
        {pi->pShareName, "alpha"},          {pi->pPortName, "LPT1:"},
        {pi->pDriverName, "Generic Laser"}, {pi->pComment, "second floor"},
        {pi->pLocation, "room 204"},        {pi->pSepFile, ""},
        {pi->pPrintProcessor, "winprint"},  {pi->pDatatype, "RAW"},
        {pi->pParameters, "duplex"}};
    for (const auto& s : strings) {
        ASSERT_NE(nullptr, s.first) << s.second;
        EXPECT_TRUE(buf.Inside(s.first)) << s.second;
        EXPECT_GE(s.first, reinterpret_cast<const char*>(pi + 1)) << "string inside the record";
        EXPECT_STREQ(s.second, s.first);
    }
    EXPECT_EQ(nullptr, pi->pDevMode);
    EXPECT_EQ(nullptr, pi->pSecurityDescriptor);
    EXPECT_EQ(PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_QUEUED, pi->Attributes);
    EXPECT_EQ(5u, pi->Priority);
    EXPECT_EQ(1u, pi->DefaultPriority);
    EXPECT_EQ(60u, pi->StartTime);
    EXPECT_EQ(1200u, pi->UntilTime);
    EXPECT_EQ(PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE, pi->Status);
    EXPECT_EQ(3u, pi->cJobs);
    EXPECT_EQ(12u, pi->AveragePPM);
}

TEST_F(SpoolTest, GetPrinterWithoutStringsNeedsOnlyTheRecord)
{
    HANDLE h = Open("Bare");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(sizeof(PRINTER_INFO_2A), needed);
    GuardedBuffer buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    for (const char* s : {pi->pServerName, pi->pPrinterName, pi->pShareName, pi->pPortName,
                          pi->pDriverName, pi->pComment, pi->pLocation, pi->pSepFile,
                          pi->pPrintProcessor, pi->pDatatype, pi->pParameters})
        EXPECT_EQ(nullptr, s);
    EXPECT_EQ(PRINTER_STATUS_ERROR, pi->Status);
    EXPECT_TRUE(buf.GuardIntact());
}

TEST_F(SpoolTest, GetPrinterLevelOne)
{
    HANDLE h = Open("Alpha");
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 1, nullptr, 0, &needed));
    GuardedBuffer buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 1, buf.data(), needed, &needed));
    const auto* pi = reinterpret_cast<const PRINTER_INFO_1A*>(buf.data());
    EXPECT_STREQ("Alpha", pi->pName);
    EXPECT_STREQ("second floor", pi->pComment);
    EXPECT_STREQ("Alpha,Generic Laser,room 204", pi->pDescription);
    EXPECT_TRUE(buf.Inside(pi->pName));
    EXPECT_TRUE(buf.GuardIntact());
}

TEST_F(SpoolTest, BackendFailureReachesLastError)
{
    HANDLE h = Open("Alpha");
    Fake().failGetPrinter = RPC_S_SERVER_UNAVAILABLE;
    DWORD needed = 123;
    SetLastError(0);
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, GetLastError());
    EXPECT_EQ(0u, needed);
}

TEST_F(SpoolTest, EnumJobsKeepsQueueOrderAndCount)
{
    HANDLE h = Open("Alpha");
    DWORD needed = 0, returned = 99;
    SetLastError(0);
    EXPECT_FALSE(EnumJobsA(h, 0, 0xFFFF, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0u, returned);
    ASSERT_GT(needed, 3 * sizeof(JOB_INFO_2A));

    GuardedBuffer shortBuf(needed - 1);
    returned = 99;
    EXPECT_FALSE(EnumJobsA(h, 0, 0xFFFF, 2, shortBuf.data(), needed - 1, &needed, &returned));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0u, returned);
    EXPECT_TRUE(shortBuf.GuardIntact());

    GuardedBuffer buf(needed);
    ASSERT_TRUE(EnumJobsA(h, 0, 0xFFFF, 2, buf.data(), needed, &needed, &returned));
    ASSERT_EQ(3u, returned);
    EXPECT_TRUE(buf.GuardIntact());
    const auto* jobs = reinterpret_cast<const JOB_INFO_2A*>(buf.data());
    const char* lastRecordEnd = reinterpret_cast<const char*>(jobs + 3);
    const DWORD ids[] = {7, 3, 12};
    const char* docs[] = {"report.pdf", "memo.txt", "photo.png"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ids[i], jobs[i].JobId);
        EXPECT_EQ(static_cast<DWORD>(i + 1), jobs[i].Position);
        ASSERT_NE(nullptr, jobs[i].pDocument);
        EXPECT_STREQ(docs[i], jobs[i].pDocument);
        EXPECT_TRUE(buf.Inside(jobs[i].pDocument));
        EXPECT_GE(jobs[i].pDocument, lastRecordEnd) << "strings follow every record";
        EXPECT_EQ(nullptr, jobs[i].pDevMode);
        EXPECT_EQ(nullptr, jobs[i].pSecurityDescriptor);
        EXPECT_EQ(ids[i], jobs[i].Submitted.wSecond);
    }
    EXPECT_EQ(nullptr, jobs[1].pStatus);
    EXPECT_STREQ("Paper out", jobs[2].pStatus);
    EXPECT_EQ(JOB_STATUS_PAPEROUT, jobs[2].Status);
    EXPECT_EQ(12000u, jobs[2].Size);

    // A window of the queue.
    returned = 0;
    ASSERT_TRUE(EnumJobsA(h, 1, 1, 1, buf.data(), needed, &needed, &returned));
    ASSERT_EQ(1u, returned);
    const auto* one = reinterpret_cast<const JOB_INFO_1A*>(buf.data());
    EXPECT_EQ(3u, one->JobId);
    EXPECT_STREQ("memo.txt", one->pDocument);
    EXPECT_STREQ("marta", one->pUserName);
}

TEST_F(SpoolTest, EnumJobsOfAnEmptyQueueSucceedsWithNothing)
{
    HANDLE h = Open("Bare");
    DWORD needed = 77, returned = 77;
    EXPECT_TRUE(EnumJobsA(h, 0, 0xFFFF, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(0u, needed);
    EXPECT_EQ(0u, returned);
}

TEST_F(SpoolTest, GetJobTwoCallAndUnknownJob)
{
    HANDLE h = Open("Alpha");
    DWORD needed = 0;
    EXPECT_FALSE(GetJobA(h, 12, 2, nullptr, 0, &needed));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    GuardedBuffer buf(needed);
    ASSERT_TRUE(GetJobA(h, 12, 2, buf.data(), needed, &needed));
    const auto* j = reinterpret_cast<const JOB_INFO_2A*>(buf.data());
    EXPECT_EQ(12u, j->JobId);
    EXPECT_STREQ("photo.png", j->pDocument);
    EXPECT_STREQ("winprint", j->pPrintProcessor);
    EXPECT_TRUE(buf.Inside(j->pDriverName));
    EXPECT_TRUE(buf.GuardIntact());

    SetLastError(0);
    EXPECT_FALSE(GetJobA(h, 4242, 2, nullptr, 0, &needed));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(0u, needed);
}

TEST_F(SpoolTest, EnumPrintersForwardsFlagsAndName)
{
    DWORD needed = 0, returned = 0;
    char server[] = "\\\\printhost";
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_NAME, server, 2, nullptr, 0, &needed, &returned));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    GuardedBuffer buf(needed);
    ASSERT_TRUE(
        EnumPrintersA(PRINTER_ENUM_NAME, server, 2, buf.data(), needed, &needed, &returned));
    ASSERT_EQ(2u, returned);
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
    EXPECT_STREQ("Alpha", pi[0].pPrinterName);
    EXPECT_EQ(nullptr, pi[1].pPrinterName);
    EXPECT_EQ(PRINTER_ENUM_NAME, Fake().Last().enumFlags);
    EXPECT_EQ("\\\\printhost", Fake().Last().enumName);

    // A null name means this computer.
    ASSERT_TRUE(
        EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf.data(), needed, &needed, &returned));
    EXPECT_EQ("", Fake().Last().enumName);

    char other[] = "\\\\gone";
    SetLastError(0);
    returned = 5;
    EXPECT_FALSE(
        EnumPrintersA(PRINTER_ENUM_NAME, other, 2, buf.data(), needed, &needed, &returned));
    EXPECT_EQ(RPC_S_SERVER_UNAVAILABLE, GetLastError());
    EXPECT_EQ(0u, returned);
}

TEST_F(SpoolTest, OpenPrinterForwardsDefaultsAndRefusesUnknownNames)
{
    char name[] = "Alpha";
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(name, &h, &defaults));
    m_open.push_back(h);
    EXPECT_TRUE(Fake().Last().openHadDefaults);
    EXPECT_EQ(PRINTER_ACCESS_ADMINISTER, Fake().Last().openAccess);

    char unknown[] = "Nowhere";
    HANDLE h2 = reinterpret_cast<HANDLE>(1);
    SetLastError(0);
    EXPECT_FALSE(OpenPrinterA(unknown, &h2, nullptr));
    EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
    EXPECT_EQ(nullptr, h2);
}

TEST_F(SpoolTest, SetPrinterAndSetJobForwardCommandsAndFields)
{
    HANDLE h = Open("Alpha");
    ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(0u, Fake().Last().setPrinterLevel);
    EXPECT_EQ(PRINTER_CONTROL_PAUSE, Fake().Last().setPrinterCommand);

    SetLastError(0);
    EXPECT_FALSE(SetPrinterA(h, 0, nullptr, 99));
    EXPECT_EQ(ERROR_INVALID_PRINTER_COMMAND, GetLastError());

    PRINTER_INFO_2A pi{};
    char comment[] = "new comment";
    char location[] = "basement";
    pi.pComment = comment;
    pi.pLocation = location;
    pi.Priority = 42;
    ASSERT_TRUE(SetPrinterA(h, 2, reinterpret_cast<LPBYTE>(&pi), 0));
    const auto last = Fake().Last();
    EXPECT_EQ(2u, last.setPrinterLevel);
    EXPECT_EQ("new comment", last.setPrinterData.Comment.value_or("?"));
    EXPECT_EQ("basement", last.setPrinterData.Location.value_or("?"));
    EXPECT_FALSE(last.setPrinterData.ShareName.has_value());
    EXPECT_EQ(42u, last.setPrinterData.Priority);

    ASSERT_TRUE(SetJobA(h, 7, 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(7u, Fake().Last().setJobId);
    EXPECT_EQ(0u, Fake().Last().setJobLevel);
    EXPECT_EQ(JOB_CONTROL_RESTART, Fake().Last().setJobCommand);

    JOB_INFO_2A ji{};
    char notify[] = "boss";
    ji.JobId = 3;
    ji.pNotifyName = notify;
    ji.Priority = 80;
    ji.Position = 1;
    ji.StartTime = 120;
    ji.UntilTime = 600;
    ASSERT_TRUE(SetJobA(h, 3, 2, reinterpret_cast<LPBYTE>(&ji), 0));
    const auto job = Fake().Last();
    EXPECT_EQ(2u, job.setJobLevel);
    EXPECT_EQ("boss", job.setJobData.NotifyName.value_or("?"));
    EXPECT_EQ(80u, job.setJobData.Priority);
    EXPECT_EQ(1u, job.setJobData.Position);
    EXPECT_EQ(120u, job.setJobData.StartTime);
    EXPECT_EQ(600u, job.setJobData.UntilTime);
}

TEST_F(SpoolTest, AddPrinterReturnsAWorkingHandle)
{
    PRINTER_INFO_2A pi{};
    char name[] = "Gamma";
    char port[] = "LPT2:";
    pi.pPrinterName = name;
    pi.pPortName = port;
    char server[] = "\\\\printhost";
    HANDLE h = AddPrinterA(server, 2, reinterpret_cast<LPBYTE>(&pi));
    ASSERT_NE(nullptr, h);
    m_open.push_back(h);
    EXPECT_EQ("\\\\printhost", Fake().Last().addServer);
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
    GuardedBuffer buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
    EXPECT_STREQ("LPT2:", reinterpret_cast<const PRINTER_INFO_2A*>(buf.data())->pPortName);

    SetLastError(0);
    EXPECT_EQ(nullptr, AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)));
    EXPECT_EQ(ERROR_PRINTER_ALREADY_EXISTS, GetLastError());
}

TEST_F(SpoolTest, DeletePrinterLeavesTheHandleToClose)
{
    HANDLE h = nullptr;
    char name[] = "Bare";
    ASSERT_TRUE(OpenPrinterA(name, &h, nullptr));
    ASSERT_TRUE(DeletePrinter(h));
    EXPECT_EQ("Bare", Fake().Last().deleted);
    SetLastError(0);
    EXPECT_FALSE(DeletePrinter(h));
    EXPECT_EQ(ERROR_INVALID_PRINTER_NAME, GetLastError());
    EXPECT_TRUE(ClosePrinter(h));
}

// Every entry point that takes a printer handle, called with h.
struct HandleCall {
    const char* name;
    std::function<BOOL(HANDLE)> call;
};

std::vector<HandleCall> HandleCalls()
{
    static BYTE buf[4096];
    static DWORD needed, returned;
    return {
        {"ClosePrinter", [](HANDLE h) { return ClosePrinter(h); }},
        {"GetPrinterA", [](HANDLE h) { return GetPrinterA(h, 2, buf, sizeof buf, &needed); }},
        {"SetPrinterA", [](HANDLE h) { return SetPrinterA(h, 0, nullptr, 1); }},
        {"EnumJobsA",
         [](HANDLE h) { return EnumJobsA(h, 0, 10, 2, buf, sizeof buf, &needed, &returned); }},
        {"GetJobA", [](HANDLE h) { return GetJobA(h, 7, 2, buf, sizeof buf, &needed); }},
        {"SetJobA", [](HANDLE h) { return SetJobA(h, 7, 0, nullptr, 1); }},
        {"DeletePrinter", [](HANDLE h) { return DeletePrinter(h); }},
        {"FindFirstPrinterChangeNotification",
         [](HANDLE h) {
             return FindFirstPrinterChangeNotification(h, PRINTER_CHANGE_JOB, 0, nullptr) !=
                            INVALID_HANDLE_VALUE
                        ? TRUE
                        : FALSE;
         }},
    };
}

TEST_F(SpoolTest, NullClosedAndForeignHandlesAreRefused)
{
    HANDLE closed = nullptr;
    char name[] = "Alpha";
    ASSERT_TRUE(OpenPrinterA(name, &closed, nullptr));
    ASSERT_TRUE(ClosePrinter(closed));
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, event);

    const std::pair<const char*, HANDLE> handles[] = {
        {"null", nullptr}, {"closed", closed}, {"event", event}, {"invalid", INVALID_HANDLE_VALUE}};
    for (const auto& call : HandleCalls()) {
        for (const auto& h : handles) {
            SetLastError(0);
            EXPECT_FALSE(call.call(h.second)) << call.name << " with a " << h.first << " handle";
            EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError())
                << call.name << " with a " << h.first << " handle";
        }
    }
    // The event survived being offered to ClosePrinter.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(0, Fake().nWatch.load());
}

TEST_F(SpoolTest, UnservedLevelsAreRefused)
{
    HANDLE h = Open("Alpha");
    BYTE buf[4096];
    DWORD needed = 0, returned = 0;
    PRINTER_INFO_2A pi{};
    char name[] = "Delta";
    pi.pPrinterName = name;
    const struct {
        const char* what;
        std::function<BOOL()> call;
    } cases[] = {
        {"GetPrinter 0", [&] { return GetPrinterA(h, 0, buf, sizeof buf, &needed); }},
        {"GetPrinter 3", [&] { return GetPrinterA(h, 3, buf, sizeof buf, &needed); }},
        {"EnumPrinters 4",
         [&] {
             return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 4, buf, sizeof buf, &needed,
                                  &returned);
         }},
        {"EnumJobs 3", [&] { return EnumJobsA(h, 0, 10, 3, buf, sizeof buf, &needed, &returned); }},
        {"GetJob 0", [&] { return GetJobA(h, 7, 0, buf, sizeof buf, &needed); }},
        {"SetPrinter 1", [&] { return SetPrinterA(h, 1, buf, 0); }},
        {"SetJob 3", [&] { return SetJobA(h, 7, 3, buf, 0); }},
        {"AddPrinter 1",
         [&] { return AddPrinterA(nullptr, 1, reinterpret_cast<LPBYTE>(&pi)) ? TRUE : FALSE; }},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(ERROR_INVALID_LEVEL, GetLastError()) << c.what;
    }
}

TEST_F(SpoolTest, MissingRequiredPointersAreRefused)
{
    HANDLE h = Open("Alpha");
    BYTE buf[4096];
    DWORD needed = 0, returned = 0;
    char name[] = "Alpha";
    PRINTER_INFO_2A noName{};
    const struct {
        const char* what;
        std::function<BOOL()> call;
    } cases[] = {
        {"OpenPrinter phPrinter", [&] { return OpenPrinterA(name, nullptr, nullptr); }},
        {"GetPrinter pcbNeeded", [&] { return GetPrinterA(h, 2, buf, sizeof buf, nullptr); }},
        {"GetJob pcbNeeded", [&] { return GetJobA(h, 7, 2, buf, sizeof buf, nullptr); }},
        {"EnumJobs pcReturned",
         [&] { return EnumJobsA(h, 0, 10, 2, buf, sizeof buf, &needed, nullptr); }},
        {"EnumJobs pcbNeeded",
         [&] { return EnumJobsA(h, 0, 10, 2, buf, sizeof buf, nullptr, &returned); }},
        {"EnumPrinters pcbNeeded",
         [&] {
             return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf, sizeof buf, nullptr,
                                  &returned);
         }},
        {"SetPrinter level 2 info", [&] { return SetPrinterA(h, 2, nullptr, 0); }},
        {"SetJob level 2 info", [&] { return SetJobA(h, 7, 2, nullptr, 0); }},
        {"AddPrinter info", [&] { return AddPrinterA(nullptr, 2, nullptr) ? TRUE : FALSE; }},
        {"AddPrinter name",
         [&] { return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&noName)) ? TRUE : FALSE; }},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call()) << c.what;
        EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError()) << c.what;
    }
}

TEST_F(SpoolTest, WithoutABackendEverythingIsUnsupported)
{
    ResetActiveBackend();
    ASSERT_EQ(nullptr, ActiveBackend());
    char name[] = "Alpha";
    HANDLE h = reinterpret_cast<HANDLE>(1);
    BYTE buf[256];
    DWORD needed = 0, returned = 0;
    PRINTER_INFO_2A pi{};
    pi.pPrinterName = name;
    NETRESOURCEA nr{};
    char remote[] = "\\\\printhost";
    nr.lpRemoteName = remote;
    HANDLE hEnum = reinterpret_cast<HANDLE>(1);
    const struct {
        const char* what;
        std::function<bool()> failed;
    } cases[] = {
        {"OpenPrinterA", [&] { return !OpenPrinterA(name, &h, nullptr); }},
        {"EnumPrintersA",
         [&] {
             return !EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buf, sizeof buf, &needed,
                                   &returned);
         }},
        {"AddPrinterA",
         [&] { return AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&pi)) == nullptr; }},
        {"WNetAddConnection2A",
         [&] { return WNetAddConnection2A(&nr, "pw", "user", 0) == ERROR_NOT_SUPPORTED; }},
        {"WNetOpenEnumA",
         [&] {
             return WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, nullptr, &hEnum) ==
                    ERROR_NOT_SUPPORTED;
         }},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_TRUE(c.failed()) << c.what;
        EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError()) << c.what;
    }
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(nullptr, hEnum);
    ASSERT_TRUE(InstallFake());
    ASSERT_NE(nullptr, ActiveBackend());
}

TEST(SpoolBackendChoice, TheFirstChoiceStays)
{
    presslet::spooler::CSpoolerBackend* before = ActiveBackend();
    ASSERT_NE(nullptr, before);
    EXPECT_FALSE(SetActiveBackend(nullptr));
    EXPECT_FALSE(InstallFake()) << "a second choice is refused";
    EXPECT_EQ(before, ActiveBackend());
}

TEST(SpoolBackendChoice, RacingChoicesHaveOneWinner)
{
    ResetActiveBackend();
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            if (InstallFake())
                ++winners;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, winners.load());
    EXPECT_NE(nullptr, ActiveBackend());
}

} // namespace
