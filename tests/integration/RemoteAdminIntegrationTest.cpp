// SPDX-License-Identifier: Apache-2.0
// Administration of a server other than the console's own: two private
// cupsd, the console's own (the backend's default server) and a remote one
// whose policy asks for Basic credentials for every change. The printer
// pages, the document defaults, the server's settings and the wizard act on
// the remote server, ask its credentials once through the connection store,
// and what they change is seen with that server's own tools and not on the
// console's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Resource.h"
#include "platform/printui/AddPrinterWizard.h"
#include "platform/printui/ClassDlg.h"
#include "platform/printui/DocumentDefaultsDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterPropSheet.h"
#include "platform/printui/ServerPropSheet.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"
#include "tests/app/DocTestSupport.h"
#include "tests/integration/CupsTools.h"
#include "tests/integration/TestCupsd.h"
#include "tests/integration/TestWorkspace.h"
#include "tests/integration/TwoServers.h"
#include "tests/notify/Eventually.h"

using namespace presslet::spooler;
using namespace presslet::printui;
using namespace presslet::test;

namespace {

// Every change of a printer or of the server needs an account; reading
// printers does not.
const char* const kPolicy = "DefaultPolicy adminauth\n"
                            "<Policy adminauth>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer "
                            "CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default "
                            "Pause-Printer Resume-Printer Cancel-Jobs CUPS-Accept-Jobs "
                            "CUPS-Reject-Jobs CUPS-Move-Job>\n"
                            "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n"
                            "<Location /admin/conf>\n  AuthType Basic\n  Require valid-user\n"
                            "  Order allow,deny\n  Allow all\n</Location>\n";

// Sets up the two servers so that they differ: the policy and the queues go to the remote one
// alone, and both overrides leave the console's own server without a name because nothing is done
// to it. What a test later finds on the own server therefore did not come from here.
class TwoCupsd : public presslet::test::CTwoServers
{
    void Configure(CTestCupsd&, CTestCupsd& remote) override
    {
        remote.SetExtraConfig(kPolicy);
        // The preset queues get the same policy as the server's default one, so a change to either
        // needs the account.
        remote.SetPresetQueues({"desk", "refusing"}, false, "adminauth");
    }
    std::string AddQueues(CTestCupsd&, CTestCupsd& remote) override
    {
        // The description and location given here are the starting values the first test reads and
        // then replaces. A queue that cannot be added is reported as a non-empty text, and an
        // empty one means success.
        if (!remote.AddFileQueue("laser", "-m drv:///sample.drv/generic.ppd -D 'Laser' "
                                          "-L 'Hall' -o printer-op-policy=adminauth"))
            return "lpadmin failed: " + remote.Error();
        return std::string();
    }
};
// The initializer runs before main, so the environment is registered by the time the tests start.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new TwoCupsd);

// Without arguments cupsctl prints the server's current settings, so two calls compared as text
// show whether anything changed between them.
std::string Cupsctl(const CTestCupsd& cupsd)
{
    return Tool(cupsd, "cupsctl");
}

class RemoteAdmin : public CTwoServerTest
{
protected:
    // With scripted prompts a test has to queue its answers in m_prompt before the first change
    // that asks for an account.
    RemoteAdmin() : CTwoServerTest("remote_admin_integration_test", Prompt::Scripted) {}
    // Queues one answer only. Tests that make several changes after it also compare Asked() with a
    // single entry, which shows that the later changes reused the first answer.
    void GoodAnswer()
    {
        m_prompt.answers.push_back({g_remote->AuthUser(), g_remote->AuthPassword()});
    }
    // The remote server and its printers as the console names them.
    static std::string Server() { return "\\\\" + g_remote->Server(); }
    // In the source each backslash is doubled: for a server S, the queue "laser" becomes two
    // backslashes, S, one backslash and "laser".
    static std::string Remote(const std::string& queue) { return Server() + "\\" + queue; }
    // Pending events are handled between showing and capturing, so that the widget has been laid
    // out and painted when the picture is taken.
    static void Shoot(QWidget& w, const std::string& name)
    {
        w.show();
        QApplication::processEvents();
        SaveScreenshot(&w, name);
    }

    // A workspace of the remote server's printers, in a document with a
    // frame and a view, as the window has them.
    using CWorkspace = CTestWorkspace;
    // Writes a workspace file with one folder, F, and one printer per line, then opens it. Two
    // printers give three lines, each ended by CR LF. The path is the same for every call within a
    // test, so a second call would overwrite the first file.
    std::unique_ptr<CWorkspace> Open(const std::vector<std::string>& printers)
    {
        const std::string path = m_sReg + "/w.ini";
        std::ofstream out(path);
        out << "[F]\r\n";
        for (const std::string& p : printers)
            out << p << "\r\n";
        // Closing flushes the stream. Otherwise the workspace could be opened while its lines are
        // still in the buffer.
        out.close();
        return OpenWorkspace(path);
    }
    static void Close(std::unique_ptr<CWorkspace>& w) { CloseWorkspace(w); }
    // Reads the server-default bit from the document's own printer object, not from the server. A
    // printer the document does not hold counts as unmarked.
    static bool Marked(CTolvDoc& doc, const std::string& printer)
    {
        CPrinter* p = doc.FindPrinter(printer);
        return p != nullptr && (p->GetAttributes() & PRINTER_ATTRIBUTE_SERVER_DEFAULT) != 0;
    }
};

} // namespace

TEST_F(RemoteAdmin, EveryPageActsOnTheRemoteServerAndAsksItsCredentialsOnce)
{
    GoodAnswer();
    // Taken before any page is opened, to be compared with the same output at the end of the test.
    const std::string ownBefore = Cupsctl(*g_own);

    // The printer's pages.
    {
        CPrinterPropSheet sheet(nullptr, Remote("laser"));
        ASSERT_TRUE(sheet.Load()) << (m_refusals.empty() ? "" : m_refusals.front());
        EXPECT_EQ(sheet.m_pDescription->text(), "Laser") << "read from the remote server";
        for (int i = 0; i < sheet.m_pTabs->count(); ++i) {
            sheet.m_pTabs->setCurrentIndex(i);
            Shoot(sheet, "remote-properties-" + sheet.m_pTabs->tabText(i).toStdString());
        }
        sheet.m_pDescription->setText("Laser by the lifts");
        sheet.m_pLocation->setText("Hall, second floor");
        ASSERT_TRUE(sheet.Apply()) << (m_refusals.empty() ? "" : m_refusals.front());
    }
    // The command-line tool asks the remote server directly, so the check does not depend on what
    // the console itself believes it wrote.
    const std::string lpstat = Tool(*g_remote, "lpstat -l -p laser");
    EXPECT_NE(lpstat.find("Laser by the lifts"), std::string::npos) << lpstat;
    EXPECT_NE(lpstat.find("Hall, second floor"), std::string::npos) << lpstat;
    // Comparing the whole list checks two things at once: that only one question was asked, and
    // that it named the remote server.
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()});

    // Its document defaults.
    {
        CDocumentDefaultsDlg dlg(nullptr, Remote("laser"));
        ASSERT_TRUE(dlg.Load());
        Shoot(dlg, "remote-document-defaults");
        auto* media = qobject_cast<QComboBox*>(dlg.Control("media"));
        ASSERT_NE(media, nullptr);
        // The entry is looked up by its data, the media keyword, so the text shown to the user
        // does not matter. findData gives -1 when there is no such entry, which the next check
        // catches.
        const int a4 = media->findData("iso_a4_210x297mm");
        ASSERT_GE(a4, 0);
        media->setCurrentIndex(a4);
        ASSERT_TRUE(dlg.Apply()) << (m_refusals.empty() ? "" : m_refusals.front());
    }
    const std::string options = Tool(*g_remote, "lpoptions -p laser");
    EXPECT_NE(options.find("media=iso_a4_210x297mm"), std::string::npos) << options;

    // A new printer there, through the wizard's server step.
    {
        CAddPrinterWizard wizard(nullptr, "New Printer");
        ASSERT_TRUE(wizard.Load());
        wizard.show();
        ASSERT_EQ(wizard.currentPage(), wizard.m_pServerPage);
        QListWidget* servers = wizard.m_pServerPage->m_pServers;
        // Stays -1 when no entry matches, so a missing server stops the test before a row is
        // selected.
        int row = -1;
        for (int i = 0; i < servers->count(); ++i)
            if (servers->item(i)->data(Qt::UserRole).toString().toStdString() == Server())
                row = i;
        ASSERT_GE(row, 0) << "a server the console has talked to is offered";
        servers->setCurrentRow(row);
        Shoot(wizard, "remote-wizard-server");
        // QWizard moves on only if the current page validates, so the check of the current page
        // also shows that the server step accepted the choice.
        wizard.next();
        ASSERT_EQ(wizard.currentPage(), wizard.m_pDevicePage);
        EXPECT_EQ(wizard.Server(), Server());
        wizard.m_pDevicePage->m_pUri->setText("file:///dev/null");
        wizard.next();
        CDriverPage* drivers = wizard.m_pDriverPage;
        drivers->m_pFilter->setText("Generic PostScript");
        // Each visible row replaces the selection before it, so the last driver that passes the
        // filter ends up selected. If the filter hides them all, nothing is selected here.
        for (int i = 0; i < drivers->m_pDrivers->count(); ++i)
            if (!drivers->m_pDrivers->item(i)->isHidden())
                drivers->m_pDrivers->setCurrentRow(i);
        ASSERT_TRUE(drivers->isComplete());
        wizard.next();
        wizard.m_pNamePage->m_pName->setText("added_remote");
        // The page is validated directly instead of finishing the wizard. This is the step that
        // creates the queue, as the checks after the block show.
        ASSERT_TRUE(wizard.m_pNamePage->validatePage())
            << wizard.m_pNamePage->m_pProblem->text().toStdString();
    }
    EXPECT_NE(Tool(*g_remote, "lpstat -v").find("added_remote"), std::string::npos);
    // Together with the check before it, this shows that the wizard's choice of server decided
    // where the queue was made.
    EXPECT_EQ(Tool(*g_own, "lpstat -v").find("added_remote"), std::string::npos);

    // The server's settings last: the server restarts to take them.
    {
        CServerPropSheet sheet(nullptr, Server());
        ASSERT_TRUE(sheet.Load()) << (m_refusals.empty() ? "" : m_refusals.front());
        Shoot(sheet, "remote-server-properties");
        // The box has to start unchecked, or finding debug logging on afterwards would prove
        // nothing.
        ASSERT_FALSE(sheet.m_pDebug->isChecked());
        sheet.m_pDebug->setChecked(true);
        ASSERT_TRUE(sheet.Apply()) << (m_refusals.empty() ? "" : m_refusals.front());
    }
    // The remote server's cupsctl would need the account's password on a
    // terminal: its configuration is read from its file, and from the
    // server through the console once it is back.
    EXPECT_NE(Slurp(g_remote->Folder() + "/conf/cupsd.conf").find("\nLogLevel debug\n"),
              std::string::npos);
    ServerSettings now;
    // Retried because the server may not answer while it restarts. Both conditions are needed: a
    // failed call leaves nothing worth reading in the settings, and a successful one must also
    // report the new value.
    EXPECT_TRUE(presslet::test::Eventually([&] {
        return ActiveAdmin()->GetServerSettings(Server(), now) == ERROR_SUCCESS &&
               now.bDebugLogging;
    }));
    EXPECT_EQ(Cupsctl(*g_own), ownBefore) << "the console's own server is untouched";

    // One question for the whole visit.
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()});
    // The message is evaluated only when the check fails, and then the list has at least one
    // entry, so front() is valid.
    EXPECT_TRUE(m_refusals.empty()) << m_refusals.front();
}

TEST_F(RemoteAdmin, ARemoteRefusalIsShownInTheServersOwnWords)
{
    m_prompt.answers.push_back({"", ""}); // the question cancelled
    CPrinterPropSheet sheet(nullptr, Remote("refusing"));
    ASSERT_TRUE(sheet.Load()) << "reading needs no account";
    sheet.m_pDescription->setText("never written");
    EXPECT_FALSE(sheet.Apply());
    // One entry also shows that a cancelled question is not put a second time.
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()});
    // Fatal, because the checks that follow index the first refusal.
    ASSERT_EQ(m_refusals.size(), 1u);
    EXPECT_FALSE(m_refusals[0].empty());
    EXPECT_EQ(m_refusals[0].find("Access is"), std::string::npos)
        << "the server's words, not the system's text: " << m_refusals[0];
    // The refusal must also have left the queue unchanged on the server, not just produced a
    // message.
    EXPECT_EQ(Tool(*g_remote, "lpstat -l -p refusing").find("never written"), std::string::npos);
}

TEST_F(RemoteAdmin, SetAsServerDefaultMakesThePrinterTheRemoteServersDefault)
{
    GoodAnswer();
    auto w = Open({Remote("desk"), Remote("laser")});
    CTolvDoc& doc = *w->doc;
    // The order makes the mark move: the first round gives the default to desk, and the second
    // takes it from desk and gives it to laser.
    const struct {
        const char* queue;
        const char* other;
    } steps[] = {{"desk", "laser"}, {"laser", "desk"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.queue);
        doc.SetCurrentPrinterFilter(Remote(step.queue), FALSE, FALSE);
        // Resets the status text so that a message left by the previous round cannot affect the
        // check after the command.
        w->frame.SetMessageText("Ready");
        ASSERT_TRUE(w->frame.RunCommand(ID_PRINTER_SET_SERVER_DEFAULT));
        EXPECT_EQ(w->frame.GetMessageText().find("Could not"), std::string::npos)
            << w->frame.GetMessageText();
        const std::string shown = Tool(*g_remote, "lpstat -h " + g_remote->Server() + " -d");
        EXPECT_NE(shown.find(std::string("system default destination: ") + step.queue),
                  std::string::npos)
            << shown;
        // The mark moved in the console: the printer has it, the former
        // default has lost it; the user's own default is another mark.
        EXPECT_TRUE(doctest::WaitFor([&] { return Marked(doc, Remote(step.queue)); }));
        EXPECT_TRUE(doctest::WaitFor([&] { return !Marked(doc, Remote(step.other)); }));
        EXPECT_FALSE(doc.FindPrinter(Remote(step.queue))->GetAttributes() &
                     PRINTER_ATTRIBUTE_DEFAULT);
        // Routing a CCmdUI through the document runs the same update handler that sets the menu
        // item's state, so the enabled and checked flags can be read without a menu.
        CCmdUI ui(ID_PRINTER_SET_SERVER_DEFAULT, FALSE, 0);
        ASSERT_TRUE(doc.OnCmdMsg(ID_PRINTER_SET_SERVER_DEFAULT, &ui));
        EXPECT_TRUE(ui.m_bEnabled);
        EXPECT_EQ(ui.m_nCheck, 1) << "checked for the server's default";
    }
    EXPECT_EQ(Tool(*g_own, "lpstat -d").find("system default destination:"), std::string::npos)
        << "the console's own server keeps having none";
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()});
    Close(w);
}

TEST_F(RemoteAdmin, AClassIsMadeItsMembersChangedAndItIsDeleted)
{
    GoodAnswer();
    {
        CNewClassDlg dlg(nullptr, Server());
        ASSERT_TRUE(dlg.Load());
        dlg.m_pName->setText("team");
        // Members are ticked by their bare queue names, while the dialog gives the new class back
        // under its full name with the server.
        dlg.m_pMembers->SetTicked("desk", true);
        dlg.m_pMembers->SetTicked("laser", true);
        Shoot(dlg, "remote-new-class");
        ASSERT_TRUE(dlg.Apply()) << dlg.m_pProblem->text().toStdString();
        EXPECT_EQ(dlg.NewName(), Remote("team"));
    }
    std::string members = Tool(*g_remote, "lpstat -c team");
    EXPECT_NE(members.find("desk"), std::string::npos) << members;
    EXPECT_NE(members.find("laser"), std::string::npos) << members;

    // The class's properties have a Members page; a member taken off.
    {
        CPrinterPropSheet sheet(nullptr, Remote("team"));
        ASSERT_TRUE(sheet.Load()) << (m_refusals.empty() ? "" : m_refusals.front());
        ASSERT_NE(sheet.m_pMembers, nullptr) << "a class has a Members page";
        EXPECT_EQ(sheet.m_pTabs->tabText(sheet.m_pTabs->count() - 1), "Members");
        // The page opens with the class's present members ticked. The comparison depends on order,
        // so desk has to come before laser.
        EXPECT_EQ(sheet.m_pMembers->Ticked(), (std::vector<std::string>{"desk", "laser"}));
        sheet.m_pTabs->setCurrentIndex(sheet.m_pTabs->count() - 1);
        Shoot(sheet, "remote-class-members");
        sheet.m_pMembers->SetTicked("laser", false);
        ASSERT_TRUE(sheet.Apply()) << (m_refusals.empty() ? "" : m_refusals.front());
    }
    members = Tool(*g_remote, "lpstat -c team");
    EXPECT_NE(members.find("desk"), std::string::npos) << members;
    EXPECT_EQ(members.find("laser"), std::string::npos) << members;
    // A plain printer has no such page.
    {
        CPrinterPropSheet sheet(nullptr, Remote("desk"));
        ASSERT_TRUE(sheet.Load());
        EXPECT_EQ(sheet.m_pMembers, nullptr);
    }
    // The console sees it as a class.
    PrinterData info;
    ASSERT_EQ(ReadPrinter(Remote("team"), info), 0u);
    EXPECT_TRUE(info.Attributes & PRINTER_ATTRIBUTE_CLASS);

    // Uninstall Printer deletes a class as it does a printer.
    std::string name = Remote("team");
    HANDLE h = nullptr;
    // The handle is opened outside the credentials call, so the deletion can be run inside it on
    // the same handle.
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr));
    // DeletePrinter only says whether it succeeded, so a failure is turned into its error code,
    // the form in which RunWithCredentials takes a result. The outcome is kept in a variable so
    // that the handle is closed before anything is checked.
    const BOOL deleted = RunWithCredentials(name, [&]() -> DWORD {
                             return DeletePrinter(h) ? DWORD(ERROR_SUCCESS) : GetLastError();
                         }) == ERROR_SUCCESS;
    ClosePrinter(h);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Tool(*g_remote, "lpstat -c").find("team"), std::string::npos)
        << Tool(*g_remote, "lpstat -c");
    // A class made and deleted through the administration interface alone.
    std::string message;
    ASSERT_EQ(
        RunWithCredentials(
            Server(),
            [&] {
                // No class "pair" exists yet, so setting its members is what creates it.
                return ActiveAdmin()->SetClassMembers(Remote("pair"), {"desk", "laser"}, message);
            }),
        0u)
        << message;
    EXPECT_NE(Tool(*g_remote, "lpstat -c pair").find("laser"), std::string::npos);
    ASSERT_EQ(RunWithCredentials(
                  Server(), [&] { return ActiveAdmin()->DeleteClass(Remote("pair"), message); }),
              0u)
        << message;
    EXPECT_EQ(Tool(*g_remote, "lpstat -c").find("pair"), std::string::npos);
    // Five changes were made by now: the class created, a member removed, the class deleted, and
    // the second class created and deleted. All of them ran on one answer.
    EXPECT_EQ(m_prompt.Asked(), std::vector<std::string>{Server()});
}
