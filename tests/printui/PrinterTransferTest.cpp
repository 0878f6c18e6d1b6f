// SPDX-License-Identifier: Apache-2.0
// Export and Import Printers on the simulated network: the import's preview
// against the printers a server has already, the checks of a new name, and
// printers carried from one simulated server to another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/framework/WaitedWork.h"
#include "platform/printui/ExportPrintersDlg.h"
#include "platform/printui/ImportPrintersDlg.h"
#include "platform/printui/PrintUiCommon.h"
#include "platform/printui/PrinterExportFile.h"
#include "platform/printui/TransferProgress.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/WinSpool.h"
#include "tests/support/DemoSession.h"
#include "tests/support/WidgetApp.h"

using namespace presslet::printui;
using namespace presslet::spooler;
using presslet::spooler::demo::CScenario;
using Action = CImportPrintersDlg::Action;

namespace {

CScenario::Printer MakePrinter(const std::string& name, const std::string& port)
{
    CScenario::Printer p;
    p.data.PrinterName = name;
    p.data.PortName = port;
    p.data.DriverName = "Generic / Text Only";
    p.data.Comment = "comment of " + name;
    p.data.Location = "Room 1";
    p.data.Priority = 1;
    return p;
}

class PrinterTransfer : public ::testing::Test, protected viewtest::CDemoSession
{
protected:
    void SetUp() override
    {
        viewtest::WidgetApp("printer_transfer_test");
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        local.printers = {MakePrinter("Office", "IP_10.1.0.21"), MakePrinter("Plain", "LPT1:")};
        CScenario::Server other;
        other.sName = "SRV1";
        other.printers = {MakePrinter("P1", "IP_10.2.0.5")};
        sc.m_servers = {local, other};
        ASSERT_NO_FATAL_FAILURE(StartDemo(sc, "presslet-transfer"));
        g_fnShowRefusal = [this](QWidget*, const std::string& text) { refusals.push_back(text); };
        g_fnShowTransferReport = [this](QWidget*, const std::string& text, bool bTrouble) {
            reports.push_back({text, bTrouble});
        };
    }
    void TearDown() override
    {
        g_fnShowRefusal = nullptr;
        g_fnShowTransferReport = nullptr;
        g_fnChoosePrinterFile = nullptr;
        presslet::framework::JoinWaitedWork();
        StopDemo();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }

    std::vector<std::string> refusals;
    std::vector<std::pair<std::string, bool>> reports;
};

PrinterDefinition Def(const std::string& name, bool bCredentialsDropped = false)
{
    PrinterDefinition d;
    d.sName = name;
    d.sComment = "from the file";
    d.sDevice = bCredentialsDropped ? "smb://alice@files/q" : "socket://10.9.0.1:9100";
    d.bDeviceCredentialsDropped = bCredentialsDropped;
    return d;
}

PrinterDefinition ClassOf(const std::string& name, std::vector<std::string> members)
{
    PrinterDefinition d;
    d.sName = name;
    d.bClass = true;
    d.members = std::move(members);
    return d;
}

QString Note(CImportPrintersDlg& dlg, int row)
{
    return dlg.m_pRows->topLevelItem(row)->text(CImportPrintersDlg::ColNote);
}

std::vector<int> Offered(CImportPrintersDlg& dlg, int row)
{
    std::vector<int> out;
    for (int i = 0; i < dlg.ActionBox(row)->count(); ++i)
        out.push_back(dlg.ActionBox(row)->itemData(i).toInt());
    return out;
}

void Shoot(QWidget& w, const std::string& name)
{
    w.show();
    QApplication::processEvents();
    SaveScreenshot(&w, name);
}

} // namespace

TEST_F(PrinterTransfer, ThePreviewShowsWhatTheFileHoldsAndWhichNamesTheServerHasAlready)
{
    // office in another case is the server's Office all the same.
    const std::string text = WritePrinterFile(
        {Def("office"), Def("Scanner-Room", true), ClassOf("Team", {"office", "Scanner-Room"})});
    CImportPrintersDlg dlg(nullptr, "");
    ASSERT_TRUE(dlg.LoadText(text)) << (refusals.empty() ? "" : refusals.back());
    ASSERT_EQ(dlg.Rows(), 3);
    EXPECT_EQ(dlg.m_pRows->topLevelItemCount(), 3);
    EXPECT_TRUE(dlg.Exists(0));
    EXPECT_FALSE(dlg.Exists(1));
    EXPECT_FALSE(dlg.Exists(2));
    // A name the server has already is skipped unless the user says
    // otherwise; a new one is imported.
    EXPECT_EQ(Offered(dlg, 0),
              (std::vector<int>{int(Action::Skip), int(Action::Replace), int(Action::Rename)}));
    EXPECT_EQ(Offered(dlg, 1),
              (std::vector<int>{int(Action::Create), int(Action::Skip), int(Action::Rename)}));
    EXPECT_EQ(dlg.RowAction(0), Action::Skip);
    EXPECT_EQ(dlg.RowAction(1), Action::Create);
    EXPECT_FALSE(dlg.m_pRows->topLevelItem(0)->text(CImportPrintersDlg::ColThere).isEmpty());
    EXPECT_TRUE(dlg.m_pRows->topLevelItem(1)->text(CImportPrintersDlg::ColThere).isEmpty());
    EXPECT_TRUE(Note(dlg, 1).contains("credentials")) << Note(dlg, 1).toStdString();
    EXPECT_FALSE(Note(dlg, 0).contains("credentials"));
    EXPECT_TRUE(dlg.m_pSummary->text().contains("credentials"));
    // The skipped office is the server's own Office, which stays a member.
    EXPECT_EQ(Note(dlg, 2), "Members: office, Scanner-Room");
    EXPECT_TRUE(dlg.Problem().isEmpty()) << dlg.Problem().toStdString();
    QPushButton* ok = dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    Shoot(dlg, "printui-import-preview");

    // New names: each checked by the server's naming rule, against the
    // server's printers and against the other names of the import.
    dlg.SetRowAction(0, Action::Rename);
    EXPECT_TRUE(dlg.NewNameEdit(0)->isEnabled());
    const std::pair<const char*, const char*> names[] = {
        {"", "Give office a new name."},
        {"   ", "Give office a new name."},
        {"Plain", "The server has a printer named \"Plain\" already."},
        {"PLAIN", "The server has a printer named \"PLAIN\" already."},
        {"Office", "The server has a printer named \"Office\" already."},
        {"scanner-room", "office and Scanner-Room would both be named \"Scanner-Room\"."},
        {"Team", "office and Team would both be named \"Team\"."},
        {"back\\slash", "\"back\\slash\" is not a printer name this server takes: rename office "
                        "or skip it."},
        {"Office 2", ""},
    };
    for (const auto& [name, problem] : names) {
        dlg.SetNewName(0, name);
        EXPECT_EQ(dlg.Problem().toStdString(), problem) << "new name \"" << name << "\"";
        EXPECT_EQ(dlg.m_pProblem->text().toStdString(), problem) << "shown for \"" << name << "\"";
        EXPECT_EQ(ok->isEnabled(), std::string(problem).empty()) << name;
    }
    dlg.SetNewName(0, "Plain");
    Shoot(dlg, "printui-import-preview-rename");
    dlg.SetNewName(0, "Office 2");
    // The class follows its member's new name.
    EXPECT_EQ(Note(dlg, 2), "Members: Office 2, Scanner-Room");

    // A member that is skipped and not on the server is left out; a class
    // left without members is refused.
    dlg.SetRowAction(1, Action::Skip);
    EXPECT_EQ(Note(dlg, 2), "Members: Office 2; Not on the server, left out: Scanner-Room");
    dlg.SetRowAction(0, Action::Skip);
    EXPECT_EQ(Note(dlg, 2), "Members: office; Not on the server, left out: Scanner-Room")
        << "the server's own Office again";
    EXPECT_TRUE(dlg.Problem().isEmpty());
    dlg.SetRowAction(2, Action::Skip);
    EXPECT_EQ(dlg.Problem().toStdString(), "Every printer is skipped: there is nothing to import.");

    CImportPrintersDlg lone(nullptr, "\\\\SRV1");
    ASSERT_TRUE(lone.LoadText(WritePrinterFile({Def("A"), ClassOf("Pool", {"A", "Gone"})})));
    EXPECT_FALSE(lone.Exists(0)) << "SRV1 has no A, whatever this computer has";
    lone.SetRowAction(0, Action::Skip);
    EXPECT_EQ(lone.Problem().toStdString(), "The class Pool would have no members on this server.");
    lone.accept();
    EXPECT_TRUE(reports.empty()) << "nothing is made while a problem stands";
}

TEST_F(PrinterTransfer, AFileThatCannotBeReadIsRefusedWithItsLine)
{
    CImportPrintersDlg dlg(nullptr, "");
    std::string text = WritePrinterFile({Def("A"), Def("B")});
    text = text.substr(0, text.find("[end]"));
    EXPECT_FALSE(dlg.LoadText(text));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("cut short"), std::string::npos) << refusals[0];
    EXPECT_NE(refusals[0].find("Line "), std::string::npos) << refusals[0];
    EXPECT_FALSE(dlg.Load(dir + "/no-such-file.printers"));
    EXPECT_EQ(refusals.size(), 2u);

    // A later minor version is read; what it adds is passed over and said.
    text = WritePrinterFile({Def("A")});
    text.replace(0, text.find('\n'), "presslet-printers 1.4");
    text.insert(text.find("[end]"), "colour-profile=sRGB\n");
    ASSERT_TRUE(dlg.LoadText(text));
    EXPECT_EQ(dlg.Rows(), 1);
    EXPECT_TRUE(dlg.m_pSummary->text().contains("passed over: 1"))
        << dlg.m_pSummary->text().toStdString();
}

TEST_F(PrinterTransfer, PrintersAreCarriedFromOneSimulatedServerToAnother)
{
    // SRV1: P1 with policies, access and defaults, a second printer whose
    // device carries credentials, and a class of both.
    std::string message;
    PrinterAdminChange change;
    change.ErrorPolicy = "retry-job";
    change.Access = {AccessMode::OnlyListed, {"alice", "bob"}};
    ASSERT_EQ(ActiveAdmin()->SetPrinterAdmin("\\\\SRV1\\P1", change, message), 0u) << message;
    ASSERT_EQ(ActiveAdmin()->SetPrinterDefaults("\\\\SRV1\\P1", {{"number-up", "2"}}, message), 0u)
        << message;
    NewPrinterData secret;
    secret.sName = "Vault";
    secret.sDevice = "ipp://alice:s3cret@10.2.0.9/ipp/print";
    secret.sDriver = "Generic / Text Only";
    ASSERT_EQ(ActiveAdmin()->AddPrinter("\\\\SRV1", secret, message), 0u) << message;
    ASSERT_EQ(ActiveAdmin()->SetClassMembers("\\\\SRV1\\Pool", {"P1", "Vault"}, message), 0u)
        << message;

    // Export: every printer of the server is chosen at first.
    const std::string file = dir + "/srv1";
    std::vector<std::string> asked;
    g_fnChoosePrinterFile = [&](QWidget*, bool bSave, const std::string& suggested) {
        asked.push_back((bSave ? "save " : "open ") + suggested);
        return file;
    };
    CExportPrintersDlg out(nullptr, "\\\\SRV1");
    ASSERT_TRUE(out.Load());
    EXPECT_EQ(out.Chosen(), (std::vector<std::string>{"P1", "Pool", "Vault"}));
    std::vector<std::string> steps;
    out.m_fnStepShown = [&](CTransferProgress& p) {
        steps.push_back(p.Text().toStdString());
        EXPECT_TRUE(p.isVisible());
        if (steps.size() == 2)
            SaveScreenshot(&p, "printui-export-progress");
    };
    out.accept();
    EXPECT_EQ(asked, std::vector<std::string>{"save printers-SRV1.printers"});
    EXPECT_EQ(steps, (std::vector<std::string>{"Reading P1 (1 of 3)...", "Reading Pool (2 of 3)...",
                                               "Reading Vault (3 of 3)..."}));
    EXPECT_TRUE(out.Failures().empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].second) << reports[0].first;
    EXPECT_NE(reports[0].first.find(": 3."), std::string::npos) << reports[0].first;
    reports.clear();
    std::ifstream in(file + ".printers", std::ios::binary);
    ASSERT_TRUE(in) << "the suffix is added to a name without one";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);

    // Import into this computer's server, which has a Plain already; the
    // file's P1 goes in as it is, Vault under a new name, and Pool follows.
    PrinterDefinition plain;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("Plain", plain), 0u);
    CImportPrintersDlg dlg(nullptr, "");
    ASSERT_TRUE(dlg.Load(file + ".printers"));
    ASSERT_EQ(dlg.Rows(), 3);
    EXPECT_EQ(dlg.Definition(2).sName, "Pool") << "classes after printers";
    dlg.SetRowAction(1, Action::Rename);
    dlg.SetNewName(1, "Vault Copy");
    ASSERT_TRUE(dlg.Problem().isEmpty()) << dlg.Problem().toStdString();
    steps.clear();
    dlg.m_fnStepShown = [&](CTransferProgress& p) {
        steps.push_back(p.Text().toStdString());
        if (steps.size() == 2)
            SaveScreenshot(&p, "printui-import-progress");
    };
    dlg.accept();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"Making P1 (1 of 3)...", "Making Vault Copy (2 of 3)...",
                                        "Making Pool (3 of 3)..."}));
    EXPECT_EQ(dlg.Result().made, (std::vector<std::string>{"P1", "Vault Copy", "Pool"}));
    EXPECT_TRUE(dlg.Result().failed.empty());
    EXPECT_EQ(dlg.Result().needCredentials, std::vector<std::string>{"Vault Copy"});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].second) << "credentials to give again";
    EXPECT_NE(reports[0].first.find("Vault Copy"), std::string::npos) << reports[0].first;

    PrinterDefinition from, to;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("\\\\SRV1\\P1", from), 0u);
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("P1", to), 0u);
    EXPECT_EQ(to.sComment, from.sComment);
    EXPECT_EQ(to.sDevice, from.sDevice);
    EXPECT_EQ(to.sErrorPolicy, "retry-job");
    EXPECT_EQ(to.access, AccessMode::OnlyListed);
    EXPECT_EQ(to.users, (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(to.defaults, from.defaults);
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("Vault Copy", to), 0u);
    EXPECT_EQ(to.sDevice.find("s3cret"), std::string::npos);
    std::vector<std::string> members;
    ASSERT_EQ(ActiveAdmin()->GetClassMembers("Pool", members), 0u);
    EXPECT_EQ(members, (std::vector<std::string>{"P1", "Vault Copy"}));
    PrinterDefinition plainAfter;
    ASSERT_EQ(ActiveAdmin()->GetPrinterDefinition("Plain", plainAfter), 0u);
    EXPECT_EQ(plainAfter.sComment, plain.sComment) << "untouched";

    // Back into the server it came from: every name is there. Replace the
    // printer, skip the rest; the server's refusal is reported.
    CImportPrintersDlg again(nullptr, "\\\\SRV1");
    ASSERT_TRUE(again.Load(file + ".printers"));
    for (int i = 0; i < again.Rows(); ++i) {
        EXPECT_TRUE(again.Exists(i)) << i;
        EXPECT_EQ(again.RowAction(i), Action::Skip) << "a name the server has is left alone";
    }
    again.SetRowAction(0, Action::Replace);
    ASSERT_EQ(net->RequireCredentials("SRV1", "admin", "pw"), 0u);
    reports.clear();
    again.accept();
    EXPECT_TRUE(again.Result().made.empty());
    ASSERT_EQ(again.Result().failed.size(), 1u);
    EXPECT_EQ(again.Result().failed[0].first, "P1");
    EXPECT_FALSE(again.Result().failed[0].second.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].second);
    EXPECT_NE(reports[0].first.find("P1: "), std::string::npos) << reports[0].first;
}

TEST_F(PrinterTransfer, CancelStopsBetweenPrintersAndSaysWhatWasNotDone)
{
    // From step n on, each request to SRV1 takes long enough for the
    // Cancel to come first.
    auto cancelAtStep = [this](std::size_t n, std::vector<std::string>& steps) {
        return [this, n, &steps](CTransferProgress& p) {
            steps.push_back(p.Text().toStdString());
            if (steps.size() != n)
                return;
            ASSERT_EQ(net->SetLatency("SRV1", 1500), 0u);
            QTimer::singleShot(
                0, &p, [&p] { p.findChild<QPushButton*>(QStringLiteral("cancel"))->click(); });
        };
    };
    const std::string file = dir + "/cancelled.printers";
    g_fnChoosePrinterFile = [&](QWidget*, bool, const std::string&) { return file; };
    CExportPrintersDlg out(nullptr, "\\\\SRV1");
    ASSERT_TRUE(out.Load());
    std::vector<std::string> steps;
    out.m_fnStepShown = cancelAtStep(1, steps);
    out.accept();
    EXPECT_TRUE(out.Cancelled());
    EXPECT_EQ(steps.size(), 1u) << "nothing is read after the Cancel";
    EXPECT_FALSE(std::ifstream(file).good()) << "a cancelled export writes no file";
    EXPECT_TRUE(reports.empty()) << "the user's own Cancel needs no box";
    EXPECT_NE(out.result(), QDialog::Accepted) << "the list stays for another try";
    ASSERT_EQ(net->SetLatency("SRV1", 0), 0u);

    // An import cancelled on its second printer: the first is made, the
    // second may be, the third is not.
    {
        std::ofstream f(file, std::ios::binary);
        f << WritePrinterFile({Def("One"), Def("Two"), Def("Three")});
    }
    CImportPrintersDlg in(nullptr, "\\\\SRV1");
    ASSERT_TRUE(in.Load(file));
    steps.clear();
    in.m_fnStepShown = cancelAtStep(2, steps);
    in.accept();
    ASSERT_EQ(net->SetLatency("SRV1", 0), 0u);
    presslet::framework::JoinWaitedWork();
    EXPECT_EQ(steps.size(), 2u);
    const CImportPrintersDlg::Outcome& o = in.Result();
    EXPECT_TRUE(o.bCancelled);
    EXPECT_EQ(o.made, std::vector<std::string>{"One"});
    ASSERT_EQ(o.failed.size(), 2u);
    EXPECT_EQ(o.failed[0].first, "Two");
    EXPECT_NE(o.failed[0].second.find("may be there"), std::string::npos) << o.failed[0].second;
    EXPECT_EQ(o.failed[1].first, "Three");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].second);
    EXPECT_NE(reports[0].first.find("cancelled"), std::string::npos) << reports[0].first;
    PrinterData d;
    EXPECT_EQ(net->PrinterInfo("\\\\SRV1\\One", d), 0u);
    EXPECT_NE(net->PrinterInfo("\\\\SRV1\\Three", d), 0u) << "never asked for";
}
