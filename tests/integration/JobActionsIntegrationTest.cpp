// SPDX-License-Identifier: Apache-2.0
// Moving jobs, the test page and the finished jobs against two private
// cupsd: what the backend does is read back with the CUPS tools.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLineEdit>

#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/TestCupsd.h"
#include "tests/support/WidgetApp.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobDeletion.h"
#include "ui/jobs/JobListView.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

// Borrowed from TwoCupsd and set only once both servers run and all four queues exist, so a
// non-null pair means the whole setup worked. The servers outlive the single tests: a job left
// behind by one test is seen by the next.
CTestCupsd* g_a = nullptr;
CTestCupsd* g_b = nullptr;
// Two different outcomes: text in g_sUnavailable makes each test skip, while g_sWhy is only the
// explanation printed when the setup was tried and failed.
std::string g_sUnavailable, g_sWhy;

// Both servers for the whole program, started once.
class TwoCupsd : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_sUnavailable = CTestCupsd::Unavailable();
        if (!g_sUnavailable.empty())
            return;
        m_a = std::make_unique<CTestCupsd>();
        m_b = std::make_unique<CTestCupsd>();
        // The second server keeps no files of finished jobs: they cannot be
        // printed again.
        // And one of its queues refuses every cancel, as a site's policy may.
        m_b->SetExtraConfig(
            "PreserveJobFiles No\n"
            "<Policy nocancel>\n"
            "  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit Cancel-Job>\n    AuthType Basic\n    Require user nobody-is-this\n"
            "    Order deny,allow\n  </Limit>\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n");
        // The extra configuration has to be in place before Start. If the first server fails, the
        // second is not started at all.
        if (!m_a->Start() || !m_b->Start()) {
            g_sWhy = m_a->Error() + " " + m_b->Error();
            return;
        }
        // HOME and CUPS_SERVERROOT point into the first server's folder, so that CUPS settings
        // looked up through them come from there and not from the user's own account.
        const std::string home = m_a->Folder() + "/home";
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        setenv("CUPS_SERVERROOT", m_a->Folder().c_str(), 1);
        // "locked" has to be on the second server, because the nocancel policy it names is defined
        // only in that server's configuration.
        if (!m_a->AddFileQueue("a1", "-m raw") || !m_a->AddFileQueue("a2", "-m raw") ||
            !m_b->AddFileQueue("b1", "-m raw") ||
            !m_b->AddFileQueue("locked", "-m raw -o printer-op-policy=nocancel")) {
            g_sWhy = "lpadmin failed: " + m_a->Error() + m_b->Error();
            return;
        }
        g_a = m_a.get();
        g_b = m_b.get();
    }
    void TearDown() override
    {
        // The borrowed pointers are cleared before the servers they point to are destroyed.
        g_a = g_b = nullptr;
        m_a.reset();
        m_b.reset();
    }

private:
    std::unique_ptr<CTestCupsd> m_a, m_b;
};

// The initialiser runs before main, so the environment is registered by the time the tests start.
// GoogleTest owns the object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

// Tries f at once, then every 50 ms. The deadline is looked at only after a failed try, so f runs
// at least once and a slow last call can pass the 30 seconds.
template <class F> bool Eventually(F f)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The job ids lpstat lists ("queue-id" at the start of each line).
std::set<DWORD> Ids(const std::string& lpstat, const std::string& queue)
{
    std::set<DWORD> out;
    std::istringstream in(lpstat);
    std::string line;
    // The dash keeps "a1" from also matching a queue "a10". For a line starting "a1-12 alice",
    // atol begins after the prefix and stops at the space, giving 12.
    const std::string prefix = queue + "-";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            out.insert(static_cast<DWORD>(std::atol(line.c_str() + prefix.size())));
    return out;
}

class JobActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion here ends SetUp, but TearDown still runs, then with no open
        // handles and no backend set by this test.
        if (!g_sUnavailable.empty())
            GTEST_SKIP() << "no private cupsd here: " << g_sUnavailable;
        ASSERT_TRUE(g_a && g_b) << "the private cupsd failed: " << g_sWhy;
        CIppOptions o;
        o.dwPollMs = 100;
        o.dwRequestMs = 5000;
        o.dwConnectMs = 2000;
        ResetActiveBackend();
        // The backend is built with the first server's address, so a bare name such as "a2" means
        // a queue there. Queues of the second server are opened by the full name that Name()
        // builds.
        ASSERT_TRUE(SetActiveBackend(std::make_unique<CIppBackend>(g_a->Server(), o)));
    }
    void TearDown() override
    {
        // The handles came from the active backend, so they are closed while it is still in place.
        for (HANDLE h : m_open)
            ClosePrinter(h);
        ResetActiveBackend();
    }
    static std::string Name(const CTestCupsd& c, const std::string& queue)
    {
        return "\\\\" + c.Server() + "\\" + queue;
    }
    HANDLE Open(const std::string& name)
    {
        HANDLE h = nullptr;
        // OpenPrinterA takes a pointer to non-const characters, hence the copy. A failed open is
        // recorded without stopping the test, and h then stays at its initial null unless the call
        // changed it.
        std::string n = name;
        EXPECT_TRUE(OpenPrinterA(n.data(), &h, nullptr)) << name << " " << GetLastError();
        m_open.push_back(h);
        return h;
    }
    static std::set<DWORD> Queued(const CTestCupsd& c, const std::string& queue)
    {
        std::string out;
        // Without -W, lpstat lists the jobs that are not completed, which includes held ones and
        // those waiting on a stopped queue.
        c.Run("lpstat -o " + queue, &out);
        return Ids(out, queue);
    }
    static std::set<DWORD> Finished(const CTestCupsd& c, const std::string& queue)
    {
        std::string out;
        c.Run("lpstat -W completed -o " + queue, &out);
        return Ids(out, queue);
    }
    std::vector<HANDLE> m_open;
};

TEST_F(JobActions, AMoveChangesBothQueuesAndAMoveToAnotherServerIsRefused)
{
    // The moves need a job that stays queued. The tests that want a job to finish pass false as
    // Submit's second argument instead.
    const DWORD id = static_cast<DWORD>(g_a->Submit("a1"));
    ASSERT_GT(id, 0u);
    HANDLE h = Open(Name(*g_a, "a1"));
    ASSERT_NE(h, nullptr);
    // Across servers: refused before anything is sent, the job stays.
    EXPECT_EQ(MoveJob(h, id, Name(*g_b, "b1")), ERROR_NOT_SAME_DEVICE);
    EXPECT_EQ(Queued(*g_a, "a1").count(id), 1u);
    EXPECT_TRUE(Queued(*g_b, "b1").empty());
    // To the other queue of its server, by either name of it.
    ASSERT_EQ(MoveJob(h, id, Name(*g_a, "a2")), ERROR_SUCCESS);
    EXPECT_EQ(Queued(*g_a, "a1").count(id), 0u);
    EXPECT_EQ(Queued(*g_a, "a2").count(id), 1u);
    HANDLE h2 = Open("a2");
    ASSERT_EQ(MoveJob(h2, id, "a1"), ERROR_SUCCESS);
    EXPECT_EQ(Queued(*g_a, "a1").count(id), 1u);
    // A job that is not on the printer it is moved from.
    EXPECT_NE(MoveJob(h2, id, "a1"), ERROR_SUCCESS);
    // The bulk delete test compares the whole contents of these queues, so this job must not stay
    // behind.
    g_a->Run("cancel " + std::to_string(id));
}

TEST_F(JobActions, TheTestPageIsAJobOfTheServerAndFinishes)
{
    HANDLE h = Open(Name(*g_b, "b1"));
    ASSERT_NE(h, nullptr);
    DWORD id = 0;
    ASSERT_EQ(PrintTestPage(h, &id), ERROR_SUCCESS);
    ASSERT_GT(id, 0u);
    // The raw queue on /dev/null prints it at once.
    EXPECT_TRUE(Eventually([&] { return Finished(*g_b, "b1").count(id) == 1; })) << "job " << id;
    std::string out;
    g_b->Run("lpstat -W completed -l -o b1", &out);
    EXPECT_NE(out.find("b1-" + std::to_string(id)), std::string::npos) << out;
}

TEST_F(JobActions, FinishedJobsAreTheServersInPagesAndOneWithItsFilesIsPrintedAgain)
{
    // More than a page of history on a2, beside other queues' jobs.
    std::set<DWORD> mine;
    // Every third job goes to a1: of 30 jobs, 10 land there and the other 20, collected in mine,
    // on a2.
    for (int i = 0; i < 30; ++i) {
        const int id = g_a->Submit(i % 3 == 0 ? "a1" : "a2", false);
        ASSERT_GT(id, 0);
        if (i % 3 != 0)
            mine.insert(static_cast<DWORD>(id));
    }
    // The pages below are read by offset, so the history must have stopped growing first. A job
    // finishing between two reads could shift the entries and make one appear twice.
    ASSERT_TRUE(Eventually([&] {
        const std::set<DWORD> done = Finished(*g_a, "a2");
        for (DWORD id : mine)
            if (!done.count(id))
                return false;
        return true;
    }));
    HANDLE h = Open("a2");
    std::vector<FinishedJobData> all;
    // Read in pages of seven, as the window reads in pages.
    for (DWORD first = 0;; first += 7) {
        std::vector<FinishedJobData> page;
        ASSERT_EQ(EnumFinishedJobs(h, first, 7, page), ERROR_SUCCESS);
        all.insert(all.end(), page.begin(), page.end());
        if (page.size() < 7)
            break;
    }
    std::set<DWORD> read;
    for (const FinishedJobData& f : all) {
        // A failed insert means that two pages held the same job. Missing jobs are caught by the
        // comparison with lpstat below, which covers the queue's whole history and not just the
        // jobs in mine.
        EXPECT_TRUE(read.insert(f.data.JobId).second) << "twice: " << f.data.JobId;
        EXPECT_EQ(f.data.PrinterName.value_or(""), "a2");
        EXPECT_TRUE(f.data.Status & JOB_STATUS_DELETED);
        EXPECT_NE(f.Completed.wYear, 0);
    }
    EXPECT_EQ(read, Finished(*g_a, "a2"));
    // Neighbours whose completion times have the same seconds field must be in falling job number:
    // 12 then 11 passes, 11 then 12 does not. Where the seconds differ, the numbers are not
    // compared.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_GE(all[i - 1].data.JobId > all[i].data.JobId ||
                      all[i - 1].Completed.wSecond != all[i].Completed.wSecond,
                  true);

    // The server keeps the files here: a finished job prints again under
    // its own number. Its queue is stopped first, so that the server holds
    // it where lpstat sees it.
    ASSERT_FALSE(all.empty());
    const FinishedJobData& again = all.front();
    EXPECT_TRUE(again.bFilesKept);
    ASSERT_EQ(g_a->Run("cupsdisable a2"), 0);
    // Level 0 with no job data means that only the control command is carried out.
    ASSERT_TRUE(SetJobA(h, again.data.JobId, 0, nullptr, JOB_CONTROL_RESTART)) << GetLastError();
    EXPECT_EQ(Queued(*g_a, "a2").count(again.data.JobId), 1u);
    ASSERT_EQ(g_a->Run("cupsenable a2"), 0);
    // The number was in the history before the restart too. The check above showed it back in the
    // queue, so finding it finished now means that it was printed a second time.
    EXPECT_TRUE(Eventually([&] { return Finished(*g_a, "a2").count(again.data.JobId) == 1; }));

    // Where the server kept no files, the read says so and the server
    // refuses to print the job again.
    const DWORD gone = static_cast<DWORD>(g_b->Submit("b1", false));
    ASSERT_GT(gone, 0u);
    ASSERT_TRUE(Eventually([&] { return Finished(*g_b, "b1").count(gone) == 1; }));
    HANDLE hb = Open(Name(*g_b, "b1"));
    std::vector<FinishedJobData> onB;
    ASSERT_EQ(EnumFinishedJobs(hb, 0, 1000, onB), ERROR_SUCCESS);
    // Without this flag the loop would pass silently if the job were missing from the list.
    bool bSeen = false;
    for (const FinishedJobData& f : onB) {
        if (f.data.JobId != gone)
            continue;
        bSeen = true;
        EXPECT_FALSE(f.bFilesKept);
    }
    EXPECT_TRUE(bSeen);
    EXPECT_FALSE(SetJobA(hb, gone, 0, nullptr, JOB_CONTROL_RESTART));
    EXPECT_EQ(Queued(*g_b, "b1").count(gone), 0u);
}

// A user's jobs found on two servers and deleted at once: every one goes
// but the one a queue's policy keeps, which is reported with its reason.
TEST_F(JobActions, ABulkDeleteOverTwoServersReportsTheJobItCouldNotDelete)
{
    // Qt picks its platform plugin when the application object is created, so this has to be set
    // earlier.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    viewtest::WidgetApp("jobactions_integration_test");
    const std::string dir = g_a->Folder() + "/window";
    mkdir(dir.c_str(), 0700);
    setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
    presslet::win32::ResetRegistry();
    doctest::CScriptedPrompt prompt;
    // The prompt and the services are locals installed through global setters. The previous ones
    // are kept and put back after the window has been taken down.
    IUserPrompt* oldPrompt = AfxSetUserPrompt(&prompt);
    doctest::CTestServices services;
    IAppServices* oldServices = SetAppServices(&services);

    // Eight jobs in all. Mallory has six: two on a1, one on a2, two on b1 and one on locked. Alice
    // has one on a1 and one on b1.
    std::set<DWORD> aliceA, aliceB;
    DWORD locked = 0;
    for (const char* q : {"a1", "a1", "a2"})
        ASSERT_GT(g_a->Submit(q, true, "-U mallory"), 0);
    aliceA.insert(static_cast<DWORD>(g_a->Submit("a1", true, "-U alice")));
    for (const char* q : {"b1", "b1"})
        ASSERT_GT(g_b->Submit(q, true, "-U mallory"), 0);
    locked = static_cast<DWORD>(g_b->Submit("locked", true, "-U mallory"));
    aliceB.insert(static_cast<DWORD>(g_b->Submit("b1", true, "-U alice")));
    ASSERT_GT(locked, 0u);

    {
        CHeadlessFrame frame;
        auto doc = std::make_unique<CTolvDoc>();
        doctest::CRecView rec;
        doc->AddView(&rec);
        frame.SetActiveView(&rec);
        frame.SetActiveDocument(doc.get());
        const std::string path = dir + "/w.ini";
        // One group, G, with the four queues of both servers under their full names. The filter
        // set on the view's document below selects it by that name.
        doctest::Spit(path, "[G]\r\n" + Name(*g_a, "a1") + "\r\n" + Name(*g_a, "a2") + "\r\n" +
                                Name(*g_b, "b1") + "\r\n" + Name(*g_b, "locked") + "\r\n");
        ASSERT_TRUE(doc->OpenDocumentFile(path));
        // The document reports the end of its start-up through a hint to its views, which rec
        // records. The filter is set only after that.
        ASSERT_TRUE(doctest::WaitFor([&] {
            return std::count(rec.hints.begin(), rec.hints.end(), HINT_INIT_FINISHED) >= 1;
        }));
        auto view = std::make_unique<CJobListView>(doc.get());
        view->resize(900, 400);
        ASSERT_EQ(doc->SetCurrentPrinterFilter("G", TRUE, TRUE), S_OK);
        ASSERT_TRUE(doctest::WaitFor([&] { return view->Model()->rowCount() == 8; }))
            << view->Model()->rowCount() << " rows; a: " << Queued(*g_a, "a1").size() << "+"
            << Queued(*g_a, "a2").size() << " b: " << Queued(*g_b, "b1").size() << "+"
            << Queued(*g_b, "locked").size();
        // The jobs were submitted as "mallory", so the match must ignore case. The rows are
        // counted at once, without a wait, so the filter has to take effect within setText.
        view->FindField()->setText(QStringLiteral("MALLORY"));
        ASSERT_EQ(view->Model()->rowCount(), 6);
        // Only the six rows left by the filter are to be selected; alice's two hidden jobs must
        // survive.
        view->List()->selectAll();
        view->OnCmdMsg(ID_DOCUMENT_DELETE_KEY, nullptr);
        // The deletion goes on after the command returns, and Deletion() is null again once it is
        // over.
        ASSERT_TRUE(doctest::WaitFor([&] { return view->Deletion() == nullptr; }));
        // One message for the whole run: the five successful deletions are not reported singly.
        ASSERT_EQ(prompt.messages.size(), 1u);
        const std::string& report = prompt.messages.front();
        EXPECT_EQ(report.rfind("One document could not be deleted:", 0), 0u) << report;
        EXPECT_NE(report.find("(job " + std::to_string(locked) + " on " + Name(*g_b, "locked")),
                  std::string::npos)
            << report;
        // The view was given a plain pointer to the document, so it goes first. rec is taken off
        // the list before the document is destroyed, because at the end of the block rec would die
        // before doc.
        view.reset();
        doc->RemoveView(&rec);
        doc.reset();
    }
    AfxSetUserPrompt(oldPrompt);
    SetAppServices(oldServices);
    // What the servers hold now: alice's jobs and the refused one.
    std::set<DWORD> a = Queued(*g_a, "a1"), a2 = Queued(*g_a, "a2");
    a.insert(a2.begin(), a2.end());
    EXPECT_EQ(a, aliceA);
    EXPECT_EQ(Queued(*g_b, "b1"), aliceB);
    EXPECT_EQ(Queued(*g_b, "locked"), std::set<DWORD>{locked});
    // Alice's jobs are cancelled for the sake of later tests. The locked one stays, as its queue
    // refuses the cancel.
    for (DWORD id : aliceA)
        g_a->Run("cancel " + std::to_string(id));
    for (DWORD id : aliceB)
        g_b->Run("cancel " + std::to_string(id));
}

} // namespace
