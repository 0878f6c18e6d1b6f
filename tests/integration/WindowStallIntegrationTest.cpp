// SPDX-License-Identifier: Apache-2.0
// The window against a private cupsd that stops answering (SIGSTOP): the
// printers of a folder on it are chosen while it is stopped, and the window
// must go on handling its events; the jobs come once the server answers,
// and only those of the filter chosen last.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "platform/framework/Prompt.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/TestCupsd.h"
#include "tests/support/WidgetApp.h"
#include "ui/MainFrm.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/SplashWnd.h"
#include "ui/controls/StaticEx.h"
#include "ui/jobs/JobListView.h"
#include "ui/tree/WatchTreeView.h"

using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CTestCupsd;

namespace {

QApplication& App()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return viewtest::WidgetApp("window_stall_integration_test");
}

using doctest::WaitFor;

// Every question is answered No; nothing is expected to ask.
class CNoPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        ADD_FAILURE() << "unexpected message: " << text;
        return IDNO;
    }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string&) override
    {
        return FALSE;
    }
};

class WindowStall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = CTestCupsd::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << "no private cupsd here: " << why;
        App();
        char tmpl[] = "/tmp/presslet-stall-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        setenv("PRESSLET_CONFIG_DIR", dir.c_str(), 1);
        presslet::win32::ResetRegistry();
        oldPrompt = AfxSetUserPrompt(&prompt);

        ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
        for (const char* q : {"q1", "q2"})
            ASSERT_TRUE(cupsd.AddFileQueue(q, "-m raw")) << cupsd.Error();
        for (const char* q : {"q1", "q1", "q2"})
            ASSERT_GT(cupsd.Submit(q), 0);

        // No request gives up while the test holds the server: the window
        // has to do without it for as long as it is stopped.
        CIppOptions o;
        o.dwPollMs = 100;
        o.dwRequestMs = RequestMs();
        o.dwConnectMs = 5000;
        presslet::spooler::ResetActiveBackend();
        auto owned = std::make_unique<CIppBackend>(cupsd.Server(), o);
        backend = owned.get();
        ASSERT_TRUE(presslet::spooler::SetActiveBackend(std::move(owned)));

        const std::string file = dir + "/w.ini";
        std::ofstream(file) << "[Empty]\r\n[Other]\r\nq2\r\n[Stalled]\r\nq1\r\n";
        CSplashWnd::EnableSplashScreen(false);
        app = std::make_unique<CTolvApp>();
        app->m_bShowSplash = false;
        app->m_makeFrame = [](CDocument& d) -> std::unique_ptr<CFrameWnd> {
            return std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
        };
        app->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
        app->m_cmdInfo.m_strFileName = file;
        ASSERT_TRUE(app->InitInstance());
        Frame()->resize(800, 500);
        Frame()->show();
        // Every printer opened, as at the end of start-up.
        ASSERT_TRUE(WaitFor([&] {
            for (const char* q : {"q1", "q2"}) {
                CPrinter* p = Doc()->FindPrinter(q);
                if (p == nullptr || !p->IsValid())
                    return false;
            }
            return !Doc()->IsInitRunning();
        }));
        tree = dynamic_cast<CWatchTreeView*>(Frame()->MainView()->PrinterList()->TreeWidget());
        jobs = dynamic_cast<CJobListView*>(Frame()->MainView()->JobList());
        ASSERT_TRUE(tree && jobs);
        tree->SelectItemByName("Empty", TRUE);
        ASSERT_TRUE(WaitFor([&] { return Doc()->GetCurrentFilter(nullptr) == "Empty"; }));
    }

    void TearDown() override
    {
        Continue();
        if (app) {
            app->ExitInstance();
            app.reset();
        }
        presslet::spooler::ResetActiveBackend();
        if (oldPrompt != nullptr)
            AfxSetUserPrompt(oldPrompt);
        cupsd.Stop();
    }

    virtual DWORD RequestMs() const { return 600000; }

    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    CTolvDoc* Doc() const { return static_cast<CTolvDoc*>(app->GetDocument()); }
    std::string Title() const
    {
        return Frame()->MainView()->TitleLabel()->GetWindowText().toStdString();
    }

    // Stops the server, then waits for a request to be sent to it: from
    // then on the backend's own thread for that server waits on it, and so
    // would every call that asks the server anything.
    void Stop()
    {
        const int nBefore = backend->DefaultServer()->RequestCount();
        ASSERT_EQ(kill(cupsd.Pid(), SIGSTOP), 0);
        bStopped = true;
        ASSERT_TRUE(WaitFor([&] { return backend->DefaultServer()->RequestCount() > nBefore; }));
    }
    void Continue()
    {
        if (bStopped.exchange(false))
            kill(cupsd.Pid(), SIGCONT);
    }

    // Chooses a tree item while the server is stopped and checks that the
    // window handles its events before the server answers again: a timer
    // of this thread must fire. Should it not, the server is continued
    // after a long wait, so that the test ends, and the test fails.
    void ChooseWhileStopped(const char* name, BOOL bFolder)
    {
        std::atomic<int> ticks{0};
        std::atomic<bool> bSeen{false};
        std::atomic<bool> bRescued{false};
        std::thread rescue([&] {
            for (int i = 0; i < 3000 && !bSeen; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!bSeen && bStopped) {
                bRescued = true;
                Continue();
            }
        });
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        tree->SelectItemByName(name, bFolder);
        const bool bTicked = WaitFor([&] { return ticks >= 5; });
        bSeen = true;
        rescue.join();
        EXPECT_TRUE(bTicked);
        EXPECT_FALSE(bRescued) << "the window waited for the stopped server";
        EXPECT_EQ(Title(), name);
        // It paints too.
        EXPECT_FALSE(Frame()->grab().isNull());
    }

    std::string dir;
    CNoPrompt prompt;
    IUserPrompt* oldPrompt = nullptr;
    CTestCupsd cupsd;
    CIppBackend* backend = nullptr;
    std::atomic<bool> bStopped{false};
    std::unique_ptr<CTolvApp> app;
    CWatchTreeView* tree = nullptr;
    CJobListView* jobs = nullptr;
};

} // namespace

TEST_F(WindowStall, AFolderOnAStoppedServerLeavesTheWindowRunning)
{
    Stop();
    ASSERT_NO_FATAL_FAILURE(ChooseWhileStopped("Stalled", TRUE));
    EXPECT_EQ(jobs->Model()->rowCount(), 0);
    Continue();
    ASSERT_TRUE(WaitFor([&] { return jobs->Model()->rowCount() == 2; }));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(jobs->Model()->JobAt(r)->m_printer.GetPrinterName(), "q1");
}

// The logs of a filter left while its server was stopped never show: the
// list holds the jobs of the filter chosen last, and only those.
TEST_F(WindowStall, AFilterLeftWhileTheServerIsStoppedNeverShows)
{
    Stop();
    ASSERT_NO_FATAL_FAILURE(ChooseWhileStopped("Stalled", TRUE));
    ASSERT_NO_FATAL_FAILURE(ChooseWhileStopped("q2", FALSE));
    Continue();
    ASSERT_TRUE(WaitFor([&] { return jobs->Model()->rowCount() >= 1; }));
    // Every worker is done, the one of the left filter too, and what they
    // handed over has been handled.
    ASSERT_TRUE(WaitFor([&] { return Doc()->m_jobLogs.WorkersRunning() == 0; }));
    QApplication::processEvents();
    ASSERT_EQ(jobs->Model()->rowCount(), 1);
    EXPECT_EQ(jobs->Model()->JobAt(0)->m_printer.GetPrinterName(), "q2");
    EXPECT_EQ(Doc()->m_jobLogs.GetLogCount(), 1u);
    EXPECT_EQ(Title(), "q2");
}

// With the usual kind of time limit the stopped server's requests give up:
// its printer says that it is out of reach, and its folder shows no jobs,
// while the window goes on.
class WindowStallWithLimits : public WindowStall
{
protected:
    DWORD RequestMs() const override { return 1500; }
};

TEST_F(WindowStallWithLimits, TheStoppedServersPrinterSaysItIsOutOfReach)
{
    Stop();
    ASSERT_NO_FATAL_FAILURE(ChooseWhileStopped("Stalled", TRUE));
    CPrinter* p = Doc()->FindPrinter("q1");
    ASSERT_NE(p, nullptr);
    // A watched printer whose server went away is "Not Available"; one that
    // could not be opened at all is "<Unable to connect>".
    auto status = [&] {
        CCritSecLock lock(p->m_cs);
        return p->GetStatusText();
    };
    ASSERT_TRUE(WaitFor([&] {
        const std::string s = status();
        return s == "<Unable to connect>" || s.find("Not Available") != std::string::npos;
    })) << status();
    ASSERT_TRUE(WaitFor([&] { return !Doc()->m_jobLogs.IsMakingLogs(); }));
    EXPECT_EQ(jobs->Model()->rowCount(), 0);
    EXPECT_EQ(Title(), "Stalled");
}
