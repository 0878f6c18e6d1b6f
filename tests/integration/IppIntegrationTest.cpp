// SPDX-License-Identifier: Apache-2.0
// The ipp backend against a real, private cupsd.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Printer.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinSpool.h"
#include "tests/integration/TestCupsd.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

// Generous: the machine may be loaded; nothing here measures speed.
constexpr auto kBound = std::chrono::seconds(30);

// Borrowed from the environment. It is null until a daemon has started and again after TearDown;
// the test fixture checks it before each test.
CTestCupsd* g_cupsd = nullptr;

// One daemon and one set of queues serve all tests of this program. That saves a start for each,
// but jobs and queue states carry over, which is why tests cancel their jobs and enable again what
// they disabled.
class CupsdEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_unavailable = CTestCupsd::Unavailable();
        if (!s_unavailable.empty())
            return;
        m_cupsd = std::make_unique<CTestCupsd>();
        if (!m_cupsd->Start(true)) {
            // The error text is copied out before the object that holds it is destroyed.
            m_sWhy = m_cupsd->Error();
            m_cupsd.reset();
            return;
        }
        g_cupsd = m_cupsd.get();
        // libcups keeps the per-user default in $HOME/.cups/lpoptions, or for
        // root in $CUPS_SERVERROOT/lpoptions: both inside the test's folder.
        // Set before any thread of libcups starts.
        std::string home = g_cupsd->Folder() + "/home";
        // The folder must exist before libcups is told to use it as the home.
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("CUPS_SERVERROOT", g_cupsd->Folder().c_str(), 1);
        // The chain stops at the first queue that cannot be made, so the error reported belongs to
        // that one. The description and place of q1 are compared by several tests.
        bool ok = g_cupsd->AddFileQueue("q1", "-m raw -D 'Front desk' -L 'Room 12'") &&
                  g_cupsd->AddFileQueue("q2", "-m raw") &&
                  g_cupsd->AddFileQueue("odd+name@1", "-m raw") &&
                  g_cupsd->AddFileQueue("jobs", "-m raw") &&
                  g_cupsd->AddFileQueue("watched", "-m raw") &&
                  g_cupsd->AddFileQueue("secret", "-m raw") &&
                  g_cupsd->AddFileQueue("gaps", "-m raw") && g_cupsd->AddTestBackendQueue("device");
        if (!ok)
            m_sWhy = "lpadmin failed: " + g_cupsd->Error();
    }
    void TearDown() override
    {
        // Cleared before the daemon object goes, so the global does not point at a destroyed
        // object.
        g_cupsd = nullptr;
        m_cupsd.reset();
    }
    // Why no cupsd can run here (the tests skip), or why it failed (they fail).
    static std::string s_unavailable;
    // Static, so the test fixture can read it without having the environment object.
    static std::string s_why;
    // Another name for the static above, not a second string: what SetUp stores here is what the
    // tests read.
    std::string& m_sWhy = s_why;

private:
    std::unique_ptr<CTestCupsd> m_cupsd;
};
std::string CupsdEnvironment::s_unavailable;
std::string CupsdEnvironment::s_why;

// Registered before main runs. GoogleTest takes the object over and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new CupsdEnvironment);

// Builds a channel for one notification type. The option structures live on this stack frame and
// fields is the function's own copy, so pFields points to memory that lasts for the constructor
// call.
std::shared_ptr<CNotifyChannel> MakeChannel(DWORD filter, WORD type, std::vector<WORD> fields)
{
    PRINTER_NOTIFY_OPTIONS_TYPE t{};
    t.Type = type;
    t.Count = static_cast<DWORD>(fields.size());
    t.pFields = fields.data();
    PRINTER_NOTIFY_OPTIONS o{};
    // Version 2 is the value the print spooler interface defines for this structure.
    o.Version = 2;
    o.Count = 1;
    o.pTypes = &t;
    return std::make_shared<CNotifyChannel>(filter, &o);
}

// Asks for the four printer fields the tests look at; items for other fields are not to be
// expected on it.
std::shared_ptr<CNotifyChannel> PrinterChannel()
{
    return MakeChannel(PRINTER_CHANGE_PRINTER, PRINTER_NOTIFY_TYPE,
                       {PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_STATUS,
                        PRINTER_NOTIFY_FIELD_CJOBS, PRINTER_NOTIFY_FIELD_COMMENT});
}

std::shared_ptr<CNotifyChannel> JobChannel()
{
    std::vector<WORD> fields{JOB_NOTIFY_FIELD_STATUS};
    // Relies on the field constants being consecutive: the loop takes each number from
    // PRINTER_NAME, which is 0, up to and including BYTES_PRINTED.
    for (WORD f = JOB_NOTIFY_FIELD_PRINTER_NAME; f <= JOB_NOTIFY_FIELD_BYTES_PRINTED; ++f)
        fields.push_back(f);
    return MakeChannel(PRINTER_CHANGE_JOB, JOB_NOTIFY_TYPE, fields);
}

// Collects what a channel reports until pred holds or the bound passes.
struct Collected {
    // In order of arrival, over all blocks taken so far.
    std::vector<NotifyItem> items;
    // The change bits of all blocks joined by OR, so it tells that something happened but not how
    // often.
    DWORD change = 0;
    // Stays true once set, until the test assigns a fresh Collected.
    bool discarded = false;
};

// Adds to what got already holds and tests all of it, so an old item can satisfy pred. A test that
// wants a new report assigns Collected() to got first. Returns false when the bound passes.
bool WaitFor(CNotifyChannel& ch, Collected& got, const std::function<bool(const Collected&)>& pred)
{
    auto end = std::chrono::steady_clock::now() + kBound;
    for (;;) {
        // Taken before any waiting, so that reports that came in before the call are seen at once.
        CNotifyChannel::Block b = ch.Take();
        got.change |= b.dwChange;
        if (b.dwFlags & PRINTER_NOTIFY_INFO_DISCARDED)
            got.discarded = true;
        for (auto& i : b.items)
            got.items.push_back(std::move(i));
        if (pred(got))
            return true;
        // Checked after pred, so the last block taken is still judged before giving up.
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd p{ch.WaitFd(), POLLIN, 0};
        // The result is not needed: readable or not, the next round takes what is there. The 100
        // ms limit makes sure the deadline is looked at again.
        poll(&p, 1, 100);
    }
}

// True if any collected item matches, not just the latest. The type is not compared, so this is
// meant for job channels; items that carry a buffer are left out, as they have no number to test.
bool HasNumber(const Collected& c, WORD field, DWORD id, const std::function<bool(DWORD)>& ok)
{
    for (const auto& i : c.items)
        if (i.Field == field && i.Id == id && !i.bBuffer && ok(i.adwData[0]))
            return true;
    return false;
}

// Takes no id: each printer channel in these tests watches a single printer.
bool HasPrinterStatus(const Collected& c, const std::function<bool(DWORD)>& ok)
{
    for (const auto& i : c.items)
        if (i.Type == PRINTER_NOTIFY_TYPE && i.Field == PRINTER_NOTIFY_FIELD_STATUS &&
            ok(i.adwData[0]))
            return true;
    return false;
}

// For conditions no channel reports. f is called at least once and then about every 50 ms, so it
// must bear being repeated.
template <class F> bool Eventually(F f)
{
    auto end = std::chrono::steady_clock::now() + kBound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class IppIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!CupsdEnvironment::s_unavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << CupsdEnvironment::s_unavailable;
        // A daemon that should have run but did not is a failure, while one that cannot run here
        // was a skip above.
        ASSERT_TRUE(g_cupsd && CupsdEnvironment::s_why.empty())
            << "the private cupsd failed: " << CupsdEnvironment::s_why;
        CIppOptions o;
        // Half the built-in tick of 200 ms, so changes show up sooner.
        o.dwPollMs = 100;
        o.dwRequestMs = 5000;
        o.dwConnectMs = 2000;
        o.dwRetryMs = 300;
        // A new backend for each test, so its count of subscriptions starts at nothing and tests
        // can demand exact numbers.
        m_backend = std::make_unique<CIppBackend>(g_cupsd->Server(), o);
    }
    void TearDown() override { m_backend.reset(); }

    // For q1 this gives the server's name after two backslashes, one more backslash, then q1.
    std::string Remote(const std::string& queue) const
    {
        return "\\\\" + g_cupsd->Server() + "\\" + queue;
    }
    // Uses EXPECT, as a function with a result cannot ASSERT. The pointer stays null on failure,
    // so callers check it before use.
    std::shared_ptr<CBackendPrinter> Open(const std::string& name)
    {
        std::shared_ptr<CBackendPrinter> p;
        EXPECT_EQ(m_backend->OpenPrinter(name, nullptr, p), ERROR_SUCCESS) << name;
        return p;
    }
    // CUPS's own client serves as a second witness: it shows what the server holds, apart from
    // what the backend believes.
    std::string Lpstat(const std::string& args)
    {
        std::string out;
        g_cupsd->Run("lpstat " + args, &out);
        return out;
    }

    std::unique_ptr<CIppBackend> m_backend;
};

TEST_F(IppIntegration, OpensBareAndRemoteFormNames)
{
    auto bare = Open("q1");
    auto remote = Open(Remote("q1"));
    auto odd = Open("odd+name@1");
    ASSERT_TRUE(bare && remote && odd);
    PrinterData a, b, c;
    ASSERT_EQ(bare->GetPrinter(a), ERROR_SUCCESS);
    ASSERT_EQ(remote->GetPrinter(b), ERROR_SUCCESS);
    ASSERT_EQ(odd->GetPrinter(c), ERROR_SUCCESS);
    // A printer reports the name form it was opened with: bare stays bare and has no server name,
    // while the remote form gives both in full.
    EXPECT_EQ(a.PrinterName, "q1");
    EXPECT_FALSE(a.ServerName.has_value());
    EXPECT_EQ(b.PrinterName, Remote("q1"));
    EXPECT_EQ(b.ServerName, "\\\\" + g_cupsd->Server());
    // The same description through both names shows that they reach one queue.
    EXPECT_EQ(a.Comment, b.Comment);
    EXPECT_EQ(c.PrinterName, "odd+name@1");

    std::shared_ptr<CBackendPrinter> none;
    // Two failures kept apart: a live server that does not know the queue, and a port where no
    // server answers.
    EXPECT_EQ(m_backend->OpenPrinter("nosuchqueue", nullptr, none), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(m_backend->OpenPrinter("\\\\127.0.0.1:1\\q1", nullptr, none),
              RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(IppIntegration, NoNameReachesAnotherResource)
{
    // Each of these must fail, and none may open q1 or q2 under another name.
    const char* names[] = {
        "q1/../q2",
        "../q1",
        "q1?which-jobs=all",
        "q1#x",
        "q2%2F..%2Fq1",
        "q1 q2",
        "",
        "q1\\q2",
        "jobs/1",
        "\\\\user:pw@127.0.0.1\\q1",
        "\\\\127.0.0.1:99999\\q1",
        "\\\\\\q1",
    };
    for (const char* n : names) {
        // A new pointer each time round, so one name's result cannot hide another's.
        std::shared_ptr<CBackendPrinter> p;
        DWORD e = m_backend->OpenPrinter(n, nullptr, p);
        EXPECT_NE(e, ERROR_SUCCESS) << n;
        EXPECT_FALSE(p) << n;
    }
}

TEST_F(IppIntegration, PrinterLevelTwoFields)
{
    int j1 = g_cupsd->Submit("q1");
    int j2 = g_cupsd->Submit("q1");
    ASSERT_GT(j1, 0);
    ASSERT_GT(j2, 0);
    auto p = Open("q1");
    ASSERT_TRUE(p);
    PrinterData d;
    ASSERT_EQ(p->GetPrinter(d), ERROR_SUCCESS);
    EXPECT_EQ(d.Comment, "Front desk");
    EXPECT_EQ(d.Location, "Room 12");
    EXPECT_EQ(d.PortName, "file:///dev/null");
    EXPECT_EQ(d.DriverName, "Local Raw Printer");
    // A lower bound, since the queue is shared with the other tests; the two jobs above must be
    // counted.
    EXPECT_GE(d.cJobs, 2u);
    EXPECT_EQ(d.Status, 0u);
    EXPECT_TRUE(d.Attributes & PRINTER_ATTRIBUTE_QUEUED);
    EXPECT_TRUE(d.Attributes & PRINTER_ATTRIBUTE_LOCAL);
    EXPECT_TRUE(d.Attributes & PRINTER_ATTRIBUTE_SHARED);
    EXPECT_EQ(d.ShareName, "q1");
    // Checked before the default is set below, so that the later change can be told from the
    // starting state.
    EXPECT_FALSE(d.Attributes & PRINTER_ATTRIBUTE_DEFAULT);

    // The per-user default is CUPS's own, as lpstat -d tells it.
    ASSERT_EQ(m_backend->SetDefaultDestination("q1"), ERROR_SUCCESS);
    EXPECT_NE(Lpstat("-d").find("q1"), std::string::npos) << Lpstat("-d");
    // The same open printer is asked again: the attribute is worked out when asked for, not fixed
    // at opening.
    ASSERT_EQ(p->GetPrinter(d), ERROR_SUCCESS);
    EXPECT_TRUE(d.Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    // A watcher of the old default hears it is one no more.
    auto ach =
        MakeChannel(PRINTER_CHANGE_PRINTER, PRINTER_NOTIFY_TYPE, {PRINTER_NOTIFY_FIELD_ATTRIBUTES});
    ach->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ach), ERROR_SUCCESS);
    // The change below must come after the subscription exists, or it could be part of the first
    // reading and not be reported as a change.
    ASSERT_TRUE(Eventually([&] { return m_backend->DefaultServer()->SubscriptionId() != 0; }));
    ASSERT_EQ(m_backend->SetDefaultDestination("q2"), ERROR_SUCCESS);
    Collected got;
    // Any attributes item will not do: it must be one with the default bit clear.
    EXPECT_TRUE(WaitFor(*ach, got, [](const Collected& c) {
        for (const auto& i : c.items)
            if (i.Field == PRINTER_NOTIFY_FIELD_ATTRIBUTES &&
                !(i.adwData[0] & PRINTER_ATTRIBUTE_DEFAULT))
                return true;
        return false;
    }));
    p->UnwatchChanges(ach);
    ASSERT_EQ(p->GetPrinter(d), ERROR_SUCCESS);
    EXPECT_FALSE(d.Attributes & PRINTER_ATTRIBUTE_DEFAULT);

    std::vector<PrinterData> all;
    ASSERT_EQ(m_backend->EnumPrinters(PRINTER_ENUM_LOCAL, "", all), ERROR_SUCCESS);
    // The environment made eight queues; a lower bound leaves room for tests that add or delete
    // some.
    EXPECT_GE(all.size(), 6u);
    g_cupsd->Run("cancel -a q1");
}

TEST_F(IppIntegration, JobLevelTwoFields)
{
    // Taken before the job is sent, so the submission time cannot lie before it.
    std::time_t before = std::time(nullptr);
    // Priority 70 against the 50 that lp gives by default, so the first job has to be listed
    // first. Both are held, so neither prints away.
    int high = g_cupsd->Submit("q2", true, "-t 'Quarterly report' -q 70");
    int low = g_cupsd->Submit("q2", true, "-t 'Other'");
    ASSERT_GT(high, 0);
    ASSERT_GT(low, 0);
    auto p = Open("q2");
    ASSERT_TRUE(p);
    std::vector<JobData> jobs;
    // From position 0 with the largest possible count, which asks for the whole queue.
    ASSERT_EQ(p->EnumJobs(0, 0xFFFFFFFFu, jobs), ERROR_SUCCESS);
    ASSERT_EQ(jobs.size(), 2u);
    // Queue order: the higher priority first, whatever the ids.
    EXPECT_EQ(jobs[0].JobId, static_cast<DWORD>(high));
    EXPECT_EQ(jobs[0].Position, 1u);
    EXPECT_EQ(jobs[1].Position, 2u);

    JobData j;
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(high), j), ERROR_SUCCESS);
    EXPECT_EQ(j.JobId, static_cast<DWORD>(high));
    EXPECT_EQ(j.Document, "Quarterly report");
    EXPECT_EQ(j.UserName, "root");
    EXPECT_EQ(j.PrinterName, "q2");
    EXPECT_EQ(j.Priority, 70u);
    // Compared as a whole, not bit by bit: a held job is paused and nothing else.
    EXPECT_EQ(j.Status, JOB_STATUS_PAUSED);
    // IPP's job-k-octets counts in units of 1024 octets, so one unit reads as 1024.
    EXPECT_EQ(j.Size, 1024u);
    std::tm utc{};
    // The submission time is in UTC, as on Windows, so the comparison must not use local time.
    gmtime_r(&before, &utc);
    EXPECT_EQ(j.Submitted.wYear, utc.tm_year + 1900);
    // tm_mon counts from 0 and wMonth from 1: January is 0 in one and 1 in the other.
    EXPECT_EQ(j.Submitted.wMonth, utc.tm_mon + 1);
    // Compared as minutes of the day, so 14:05 is 845; two minutes are allowed for a slow
    // submission.
    EXPECT_NEAR(j.Submitted.wHour * 60 + j.Submitted.wMinute, utc.tm_hour * 60 + utc.tm_min, 2);

    // A job of another printer is not this handle's.
    auto other = Open("q1");
    // The job exists on the server, yet it gets the same answer as an id nobody has.
    EXPECT_EQ(other->GetJob(static_cast<DWORD>(high), j), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(p->GetJob(999999, j), ERROR_INVALID_PARAMETER);
    g_cupsd->Run("cancel -a q2");
}

TEST_F(IppIntegration, PauseResumePurgeSeenByLpstat)
{
    auto p = Open("q2");
    ASSERT_TRUE(p);
    ASSERT_EQ(p->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), ERROR_SUCCESS);
    // Asked of the server itself, so a pause that only the backend remembered would not pass.
    EXPECT_NE(Lpstat("-p q2").find("disabled"), std::string::npos) << Lpstat("-p q2");
    PrinterData d;
    ASSERT_EQ(p->GetPrinter(d), ERROR_SUCCESS);
    EXPECT_TRUE(d.Status & PRINTER_STATUS_PAUSED);
    ASSERT_EQ(p->SetPrinter(0, nullptr, PRINTER_CONTROL_RESUME), ERROR_SUCCESS);
    EXPECT_EQ(Lpstat("-p q2").find("disabled"), std::string::npos) << Lpstat("-p q2");

    ASSERT_GT(g_cupsd->Submit("q2"), 0);
    ASSERT_GT(g_cupsd->Submit("q2"), 0);
    EXPECT_NE(Lpstat("-o q2"), "");
    // The id is kept, so that this job can be looked for in the history after the purge.
    int kept = g_cupsd->Submit("q2");
    ASSERT_GT(kept, 0);
    ASSERT_EQ(p->SetPrinter(0, nullptr, PRINTER_CONTROL_PURGE), ERROR_SUCCESS);
    EXPECT_EQ(Lpstat("-o q2"), "");
    // The server's job history keeps what the purge ended.
    EXPECT_NE(Lpstat("-W completed -o q2").find("q2-" + std::to_string(kept)), std::string::npos)
        << Lpstat("-W completed -o q2");
    // 77 is none of the printer commands, so it has to be refused and not taken as one of them.
    EXPECT_EQ(p->SetPrinter(0, nullptr, 77), ERROR_INVALID_PRINTER_COMMAND);
}

TEST_F(IppIntegration, HoldReleaseCancelRestart)
{
    // A stopped queue keeps a released job pending, so each state is seen.
    ASSERT_EQ(g_cupsd->Run("cupsdisable jobs"), 0);
    // Not held, so the pause below is the only thing that can hold it.
    int id = g_cupsd->Submit("jobs", false);
    ASSERT_GT(id, 0);
    auto p = Open("jobs");
    ASSERT_TRUE(p);
    JobData j;
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & JOB_STATUS_PAUSED);

    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_PAUSE), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    // The hold must show in the very next reading, without waiting for a tick.
    EXPECT_TRUE(j.Status & JOB_STATUS_PAUSED);
    std::string out;
    g_cupsd->Run("lpstat -l -o jobs", &out);
    // The server's own reason for the hold, as its client prints it.
    EXPECT_NE(out.find("job-hold-until-specified"), std::string::npos) << out;

    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_RESUME), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & JOB_STATUS_PAUSED);

    // A job still in the queue restarts too (cupsd's Restart-Job takes
    // finished jobs only), and stays queued.
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_RESTART), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & (JOB_STATUS_PAUSED | JOB_STATUS_DELETED));

    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_CANCEL), ERROR_SUCCESS);
    // A cancelled job can still be asked for by id and says it is deleted, while the listing of
    // active jobs no longer has it.
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_TRUE(j.Status & JOB_STATUS_DELETED);
    EXPECT_EQ(Lpstat("-o jobs"), "");

    // The job is finished now, so this takes the other way to restart: the same job, under the
    // same id, must be active again.
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_RESTART), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & JOB_STATUS_DELETED);
    EXPECT_NE(Lpstat("-o jobs").find("jobs-" + std::to_string(id)), std::string::npos);

    // Cancelled before the queue is enabled again, so the restarted job does not start printing.
    g_cupsd->Run("cancel -a jobs");
    g_cupsd->Run("cupsenable jobs");
}

TEST_F(IppIntegration, PriorityChangeAndWhatIppCannotChange)
{
    // Held, so it cannot print while its attributes are being changed.
    int id = g_cupsd->Submit("q2", true, "-q 50");
    ASSERT_GT(id, 0);
    auto p = Open("q2");
    JobData j;
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_EQ(j.Priority, 50u);

    // The notify name cannot change over IPP: refused whole, so the
    // priority change that came with it is not applied either.
    JobData bad = j;
    bad.Priority = 90;
    // The one field that differs from what can be set over IPP; it makes the whole call fail.
    bad.NotifyName = std::string("someone-else");
    EXPECT_EQ(p->SetJob(static_cast<DWORD>(id), 2, &bad, 0), ERROR_NOT_SUPPORTED);
    // Read again from the server: a call that applied the priority first and then failed would
    // show 90 here.
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_EQ(j.Priority, 50u);

    // Starts from the values just read, so the priority is the only difference in the call.
    JobData good = j;
    good.Priority = 80;
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 2, &good, 0), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_EQ(j.Priority, 80u);

    // A job held by hand stays held: a time would release it then.
    good = j;
    // Times are minutes of the day: 22:30 is 1350 and 23:00 is 1380.
    good.StartTime = 22 * 60 + 30;
    good.UntilTime = 23 * 60;
    EXPECT_EQ(p->SetJob(static_cast<DWORD>(id), 2, &good, 0), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_TRUE(j.Status & JOB_STATUS_PAUSED);
    // The call succeeds, but a job held by hand keeps no time, so the start reads back as 0.
    EXPECT_EQ(j.StartTime, 0u);
    EXPECT_NE(Lpstat("-o q2").find("q2-" + std::to_string(id)), std::string::npos);
    // A queued job gets the start of the window as job-hold-until, and
    // reads back what the server holds.
    ASSERT_EQ(g_cupsd->Run("cupsdisable q2"), 0);
    // The queue is stopped and the job is not held, so it waits as pending until the window is
    // set.
    int queued = g_cupsd->Submit("q2", false);
    ASSERT_GT(queued, 0);
    JobData w;
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(queued), w), ERROR_SUCCESS);
    // Changed in a job read a moment ago, so the remaining fields match the server and only the
    // window is new.
    w.StartTime = 22 * 60 + 30;
    w.UntilTime = 23 * 60;
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(queued), 2, &w, 0), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(queued), w), ERROR_SUCCESS);
    EXPECT_TRUE(w.Status & JOB_STATUS_PAUSED) << "held until the window opens";
    EXPECT_EQ(w.StartTime, 22u * 60 + 30) << "read back as the server holds it";
    // An empty window lets it go again.
    w.UntilTime = w.StartTime;
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(queued), 2, &w, 0), ERROR_SUCCESS);
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(queued), w), ERROR_SUCCESS);
    EXPECT_FALSE(w.Status & JOB_STATUS_PAUSED);
    g_cupsd->Run("cupsenable q2");
    good = j;
    good.StartTime = 60;
    // 24 * 60 is 1440, one past the last minute of a day, 1439, so the value is out of range and
    // the call must fail.
    good.UntilTime = 24 * 60;
    EXPECT_EQ(p->SetJob(static_cast<DWORD>(id), 2, &good, 0), ERROR_INVALID_PARAMETER);
    g_cupsd->Run("cancel -a q2");
}

TEST_F(IppIntegration, AddPrinterCopiesAndRefusesAnExistingName)
{
    auto src = Open("q1");
    PrinterData info;
    ASSERT_EQ(src->GetPrinter(info), ERROR_SUCCESS);
    // Only the two names are changed. Port, driver, description and place go along as they were
    // read from q1.
    info.PrinterName = std::string("q1copy");
    info.ShareName = std::string("q1copy");
    std::shared_ptr<CBackendPrinter> copy;
    ASSERT_EQ(m_backend->AddPrinter("", info, copy), ERROR_SUCCESS);
    ASSERT_TRUE(copy);
    PrinterData c;
    // Asked of the new queue, so these are the values the server stored and not the ones handed
    // in.
    ASSERT_EQ(copy->GetPrinter(c), ERROR_SUCCESS);
    EXPECT_EQ(c.PortName, "file:///dev/null");
    EXPECT_EQ(c.DriverName, info.DriverName);
    EXPECT_EQ(c.Comment, "Front desk");
    EXPECT_NE(Lpstat("-v q1copy").find("/dev/null"), std::string::npos) << Lpstat("-v q1copy");

    // An existing name is refused and the queue left as it was.
    info.PrinterName = std::string("q2");
    info.Comment = std::string("overwritten?");
    std::shared_ptr<CBackendPrinter> again;
    // The name belongs to a queue made by the environment. Adding a queue to CUPS under a taken
    // name would change that queue, so the refusal has to come before anything is written.
    EXPECT_EQ(m_backend->AddPrinter("", info, again), ERROR_PRINTER_ALREADY_EXISTS);
    PrinterData q2;
    ASSERT_EQ(Open("q2")->GetPrinter(q2), ERROR_SUCCESS);
    EXPECT_NE(q2.Comment, "overwritten?");

    // Deleted through the handle AddPrinter gave back, which shows that this handle can manage the
    // printer.
    ASSERT_EQ(copy->DeletePrinter(), ERROR_SUCCESS);
    std::shared_ptr<CBackendPrinter> gone;
    // The name is unknown to the server again, and a new opening must find that out.
    EXPECT_EQ(m_backend->OpenPrinter("q1copy", nullptr, gone), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(IppIntegration, OutsideChangesArriveAsItems)
{
    auto printer = Open("watched");
    auto device = Open("device");
    ASSERT_TRUE(printer && device);
    auto pch = PrinterChannel();
    auto jch = JobChannel();
    auto dch = PrinterChannel();
    // What an error trap asks: the status of the device's jobs.
    auto trap = MakeChannel(PRINTER_CHANGE_JOB, JOB_NOTIFY_TYPE, {JOB_NOTIFY_FIELD_STATUS});
    // Each channel is tied to its printer before the watch begins, so a report cannot arrive on a
    // channel without one.
    pch->m_printer = printer;
    jch->m_printer = printer;
    dch->m_printer = device;
    trap->m_printer = device;
    ASSERT_EQ(printer->WatchChanges(pch), ERROR_SUCCESS);
    ASSERT_EQ(printer->WatchChanges(jch), ERROR_SUCCESS);
    ASSERT_EQ(device->WatchChanges(dch), ERROR_SUCCESS);
    ASSERT_EQ(device->WatchChanges(trap), ERROR_SUCCESS);
    auto server = m_backend->DefaultServer();
    // Without this wait the job below might be in the queue before the server records events, and
    // would then not be announced as new.
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));

    // lp: a new job, reported whole.
    int id = g_cupsd->Submit("watched", true, "-t 'From outside'");
    ASSERT_GT(id, 0);
    Collected got;
    // The job was sent held, so a status with the paused bit is the one to wait for.
    ASSERT_TRUE(WaitFor(*jch, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD s) { return (s & JOB_STATUS_PAUSED) != 0; });
    }));
    EXPECT_TRUE(got.change & PRINTER_CHANGE_ADD_JOB);
    bool named = false;
    for (const auto& i : got.items)
        if (i.Field == JOB_NOTIFY_FIELD_DOCUMENT && i.Id == static_cast<DWORD>(id) &&
            std::string(reinterpret_cast<const char*>(i.buffer.data())) == "From outside")
            named = true;
    EXPECT_TRUE(named);
    // A separate collection for the printer channel: the two channels report on their own, in no
    // fixed order between them.
    Collected pgot;
    EXPECT_TRUE(WaitFor(*pch, pgot, [](const Collected& c) {
        for (const auto& i : c.items)
            if (i.Field == PRINTER_NOTIFY_FIELD_CJOBS && i.adwData[0] >= 1)
                return true;
        return false;
    }));

    // A job that comes and goes between two ticks is reported gone, by its
    // status alone: nothing that would make it look like a new job.
    {
        // A second backend with a slow tick of 3 s, idle or busy. The fixture's 100 ms tick could
        // see the job between its arrival and its end.
        CIppOptions slowTick;
        slowTick.dwPollMs = 3000;
        slowTick.dwBusyPollMs = 3000;
        CIppBackend b(g_cupsd->Server(), slowTick);
        std::shared_ptr<CBackendPrinter> sp;
        ASSERT_EQ(b.OpenPrinter("watched", nullptr, sp), ERROR_SUCCESS);
        auto sch = JobChannel();
        sch->m_printer = sp;
        ASSERT_EQ(sp->WatchChanges(sch), ERROR_SUCCESS);
        // This backend has its own subscription, so the wait for the first one says nothing about
        // it.
        ASSERT_TRUE(Eventually([&] { return b.DefaultServer()->SubscriptionId() != 0; }));
        int brief = g_cupsd->Submit("watched");
        ASSERT_GT(brief, 0);
        // Sent and cancelled one right after the other, to fit between two ticks.
        ASSERT_EQ(g_cupsd->Run("cancel " + std::to_string(brief)), 0);
        Collected bgot;
        EXPECT_TRUE(WaitFor(*sch, bgot, [&](const Collected& c) {
            return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(brief),
                             [](DWORD s) { return (s & JOB_STATUS_DELETED) != 0; });
        }));
        // Items of other jobs are let through. For this one a name or a size would make a listener
        // add it to its list, though it is gone.
        for (const auto& i : bgot.items) {
            if (i.Id == static_cast<DWORD>(brief)) {
                EXPECT_EQ(i.Field, JOB_NOTIFY_FIELD_STATUS);
            }
        }
        sp->UnwatchChanges(sch);
    }

    // cancel: the job is reported deleted.
    got = Collected();
    // got was emptied just before this, so the deletion must be a fresh report.
    ASSERT_EQ(g_cupsd->Run("cancel " + std::to_string(id)), 0);
    EXPECT_TRUE(WaitFor(*jch, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD s) { return (s & JOB_STATUS_DELETED) != 0; });
    }));
    EXPECT_TRUE(got.change & PRINTER_CHANGE_DELETE_JOB);
    // The printer's job count follows, without a refresh.
    pgot = Collected();
    // The same channel that told of a count of at least 1 must now tell of 0.
    EXPECT_TRUE(WaitFor(*pch, pgot, [](const Collected& c) {
        for (const auto& i : c.items)
            if (i.Field == PRINTER_NOTIFY_FIELD_CJOBS && i.adwData[0] == 0)
                return true;
        return false;
    }));

    // cupsdisable: the printer is reported paused.
    pgot = Collected();
    ASSERT_EQ(g_cupsd->Run("cupsdisable watched"), 0);
    EXPECT_TRUE(WaitFor(*pch, pgot, [](const Collected& c) {
        return HasPrinterStatus(c, [](DWORD s) { return (s & PRINTER_STATUS_PAUSED) != 0; });
    }));
    ASSERT_EQ(g_cupsd->Run("cupsenable watched"), 0);
    // This drops only what was already collected. A report that is still in the channel stays
    // there for the next WaitFor.
    pgot = Collected();
    EXPECT_TRUE(WaitFor(*pch, pgot, [](const Collected& c) {
        return HasPrinterStatus(c, [](DWORD s) { return (s & PRINTER_STATUS_PAUSED) == 0; });
    }));

    // The device reports "media-empty-error" while it prints a job.
    std::string ctl = g_cupsd->ControlFolder("device");
    // Sent without a hold, so the device really starts on it.
    int djob = g_cupsd->Submit("device", false);
    ASSERT_GT(djob, 0);
    // The file shows that the device's program is running; a state written before that would have
    // no job to belong to.
    ASSERT_TRUE(Eventually([&] { return std::ifstream(ctl + "/printing").good(); }));
    // The temporary stream is destroyed at the end of the statement, so the text is in the file
    // before the wait begins.
    std::ofstream(ctl + "/state") << "+media-empty-error\n";
    Collected dgot;
    EXPECT_TRUE(WaitFor(*dch, dgot, [](const Collected& c) {
        return HasPrinterStatus(c, [](DWORD s) {
            // Both bits are wanted: the reason gives the paper bit, and its "-error" ending the
            // error bit.
            return (s & PRINTER_STATUS_PAPER_OUT) && (s & PRINTER_STATUS_ERROR);
        });
    }));
    // The job it prints shows it too, for the error trap.
    Collected tgot;
    EXPECT_TRUE(WaitFor(*trap, tgot, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(djob), [](DWORD s) {
            // The printer's trouble is shown on the job only together with the printing bit.
            return (s & JOB_STATUS_PRINTING) && (s & JOB_STATUS_PAPEROUT);
        });
    }));
    // The leading minus takes the reason back; plus had added it.
    std::ofstream(ctl + "/state") << "-media-empty-error\n";
    dgot = Collected();
    EXPECT_TRUE(WaitFor(*dch, dgot, [](const Collected& c) {
        return HasPrinterStatus(c, [](DWORD s) { return (s & PRINTER_STATUS_PAPER_OUT) == 0; });
    }));
    // Emptied so that the status from before the paper ran out, which lacks the bit too, does not
    // satisfy the wait.
    tgot = Collected();
    EXPECT_TRUE(WaitFor(*trap, tgot, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(djob),
                         [](DWORD s) { return (s & JOB_STATUS_PAPEROUT) == 0; });
    }));
    // Lets the device end its job, so it is not still printing when the next test uses the queue.
    std::ofstream(ctl + "/finish") << "\n";

    // Four channels on two printers share one subscription.
    EXPECT_EQ(server->SubscriptionsCreated(), 1);
    // Each channel is taken off by itself; the subscription may go only with the last of them.
    printer->UnwatchChanges(pch);
    printer->UnwatchChanges(jch);
    device->UnwatchChanges(dch);
    device->UnwatchChanges(trap);
    // The last watch gone, the subscription is cancelled.
    EXPECT_TRUE(Eventually([&] { return server->SubscriptionId() == 0; }));
    g_cupsd->Run("cancel -a watched device");
}

TEST_F(IppIntegration, AccessDeniedThenCredentialsGiveAWatchedPrinter)
{
    std::shared_ptr<CBackendPrinter> p;
    // The refusal comes at opening, before any credentials are known for this server.
    ASSERT_EQ(m_backend->OpenPrinter(Remote("secret"), nullptr, p), ERROR_ACCESS_DENIED);
    NetResourceData r;
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    // Names the server and not the queue: what is agreed on here holds for all its queues.
    r.RemoteName = "\\\\" + g_cupsd->Server();
    ASSERT_EQ(m_backend->AddConnection(r, g_cupsd->AuthPassword().c_str(),
                                       g_cupsd->AuthUser().c_str(), 0),
              ERROR_SUCCESS);
    // The same call as before, now with the stored credentials behind it.
    ASSERT_EQ(m_backend->OpenPrinter(Remote("secret"), nullptr, p), ERROR_SUCCESS);
    auto ch = PrinterChannel();
    ch->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ch), ERROR_SUCCESS);
    // Watching needs the credentials as well, so a subscription coming to exist is part of what is
    // tested.
    ASSERT_TRUE(Eventually([&] { return m_backend->DefaultServer()->SubscriptionId() != 0; }));
    ASSERT_EQ(g_cupsd->Run("cupsdisable secret"), 0);
    Collected got;
    EXPECT_TRUE(WaitFor(*ch, got, [](const Collected& c) {
        return HasPrinterStatus(c, [](DWORD s) { return (s & PRINTER_STATUS_PAUSED) != 0; });
    }));
    p->UnwatchChanges(ch);
    g_cupsd->Run("cupsenable secret");
}

// A start-up opens every printer one after another: the access checks go
// several at a time, and a queue whose rules refuse us is still refused at
// its open, with the same error, and is the one credentials are checked
// against.
TEST_F(IppIntegration, ABurstOfOpensChecksAccessInFlightAndStillRefusesTheLockedQueue)
{
    std::vector<PrinterData> listed;
    ASSERT_EQ(m_backend->EnumPrinters(PRINTER_ENUM_LOCAL, std::string(), listed), ERROR_SUCCESS);
    ASSERT_GE(listed.size(), 6u);
    auto server = m_backend->DefaultServer();
    const int before = server->RequestCount();
    // Twice over, as a start-up opens the tree's handle and the job list's.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (const PrinterData& p : listed) {
            const std::string name = *p.PrinterName;
            std::shared_ptr<CBackendPrinter> h;
            EXPECT_EQ(m_backend->OpenPrinter(name, nullptr, h),
                      name == "secret" ? DWORD(ERROR_ACCESS_DENIED) : DWORD(ERROR_SUCCESS))
                << name;
        }
    }
    // Every queue but the first two and the refusing one came from the round
    // in flight; each queue was asked once, and the refusing one at each open.
    EXPECT_GE(server->AccessChecksInFlight(), static_cast<int>(listed.size()) - 3);
    EXPECT_LE(server->RequestCount() - before, static_cast<int>(listed.size()) + 4);
    // Credentials are checked against the queue that refused us.
    NetResourceData r;
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.RemoteName = "\\\\" + g_cupsd->Server();
    ASSERT_EQ(m_backend->AddConnection(r, g_cupsd->AuthPassword().c_str(),
                                       g_cupsd->AuthUser().c_str(), 0),
              ERROR_SUCCESS);
    std::shared_ptr<CBackendPrinter> h;
    EXPECT_EQ(m_backend->OpenPrinter("secret", nullptr, h), ERROR_SUCCESS);
}

// The round a burst wants runs at the server thread's first pause, with no
// further open to start it, so that a caller opening queues of several
// servers in turn finds the answers ready when it comes back to this one.
TEST_F(IppIntegration, TheRoundOfABurstRunsAtAPauseInTheOpens)
{
    std::vector<PrinterData> listed;
    ASSERT_EQ(m_backend->EnumPrinters(PRINTER_ENUM_LOCAL, std::string(), listed), ERROR_SUCCESS);
    std::vector<std::string> names;
    for (const PrinterData& p : listed)
        if (*p.PrinterName != "secret")
            names.push_back(*p.PrinterName);
    ASSERT_GE(names.size(), 4u);
    auto server = m_backend->DefaultServer();
    std::shared_ptr<CBackendPrinter> a, b;
    ASSERT_EQ(m_backend->OpenPrinter(names[0], nullptr, a), ERROR_SUCCESS);
    ASSERT_EQ(m_backend->OpenPrinter(names[1], nullptr, b), ERROR_SUCCESS);
    // Every other queue that lets us in: all but the two opened and "secret".
    const int others = static_cast<int>(listed.size()) - 3;
    EXPECT_TRUE(Eventually([&] { return server->AccessChecksInFlight() >= others; }))
        << server->AccessChecksInFlight() << " of " << others;
    // The refusing queue is still refused at its open.
    std::shared_ptr<CBackendPrinter> h;
    EXPECT_EQ(m_backend->OpenPrinter("secret", nullptr, h), DWORD(ERROR_ACCESS_DENIED));
}

// A listing's open lets a queue in unasked unless its record says it asks
// for a login; a queue whose policy alone refuses us is then refused, with
// the error of an open, at the first command, before the command is sent.
TEST_F(IppIntegration, AListingOpenLeavesTheAccessCheckToTheFirstCommand)
{
    CTestCupsd locked;
    locked.SetExtraConfig("<Policy readlocked>\n"
                          "  <Limit Get-Printer-Attributes>\n    AuthType Basic\n"
                          "    Require valid-user\n    Order deny,allow\n  </Limit>\n"
                          "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                          "</Policy>\n");
    locked.SetPresetQueues({"open", "walled"}, false);
    ASSERT_TRUE(locked.Start()) << locked.Error();
    ASSERT_EQ(locked.Run("lpadmin -p walled -o printer-op-policy=readlocked"), 0);
    const auto paused = [&](const char* q) {
        std::string out;
        locked.Run(std::string("lpstat -p ") + q, &out);
        return out.find("disabled") != std::string::npos;
    };
    CIppBackend b(locked.Server());
    std::shared_ptr<CBackendPrinter> h;
    // An ordinary open asks, and is refused.
    EXPECT_EQ(b.OpenPrinter("walled", nullptr, h), DWORD(ERROR_ACCESS_DENIED));

    b.SetListingOpens(true);
    std::shared_ptr<CBackendPrinter> walled, open;
    ASSERT_EQ(b.OpenPrinter("walled", nullptr, walled), ERROR_SUCCESS);
    ASSERT_EQ(b.OpenPrinter("open", nullptr, open), ERROR_SUCCESS);
    PrinterData d;
    EXPECT_EQ(walled->GetPrinter(d), ERROR_SUCCESS); // what the server lists
    EXPECT_EQ(walled->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(paused("walled"));
    EXPECT_EQ(open->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), ERROR_SUCCESS);
    EXPECT_TRUE(paused("open"));
    // Refused again at the next command: nothing was kept of the refusal.
    EXPECT_EQ(walled->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(paused("walled"));
}

TEST_F(IppIntegration, BadPasswordIsRefused)
{
    // cupsd holds its answer to a refused password for PAM's failure delay,
    // and libcups sends the password twice: about 4 s, too close to the
    // fixture's request limit on a busy machine, where a cut request would
    // read as a server gone away.
    CIppOptions o;
    o.dwPollMs = 100;
    // kBound in milliseconds, so 30000 instead of the fixture's 5000.
    o.dwRequestMs = static_cast<DWORD>(std::chrono::milliseconds(kBound).count());
    o.dwConnectMs = 2000;
    o.dwRetryMs = 300;
    // Takes the place of the backend made by SetUp; that one is destroyed by the assignment.
    m_backend = std::make_unique<CIppBackend>(g_cupsd->Server(), o);
    std::shared_ptr<CBackendPrinter> p;
    NetResourceData r;
    // The full name of a queue that asks for credentials, so the password is really put to the
    // test.
    r.RemoteName = Remote("secret");
    EXPECT_EQ(m_backend->AddConnection(r, "not-the-password", g_cupsd->AuthUser().c_str(), 0),
              ERROR_LOGON_FAILURE);
    // A refused password must not be kept: the printer is as closed as if nothing had been given.
    EXPECT_EQ(m_backend->OpenPrinter(Remote("secret"), nullptr, p), ERROR_ACCESS_DENIED);
    // Credentials for one server are not offered to another.
    r.RemoteName = std::string("\\\\127.0.0.1:1");
    // Only success is ruled out here, because nothing answers on that port and the exact error is
    // not the point.
    EXPECT_NE(m_backend->AddConnection(r, g_cupsd->AuthPassword().c_str(),
                                       g_cupsd->AuthUser().c_str(), 0),
              ERROR_SUCCESS);
    // The right password was given for the other server name, and it must not open the printer on
    // this one.
    EXPECT_EQ(m_backend->OpenPrinter(Remote("secret"), nullptr, p), ERROR_ACCESS_DENIED);
}

TEST_F(IppIntegration, ServerAwayThenBackIsRefreshed)
{
    auto p = Open("watched");
    ASSERT_TRUE(p);
    // Two channels of different types, because after an outage each watcher has to hear that its
    // view is out of date.
    auto ch = PrinterChannel();
    auto jch = JobChannel();
    ch->m_printer = p;
    jch->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ch), ERROR_SUCCESS);
    ASSERT_EQ(p->WatchChanges(jch), ERROR_SUCCESS);
    auto server = m_backend->DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));

    // Twice: cupsd keeps the subscription across a restart; the second time
    // it is made to forget it.
    for (int round = 0; round < 2; ++round) {
        // Names the round in a failure message, since both rounds run the same checks.
        SCOPED_TRACE(round == 0 ? "kept by cupsd" : "forgotten by cupsd");
        g_cupsd->StopDaemon();
        Collected got;
        // The backend has to notice the outage by itself; no call is made on the printer before
        // this.
        EXPECT_TRUE(WaitFor(*ch, got, [](const Collected& c) {
            return HasPrinterStatus(
                c, [](DWORD s) { return (s & PRINTER_STATUS_NOT_AVAILABLE) != 0; });
        }));
        PrinterData d;
        // A call during the outage gives an error rather than the last known state.
        EXPECT_EQ(p->GetPrinter(d), RPC_S_SERVER_UNAVAILABLE);
        if (round == 1) {
            // Removed while the daemon is down, since it reads the file when it starts. The ".O"
            // file is its backup copy and has to go too, or the subscription could come back from
            // it.
            std::remove((g_cupsd->Folder() + "/conf/subscriptions.conf").c_str());
            std::remove((g_cupsd->Folder() + "/conf/subscriptions.conf.O").c_str());
        }

        ASSERT_TRUE(g_cupsd->StartDaemon()) << g_cupsd->Error();
        got = Collected();
        Collected jgot;
        // Discarded means "read everything again": what changed during the outage cannot be told
        // item by item.
        EXPECT_TRUE(WaitFor(*ch, got, [](const Collected& c) { return c.discarded; }));
        EXPECT_TRUE(WaitFor(*jch, jgot, [](const Collected& c) { return c.discarded; }));
        // The refresh the engine then makes reads the printer as it is.
        ASSERT_TRUE(Eventually([&] { return p->GetPrinter(d) == ERROR_SUCCESS; }));
        EXPECT_FALSE(d.Status & PRINTER_STATUS_NOT_AVAILABLE);
        // Back from an outage, the backend starts a fresh subscription.
        EXPECT_TRUE(Eventually([&] { return server->SubscriptionsCreated() == round + 2; }));
        // The count rises when a subscription is made. The job below needs one that is in force
        // now, so the id is checked as well.
        ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));

        // And changes flow again.
        int id = g_cupsd->Submit("watched");
        ASSERT_GT(id, 0);
        jgot = Collected();
        EXPECT_TRUE(WaitFor(*jch, jgot, [&](const Collected& c) {
            return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                             [](DWORD) { return true; });
        }));
    }
    // One at the start and one after each of the two restarts.
    EXPECT_EQ(server->SubscriptionsCreated(), 3);
    p->UnwatchChanges(ch);
    p->UnwatchChanges(jch);
    g_cupsd->Run("cancel -a watched");
}

TEST_F(IppIntegration, LostEventsAreReportedAsDiscarded)
{
    // A slow tick and more events in between than cupsd keeps (MaxEvents
    // 100): the jump in sequence numbers must reach the channel. The burst
    // is sent from here on one connection, so that it fits between two
    // ticks however loaded the machine is.
    CIppOptions o;
    o.dwPollMs = 15000;
    o.dwBusyPollMs = 15000;
    CIppBackend slow(g_cupsd->Server(), o);
    std::shared_ptr<CBackendPrinter> p;
    ASSERT_EQ(slow.OpenPrinter("gaps", nullptr, p), ERROR_SUCCESS);
    auto ch = JobChannel();
    ch->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ch), ERROR_SUCCESS);
    ASSERT_TRUE(Eventually([&] { return slow.DefaultServer()->SubscriptionId() != 0; }));
    http_t* http = httpConnect2("127.0.0.1", g_cupsd->Port(), nullptr, AF_INET,
                                HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    ASSERT_NE(http, nullptr);
    const std::string file = g_cupsd->Folder() + "/job.txt";
    const std::string uri = "ipp://" + g_cupsd->Server() + "/printers/gaps";
    auto send = [&](ipp_op_t op, const char* file) {
        ipp_t* req = ippNewRequest(op);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        if (op == IPP_OP_PRINT_JOB)
            ippAddString(req, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr,
                         "indefinite");
        else
            ippAddBoolean(req, IPP_TAG_OPERATION, "purge-jobs", 0);
        ippDelete(cupsDoFileRequest(http, req, "/printers/gaps", file));
        return cupsLastError();
    };
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(send(IPP_OP_PRINT_JOB, file.c_str()), IPP_STATUS_OK) << cupsLastErrorString();
    EXPECT_EQ(send(IPP_OP_PURGE_JOBS, nullptr), IPP_STATUS_OK) << cupsLastErrorString();
    httpClose(http);
    Collected got;
    EXPECT_TRUE(WaitFor(*ch, got, [](const Collected& c) { return c.discarded; }));
    p->UnwatchChanges(ch);
}

TEST_F(IppIntegration, ThroughTheSpoolerEntryPoints)
{
    ResetActiveBackend();
    // Moved, so m_backend is null from here on and the active slot owns the backend. The reset in
    // TearDown then has nothing to do.
    ASSERT_TRUE(SetActiveBackend(std::move(m_backend)));
    for (std::string name : {std::string("q1"), Remote("q1")}) {
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr)) << name << " " << GetLastError();
        DWORD needed = 0;
        // Without room for the answer the call must fail and still tell the size it needs.
        EXPECT_FALSE(GetPrinterA(h, 2, nullptr, 0, &needed));
        ASSERT_GT(needed, 0u);
        std::vector<BYTE> buf(needed);
        // The second call gets exactly the size the first one named, so a size too small by one
        // byte would show here.
        ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
        auto* pi2 = reinterpret_cast<PRINTER_INFO_2*>(buf.data());
        // The caller gets back the name it opened with, in both forms.
        EXPECT_EQ(std::string(pi2->pPrinterName), name);
        EXPECT_STREQ(pi2->pComment, "Front desk");
        EXPECT_TRUE(ClosePrinter(h));
    }

    HANDLE h = nullptr;
    std::string name = "watched";
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr));
    WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_DOCUMENT};
    // The type is followed by three reserved values, then the number of fields and the fields
    // themselves.
    PRINTER_NOTIFY_OPTIONS_TYPE t{JOB_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    // Version 2, one type entry, and the refresh flag to ask for the present state.
    PRINTER_NOTIFY_OPTIONS o{2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &t};
    HANDLE change = FindFirstPrinterChangeNotification(h, PRINTER_CHANGE_JOB, 0, &o);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    // Let the subscription exist before the change is made.
    ASSERT_TRUE(Eventually([&] {
        // The active backend is known only by its base type; the cast gives null for another kind,
        // and the condition then stays false.
        auto* b = dynamic_cast<CIppBackend*>(ActiveBackend());
        return b && b->DefaultServer()->SubscriptionId() != 0;
    }));
    int id = g_cupsd->Submit("watched", true, "-t 'Entry points'");
    ASSERT_GT(id, 0);
    bool seen = false;
    auto end = std::chrono::steady_clock::now() + kBound;
    while (!seen && std::chrono::steady_clock::now() < end) {
        // Waits in steps of a second, so the deadline is checked even if no change is ever
        // signalled.
        if (WaitForSingleObject(change, 1000) != WAIT_OBJECT_0)
            continue;
        DWORD what = 0;
        PPRINTER_NOTIFY_INFO info = nullptr;
        ASSERT_TRUE(FindNextPrinterChangeNotification(change, &what, nullptr,
                                                      reinterpret_cast<LPVOID*>(&info)));
        // A change can come without item data, and then there is nothing to search or to free.
        if (!info)
            continue;
        for (DWORD i = 0; i < info->Count; ++i)
            if (info->aData[i].Id == static_cast<DWORD>(id) &&
                info->aData[i].Field == JOB_NOTIFY_FIELD_DOCUMENT)
                seen = std::string(static_cast<const char*>(info->aData[i].NotifyData.Data.pBuf)) ==
                       "Entry points";
        // The block was made for the caller, who has to give it back after each successful call.
        FreePrinterNotifyInfo(info);
    }
    EXPECT_TRUE(seen);
    // The change handle is closed before the printer it watches.
    EXPECT_TRUE(FindClosePrinterChangeNotification(change));
    EXPECT_TRUE(ClosePrinter(h));
    // Ends the backend here, so that the next test starts without an active one.
    ResetActiveBackend();
    g_cupsd->Run("cancel -a watched");
}

// A port that takes connections and never answers them.
class SilentServer
{
public:
    // Listens on a loopback port the kernel picks. If a step fails the port stays 0, which the
    // tests check before they go on.
    SilentServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_fd, 16) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_nPort = ntohs(a.sin_port);
        // The thread gets its own copy of the descriptor number, so it does not read m_fd, which
        // Close sets to -1.
        m_thread = std::thread([this, listening = m_fd] {
            for (;;) {
                int c = accept(listening, nullptr, nullptr);
                // accept fails once Close shuts the socket down; that is how the thread ends.
                if (c < 0)
                    return;
                // The list is used by the test's thread too, through Accepted and Close.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_accepted.push_back(c);
            }
        });
    }
    ~SilentServer() { Close(); }
    // Ends every connection and stops taking new ones.
    void Close()
    {
        if (m_fd >= 0)
            shutdown(m_fd, SHUT_RDWR); // wakes the accepting thread
        // Joined before the descriptor is closed. Otherwise its number could be given to another
        // file while accept still uses it.
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only now do clients notice: a connection held here is what keeps a waiting request
        // waiting.
        for (int c : m_accepted)
            close(c);
        m_accepted.clear();
    }
    int Port() const { return m_nPort; }
    // Connections taken so far, and 0 again after Close. It counts connections, not requests.
    size_t Accepted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_accepted.size();
    }

private:
    int m_fd = -1;
    int m_nPort = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<int> m_accepted;
};

TEST_F(IppIntegration, ASilentServerHoldsUpNoOtherServer)
{
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    CIppOptions o;
    o.dwRequestMs = 120000; // the silent request ends only when the test ends it
    CIppBackend b(g_cupsd->Server(), o);
    // Atomic because it is read while the thread may still be running; result is not, and is read
    // only after the join.
    std::atomic<bool> done{false};
    DWORD result = 0;
    std::thread t([&] {
        // A pointer of the thread's own, so the two threads share nothing but the backend and the
        // two results.
        std::shared_ptr<CBackendPrinter> p;
        result =
            b.OpenPrinter("\\\\127.0.0.1:" + std::to_string(silent.Port()) + "\\q1", nullptr, p);
        done = true;
    });
    // Wait until the request is on the wire, then use the live server.
    ASSERT_TRUE(Eventually([&] { return silent.Accepted() > 0; }));
    // Several full requests to the live server through the same backend object: a lock held for
    // the silent request would block the first of them.
    for (int i = 0; i < 5; ++i) {
        std::shared_ptr<CBackendPrinter> p;
        PrinterData d;
        ASSERT_EQ(b.OpenPrinter("q1", nullptr, p), ERROR_SUCCESS);
        ASSERT_EQ(p->GetPrinter(d), ERROR_SUCCESS);
    }
    // Proves the overlap: had the silent request ended early, the calls above would have shown
    // nothing.
    EXPECT_FALSE(done.load()); // still waiting for the silent server
    // Cuts the connection and so ends the request long before its 120 s are over.
    silent.Close();
    t.join();
    EXPECT_EQ(result, RPC_S_SERVER_UNAVAILABLE);
}

TEST_F(IppIntegration, EveryRequestHasATimeLimit)
{
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    CIppOptions o;
    // Short, so the test is quick. The server takes the connection, so it is the limit on the
    // answer and not on connecting that ends the call.
    o.dwRequestMs = 300;
    o.dwConnectMs = 300;
    CIppBackend b(g_cupsd->Server(), o);
    std::shared_ptr<CBackendPrinter> p;
    EXPECT_EQ(b.OpenPrinter("\\\\127.0.0.1:" + std::to_string(silent.Port()) + "\\q1", nullptr, p),
              RPC_S_SERVER_UNAVAILABLE);
    // A failed opening must not leave a half-made printer behind.
    EXPECT_FALSE(p);
}

TEST_F(IppIntegration, BackendChoice)
{
    // libcups reads CUPS_SERVER once per thread: each choice on a new one.
    auto choose = [](const std::string& name, const char* cupsServer) {
        std::string error, chosen;
        std::thread t([&] {
            // A null pointer means the variable stays unset, so the name alone decides.
            if (cupsServer)
                setenv("CUPS_SERVER", cupsServer, 1);
            // Starts from no active backend, so what is read below is the result of this choice.
            ResetActiveBackend();
            error = SelectBackend(name, "");
            // The name is taken before the backend is reset again.
            if (ActiveBackend())
                chosen = ActiveBackend()->Name();
            ResetActiveBackend();
            unsetenv("CUPS_SERVER");
        });
        // Joined at once, so choices run one after another. That is needed because the environment
        // and the active backend belong to the whole process.
        t.join();
        return error.empty() ? chosen : "error: " + error;
    };
    // After "ipp:" comes the server to use: a host with a port here, the path of a socket in the
    // next line.
    EXPECT_EQ(choose("ipp:" + g_cupsd->Server(), nullptr), "ipp");
    EXPECT_EQ(choose("ipp:" + g_cupsd->Folder() + "/cups.sock", nullptr), "ipp");
    // Compares the first 6 characters, the length of "error:", so any error text passes.
    EXPECT_EQ(choose("ipp:bad host", nullptr).compare(0, 6, "error:"), 0);
    EXPECT_EQ(choose("demo", nullptr), "demo");
    // No choice: ipp when the default CUPS server answers, else demo.
    EXPECT_EQ(choose("", g_cupsd->Server().c_str()), "ipp");
    // Nothing answers on port 1, so this stands for a machine without a CUPS server.
    EXPECT_EQ(choose("", "127.0.0.1:1"), "demo");
}

TEST_F(IppIntegration, TheLeaseIsRenewedBeforeItEnds)
{
    CIppOptions o;
    o.dwPollMs = 100;
    o.nLeaseSeconds = 3; // renewed every second
    CIppBackend b(g_cupsd->Server(), o);
    std::shared_ptr<CBackendPrinter> p;
    ASSERT_EQ(b.OpenPrinter("watched", nullptr, p), ERROR_SUCCESS);
    auto ch = JobChannel();
    ch->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ch), ERROR_SUCCESS);
    // Shared with the backend, so the counters read below are those of the running watch.
    auto server = b.DefaultServer();
    // Past the first lease several times over...
    ASSERT_TRUE(Eventually([&] { return server->LeaseRenewals() >= 4; }));
    // ...the first subscription still carries the changes.
    int id = g_cupsd->Submit("watched");
    ASSERT_GT(id, 0);
    Collected got;
    EXPECT_TRUE(WaitFor(*ch, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD) { return true; });
    }));
    // A lease that had run out would show here: a replacement makes the count 2, and the refresh
    // that goes with it sets discarded.
    EXPECT_EQ(server->SubscriptionsCreated(), 1);
    EXPECT_FALSE(got.discarded);
    p->UnwatchChanges(ch);
    g_cupsd->Run("cancel -a watched");
}

TEST_F(IppIntegration, CredentialsBelongToOneServerName)
{
    NetResourceData r;
    // The name the credentials belong to, port included.
    r.RemoteName = "\\\\" + g_cupsd->Server();
    ASSERT_EQ(m_backend->AddConnection(r, g_cupsd->AuthPassword().c_str(),
                                       g_cupsd->AuthUser().c_str(), 0),
              ERROR_SUCCESS);
    std::shared_ptr<CBackendPrinter> p;
    // The positive case comes first; without it the refusal below could simply mean a wrong
    // password.
    EXPECT_EQ(m_backend->OpenPrinter(Remote("secret"), nullptr, p), ERROR_SUCCESS);
    // The same cupsd under another name is another server: it gets nothing.
    std::string other = "\\\\localhost:" + std::to_string(g_cupsd->Port()) + "\\secret";
    // Names are compared as given and not by the address they lead to, so localhost and the
    // numeric address do not share credentials.
    EXPECT_EQ(m_backend->OpenPrinter(other, nullptr, p), ERROR_ACCESS_DENIED);
}

TEST_F(IppIntegration, MakingDefaultThroughTheDeviceSetting)
{
    // The console writes the per-user "Device" value and announces it; the
    // backend turns that into CUPS's per-user default.
    std::string cfg = g_cupsd->Folder() + "/registry";
    setenv("PRESSLET_CONFIG_DIR", cfg.c_str(), 1);
    presslet::win32::ResetRegistry();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER,
                              "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char device[] = "odd+name@1,";
    ASSERT_EQ(RegSetValueExA(key, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device),
                             sizeof device),
              ERROR_SUCCESS);
    RegCloseKey(key);
    SendNotifyMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
    auto p = Open("odd+name@1");
    ASSERT_TRUE(p);
    PrinterData d;
    EXPECT_TRUE(Eventually([&] {
        return p->GetPrinter(d) == ERROR_SUCCESS && (d.Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    }));

    // The tick is a per-user setting beside it; the environment overrides it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, CIppOptions::kSettingsKey, 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD tick = 150;
    ASSERT_EQ(RegSetValueExA(key, "nIppPollMs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tick),
                             sizeof tick),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(CIppOptions::FromEnvironment().dwPollMs, 150u);
    setenv("PRESSLET_IPP_POLL_MS", "120", 1);
    EXPECT_EQ(CIppOptions::FromEnvironment().dwPollMs, 120u);
    unsetenv("PRESSLET_IPP_POLL_MS");
    unsetenv("PRESSLET_CONFIG_DIR");
    presslet::win32::ResetRegistry();
    EXPECT_EQ(CIppOptions().dwPollMs, 80u);
}

TEST_F(IppIntegration, ASubscriptionCancelledOutsideIsReplaced)
{
    if (access("/usr/bin/ipptool", X_OK) != 0)
        GTEST_SKIP() << "ipptool is not installed (Debian package cups-ipp-utils)";
    auto p = Open("watched");
    auto ch = JobChannel();
    ch->m_printer = p;
    ASSERT_EQ(p->WatchChanges(ch), ERROR_SUCCESS);
    auto server = m_backend->DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));
    // The id the server gave the subscription; the request below needs it to name the one to
    // cancel.
    int id = server->SubscriptionId();
    // A request for ipptool, written by the test because the id is known only now. ipptool puts
    // the address from its command line in place of $uri.
    std::string test = g_cupsd->Folder() + "/cancel-sub.test";
    std::ofstream(test) << "{\n OPERATION Cancel-Subscription\n GROUP operation-attributes-tag\n"
                           " ATTR charset attributes-charset utf-8\n"
                           " ATTR naturalLanguage attributes-natural-language en\n"
                           " ATTR uri printer-uri $uri\n"
                           " ATTR integer notify-subscription-id "
                        << id << "\n ATTR name requesting-user-name root\n"
                        << " STATUS successful-ok\n}\n";
    std::string out;
    // Passes only if the server's status is the one the file expects, so the subscription is
    // really gone afterwards.
    ASSERT_EQ(g_cupsd->Run("ipptool -t ipp://" + g_cupsd->Server() + "/ '" + test + "'", &out), 0)
        << out;
    // The next tick finds it gone: a new subscription, and a refresh.
    Collected got;
    EXPECT_TRUE(WaitFor(*ch, got, [](const Collected& c) { return c.discarded; }));
    // One made at the start and one in its place.
    EXPECT_TRUE(Eventually([&] { return server->SubscriptionsCreated() == 2; }));
    int job = g_cupsd->Submit("watched");
    // Emptied, so that the job's item has to come after the refresh already collected.
    got = Collected();
    EXPECT_TRUE(WaitFor(*ch, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(job),
                         [](DWORD) { return true; });
    }));
    p->UnwatchChanges(ch);
    g_cupsd->Run("cancel -a watched");
}

// What a queue's job channel and printer channel see, for the live-change
// tests below.
struct Watched {
    // Null when the queue could not be opened; the two channels are then null as well.
    std::shared_ptr<CBackendPrinter> printer;
    std::shared_ptr<CNotifyChannel> jobs, info;
};

// Opens the queue in the given backend and puts both channels on it. It does not wait for the
// subscription, so a test does that itself before it changes anything.
Watched WatchQueue(CIppBackend& b, const std::string& queue)
{
    Watched w;
    EXPECT_EQ(b.OpenPrinter(queue, nullptr, w.printer), ERROR_SUCCESS) << queue;
    // Returned as it is: a channel without a printer could not be watched.
    if (!w.printer)
        return w;
    w.jobs = JobChannel();
    w.info = PrinterChannel();
    w.jobs->m_printer = w.printer;
    w.info->m_printer = w.printer;
    EXPECT_EQ(w.printer->WatchChanges(w.jobs), ERROR_SUCCESS);
    EXPECT_EQ(w.printer->WatchChanges(w.info), ERROR_SUCCESS);
    return w;
}

// Does nothing for a Watched that was not filled, so it can be called whether or not a watch was
// set up.
void Unwatch(Watched& w)
{
    if (!w.printer)
        return;
    w.printer->UnwatchChanges(w.jobs);
    w.printer->UnwatchChanges(w.info);
}

TEST_F(IppIntegration, LiveChangesOfQueuesAndMovedJobs)
{
    // Queues made for this test, because it deletes one and renames the description of another;
    // the shared ones must stay as they are.
    ASSERT_TRUE(g_cupsd->AddFileQueue("movefrom", "-m raw") &&
                g_cupsd->AddFileQueue("moveto", "-m raw") &&
                g_cupsd->AddFileQueue("doomed", "-m raw"));
    Watched from = WatchQueue(*m_backend, "movefrom");
    Watched to = WatchQueue(*m_backend, "moveto");
    Watched doomed = WatchQueue(*m_backend, "doomed");
    ASSERT_TRUE(from.printer && to.printer && doomed.printer);
    auto server = m_backend->DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));

    int id = g_cupsd->Submit("movefrom");
    ASSERT_GT(id, 0);
    Collected got;
    // The first queue must have reported the job before it is moved, or its leaving would not be a
    // change to report.
    ASSERT_TRUE(WaitFor(*from.jobs, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD) { return true; });
    }));
    // lpmove: gone from one queue, new on the other.
    ASSERT_EQ(g_cupsd->Run("lpmove " + std::to_string(id) + " moveto"), 0);
    got = Collected();
    EXPECT_TRUE(WaitFor(*from.jobs, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD s) { return (s & JOB_STATUS_DELETED) != 0; });
    }));
    Collected moved;
    // On the new queue the same id has to come with a status that is not deleted. One id so means
    // "gone" on one channel and "new" on the other.
    EXPECT_TRUE(WaitFor(*to.jobs, moved, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD s) { return (s & JOB_STATUS_DELETED) == 0; });
    }));
    EXPECT_TRUE(moved.change & PRINTER_CHANGE_ADD_JOB);
    std::vector<JobData> jobs;
    ASSERT_EQ(to.printer->EnumJobs(0, 100, jobs), ERROR_SUCCESS);
    // Exactly one, which also shows that the job was not taken in twice by the move.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].JobId, static_cast<DWORD>(id));
    jobs.clear();
    // Emptied before, so that a job found afterwards can only come from this call.
    ASSERT_EQ(from.printer->EnumJobs(0, 100, jobs), ERROR_SUCCESS);
    EXPECT_TRUE(jobs.empty());

    // A new description reaches the printer channel.
    ASSERT_EQ(g_cupsd->Run("lpadmin -p moveto -D 'Second floor'"), 0);
    Collected info;
    EXPECT_TRUE(WaitFor(*to.info, info, [](const Collected& c) {
        for (const auto& i : c.items)
            if (i.Field == PRINTER_NOTIFY_FIELD_COMMENT &&
                std::string(reinterpret_cast<const char*>(i.buffer.data())) == "Second floor")
                return true;
        return false;
    }));

    // A deleted queue is a deleted printer, not one pending deletion.
    ASSERT_EQ(g_cupsd->Run("lpadmin -x doomed"), 0);
    Collected gone;
    // Deletion is told by a change bit and not by an item, as there is no printer left to read
    // fields from.
    EXPECT_TRUE(WaitFor(*doomed.info, gone, [](const Collected& c) {
        return (c.change & PRINTER_CHANGE_DELETE_PRINTER) != 0;
    }));
    // Looks through all that was collected up to the deletion, so an earlier "pending" status
    // would be found too.
    EXPECT_FALSE(
        HasPrinterStatus(gone, [](DWORD s) { return (s & PRINTER_STATUS_PENDING_DELETION) != 0; }));
    Unwatch(from);
    Unwatch(to);
    // Taking the watch off must also work for a queue that is gone from the server.
    Unwatch(doomed);
    // The moved job is cancelled before its queue is deleted.
    g_cupsd->Run("cancel -a moveto");
    g_cupsd->Run("lpadmin -x movefrom");
    g_cupsd->Run("lpadmin -x moveto");
}

// What a job-config-changed event does not carry (a priority, say) is read
// afterwards: at once after a quiet spell, gathered
// with the other jobs' while they keep coming. Either way it reaches the
// job's record.
TEST_F(IppIntegration, ConfigChangesReachTheRecordWhenTheirReadsAreGathered)
{
    ASSERT_TRUE(g_cupsd->AddFileQueue("gather", "-m raw"));
    CIppOptions o;
    o.dwPollMs = 1500; // a long gathering: the later changes are read together
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    o.dwRetryMs = 300;
    CIppBackend b(g_cupsd->Server(), o);
    Watched w = WatchQueue(b, "gather");
    ASSERT_TRUE(w.printer);
    ASSERT_TRUE(Eventually([&] { return b.DefaultServer()->SubscriptionId() != 0; }));
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) {
        ids.push_back(g_cupsd->Submit("gather", true, "-q 50"));
        ASSERT_GT(ids.back(), 0);
    }
    Collected got;
    ASSERT_TRUE(WaitFor(*w.jobs, got, [&](const Collected& c) {
        for (int id : ids)
            if (!HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                           [](DWORD) { return true; }))
                return false;
        return true;
    }));

    auto id = [&](int i) { return std::to_string(ids[static_cast<size_t>(i)]); };
    got = Collected();
    std::string out;
    ASSERT_EQ(g_cupsd->Run("sh -c 'lp -i " + id(0) + " -q 70 && lp -i " + id(1) +
                               " -q 20 && lp -i " + id(2) + " -q 90 && lp -i " + id(3) +
                               " -q 1 && lp -i " + id(4) + " -q 60'",
                           &out),
              0)
        << out;
    auto priority = [&](int i, DWORD want) {
        return [&got, &ids, i, want] {
            return HasNumber(got, JOB_NOTIFY_FIELD_PRIORITY, static_cast<DWORD>(ids[size_t(i)]),
                             [want](DWORD p) { return p == want; });
        };
    };
    EXPECT_TRUE(WaitFor(*w.jobs, got, [&](const Collected&) {
        return priority(0, 70)() && priority(1, 20)() && priority(2, 90)() && priority(3, 1)() &&
               priority(4, 60)();
    }));
    // The mirror serves the same.
    JobData j;
    ASSERT_EQ(w.printer->GetJob(static_cast<DWORD>(ids[2]), j), ERROR_SUCCESS);
    EXPECT_EQ(j.Priority, 90u);
    EXPECT_TRUE(j.Status & JOB_STATUS_PAUSED);
    std::vector<JobData> queue;
    ASSERT_EQ(w.printer->EnumJobs(0, 10, queue), ERROR_SUCCESS);
    ASSERT_EQ(queue.size(), 5u);
    EXPECT_EQ(queue[0].JobId, static_cast<DWORD>(ids[2])) << "the highest priority first";
    EXPECT_EQ(queue[4].JobId, static_cast<DWORD>(ids[3])) << "the lowest last";
    Unwatch(w);
    g_cupsd->Run("cancel -a gather");
    g_cupsd->Run("lpadmin -x gather");
}

TEST_F(IppIntegration, ASnapshotListsEachJobOnce)
{
    // cupsd counts first-index across every queue: jobs of higher priority
    // elsewhere must not shift this queue's pages.
    ASSERT_TRUE(g_cupsd->AddFileQueue("paged", "-m raw") &&
                g_cupsd->AddFileQueue("ahead", "-m raw"));
    // The file the jobs print, given by its path because lp is run here directly and not through
    // Submit.
    std::string file = g_cupsd->Folder() + "/job.txt";
    // The 10 jobs of priority 90 stand ahead of the 40 on the server's overall list. If its
    // first-index were used as a position in this queue, pages would be shifted by 10. All are
    // held, so the numbers stay fixed.
    ASSERT_EQ(g_cupsd->Run("sh -c 'for i in $(seq 10); do lp -d ahead -H hold -q 90 " + file +
                           " >/dev/null || exit 1; done; for i in $(seq 40); do lp -d paged -H "
                           "hold " +
                           file + " >/dev/null || exit 1; done'"),
              0);
    auto p = Open("paged");
    ASSERT_TRUE(p);
    // The same checks for both sources of a listing: the server asked directly, and the copy the
    // backend keeps while a queue is watched.
    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "from the mirror" : "read from the server");
        Watched w;
        if (watched) {
            w = WatchQueue(*m_backend, "paged");
            auto server = m_backend->DefaultServer();
            // The copy is in use only while something watches, so the listing waits for the
            // subscription.
            ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));
        }
        std::vector<JobData> all;
        ASSERT_EQ(p->EnumJobs(0, 0xFFFFFFFFu, all), ERROR_SUCCESS);
        // A set keeps one of each id. A list of 40 with 40 different ids has no job twice, and so
        // none is missing.
        std::set<DWORD> ids;
        for (const auto& j : all)
            ids.insert(j.JobId);
        EXPECT_EQ(all.size(), 40u);
        EXPECT_EQ(ids.size(), 40u);
        // Pages of the platform's own call put together give the same.
        std::vector<DWORD> paged;
        // Starts at 0, 15 and 30; the last page asks for 15 and gets the 10 that are left.
        for (DWORD first = 0; first < 40; first += 15) {
            std::vector<JobData> page;
            ASSERT_EQ(p->EnumJobs(first, 15, page), ERROR_SUCCESS);
            for (const auto& j : page)
                paged.push_back(j.JobId);
        }
        ASSERT_EQ(paged.size(), all.size());
        // Position by position, so the pages must agree in order and not only in content.
        for (std::size_t i = 0; i < all.size(); ++i)
            EXPECT_EQ(paged[i], all[i].JobId);
        // Does nothing in the first round, where w was not filled.
        Unwatch(w);
    }
    g_cupsd->Run("cancel -a paged ahead");
    g_cupsd->Run("lpadmin -x paged");
    g_cupsd->Run("lpadmin -x ahead");
}

TEST_F(IppIntegration, DotNamesNeverReachTheServer)
{
    // The last two name a port where nothing listens. A request to it would give "server
    // unavailable", so "invalid name" shows that the name was refused before any contact.
    for (const char* n : {".", "..", "\\\\127.0.0.1:1\\..", "\\\\127.0.0.1:1\\."}) {
        std::shared_ptr<CBackendPrinter> p;
        EXPECT_EQ(m_backend->OpenPrinter(n, nullptr, p), ERROR_INVALID_PRINTER_NAME) << n;
    }
}

TEST_F(IppIntegration, CredentialsForABareName)
{
    // A bare name is a queue of the default server; its credentials are
    // that server's.
    std::shared_ptr<CBackendPrinter> p;
    ASSERT_EQ(m_backend->OpenPrinter("secret", nullptr, p), ERROR_ACCESS_DENIED);
    Watched w = WatchQueue(*m_backend, "watched");
    auto server = m_backend->DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; }));
    // Empties the channel, so that a refresh collected below cannot be a leftover from the start
    // of the watch.
    w.jobs->Take();
    NetResourceData r;
    // Just the queue's name: the backend has to work out which server the credentials are for.
    r.RemoteName = std::string("secret");
    ASSERT_EQ(m_backend->AddConnection(r, g_cupsd->AuthPassword().c_str(),
                                       g_cupsd->AuthUser().c_str(), 0),
              ERROR_SUCCESS);
    EXPECT_EQ(m_backend->OpenPrinter("secret", nullptr, p), ERROR_SUCCESS);
    // Get-Notifications now come from the new user: the subscription is
    // made again under that name, and changes still flow.
    EXPECT_TRUE(Eventually([&] { return server->SubscriptionsCreated() == 2; }));
    // The new subscription starts with the mirror read anew and a refresh
    // for every watcher. A job sent before that refresh may be in what it
    // reads and never come as a change of its own, so the job waits for it.
    Collected refresh;
    EXPECT_TRUE(WaitFor(*w.jobs, refresh, [](const Collected& c) { return c.discarded; }));
    int id = g_cupsd->Submit("watched");
    Collected got;
    // Any status of the new job will do; it must come through the subscription made for the new
    // user.
    EXPECT_TRUE(WaitFor(*w.jobs, got, [&](const Collected& c) {
        return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                         [](DWORD) { return true; });
    }));
    Unwatch(w);
    g_cupsd->Run("cancel -a watched");
}

TEST_F(IppIntegration, ADeadServerAnswersAtOnceUntilItsOwnProbe)
{
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    CIppOptions o;
    o.dwRequestMs = 300;
    o.dwConnectMs = 300;
    o.dwRetryMs = 60000; // no probe during the test
    CIppBackend b(g_cupsd->Server(), o);
    std::string name = "\\\\127.0.0.1:" + std::to_string(silent.Port()) + "\\q1";
    std::shared_ptr<CBackendPrinter> p;
    // The first call has to find out for itself: it connects, waits and gives up after the time
    // limit.
    ASSERT_EQ(b.OpenPrinter(name, nullptr, p), RPC_S_SERVER_UNAVAILABLE);
    // Taken after the first failure, since the number of attempts that one call makes is not what
    // is tested.
    size_t tried = silent.Accepted();
    // Seen dead: later calls do not go to it at all.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.OpenPrinter(name, nullptr, p), RPC_S_SERVER_UNAVAILABLE);
    // The error alone could also come from trying again and failing; only the count shows that
    // nothing was sent.
    EXPECT_EQ(silent.Accepted(), tried);
    // One server being written off must not touch the default server of the same backend.
    ASSERT_EQ(b.OpenPrinter("q1", nullptr, p), ERROR_SUCCESS);
}

// A second cupsd whose policy caps subscriptions and their lease.
TEST_F(IppIntegration, ARefusedSubscriptionFallsBackToPollingAndACappedLeaseIsKept)
{
    CTestCupsd capped;
    // Set before the start, because the daemon reads its configuration then. The shared daemon
    // keeps its own limits.
    capped.SetExtraConfig("MaxSubscriptions 1\nMaxLeaseDuration 4\n");
    ASSERT_TRUE(capped.Start()) << capped.Error();
    ASSERT_TRUE(capped.AddFileQueue("cq", "-m raw"));
    CIppOptions o;
    o.dwPollMs = 100;
    // The tick for polling without a subscription; short, so the second backend also sees the job
    // soon.
    o.dwFallbackMs = 200;
    // Two backends because each makes a subscription of its own; two watchers in one backend would
    // share one.
    CIppBackend first(capped.Server(), o), second(capped.Server(), o);
    Watched a = WatchQueue(first, "cq");
    // The first must hold the only place before the second asks, or it would be open which of them
    // is refused.
    ASSERT_TRUE(Eventually([&] { return first.DefaultServer()->SubscriptionId() != 0; }));
    Watched b = WatchQueue(second, "cq");
    // The server has no room for a second subscription: the second backend
    // polls, says so, and still sees the change.
    ASSERT_TRUE(Eventually([&] { return second.DefaultServer()->PollingForLackOfSubscription(); }));
    EXPECT_NE(second.DefaultServer()->StatusNote(), "");
    int id = capped.Submit("cq");
    ASSERT_GT(id, 0);
    // The same demand on both channels: a watcher cannot tell a subscription from polling by what
    // is reported.
    for (Watched* w : {&a, &b}) {
        Collected got;
        EXPECT_TRUE(WaitFor(*w->jobs, got, [&](const Collected& c) {
            return HasNumber(c, JOB_NOTIFY_FIELD_STATUS, static_cast<DWORD>(id),
                             [](DWORD) { return true; });
        }));
    }
    // Past the granted lease the first subscription still stands.
    auto firstServer = first.DefaultServer();
    ASSERT_TRUE(Eventually([&] { return firstServer->LeaseRenewals() >= 4; }));
    // Renewals prolonged the first subscription. A backend that relied on the lease it asked for,
    // not the shorter one it was granted, would have lost it and made another.
    EXPECT_EQ(firstServer->SubscriptionsCreated(), 1);
    Unwatch(a);
    Unwatch(b);
}

TEST_F(IppIntegration, APrintingJobRestartsFromTheStart)
{
    auto p = Open("device");
    ASSERT_TRUE(p);
    std::string ctl = g_cupsd->ControlFolder("device");
    // An earlier test may have left this file, and the first wait below would then end before the
    // device has started.
    std::remove((ctl + "/printing").c_str());
    int id = g_cupsd->Submit("device", false);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(Eventually([&] { return std::ifstream(ctl + "/printing").good(); }));
    // Removed while the job prints, so that its coming back can only mean a second start.
    std::remove((ctl + "/printing").c_str());
    ASSERT_EQ(p->SetJob(static_cast<DWORD>(id), 0, nullptr, JOB_CONTROL_RESTART), ERROR_SUCCESS);
    // The device is started again for the same job.
    EXPECT_TRUE(Eventually([&] { return std::ifstream(ctl + "/printing").good(); }));
    // Looked at after the second start: the job must not be left cancelled or held by the way it
    // was restarted.
    JobData j;
    ASSERT_EQ(p->GetJob(static_cast<DWORD>(id), j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & (JOB_STATUS_DELETED | JOB_STATUS_PAUSED));
    // Without this the device would go on waiting with the job in hand.
    std::ofstream(ctl + "/finish") << "\n";
    g_cupsd->Run("cancel -a device");
}

// Answers a request with the start of a reply, then one byte at a time,
// each well inside the per-wait limit, never reaching the end.
class TricklingServer
{
public:
    // Serves a single connection, on a port the kernel picks; the port stays 0 if listening fails.
    TricklingServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_fd, 4) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            m_nPort = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            // The request is read once and its content not looked at, as the same reply goes to
            // any request.
            char buf[4096];
            (void)!recv(c, buf, sizeof buf, 0);
            // The header promises 100000 bytes. At one byte every 50 ms that takes about 5000 s,
            // so the end does not come within the test. The closing zero of the text is left out
            // when it is sent.
            const char head[] = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                "Content-Length: 100000\r\n\r\n\x02\x00";
            (void)!send(c, head, sizeof head - 1, MSG_NOSIGNAL);
            // Ends when the destructor sets the flag or when the client has closed its side.
            // MSG_NOSIGNAL turns that second case into an error return, where a signal would end
            // the whole test program.
            while (!m_bStop && send(c, "\x01", 1, MSG_NOSIGNAL) == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            close(c);
        });
    }
    // The flag stops the sending loop, and the shutdown wakes the thread if no client ever came.
    // The listening socket is closed after the join, when the thread no longer uses it.
    ~TricklingServer()
    {
        m_bStop = true;
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    int Port() const { return m_nPort; }
    bool Stopped() const { return m_bStop; }

private:
    int m_fd = -1;
    int m_nPort = 0;
    // Set by the test's thread and read by the serving one, hence atomic.
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

TEST_F(IppIntegration, TheTimeLimitCoversAReplyCutShort)
{
    TricklingServer trickle;
    ASSERT_GT(trickle.Port(), 0);
    CIppOptions o;
    // Bytes come every 50 ms, so a limit of 400 ms that began anew with each byte would not run
    // out. The call ends only if the limit covers the request as a whole.
    o.dwRequestMs = 400;
    o.dwConnectMs = 400;
    CIppBackend b(g_cupsd->Server(), o);
    std::shared_ptr<CBackendPrinter> p;
    // A reply that does not finish in time counts as a server that is not there, just as one that
    // does not begin.
    EXPECT_EQ(b.OpenPrinter("\\\\127.0.0.1:" + std::to_string(trickle.Port()) + "\\q1", nullptr, p),
              RPC_S_SERVER_UNAVAILABLE);
    // Returned while the reply was still coming.
    EXPECT_FALSE(trickle.Stopped());
}

} // namespace

// A watched printer follows what is changed on the server by its tools and
// by the console's own Set as Default: its handler reads the printer again
// when the server reports the description, the location or the attributes
// changed, as it runs on a wait thread.
TEST_F(IppIntegration, AWatchedPrinterFollowsItsDescriptionLocationAndDefaultMark)
{
    std::string cfg = g_cupsd->Folder() + "/registry-details";
    setenv("PRESSLET_CONFIG_DIR", cfg.c_str(), 1);
    presslet::win32::ResetRegistry();
    ASSERT_TRUE(g_cupsd->AddFileQueue("details", "-m raw -D 'Old words' -L 'Room 1'"));
    ResetActiveBackend();
    ASSERT_TRUE(SetActiveBackend(std::move(m_backend)));
    {
        CPrinter printer("details", TRUE);
        ASSERT_TRUE(printer.IsValid());
        ASSERT_EQ(printer.GetPrinter(), S_OK);
        HANDLE hChange = printer.CreateWaitableHandle();
        ASSERT_NE(hChange, INVALID_HANDLE_VALUE);
        auto cached = [&](char* PRINTER_INFO_2::*field) {
            CCritSecLock lock(printer.m_cs);
            const char* s = printer.GetPrinterInfo().*field;
            return std::string(s != nullptr ? s : "");
        };
        // What the wait thread does, until the condition holds.
        auto follow = [&](const std::function<bool()>& done) {
            auto end = std::chrono::steady_clock::now() + kBound;
            while (!done()) {
                if (std::chrono::steady_clock::now() > end)
                    return false;
                if (WaitForSingleObject(hChange, 200) == WAIT_OBJECT_0)
                    printer.OnWaitableHandleSignaled(hChange, 0);
            }
            return true;
        };
        EXPECT_EQ(cached(&PRINTER_INFO_2::pComment), "Old words");
        // Let the subscription exist before the changes are made.
        ASSERT_TRUE(Eventually([&] {
            auto* b = dynamic_cast<CIppBackend*>(ActiveBackend());
            return b && b->DefaultServer()->SubscriptionId() != 0;
        }));

        struct Case {
            const char* what;
            const char* lpadmin;
            char* PRINTER_INFO_2::*field;
            const char* expected;
        } cases[] = {
            {"description", "-p details -D 'New words'", &PRINTER_INFO_2::pComment, "New words"},
            {"location", "-p details -L 'Floor 3'", &PRINTER_INFO_2::pLocation, "Floor 3"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_EQ(g_cupsd->Run(std::string("lpadmin ") + c.lpadmin), 0);
            EXPECT_TRUE(follow([&] { return cached(c.field) == c.expected; })) << cached(c.field);
        }

        // The console's own command: the mark arrives through the handler.
        ASSERT_FALSE(printer.GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT);
        EXPECT_EQ(printer.SetAsDefault(), 0);
        EXPECT_TRUE(
            follow([&] { return (printer.GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT) != 0; }));
        FindClosePrinterChangeNotification(hChange);
        printer.m_hWaitableHandle = INVALID_HANDLE_VALUE;
    }
    ResetActiveBackend();
    unsetenv("PRESSLET_CONFIG_DIR");
    presslet::win32::ResetRegistry();
}
