// SPDX-License-Identifier: Apache-2.0
// "Rename Printer" on a simulated network: a name the server refuses, the
// printer's own name (in any case), a name another queue of the server has
// and an empty one keep the dialog open and say why; another server's
// queue of that name is no obstacle; a free name is taken. The progress
// window shows each step's state.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <gtest/gtest.h>

#include "app/PrinterRename.h"
#include "dialogs/RenamePrinterDlg.h"
#include "dialogs/RenameProgressWnd.h"
#include "tests/support/DemoSession.h"
#include "tests/support/WidgetApp.h"

using presslet::spooler::demo::CScenario;

namespace {

// Saves the widget as PNGs when PRESSLET_SCREENSHOT names a folder; unset or empty, it returns
// before touching the widget. The name "rename_dialog" gives rename_dialog_100.png and
// rename_dialog_200.png.
void Shoot(QWidget& w, const char* name)
{
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty())
        return;
    // Lets pending layout and paint events run first, so that the grab shows the widget in its
    // present state.
    QApplication::processEvents();
    QDir().mkpath(QString::fromLocal8Bit(dir));
    const QString base = QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(w.grab().save(base + QStringLiteral("_100.png")));
    // A 300x200 widget gets 600x400 pixels. With the ratio of 2 the painter still works in the
    // widget's own units and fills the pixmap; without it the picture would take up the top left
    // quarter.
    QPixmap big(w.size() * 2);
    big.setDevicePixelRatio(2.0);
    w.render(&big);
    EXPECT_TRUE(big.save(base + QStringLiteral("_200.png")));
}

CScenario::Printer Printer(const char* name)
{
    CScenario::Printer p;
    p.data.PrinterName = std::string(name);
    p.data.DriverName = std::string("Generic / Text Only");
    p.data.PortName = std::string("LPT1:");
    p.data.Priority = 1;
    return p;
}

class RenamePrinterDlgTest : public ::testing::Test, protected viewtest::CDemoSession
{
protected:
    // The names are spread so that one server can show both outcomes: for Hall on SRV1, "Annex" is
    // taken by a neighbour, while "Front" exists on the local server alone.
    void SetUp() override
    {
        viewtest::WidgetApp("rename_printer_dlg_test");
        CScenario sc;
        CScenario::Server local;
        local.bLocal = true;
        local.printers = {Printer("Front")};
        CScenario::Server srv;
        srv.sName = "SRV1";
        srv.printers = {Printer("Hall"), Printer("Annex")};
        sc.m_servers = {local, srv};
        // A fatal failure inside StartDemo only leaves that helper; the macro carries it on to
        // here, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(StartDemo(sc, "presslet-rename-dlg"));
    }
    void TearDown() override
    {
        StopDemo();
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
    }
};

TEST_F(RenamePrinterDlgTest, RefusedNamesKeepTheDialogOpenAndSayWhy)
{
    auto* admin = presslet::spooler::ActiveBackend()->Admin();
    ASSERT_NE(admin, nullptr);
    const std::string printer = "\\\\SRV1\\Hall";
    // The dialog gets its name check as a callback, here the program's own CheckNewName bound to
    // this backend and printer, so the refusals below come from the real rule and not from a stub.
    CRenamePrinterDlg dlg(nullptr, printer, [admin, printer](const std::string& name) {
        return CPrinterRename::CheckNewName(*admin, printer, name);
    });
    dlg.show();
    EXPECT_EQ(dlg.m_pName->text(), QStringLiteral("Hall")) << "starts from the old name";
    EXPECT_TRUE(dlg.m_pNote->text().contains(QStringLiteral("Other group files are not changed")));
    Shoot(dlg, "rename_dialog");

    struct Case {
        const char* name;
        const char* shown; // a part of what the dialog says
    };
    // "Hall" and "HALL" are separate rows because the exact name and one that differs in case
    // alone are refused with different texts.
    const Case refused[] = {
        {"", "Type the printer's new name."},
        {"Hall", "That is the printer's name already."},
        {"Annex", "has a printer named \"Annex\" already"},
        {"HALL", "the server does not tell names apart by case"},
        {"Back\\Room", "does not take \"Back\\Room\""},
        {"a,b", "does not take \"a,b\""},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        dlg.m_pName->setText(QString::fromUtf8(c.name));
        dlg.accept();
        // A result of 0 is also what a cancelled dialog has, so the result alone would not prove a
        // refusal; the dialog must still be visible too.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_FALSE(dlg.m_pProblem->isHidden());
        EXPECT_TRUE(dlg.m_pProblem->text().contains(QString::fromUtf8(c.shown)))
            << dlg.m_pProblem->text().toStdString();
    }
    Shoot(dlg, "rename_dialog_refused");
    // This computer's "Front" is another server's queue: free on SRV1.
    dlg.m_pName->setText(QStringLiteral("Front"));
    // The same dialog has refused six names by now, so this also shows that a refusal does not
    // block a later good name.
    dlg.accept();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(dlg.NewName(), "Front");
}

TEST_F(RenamePrinterDlgTest, TheProgressShowsEachStepsState)
{
    CRenameProgressWnd wnd(nullptr, QStringLiteral("\\\\SRV1\\Hall"),
                           QStringLiteral("\\\\SRV1\\Lobby"));
    using Step = CPrinterRename::Step;
    using State = CPrinterRename::State;
    wnd.SetState(Step::Read, State::Done);
    wnd.SetState(Step::Make, State::Done);
    wnd.SetState(Step::MoveJobs, State::Running);
    wnd.ShowNow();
    // Finds a step's mark by its object name; the index follows the order of the steps, so mark2
    // belongs to MoveJobs.
    auto mark = [&](int i) {
        return wnd.findChild<QLabel*>(QStringLiteral("mark%1").arg(i))->text();
    };
    EXPECT_FALSE(mark(0).isEmpty());
    EXPECT_NE(mark(2), mark(0)) << "running is not done";
    EXPECT_TRUE(mark(3).isEmpty()) << "not begun";
    Shoot(wnd, "rename_progress");
    // Plays a rename that breaks while jobs are moved: the running step fails and the finished
    // Make step is taken back. The two must carry different marks.
    wnd.SetState(Step::MoveJobs, State::Failed);
    wnd.SetState(Step::Make, State::Undone);
    wnd.SetCancellable(false);
    wnd.SetNote(QStringLiteral("Could not rename \\\\SRV1\\Hall: Forbidden\n"
                               "\\\\SRV1\\Hall is left as it was."));
    EXPECT_EQ(wnd.StateOf(Step::Make), State::Undone);
    EXPECT_NE(mark(2), mark(1));
    Shoot(wnd, "rename_progress_failed");
}

} // namespace
