// SPDX-License-Identifier: Apache-2.0
// Renaming printers against two private cupsd: the console's own and a
// remote one whose policy asks for an account for every change. A rename
// keeps every setting, takes the pending (held) jobs along, takes the old
// queue's place in its classes and as the server's default, and leaves no
// old queue; the open workspace's folders follow the new name. A rename the
// server stops half way (a queue whose policy refuses moving its jobs), or
// the user cancels between steps, leaves the old queue as it was, with its
// jobs, and no new one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/PrinterRename.h"
#include "core/Printer.h"
#include "dialogs/RenameProgressWnd.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestWorkspace.h"
#include "tests/integration/TwoServers.h"

using namespace presslet::spooler;
using namespace presslet::test;
using Step = CPrinterRename::Step;
using State = CPrinterRename::State;

namespace {

// Every change needs an account; no account may move the jobs of the queue
// "stuck" (a loopback client passes any address rule, so the refusal is by
// user).
const char* const kPolicy = "DefaultPolicy adminauth\n"
                            "<Policy adminauth>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer "
                            "CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default "
                            "CUPS-Move-Job>\n"
                            "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n"
                            "<Policy nomove>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit CUPS-Move-Job>\n    AuthType Basic\n"
                            "    Require user nobody-may-move\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";

class TwoCupsd : public CTwoServers
{
    void Configure(CTestCupsd&, CTestCupsd& remote) override { remote.SetExtraConfig(kPolicy); }
    std::string AddQueues(CTestCupsd& own, CTestCupsd& remote) override
    {
        KeepUserFilesWith(own);
        if (!remote.AddFileQueue("laser", "-m drv:///sample.drv/generic.ppd -D 'Laser' "
                                          "-L 'Hall' -o PageSize=A4 -o copies-default=2 "
                                          "-u allow:alice,bob,root") ||
            !remote.AddFileQueue("stuck", "-m raw -D 'Stuck' -o printer-op-policy=nomove") ||
            !remote.AddFileQueue("halfway", "-m raw -D 'Half way'") ||
            !own.AddFileQueue("desk", "-m raw -D 'Desk' -o printer-error-policy=abort-job"))
            return "lpadmin failed: " + remote.Error() + own.Error();
        // laser is the remote server's default and a member of two classes,
        // one of which has no other member.
        std::string out;
        if (remote.Run("lpadmin -p laser -c pool", &out) != 0 ||
            remote.Run("lpadmin -p halfway -c pool", &out) != 0 ||
            remote.Run("lpadmin -p laser -c solo", &out) != 0 ||
            remote.Run("lpadmin -d laser", &out) != 0)
            return "lpadmin failed: " + out;
        return std::string();
    }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

bool Exists(const CTestCupsd& cupsd, const std::string& queue)
{
    std::string out;
    return cupsd.Run("lpstat -p " + queue, &out) == 0;
}

// lpoptions -p without what names the queue or says its state.
std::string Options(const CTestCupsd& cupsd, const std::string& queue)
{
    std::string line = Tool(cupsd, "lpoptions -p " + queue), out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t end = i;
        char quote = 0;
        while (end < line.size() && (quote || (line[end] != ' ' && line[end] != '\n'))) {
            if (!quote && (line[end] == '\'' || line[end] == '"'))
                quote = line[end];
            else if (quote && line[end] == quote)
                quote = 0;
            ++end;
        }
        const std::string word = line.substr(i, end - i);
        if (!word.empty() && word.rfind("printer-state", 0) != 0 &&
            word.rfind("printer-uri-supported", 0) != 0 && word.rfind("marker-change-time", 0) != 0)
            out += word + "\n";
        i = end + 1;
    }
    return out;
}

class Rename : public CTwoServerTest
{
protected:
    Rename() : CTwoServerTest("rename_integration_test", Prompt::RemoteAccount) {}
    void SetUp() override
    {
        CTwoServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_admin = ActiveBackend()->Admin();
        ASSERT_NE(m_admin, nullptr);
    }
    static std::string Remote(const std::string& queue)
    {
        return "\\\\" + g_remote->Server() + "\\" + queue;
    }

    // A workspace with one folder of these printers, in a document with a
    // frame and a view, as the window has them.
    using CWorkspace = CTestWorkspace;
    std::unique_ptr<CWorkspace> Open(const std::vector<std::string>& printers)
    {
        const std::string path = m_sReg + "/w.ini";
        std::ofstream out(path);
        out << "[Hall]\r\n";
        for (const std::string& p : printers)
            out << p << "\r\n";
        out << "[Other]\r\n" << printers.front() << "\r\n";
        out.close();
        return OpenWorkspace(path);
    }
    static void Close(std::unique_ptr<CWorkspace>& w) { CloseWorkspace(w); }

    CSpoolerAdmin* m_admin = nullptr;
};

} // namespace

TEST_F(Rename, ARemotePrinterKeepsItsSettingsAndHeldJobAndTheFoldersFollow)
{
    const int job = g_remote->Submit("laser");
    ASSERT_GT(job, 0);
    const std::string before = Options(*g_remote, "laser");
    const std::string ppd = Tool(*g_remote, "cat " + g_remote->Folder() + "/conf/ppd/laser.ppd");
    auto w = Open({Remote("laser"), Remote("halfway")});
    CTolvDoc& doc = *w->doc;
    doc.SetCurrentPrinterFilter(Remote("laser"), FALSE, FALSE);

    CPrinterRename rename(*m_admin, Remote("laser"), "lobby");
    std::vector<std::pair<Step, State>> shown;
    const DWORD e = rename.Run(
        nullptr, [&](Step s, State st) { shown.emplace_back(s, st); },
        [&] { doc.RenamePrinterInFolders(Remote("laser"), rename.NewName()); });
    ASSERT_EQ(e, DWORD(ERROR_SUCCESS)) << rename.Message();
    EXPECT_EQ(rename.NewName(), Remote("lobby"));

    EXPECT_FALSE(Exists(*g_remote, "laser"));
    EXPECT_EQ(Options(*g_remote, "lobby"), before);
    EXPECT_EQ(Tool(*g_remote, "cat " + g_remote->Folder() + "/conf/ppd/lobby.ppd"), ppd);
    const std::string jobs = Tool(*g_remote, "lpstat -o lobby");
    EXPECT_NE(jobs.find("lobby-" + std::to_string(job)), std::string::npos) << jobs;
    EXPECT_EQ(m_prompt.Count(), 1u) << "the remote server's account, asked once";
    // Its place on the server goes to the new name: its classes and the
    // server's default.
    const std::string classes = Tool(*g_remote, "lpstat -c");
    EXPECT_NE(classes.find("members of class pool:\n\tlobby\n\thalfway"), std::string::npos)
        << classes;
    EXPECT_NE(classes.find("members of class solo:\n\tlobby"), std::string::npos) << classes;
    EXPECT_NE(Tool(*g_remote, "lpstat -d").find("system default destination: lobby"),
              std::string::npos);

    // Both folders list the new name in place of the old; the filter
    // follows.
    for (const char* folder : {"Hall", "Other"}) {
        SCOPED_TRACE(folder);
        const std::set<std::string>& listed = doc.GetGroups().at(folder);
        EXPECT_EQ(listed.count(Remote("laser")), 0u);
        EXPECT_EQ(listed.count(Remote("lobby")), 1u);
    }
    EXPECT_EQ(doc.GetGroups().at("Hall").count(Remote("halfway")), 1u);
    BOOL bIsGroup = TRUE;
    EXPECT_EQ(doc.GetCurrentFilter(&bIsGroup), Remote("lobby"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(doc.FindPrinter(Remote("lobby")), nullptr);
    EXPECT_EQ(doc.FindPrinter(Remote("laser")), nullptr);
    EXPECT_EQ(shown.back(), std::make_pair(Step::Folders, State::Done));
    Close(w);
}

TEST_F(Rename, APrinterOfThisComputersServerIsRenamedToo)
{
    const int job = g_own->Submit("desk");
    ASSERT_GT(job, 0);
    const std::string before = Options(*g_own, "desk");
    // The user's own default (this server has none) follows the name.
    {
        CPrinter desk("desk", false);
        ASSERT_TRUE(desk.Open(nullptr));
        desk.GetPrinter();
        desk.SetAsDefault();
    }
    ASSERT_NE(Tool(*g_own, "lpstat -d").find("desk"), std::string::npos);
    CPrinterRename rename(*m_admin, "desk", "counter");
    ASSERT_EQ(rename.Run(nullptr, nullptr, nullptr), DWORD(ERROR_SUCCESS)) << rename.Message();
    EXPECT_EQ(rename.NewName(), "counter");
    EXPECT_FALSE(Exists(*g_own, "desk"));
    EXPECT_EQ(Options(*g_own, "counter"), before);
    EXPECT_NE(Tool(*g_own, "lpstat -o counter").find("counter-" + std::to_string(job)),
              std::string::npos);
    EXPECT_NE(Tool(*g_own, "lpstat -d").find("counter"), std::string::npos)
        << Tool(*g_own, "lpstat -d");
}

TEST_F(Rename, ARefusalHalfWayLeavesTheOldQueueAsItWas)
{
    const int job = g_remote->Submit("stuck");
    ASSERT_GT(job, 0);
    const std::string before = Options(*g_remote, "stuck");
    CPrinterRename rename(*m_admin, Remote("stuck"), "unstuck");
    std::map<Step, State> last;
    const DWORD e = rename.Run(
        nullptr, [&](Step s, State st) { last[s] = st; }, nullptr);
    EXPECT_NE(e, DWORD(ERROR_SUCCESS));
    EXPECT_EQ(rename.FailedStep(), Step::MoveJobs);
    EXPECT_FALSE(rename.Message().empty()) << "the server's own words";
    EXPECT_FALSE(rename.NewQueueLeft());
    EXPECT_EQ(last[Step::MoveJobs], State::Failed);
    EXPECT_EQ(last[Step::Make], State::Undone);
    EXPECT_EQ(last.count(Step::DeleteOld), 0u) << "never begun";

    EXPECT_FALSE(Exists(*g_remote, "unstuck"));
    EXPECT_EQ(Options(*g_remote, "stuck"), before);
    const std::string jobs = Tool(*g_remote, "lpstat -o stuck");
    EXPECT_NE(jobs.find("stuck-" + std::to_string(job)), std::string::npos) << jobs;
}

TEST_F(Rename, ACancelBetweenStepsUndoesWhatWasDone)
{
    const int job = g_remote->Submit("halfway");
    ASSERT_GT(job, 0);
    CRenameProgressWnd wnd(nullptr, QStringLiteral("halfway"), QStringLiteral("elsewhere"));
    wnd.ShowNow();
    auto* cancel = wnd.findChild<QPushButton*>(QStringLiteral("cancel"));
    ASSERT_NE(cancel, nullptr);
    CPrinterRename rename(*m_admin, Remote("halfway"), "elsewhere");
    bool bMadeSeen = false;
    const DWORD e = rename.Run(
        &wnd,
        [&](Step s, State st) {
            wnd.SetState(s, st);
            // Pressed once the jobs have moved: the next step never runs.
            if (s == Step::MoveJobs && st == State::Done)
                cancel->click();
            if (s == Step::Make && st == State::Done)
                bMadeSeen = Exists(*g_remote, "elsewhere");
        },
        nullptr);
    EXPECT_EQ(e, DWORD(ERROR_CANCELLED));
    EXPECT_TRUE(bMadeSeen);
    EXPECT_FALSE(Exists(*g_remote, "elsewhere"));
    EXPECT_TRUE(Exists(*g_remote, "halfway"));
    const std::string jobs = Tool(*g_remote, "lpstat -o halfway");
    EXPECT_NE(jobs.find("halfway-" + std::to_string(job)), std::string::npos) << jobs;
    EXPECT_EQ(wnd.StateOf(Step::MoveJobs), State::Undone);
    EXPECT_EQ(wnd.StateOf(Step::DeleteOld), State::Waiting);
}

TEST_F(Rename, AClassIsRenamedWithItsMembers)
{
    std::string out;
    ASSERT_EQ(g_remote->Run("lpadmin -p halfway -c team", &out), 0) << out;
    ASSERT_EQ(g_remote->Run("lpadmin -p team -D 'The team' -E", &out), 0) << out;
    const std::string before = Options(*g_remote, "team");
    CPrinterRename rename(*m_admin, Remote("team"), "crew");
    ASSERT_EQ(rename.Run(nullptr, nullptr, nullptr), DWORD(ERROR_SUCCESS)) << rename.Message();
    EXPECT_FALSE(Exists(*g_remote, "team"));
    EXPECT_EQ(Options(*g_remote, "crew"), before);
    const std::string classes = Tool(*g_remote, "lpstat -c crew");
    EXPECT_NE(classes.find("members of class crew:\n\thalfway"), std::string::npos) << classes;
}
