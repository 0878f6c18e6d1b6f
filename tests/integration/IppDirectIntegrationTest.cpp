// SPDX-License-Identifier: Apache-2.0
// IPP servers that are not cupsd, watched directly: an IPP Everywhere
// printer (ippeveprinter) and a printer application (lprint), beside
// private cupsds.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/MprServers.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/WinSpool.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestIppServers.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScriptedIppServer.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::spooler::ipp::CIppServer;
using presslet::spooler::ipp::CIppServerKind;
using presslet::test::CScriptedIppServer;
using presslet::test::CTestCupsd;
using presslet::test::CTestEvePrinter;
using presslet::test::CTestLprint;
using presslet::test::RunResult;
using presslet::test::SubmitIppJob;

namespace {

constexpr auto kBound = std::chrono::seconds(30);

template <class F> bool Eventually(F f)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Each server starts when a test first needs it and once per program.
struct Servers {
    std::unique_ptr<CTestEvePrinter> eve;
    std::unique_ptr<CTestLprint> lprint;
    std::unique_ptr<CTestCupsd> cupsd[2];
    std::string why; // of the last start that failed
};
Servers& All()
{
    static Servers s;
    return s;
}

class ServersEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        Servers& s = All();
        s.eve.reset();
        s.lprint.reset();
        s.cupsd[0].reset();
        s.cupsd[1].reset();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

// The lprint printers every test may use.
const char* const kLabel = "Label1";
const char* const kSpaced = "Test Printer";

CTestEvePrinter* Eve()
{
    Servers& s = All();
    if (!s.eve) {
        s.eve = std::make_unique<CTestEvePrinter>();
        if (!s.eve->Start("Presslet Eve"))
            s.why = s.eve->Error();
    }
    return s.eve->Port() && CTestCupsd::LoopbackAccepts(s.eve->Port()) ? s.eve.get() : nullptr;
}

CTestLprint* Lprint()
{
    Servers& s = All();
    if (!s.lprint) {
        s.lprint = std::make_unique<CTestLprint>();
        if (!s.lprint->Start() || !s.lprint->AddPrinter(kLabel) || !s.lprint->AddPrinter(kSpaced))
            s.why = s.lprint->Error();
    }
    return s.why.empty() || CTestCupsd::LoopbackAccepts(s.lprint->Port()) ? s.lprint.get()
                                                                          : nullptr;
}

CTestCupsd* Cupsd(int i)
{
    Servers& s = All();
    if (!s.cupsd[i]) {
        s.cupsd[i] = std::make_unique<CTestCupsd>();
        const std::string queue = i == 0 ? "front" : "back";
        if (!s.cupsd[i]->Start() || !s.cupsd[i]->AddFileQueue(queue, "-m raw"))
            s.why = s.cupsd[i]->Error();
    }
    return s.cupsd[i]->Running() ? s.cupsd[i].get() : nullptr;
}

#define NEED(server, unavailable)                                                                  \
    do {                                                                                           \
        if (const std::string why = unavailable; !why.empty())                                     \
            GTEST_SKIP() << why;                                                                   \
        ASSERT_TRUE(server) << All().why;                                                          \
    } while (0)

// ---------------------------------------------------------------------------

TEST(IppDirectFixtures, EachServerTakesJobsAtItsOwnPrinterUri)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    NEED(Eve(), CTestEvePrinter::Unavailable());
    std::string error;
    // A held job stays where a test can watch it; a free one on lprint's
    // /dev/null or ippeveprinter's /bin/true is done within a second.
    EXPECT_GT(presslet::test::SubmitIppJob(Lprint()->Uri(kLabel), "application/vnd.zebra-zpl", true,
                                           &error),
              0)
        << error << Lprint()->Log();
    EXPECT_GT(presslet::test::SubmitIppJob(Lprint()->Uri(kSpaced), "application/vnd.zebra-zpl",
                                           false, &error),
              0)
        << error << Lprint()->Log();
    EXPECT_GT(presslet::test::SubmitIppJob(Eve()->Uri(), "application/pdf", false, &error), 0)
        << error << Eve()->Log();
    // The guessed resource of a name that is not there is refused.
    EXPECT_EQ(presslet::test::SubmitIppJob(Lprint()->Uri("Nobody"), "application/vnd.zebra-zpl",
                                           false, &error),
              0);
}

// ---------------------------------------------------------------------------
// The backend, watching directly.

std::shared_ptr<CNotifyChannel> JobChannel()
{
    std::vector<WORD> fields{JOB_NOTIFY_FIELD_STATUS};
    for (WORD f = JOB_NOTIFY_FIELD_PRINTER_NAME; f <= JOB_NOTIFY_FIELD_BYTES_PRINTED; ++f)
        fields.push_back(f);
    PRINTER_NOTIFY_OPTIONS_TYPE t{};
    t.Type = JOB_NOTIFY_TYPE;
    t.Count = static_cast<DWORD>(fields.size());
    t.pFields = fields.data();
    PRINTER_NOTIFY_OPTIONS o{};
    o.Version = 2;
    o.Count = 1;
    o.pTypes = &t;
    return std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB, &o);
}

// The last status each job was reported with, as the channel tells it.
struct JobStates {
    std::map<DWORD, DWORD> status;
    bool discarded = false;
};

// Takes what the channel reports until pred holds or the bound passes.
bool WaitFor(CNotifyChannel& ch, JobStates& got, const std::function<bool(const JobStates&)>& pred)
{
    const auto end = std::chrono::steady_clock::now() + kBound;
    for (;;) {
        CNotifyChannel::Block b = ch.Take();
        if (b.dwFlags & PRINTER_NOTIFY_INFO_DISCARDED)
            got.discarded = true;
        for (const auto& i : b.items)
            if (i.Type == JOB_NOTIFY_TYPE && i.Field == JOB_NOTIFY_FIELD_STATUS && !i.bBuffer)
                got.status[i.Id] = i.adwData[0];
        if (pred(got))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        pollfd p{ch.WaitFd(), POLLIN, 0};
        poll(&p, 1, 100);
    }
}

bool Reported(const JobStates& s, DWORD id, const std::function<bool(DWORD)>& ok)
{
    auto it = s.status.find(id);
    return it != s.status.end() && ok(it->second);
}

CIppOptions FastOptions()
{
    CIppOptions o;
    o.dwPollMs = 100;
    o.dwFallbackMs = 300;
    o.dwRequestMs = 5000;
    o.dwConnectMs = 2000;
    o.dwRetryMs = 300;
    return o;
}

std::string Remote(const std::string& server, const std::string& printer)
{
    return "\\\\" + server + "\\" + printer;
}

TEST(IppDirect, APrinterApplicationIsFollowedByItsSubscriptionAndTakesEveryCommand)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    CIppBackend backend(Lprint()->Server(), FastOptions());
    std::shared_ptr<CBackendPrinter> printer;
    // The name with a space, in the remote form a group file holds.
    ASSERT_EQ(backend.OpenPrinter(Remote(Lprint()->Server(), kSpaced), nullptr, printer),
              ERROR_SUCCESS);
    PrinterData info;
    ASSERT_EQ(printer->GetPrinter(info), ERROR_SUCCESS);
    EXPECT_EQ(info.PrinterName, Remote(Lprint()->Server(), kSpaced));
    auto channel = JobChannel();
    channel->m_printer = printer;
    ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);
    auto server = backend.DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->SubscriptionId() != 0; })) << Lprint()->Log();
    EXPECT_EQ(server->ServerKind(), CIppServerKind::Kind::Application);
    EXPECT_FALSE(server->PollingForLackOfSubscription());

    // Paused, the printer keeps every job queued, so each state is seen.
    ASSERT_EQ(printer->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), ERROR_SUCCESS);
    ASSERT_EQ(printer->GetPrinter(info), ERROR_SUCCESS);
    EXPECT_TRUE(info.Status & PRINTER_STATUS_PAUSED);

    std::string error;
    const int id = SubmitIppJob(Lprint()->Uri(kSpaced), "application/vnd.zebra-zpl", false, &error);
    ASSERT_GT(id, 0) << error;
    const DWORD job = static_cast<DWORD>(id);
    JobStates got;
    ASSERT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return !(st & JOB_STATUS_DELETED); });
    })) << "added";
    ASSERT_EQ(printer->SetJob(job, 0, nullptr, JOB_CONTROL_PAUSE), ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return (st & JOB_STATUS_PAUSED) != 0; });
    })) << "held";
    ASSERT_EQ(printer->SetJob(job, 0, nullptr, JOB_CONTROL_RESUME), ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return !(st & JOB_STATUS_PAUSED); });
    })) << "released";
    JobData j;
    ASSERT_EQ(printer->GetJob(job, j), ERROR_SUCCESS);
    EXPECT_EQ(j.PrinterName, kSpaced);
    ASSERT_EQ(printer->SetJob(job, 0, nullptr, JOB_CONTROL_CANCEL), ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return (st & JOB_STATUS_DELETED) != 0; });
    })) << "cancelled";

    // A job from outside arrives by the subscription alone.
    const int outside =
        SubmitIppJob(Lprint()->Uri(kSpaced), "application/vnd.zebra-zpl", true, &error);
    ASSERT_GT(outside, 0) << error;
    EXPECT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, static_cast<DWORD>(outside),
                        [](DWORD st) { return (st & JOB_STATUS_PAUSED) != 0; });
    })) << "added from outside, held";
    EXPECT_FALSE(server->PollingForLackOfSubscription());
    EXPECT_EQ(printer->SetJob(static_cast<DWORD>(outside), 0, nullptr, JOB_CONTROL_CANCEL),
              ERROR_SUCCESS);
    ASSERT_EQ(printer->SetPrinter(0, nullptr, PRINTER_CONTROL_RESUME), ERROR_SUCCESS);
    ASSERT_EQ(printer->GetPrinter(info), ERROR_SUCCESS);
    EXPECT_FALSE(info.Status & PRINTER_STATUS_PAUSED);
    printer->UnwatchChanges(channel);
}

TEST(IppDirect, JobsOfTheSameNumberOnTwoPrintersOfOneApplicationStayApart)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    // Each printer numbers its own jobs: one of each with the same number.
    std::string error;
    int a = SubmitIppJob(Lprint()->Uri(kLabel), "application/vnd.zebra-zpl", true, &error);
    int b = SubmitIppJob(Lprint()->Uri(kSpaced), "application/vnd.zebra-zpl", true, &error);
    for (int i = 0; i < 50 && a > 0 && b > 0 && a != b; ++i) {
        int& lower = a < b ? a : b;
        lower = SubmitIppJob(Lprint()->Uri(&lower == &a ? kLabel : kSpaced),
                             "application/vnd.zebra-zpl", true, &error);
    }
    ASSERT_TRUE(a > 0 && a == b) << error << " " << a << " " << b;
    const DWORD id = static_cast<DWORD>(a);

    CIppBackend backend(Lprint()->Server(), FastOptions());
    std::shared_ptr<CBackendPrinter> label, spaced;
    ASSERT_EQ(backend.OpenPrinter(Remote(Lprint()->Server(), kLabel), nullptr, label),
              ERROR_SUCCESS);
    ASSERT_EQ(backend.OpenPrinter(Remote(Lprint()->Server(), kSpaced), nullptr, spaced),
              ERROR_SUCCESS);
    auto labelChannel = JobChannel(), spacedChannel = JobChannel();
    labelChannel->m_printer = label;
    spacedChannel->m_printer = spaced;
    ASSERT_EQ(label->WatchChanges(labelChannel), ERROR_SUCCESS);
    ASSERT_EQ(spaced->WatchChanges(spacedChannel), ERROR_SUCCESS);
    ASSERT_TRUE(Eventually([&] { return backend.DefaultServer()->SubscriptionId() != 0; }));

    // Read while the mirror follows the server: each queue has its own.
    const auto jobsOf = [](CBackendPrinter& p) {
        std::vector<JobData> jobs;
        EXPECT_EQ(p.EnumJobs(0, 100, jobs), ERROR_SUCCESS);
        std::set<DWORD> ids;
        for (const JobData& j : jobs)
            ids.insert(j.JobId);
        return ids;
    };
    ASSERT_TRUE(Eventually([&] { return jobsOf(*label).count(id) && jobsOf(*spaced).count(id); }));
    JobData j;
    ASSERT_EQ(label->GetJob(id, j), ERROR_SUCCESS);
    EXPECT_EQ(j.JobId, id);
    EXPECT_EQ(j.PrinterName, kLabel);
    ASSERT_EQ(spaced->GetJob(id, j), ERROR_SUCCESS);
    EXPECT_EQ(j.PrinterName, kSpaced);

    // The one cancelled is gone from its printer only, and its printer's
    // watcher alone hears of it, under the number people know.
    ASSERT_EQ(label->SetJob(id, 0, nullptr, JOB_CONTROL_CANCEL), ERROR_SUCCESS);
    JobStates got;
    EXPECT_TRUE(WaitFor(*labelChannel, got, [&](const JobStates& s) {
        return Reported(s, id, [](DWORD st) { return (st & JOB_STATUS_DELETED) != 0; });
    }));
    EXPECT_TRUE(Eventually([&] { return jobsOf(*label).count(id) == 0; }));
    EXPECT_EQ(jobsOf(*spaced).count(id), 1u);
    ASSERT_EQ(spaced->GetJob(id, j), ERROR_SUCCESS);
    EXPECT_FALSE(j.Status & JOB_STATUS_DELETED);
    JobStates other;
    for (CNotifyChannel::Block blk = spacedChannel->Take(); !blk.items.empty();
         blk = spacedChannel->Take())
        for (const auto& i : blk.items)
            if (i.Field == JOB_NOTIFY_FIELD_STATUS && !i.bBuffer)
                other.status[i.Id] = i.adwData[0];
    EXPECT_FALSE(Reported(other, id, [](DWORD st) { return (st & JOB_STATUS_DELETED) != 0; }));
    EXPECT_EQ(spaced->SetJob(id, 0, nullptr, JOB_CONTROL_CANCEL), ERROR_SUCCESS);
    label->UnwatchChanges(labelChannel);
    spaced->UnwatchChanges(spacedChannel);
}

TEST(IppDirect, AnIppEverywherePrinterIsPolledAndRefusesWhatItDoesNotOffer)
{
    NEED(Eve(), CTestEvePrinter::Unavailable());
    CIppBackend backend(Eve()->Server(), FastOptions());
    std::shared_ptr<CBackendPrinter> printer;
    ASSERT_EQ(backend.OpenPrinter(Remote(Eve()->Server(), Eve()->Name()), nullptr, printer),
              ERROR_SUCCESS);
    auto channel = JobChannel();
    channel->m_printer = printer;
    ASSERT_EQ(printer->WatchChanges(channel), ERROR_SUCCESS);
    auto server = backend.DefaultServer();
    ASSERT_TRUE(Eventually([&] { return server->PollingForLackOfSubscription(); }));
    EXPECT_EQ(server->ServerKind(), CIppServerKind::Kind::Printer);
    EXPECT_NE(server->StatusNote().find("Live updates by polling"), std::string::npos);

    // It takes one job at a time, which prints for a few seconds.
    std::string error;
    const int id = SubmitIppJob(Eve()->Uri(), "application/pdf", false, &error);
    ASSERT_GT(id, 0) << error;
    const DWORD job = static_cast<DWORD>(id);
    JobStates got;
    ASSERT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return !(st & JOB_STATUS_DELETED); });
    })) << "added";

    // What the printer does not list is refused here, and nothing is sent.
    const int before = server->RequestCount();
    std::string why;
    EXPECT_FALSE(server->TakesCommand(Eve()->Name(), false, PRINTER_CONTROL_PAUSE, &why));
    EXPECT_NE(why.find("Pause-Printer"), std::string::npos) << why;
    EXPECT_EQ(printer->SetPrinter(0, nullptr, PRINTER_CONTROL_PAUSE), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(server->TakesCommand(Eve()->Name(), true, JOB_CONTROL_PAUSE, &why));
    EXPECT_NE(why.find("Hold-Job"), std::string::npos) << why;
    EXPECT_TRUE(server->TakesCommand(Eve()->Name(), true, JOB_CONTROL_CANCEL, nullptr));
    EXPECT_EQ(printer->SetJob(job, 0, nullptr, JOB_CONTROL_PAUSE), ERROR_NOT_SUPPORTED);
    EXPECT_LE(server->RequestCount() - before, 1) << "only the job's read, no command";

    ASSERT_EQ(printer->SetJob(job, 0, nullptr, JOB_CONTROL_CANCEL), ERROR_SUCCESS);
    EXPECT_TRUE(WaitFor(*channel, got, [&](const JobStates& s) {
        return Reported(s, job, [](DWORD st) { return (st & JOB_STATUS_DELETED) != 0; });
    })) << "cancelled";
    printer->UnwatchChanges(channel);
}

TEST(IppDirect, TheNetworkShowsEachPrinterOfADeviceOrPrinterApplication)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    NEED(Eve(), CTestEvePrinter::Unavailable());
    CIppBackend backend(Lprint()->Server(), FastOptions());
    const auto children = [&](const std::string& server) {
        NetResourceData parent;
        parent.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
        parent.RemoteName = "\\\\" + server;
        std::vector<NetResourceData> out;
        EXPECT_EQ(backend.EnumNetResources(&parent, RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, out),
                  ERROR_SUCCESS);
        std::vector<std::string> names;
        for (const NetResourceData& r : out)
            names.push_back(r.RemoteName.value_or(std::string()));
        return names;
    };
    // Neither says it shares them: each serves them all on the network.
    EXPECT_EQ(children(Lprint()->Server()),
              (std::vector<std::string>{Remote(Lprint()->Server(), kLabel),
                                        Remote(Lprint()->Server(), kSpaced)}));
    EXPECT_EQ(children(Eve()->Server()),
              std::vector<std::string>{Remote(Eve()->Server(), Eve()->Name())});
    // Each one so named opens.
    for (const std::string& name : children(Lprint()->Server())) {
        std::shared_ptr<CBackendPrinter> p;
        EXPECT_EQ(backend.OpenPrinter(name, nullptr, p), ERROR_SUCCESS) << name;
    }
}

// ---------------------------------------------------------------------------
// presslet --list, as an administrator runs it.

RunResult Presslet(const QStringList& args, const std::string& configDir)
{
    static int argc = 1;
    static char arg0[] = "ipp_direct_integration_test";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(configDir));
    return presslet::test::RunProgram(PRESSLET_BIN, args, env);
}

std::string ConfigDir()
{
    char tmpl[] = "/tmp/presslet-direct-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    return dir ? std::string(dir) + "/config" : std::string("/tmp/presslet-direct-config");
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(IppDirectList, EachServerListsItsPrintersAndJobs)
{
    NEED(Lprint(), CTestLprint::Unavailable());
    NEED(Eve(), CTestEvePrinter::Unavailable());
    std::string error;
    ASSERT_GT(SubmitIppJob(Lprint()->Uri(kLabel), "application/vnd.zebra-zpl", true, &error), 0)
        << error;
    ASSERT_GT(SubmitIppJob(Eve()->Uri(), "application/pdf", false, &error), 0) << error;
    const std::string config = ConfigDir();

    const RunResult l = Presslet(
        {"--list", "--spooler", QString::fromStdString("ipp:" + Lprint()->Server())}, config);
    EXPECT_EQ(l.code, 0) << l.out << l.err;
    EXPECT_TRUE(Has(l.out, "Server \\\\" + Lprint()->Server())) << l.out;
    for (const char* part : {"Label1", "Test Printer", "presslet-test", "Paused"})
        EXPECT_TRUE(Has(l.out, part)) << part << "\n" << l.out;
    EXPECT_EQ(l.err, "");

    const RunResult e =
        Presslet({"--list", "--spooler", QString::fromStdString("ipp:" + Eve()->Server())}, config);
    EXPECT_EQ(e.code, 0) << e.out << e.err;
    for (const std::string& part : {Eve()->Name(), std::string("presslet-test")})
        EXPECT_TRUE(Has(e.out, part)) << part << "\n" << e.out;

    // The job's time is the server's clock time, not its up-time.
    const RunResult j = Presslet(
        {"--list", "--json", "--spooler", QString::fromStdString("ipp:" + Lprint()->Server())},
        config);
    ASSERT_EQ(j.code, 0) << j.err;
    const QJsonArray printers = QJsonDocument::fromJson(QByteArray::fromStdString(j.out))
                                    .object()["servers"]
                                    .toArray()[0]
                                    .toObject()["printers"]
                                    .toArray();
    bool dated = false;
    for (const QJsonValue& p : printers)
        for (const QJsonValue& job : p.toObject()["jobs"].toArray()) {
            const QDateTime at =
                QDateTime::fromString(job.toObject()["submittedAt"].toString(), Qt::ISODate);
            dated |= std::abs(at.secsTo(QDateTime::currentDateTimeUtc())) < 600;
            // A job's URI is its printer's and its number.
            EXPECT_EQ(job.toObject()["uri"].toString().toStdString(),
                      p.toObject()["uri"].toString().toStdString() + "/" +
                          std::to_string(job.toObject()["id"].toInt()));
        }
    EXPECT_TRUE(dated) << j.out;
    // Each printer's URI is where the server has it, not CUPS's path.
    std::set<std::string> uris;
    for (const QJsonValue& p : printers)
        uris.insert(p.toObject()["uri"].toString().toStdString());
    EXPECT_EQ(uris,
              (std::set<std::string>{"ipp://" + Lprint()->Server() + "/ipp/print/Label1",
                                     "ipp://" + Lprint()->Server() + "/ipp/print/Test_Printer"}))
        << j.out;
}

TEST(IppDirectList, OtherKindsOfServerAmongTwoCupsdLeaveTheirAnswersWhole)
{
    NEED(Cupsd(0), CTestCupsd::Unavailable());
    NEED(Cupsd(1), CTestCupsd::Unavailable());
    NEED(Lprint(), CTestLprint::Unavailable());
    NEED(Eve(), CTestEvePrinter::Unavailable());
    // A server that answers every request with "no such thing".
    CScriptedIppServer nothing([](ipp_t* request, const std::string&) {
        presslet::test::ScriptedReply r;
        r.ipp = CScriptedIppServer::Response(request, IPP_STATUS_ERROR_NOT_FOUND);
        return r;
    });
    const std::string config = ConfigDir();
    // The named servers of the settings, as the Network tab keeps them.
    mkdir(config.substr(0, config.rfind('/')).c_str(), 0700);
    setenv("PRESSLET_CONFIG_DIR", config.c_str(), 1);
    presslet::win32::ResetRegistry();
    for (const std::string& s : {Cupsd(1)->Server(), Lprint()->Server(), Eve()->Server()})
        ASSERT_EQ(presslet::win32::AddNamedServer(s), ERROR_SUCCESS) << s;
    const QStringList args{"--list", "--spooler",
                           QString::fromStdString("ipp:" + Cupsd(0)->Server())};

    const RunResult all = Presslet(args, config);
    EXPECT_EQ(all.code, 0) << all.out << all.err;
    for (const char* part : {"front", "back", "Label1", "Test Printer", "Presslet Eve"})
        EXPECT_TRUE(Has(all.out, part)) << part << "\n" << all.out;

    ASSERT_EQ(presslet::win32::AddNamedServer(nothing.Address()), ERROR_SUCCESS);
    const RunResult one = Presslet(args, config);
    EXPECT_EQ(one.code, 5) << one.out << one.err;
    for (const char* part : {"front", "back", "Label1", "Test Printer", "Presslet Eve"})
        EXPECT_TRUE(Has(one.out, part)) << part << "\n" << one.out;
    EXPECT_TRUE(Has(one.err, "presslet: \\\\" + nothing.Address() +
                                 ": The server answered, but has no printer list"))
        << one.err;
    EXPECT_FALSE(Has(one.err, "does not answer")) << one.err;
    EXPECT_FALSE(Has(one.err, "printer name is not valid")) << one.err;
    presslet::win32::ResetRegistry();
}

} // namespace
