// SPDX-License-Identifier: Apache-2.0
// The main window and the application's start-up, on the offscreen
// platform, over a demo network of the tests' own.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "net/Keyring.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppBrowse.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/UserToolsDialog.h"
#include "resources/Identity.h"
#include "settings/DataProtection.h"
#include "tests/app/DocTestSupport.h"
#include "tests/settings/TempRegistry.h"
#include "tests/support/ViewTestSupport.h"
#include "ui/AboutDlg.h"
#include "ui/DemoFallbackBar.h"
#include "ui/MainFrm.h"
#include "ui/MainMenu.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/Contrast.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/NetTreeCtrl.h"
#include "ui/controls/SplashWnd.h"
#include "ui/controls/SplitterWndEx.h"
#include "ui/controls/StaticEx.h"
#include "ui/controls/StaticHyperlink.h"
#include "ui/controls/TrackingIconButton.h"
#include "ui/controls/WaitDialog.h"
#include "ui/jobs/JobListView.h"
#include "ui/net/NetworkBrowseView.h"
#include "ui/tree/WatchTreeView.h"

using namespace doctest;
using namespace mainmenu;

namespace {

// Saves a picture of the widget when PRESSLET_SCREENSHOT names a folder.
void Shot(QWidget* w, const char* name)
{
    // The variable is read on each call, so an ordinary run stops here, before any folder is made
    // or widget painted. With it set, mkpath also creates missing parent folders, and a later
    // picture of the same name overwrites the earlier one. The result of the save is not looked
    // at, so no test outcome depends on a picture.
    const QByteArray dir = qgetenv("PRESSLET_SCREENSHOT");
    if (dir.isEmpty() || w == nullptr)
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString(name) + ".png"));
}

// Puts a throwaway CCmdUI through the frame's command update and reads back m_bEnabled, so the
// state is asked for without running the command. The answer is that of the moment: it can change
// with the active view, which is why several tests set or wait for that view first.
bool Enabled(CFrameWnd* f, UINT id)
{
    CCmdUI ui(id, TRUE, 0);
    f->UpdateCommand(id, &ui);
    return ui.m_bEnabled != FALSE;
}

// The application installs its own services; only the prompt is the test's.
class MainWindowTest : public ::testing::Test, protected viewtest::CViewSession
{
protected:
    // Some tests call SetUp and TearDown themselves to get a fresh application for each case, so
    // everything a case needs must be built here. ASSERT_NO_FATAL_FAILURE leaves SetUp when the
    // session could not start, and app is then not created. InitInstance is left to Start, which
    // gives a test room to change settings and hooks before it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartView(TestScenario(), false));
        CSplashWnd::EnableSplashScreen(false);
        app = std::make_unique<CTolvApp>();
        app->m_bShowSplash = false;
        // The application gets its main window from this factory, so it has to be set before
        // InitInstance. A test may put its own factory in its place before Start, as the status
        // bar test does to reach the frame at its first moment.
        app->m_makeFrame = [](CDocument& d) -> std::unique_ptr<CFrameWnd> {
            return std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
        };
        // Addresses are collected in the order asked for instead of reaching a browser; the true
        // tells the caller that the address was opened.
        app->m_hooks.openAddress = [this](const std::string& a) {
            opened.push_back(a);
            return true;
        };
    }

    // The application is ended first, while the session that StartView set up is still there for
    // ExitInstance to use.
    void TearDown() override
    {
        End();
        StopView();
    }

    // Runs the real start-up. A file name goes in as the FileOpen shell command, just as a command
    // line would give it; without one m_cmdInfo is left as it is, so the stored LastDoc or the
    // default workspace decides. Hooks, profile values and the keyring must be in place before
    // this call.
    bool Start(const std::string& file = std::string())
    {
        if (!file.empty()) {
            app->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
            app->m_cmdInfo.m_strFileName = file;
        }
        if (!app->InitInstance())
            return false;
        // The default folder is filled after InitInstance has returned, so a test that looked at
        // the groups at once could find none. The fixed window size gives later width and geometry
        // checks the same starting point, and the events are handled so that the layout has
        // settled.
        Doc()->WaitForDefaultFolder();
        Frame()->resize(800, 500);
        QApplication::processEvents();
        return true;
    }

    // May be called more than once: the second call finds app null and does nothing. Tests call it
    // early to read what ExitInstance stored, and TearDown then passes through it again.
    // Afterwards Doc() gives null, and pointers into the window must not be used.
    void End()
    {
        if (app) {
            app->ExitInstance();
            app.reset();
        }
    }

    // Looked up afresh on each call, so it is null without a main window or when that window is no
    // CMainFrame. View() does not check for this and needs a started application.
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
    CTolvDoc* Doc() const { return app ? static_cast<CTolvDoc*>(app->GetDocument()) : nullptr; }
    CMainView* View() const { return Frame()->MainView(); }

    // Writes a workspace of one folder and one printer in the test's own directory and gives back
    // its path. WriteGroups("w.ini", "Office", "B") writes the section line [Office] and the line
    // B below it, each ended by CR LF. Workspaces with more printers or folders are written with
    // Spit directly.
    std::string WriteGroups(const std::string& name, const std::string& folder,
                            const std::string& printer = "A")
    {
        const std::string p = dir + "/" + name;
        Spit(p, "[" + folder + "]\r\n" + printer + "\r\n");
        return p;
    }

    // Every printer opened and watched, as at the end of start-up.
    bool WaitForInit()
    {
        // Call it only after a successful Start, since Doc() is used without a check. Tests that
        // count jobs wait for this first, because printers are still being opened when Start
        // returns.
        return WaitFor([&]() { return !Doc()->IsInitRunning(); });
    }

    // Answers the next question box with the button, keeping its text.
    void AnswerNextQuestion(QMessageBox::StandardButton button)
    {
        // Must be armed before the step that raises the box: the timer fires inside the box's own
        // event loop, while the caller is still blocked in the key press or command. If no message
        // box is up after 50 ms it arms itself again, and so goes on until one appears. The box
        // must have the button asked for.
        QTimer::singleShot(50, qApp, [this, button]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                AnswerNextQuestion(button);
                return;
            }
            questions.push_back(box->text().toStdString());
            box->button(button)->click();
        });
    }

    // Focus, shortcuts and the active view depend on the window being the active one. A failed
    // ASSERT here leaves only this helper; the calling test is marked as failed but goes on.
    void Activate()
    {
        Frame()->show();
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }

    // Needs the printer list pane to be there, because PrinterList() is null while it is hidden.
    // Hiding and showing the pane makes a new tree, so a pointer taken before that must be fetched
    // again.
    CWatchTreeView* Tree()
    {
        return dynamic_cast<CWatchTreeView*>(View()->PrinterList()->TreeWidget());
    }
    CJobListView* Jobs() { return dynamic_cast<CJobListView*>(View()->JobList()); }

    // Texts of the boxes AnswerNextQuestion has answered, in order. Tests compare its size to show
    // that a later step asked nothing more.
    std::vector<std::string> questions;

    // Null until SetUp has run and again after End.
    std::unique_ptr<CTolvApp> app;
    std::vector<std::string> opened;
};

} // namespace

// A file named on the command line wins over LastDoc, LastDoc wins over the default, and the
// default workspace has the single folder Local Printers. Each of the two files holds one folder
// with a name of its own, so the folder name alone tells which workspace was opened.
TEST_F(MainWindowTest, StartsWithLastDocUnlessTheCommandLineNamesAFile)
{
    const std::string last = WriteGroups("last.ini", "From LastDoc");
    const std::string named = WriteGroups("named.ini", "From Command Line");
    struct Case {
        const char* lastDoc; // null: no value at all
        std::string commandLine;
        const char* folder;
    } cases[] = {
        {nullptr, "", "Local Printers"},
        {"", "", "Local Printers"},
        {last.c_str(), "", "From LastDoc"},
        {last.c_str(), named, "From Command Line"},
    };
    for (const Case& c : cases) {
        // Each case builds and ends its own application. In the first pass this runs on top of the
        // fixture's SetUp and replaces its app, which was not started yet; after the loop the
        // fixture's TearDown finds app already null.
        SetUp();
        // Written before Start because start-up reads it. With a null lastDoc nothing is written,
        // so the value is missing altogether.
        if (c.lastDoc != nullptr)
            app->WriteProfileString("Settings", "LastDoc", c.lastDoc);
        ASSERT_TRUE(Start(c.commandLine)) << c.folder;
        // The size and the name are checked together: exactly one folder, and it is the expected
        // one, so nothing of the other workspace came along.
        EXPECT_EQ(Doc()->GetGroups().size(), 1u) << c.folder;
        EXPECT_EQ(Doc()->GetGroups().count(c.folder), 1u) << c.folder;
        EXPECT_EQ(Frame()->windowTitle(), "Presslet");
        TearDown();
    }
}

TEST_F(MainWindowTest, TheSimulatedNetworkInPlaceOfCupsIsShownAboveThePanesUntilCupsAnswers)
{
    ASSERT_TRUE(Start(WriteGroups("f.ini", "Office")));
    EXPECT_EQ(Frame()->DemoFallbackBar(), nullptr);
    // The probe runs on the bar's own thread: it answers what the test says.
    std::atomic<bool> bCupsAnswers{false};
    // Both values are atomic because the probe uses them on the bar's thread while the test reads
    // and sets them on its own.
    std::atomic<int> nAsked{0};
    int nAnswered = 0;
    Frame()->ShowDemoFallback(
        [&] {
            ++nAsked;
            return bCupsAnswers.load();
        },
        [&] { ++nAnswered; });
    Frame()->show();
    QApplication::processEvents();
    CDemoFallbackBar* bar = Frame()->DemoFallbackBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Frame()->windowTitle(), "Presslet (simulated print network)");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Label()->text(), "Showing the simulated print network: no CUPS server answered");
    // Above the panes, across the window, and the panes still there.
    const QPoint barBottom = bar->mapTo(Frame(), QPoint(0, bar->height()));
    EXPECT_LE(barBottom.y(), View()->mapTo(Frame(), QPoint(0, 0)).y());
    EXPECT_TRUE(View()->isVisible());
    EXPECT_EQ(bar->width(), View()->width());
    Shot(Frame(), "mainwindow-demo-fallback");

    // The steps build on each other: in the first the server still does not answer, so the count
    // of answers stays 0; in the second it does, and the count goes to 1.
    struct Step {
        bool bAnswers;
        const char* sLabelStart;
        int nAnsweredAfter;
    } steps[] = {
        {false, "Showing the simulated print network: no CUPS server answered (asked again at", 0},
        {true, "A CUPS server answers now", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sLabelStart);
        bCupsAnswers = step.bAnswers;
        // The count is compared with its value before the click, so probes made earlier do not
        // matter. Asking for exactly one more also catches a click that asks twice.
        const int nBefore = nAsked;
        bar->RetryButton()->click();
        // Checked straight after the click: the button is off while a probe is under way, so a
        // second one cannot be started from it. It has to be on again once IsAsking is false.
        EXPECT_FALSE(bar->RetryButton()->isEnabled());
        ASSERT_TRUE(WaitFor([&] { return nAsked == nBefore + 1 && !bar->IsAsking(); }));
        EXPECT_TRUE(bar->RetryButton()->isEnabled());
        // Only the start is compared, since the first text goes on after "asked again at".
        EXPECT_TRUE(bar->Label()->text().startsWith(step.sLabelStart))
            << bar->Label()->text().toStdString();
        EXPECT_EQ(nAnswered, step.nAnsweredAfter);
    }
}

TEST_F(MainWindowTest, PrinterListPaneClosesAndComesBackWithItsWidth)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    Frame()->show();
    QApplication::processEvents();
    CSplitterWndEx* split = View()->Splitter();
    ASSERT_EQ(split->GetColumnCount(), 2);
    EXPECT_EQ(split->GetColumnWidth(0), CMainView::kDefaultPaneWidth);
    // The bar may settle a little away from 260, so the width it really took is read back and used
    // for the rest of the test. The check for more than 240 makes sure that it moved well away
    // from the default and that a restored default would be noticed.
    split->MoveBar(260);
    QApplication::processEvents();
    const int width = split->GetColumnWidth(0);
    ASSERT_GT(width, 240);

    // The strip's close button posts the command to the window.
    View()->PrinterList()->CloseButton()->click();
    ASSERT_TRUE(WaitFor([&]() { return split->GetColumnCount() == 1; }));
    EXPECT_EQ(View()->PrinterList(), nullptr);
    // The active view was in the pane that has gone, so the job list has to take over; commands
    // would otherwise be routed to a view that no longer exists.
    EXPECT_EQ(Frame()->GetActiveView(), dynamic_cast<CView*>(View()->JobList()));
    // The item starts out checked, so a 0 afterwards can only have been set by the update handler.
    CCmdUI item(ID_VIEW_PRINTER_LIST, TRUE, 1);
    Frame()->UpdateCommand(ID_VIEW_PRINTER_LIST, &item);
    EXPECT_TRUE(item.m_bEnabled);
    EXPECT_EQ(item.m_nCheck, 0);
    // Only the job list's views are left in the document.
    for (CView* v : Doc()->GetViews())
        EXPECT_EQ(dynamic_cast<CPrinterListView*>(v), nullptr);

    // The same command that hides the pane brings it back. It comes back with the width it had,
    // with the tree's tab in front and with the tree as the active view.
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_PRINTER_LIST));
    QApplication::processEvents();
    ASSERT_EQ(split->GetColumnCount(), 2);
    ASSERT_NE(View()->PrinterList(), nullptr);
    EXPECT_EQ(split->GetColumnWidth(0), width);
    EXPECT_EQ(Frame()->GetActiveView(), View()->PrinterList()->TreeView());
    EXPECT_EQ(View()->PrinterList()->Tabs()->currentIndex(), 0);
    Shot(Frame(), "mainwindow-pane-back");

    // Hidden again, then the program ends: the width it had when hidden.
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_PRINTER_LIST));
    // ExitInstance writes the profile, so the application must end before the value is read. The
    // pane is hidden at that moment, and still its last visible width has to be stored, not 0.
    End();
    // A second CWinApp with the same names reads the same profile section. The default of 0 makes
    // a missing value fail the comparison.
    CWinApp profile("Presslet");
    profile.SetRegistryKey("Vellomar Software");
    EXPECT_EQ(static_cast<int>(profile.GetProfileInt("MainViewSettings", "cxPrinterListPane", 0)),
              width);
}

// Commands go to the active view first and then to the frame. The test makes each view active in
// turn and asks for the same ids, which shows which commands belong to the frame and are there in
// both cases, and which belong to one view.
TEST_F(MainWindowTest, CommandsFollowTheActiveView)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    CMainFrame* f = Frame();
    CView* tree = View()->PrinterList()->TreeView();
    CView* jobs = dynamic_cast<CView*>(View()->JobList());
    ASSERT_TRUE(tree && jobs);
    for (CView* active : {tree, jobs}) {
        f->SetActiveView(active);
        // Refresh is never available; New Folder always is.
        EXPECT_FALSE(Enabled(f, ID_VIEW_REFRESH));
        EXPECT_TRUE(Enabled(f, ID_NEW_FOLDER));
        EXPECT_TRUE(Enabled(f, ID_VIEW_PRINTER_LIST));
        EXPECT_TRUE(Enabled(f, ID_APP_ABOUT));
    }
    f->SetActiveView(tree);
    // With the tree active, the commands that act on a job have nobody to handle them and must be
    // grey.
    for (UINT id : {ID_JOB_PAUSE, ID_JOB_RESUME, ID_JOB_RESTART, ID_JOB_DELETE, ID_JOB_PROPERTIES})
        EXPECT_FALSE(Enabled(f, id)) << id;
    f->SetActiveView(jobs);
    // "Delete Folder" and "Remove Printer From Folder" too: with the job
    // list active they are no way to delete jobs.
    for (UINT id : {ID_RENAME_FOLDER, ID_DELETE, ID_ADD_PRINTER_TO_FOLDER, ID_SHOW_SERVER_NAMES,
                    ID_CUSTOMIZE_COLORS, 32880u})
        EXPECT_FALSE(Enabled(f, id)) << id;

    // The frame's New Folder takes the first free name.
    Doc()->AddGroup("New Folder", 0, FALSE);
    Doc()->AddGroup("New Folder1", 0, FALSE);
    // This name differs from "New Folder2" only in case and does not count as taken. "New Folder"
    // and "New Folder1" are taken, so the first free name is "New Folder2", and the document then
    // holds both spellings.
    Doc()->AddGroup("new folder2", 0, FALSE);
    ASSERT_TRUE(f->RunCommand(ID_NEW_FOLDER));
    EXPECT_EQ(Doc()->GetGroups().count("New Folder2"), 1u);
}

// One key and one command id have two meanings here: in the tree they remove a folder after a
// question, in the job list they delete jobs without one. The test goes through the ways in, key,
// menu and toolbar, and after each looks at the jobs on the simulated server, not only at the
// list.
TEST_F(MainWindowTest, DeleteKeyDeletesJobsInTheListAndAsksInTheTree)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 2; }));

    // The tree asks before it removes the folder; No keeps it.
    tree->GetTreeCtrl().setFocus();
    // The active view follows the focus through events, so it is waited for. A key pressed too
    // early would go to the view that was active before.
    ASSERT_TRUE(WaitFor([&]() { return Frame()->GetActiveView() == tree; }));
    // Armed before the key press, because the press does not return until the question has been
    // answered.
    AnswerNextQuestion(QMessageBox::No);
    QTest::keyClick(Frame(), Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Are you sure you want to delete the folder Office?");
    EXPECT_EQ(Doc()->GetGroups().count("Office"), 1u);
    // Removing a folder must not touch the jobs of its printers, so B's queue is read from the
    // server as well.
    std::vector<JobData> left;
    net->Jobs("B", left);
    EXPECT_EQ(left.size(), 2u);

    // The folder menu's "Delete Folder" is no command of the job list:
    // the selected jobs stay.
    Activate();
    jobs->List()->setFocus();
    ASSERT_TRUE(WaitFor([&]() { return Frame()->GetActiveView() == jobs; }));
    jobs->List()->selectAll();
    // False means that nobody took the command: with the job list active neither the list nor the
    // frame handles this id when it comes as a command.
    EXPECT_FALSE(Frame()->RunCommand(ID_DELETE));
    QMenu* folders = Frame()->MenuBarPopup(2);
    ASSERT_NE(folders, nullptr);
    // The items are brought up to date when the popup is about to show. Emitting the signal does
    // that without opening the menu, which would take the focus away from the list.
    emit folders->aboutToShow();
    int nFolderItems = 0;
    for (QAction* a : folders->actions()) {
        if (a->text() == "&Delete Folder" || a->text().startsWith("&Remove Printer From Folder")) {
            ++nFolderItems;
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    // Without this count the loop above would pass just as well if neither item were found, for
    // instance after a change of their texts.
    EXPECT_EQ(nFolderItems, 2);
    // A deletion that was only posted would run now, before the jobs are counted.
    QApplication::processEvents();
    left.clear();
    net->Jobs("B", left);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_EQ(questions.size(), 1u);

    // The toolbar's Delete is the key's: it deletes the selected job.
    QAction* button = nullptr;
    // The button is found by its command id, which is the same ID_DELETE as that of the grey menu
    // item. So one id can be refused from the menu and still work from the toolbar.
    for (QAction* a : Frame()->ToolBars().Bar(kDefaultBarName)->actions())
        if (CCommandBinder::CommandOf(a) == ID_DELETE)
            button = a;
    ASSERT_NE(button, nullptr);
    jobs->List()->clearSelection();
    jobs->List()->selectRow(0);
    // Brings just this action up to date with the new selection, so that the check below does not
    // read a state from before it.
    Frame()->Binder().Update({button});
    ASSERT_TRUE(button->isEnabled());
    button->trigger();
    ASSERT_TRUE(WaitFor([&]() {
        // Emptied on each poll, so the size is that of the latest reading alone.
        left.clear();
        net->Jobs("B", left);
        return left.size() == 1;
    }));
    EXPECT_EQ(questions.size(), 1u);

    // The key deletes the selected jobs without a question.
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 1; }));
    // The list has to have dropped the deleted job first, which the wait above ensures; then the
    // one remaining job is selected and the key acts on it.
    jobs->List()->selectAll();
    QTest::keyClick(Frame(), Qt::Key_Delete);
    EXPECT_EQ(questions.size(), 1u);
    ASSERT_TRUE(WaitFor([&]() {
        left.clear();
        net->Jobs("B", left);
        return left.empty();
    }));
    EXPECT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 0; }));
}

// A click on a job and Delete leave its rows to be painted; another printer
// chosen before the next paint frees the old jobs. No paint may reach them
// (the sanitizer build reports one that does).
TEST_F(MainWindowTest, AnotherPrinterRightAfterADeleteDrawsNoFreedJob)
{
    const std::string file = dir + "/w.ini";
    Spit(file, "[Office]\r\nB\r\nC\r\n");
    ASSERT_TRUE(Start(file));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    // Each step deletes one job and leaves at once. Office lists B's two jobs, since C has none;
    // one is deleted and C is chosen, with 0 rows. In the second step B has the 1 job left; that
    // is deleted and Office is chosen, which is empty by then.
    struct Step {
        const char* from;
        BOOL bFromFolder;
        int nFromRows;
        const char* to;
        BOOL bToFolder;
        int nToRows;
    } steps[] = {{"Office", TRUE, 2, "C", FALSE, 0}, {"B", FALSE, 1, "Office", TRUE, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to);
        CListCtrlEx* list = jobs->List();
        tree->SelectItemByName(s.from, s.bFromFolder);
        ASSERT_TRUE(WaitFor([&]() { return list->model()->rowCount() == s.nFromRows; }));
        QApplication::processEvents();
        // The click needs the row's place on the screen, which is valid only after the list was
        // laid out, hence the events handled just before.
        const QRect row = list->visualRect(list->model()->index(0, 0));
        ASSERT_TRUE(row.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTest::keyClick(list, Qt::Key_Delete);
        // Nothing is handled between the Delete and the other choice.
        tree->SelectItemByName(s.to, s.bToFolder);
        // The title changes within the selection itself, so no events need to be handled before it
        // is read.
        EXPECT_EQ(View()->TitleLabel()->GetWindowText().toStdString(), s.to);
        ASSERT_TRUE(WaitFor([&]() { return list->model()->rowCount() == s.nToRows; }));
        // Paints the whole frame now instead of waiting for the platform to ask for it, so a row
        // still pointing at a freed job would be touched here.
        Frame()->grab();
    }
}

// A slow server's folder left at once for another printer, again and again:
// the window never waits for it, and the list ends with the jobs of the
// printer chosen last and only those; chosen again, the folder shows its own.
TEST_F(MainWindowTest, AFolderLeftBeforeItsJobsCameNeverShowsThem)
{
    const std::string file = dir + "/w.ini";
    Spit(file, "[Office]\r\nB\r\n[Slow]\r\n\\\\SLOW\\L10\r\n\\\\SLOW\\L11\r\n");
    ASSERT_TRUE(Start(file));
    Activate();
    ASSERT_TRUE(WaitForInit());
    // The jobs are added only after start-up, when every printer has been opened, so the reading
    // of them begins with the selection below.
    for (const char* p : {"\\\\SLOW\\L10", "\\\\SLOW\\L11"}) {
        JobData j;
        j.Document = "slow job";
        j.UserName = "alice";
        ASSERT_EQ(net->AddJob(p, j), 0u) << p;
    }
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    CJobListModel* model = jobs->Model();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // No events are handled between the two selections, so the folder is left while the
        // reading of its jobs may still be under way.
        tree->SelectItemByName("Slow", TRUE);
        EXPECT_EQ(View()->TitleLabel()->GetWindowText(), "Slow");
        tree->SelectItemByName("B", FALSE);
        // Both conditions are needed. Two rows alone could be seen while a worker for the slow
        // server is still running and able to deliver; with no worker left, everything that could
        // arrive late has been sent.
        ASSERT_TRUE(WaitFor(
            [&]() { return Doc()->m_jobLogs.WorkersRunning() == 0 && model->rowCount() == 2; }));
        // Handles what the workers posted last. Jobs of the slow server that still got through
        // would show up now, so the rows are counted once more.
        QApplication::processEvents();
        ASSERT_EQ(model->rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            EXPECT_EQ(model->JobAt(r)->m_printer.GetPrinterName(), "B");
        // Only the log of B is left; those of the slow folder's two printers must be gone, not
        // just hidden from the list.
        EXPECT_EQ(Doc()->m_jobLogs.GetLogCount(), 1u);
    }
    // Leaving the folder early must not have marked it as read: chosen again, it shows the one job
    // of each of its two printers.
    tree->SelectItemByName("Slow", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return model->rowCount() == 2; }));
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(CJobListModel::CellText(*model->JobAt(r), CJobListModel::COL_DOCUMENT),
                  "slow job");
}

// Another workspace brings its own filter: the one chosen last when it lists
// it, else what its tree shows selected, or none; never the filter and jobs
// of the workspace before.
TEST_F(MainWindowTest, AnOpenedWorkspaceShowsItsOwnFilterAndJobs)
{
    // The columns tell what is chosen in the first workspace, what replaces it, which filter must
    // result and how many jobs show. B has two jobs, C has none. A filter that the next file also
    // lists is kept, even when the folder Office now holds C instead of B, which then gives 0
    // rows.
    struct Case {
        const char* chosen;
        BOOL bChosenFolder;
        const char* next;   // the workspace opened after, or null for File New
        const char* filter; // null: not the one chosen
        int nRows;
    } cases[] = {
        {"Office", TRUE, "[Other]\r\nC\r\n", nullptr, 0},
        {"B", FALSE, "[Other]\r\nA\r\n", nullptr, 0},
        {"B", FALSE, "[Other]\r\nA\r\nB\r\n", "B", 2},
        {"Office", TRUE, "[Office]\r\nC\r\n", "Office", 0},
        {"Office", TRUE, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        // Each case in a fresh window.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        SCOPED_TRACE(std::string(c.chosen) + " then " + (c.next ? c.next : "a new workspace"));
        const std::string first = dir + "/first.ini";
        Spit(first, "[Office]\r\nB\r\n");
        ASSERT_TRUE(Start(first));
        Activate();
        ASSERT_TRUE(WaitForInit());
        auto* tree = Tree();
        auto* jobs = Jobs();
        ASSERT_TRUE(tree && jobs);
        tree->SelectItemByName(c.chosen, c.bChosenFolder);
        // Either choice, the folder Office or the printer B, shows B's two jobs, so each case
        // begins with rows that could wrongly stay behind.
        ASSERT_TRUE(WaitFor([&]() { return jobs->Model()->rowCount() == 2; }));

        if (c.next != nullptr) {
            const std::string next = dir + "/next.ini";
            Spit(next, c.next);
            ASSERT_TRUE(app->OpenWorkspace(next));
        } else {
            ASSERT_TRUE(Frame()->RunCommand(ID_FILE_NEW));
            Doc()->WaitForDefaultFolder();
        }
        // The opening is over once every printer was tried and the posted
        // updates of that are handled.
        ASSERT_TRUE(WaitFor([&]() { return !Doc()->GetGroups().empty(); }));
        QApplication::processEvents();
        ASSERT_TRUE(WaitForInit());
        QApplication::processEvents();

        // Tells whether the filter is a folder or a printer; the check of the rows further down
        // depends on it.
        BOOL bGroup = FALSE;
        const std::string filter = Doc()->GetCurrentFilter(&bGroup);
        if (c.filter != nullptr)
            EXPECT_EQ(filter, c.filter);
        else
            EXPECT_NE(filter, c.chosen);
        // Where the table does not name the filter, any one but the old is accepted, as long as
        // the document, the tree's selection and the title agree on it.
        EXPECT_EQ(tree->GetItemName(tree->GetSelectedItem()), filter);
        EXPECT_EQ(View()->TitleLabel()->GetWindowText().toStdString(), filter);
        // An empty result is checked at once, not waited for: rows of the former workspace that
        // vanish only later count as a failure. Expected jobs are read in the background and have
        // to be waited for.
        if (c.nRows == 0)
            EXPECT_EQ(jobs->Model()->rowCount(), 0);
        else
            EXPECT_TRUE(WaitFor([&]() { return jobs->Model()->rowCount() == c.nRows; }));
        const auto folder = Doc()->GetGroups().find(filter);
        for (int r = 0; r < jobs->Model()->rowCount(); ++r) {
            CJob* pJob = jobs->Model()->JobAt(r);
            ASSERT_NE(pJob, nullptr);
            const std::string printer = pJob->m_printer.GetPrinterName();
            // For a folder the job's printer must be a member of it, for a single printer it must
            // be that printer. A folder that is missing from the groups fails the check as well.
            EXPECT_TRUE(bGroup ? folder != Doc()->GetGroups().end() && folder->second.count(printer)
                               : printer == filter)
                << printer;
        }
    }
}

TEST_F(MainWindowTest, RecreatedTreeKeepsItsSortAndSelectsTheFilter)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    Doc()->AddGroup("Zeta", 0, FALSE);
    Doc()->AddPrinterToGroup("Zeta", "C", FALSE);
    auto* tree = Tree();
    tree->GetTreeCtrl().setFocus();
    // The sort command is handled by the tree's view, so that view has to be active before the
    // command is run.
    ASSERT_TRUE(WaitFor([&]() { return Frame()->GetActiveView() == tree; }));
    // By status (32882), then the folder Zeta as the filter.
    ASSERT_TRUE(Frame()->RunCommand(32882));
    EXPECT_EQ(tree->eSortCriteria, 2u);
    Doc()->SetCurrentPrinterFilter("Zeta", TRUE, FALSE);

    // Two runs of the same command: the first hides the pane and ends the tree, the second makes a
    // new one. The sort order and the selection must therefore come from somewhere that outlives
    // the view, and the old tree pointer must not be used any more.
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_PRINTER_LIST));
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_PRINTER_LIST));
    auto* fresh = Tree();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->eSortCriteria, 2u);
    EXPECT_EQ(fresh->GetItemName(fresh->GetSelectedItem()), "Zeta");
    // Office and Zeta, each entered once while the new tree was filled.
    EXPECT_EQ(fresh->m_mapFolderItems.size(), 2u);
    EXPECT_EQ(View()->TitleLabel()->GetWindowText(), "Zeta");
}

TEST_F(MainWindowTest, MenuTextsPromptsAndTooltips)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    CMainFrame* f = Frame();
    QStringList titles;
    for (QAction* a : f->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&View", "&RavedOduvuvi", "&Printer", "&Document",
                                   "&Tools", "&Help"}));
    EXPECT_EQ(f->MenuBarPopup(kToolsPopup)->title(), "&Tools");
    // A command can be bound to several actions, such as a menu item and a toolbar button. This
    // gives the first, or null when there is none, so the result is checked before it is used.
    auto first = [&](UINT id) {
        auto all = f->Binder().ActionsOf(id);
        return all.empty() ? nullptr : all.front();
    };
    ASSERT_NE(first(ID_VIEW_REFRESH), nullptr);
    EXPECT_EQ(first(ID_VIEW_REFRESH)->text(), "Re&fresh\tF5");
    EXPECT_EQ(first(ID_VIEW_PRINTER_LIST)->statusTip(),
              "Enable or Disable the printer list on the left side of the window");
    EXPECT_EQ(first(ID_ELECTRONIC_UPDATE)->text(), "dErudid - Electronic Update");
    EXPECT_EQ(f->Binder().ActionsOf(ID_DELETE).size() >= 2, true);
    // The toolbar: the default buttons with their tooltips.
    CDockToolBar* bar = f->ToolBars().Bar(kDefaultBarName);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), "Printer");
    EXPECT_EQ(bar->Buttons(), DefaultToolBar());
    for (QAction* a : bar->actions()) {
        // Looks at the tooltip where the button is found; that the button is there at all is
        // covered by the comparison with DefaultToolBar() above.
        if (CCommandBinder::CommandOf(a) == 32796) {
            EXPECT_EQ(a->toolTip(), "Pause Printer");
        }
    }
    EXPECT_EQ(f->Binder().Info(ID_JOB_DELETE).m_sTip, "Delete Job");

    // Opening each popup updates its items; Refresh stays grey.
    for (int i = 0; i < f->MenuBarPopupCount(); ++i) {
        QMenu* m = f->MenuBarPopup(i);
        emit m->aboutToShow();
        if (i == 1) {
            EXPECT_FALSE(first(ID_VIEW_REFRESH)->isEnabled());
        }
    }
    f->show();
    Shot(f, "mainwindow");
    for (int i = 0; i < f->MenuBarPopupCount(); ++i) {
        QMenu* m = f->MenuBarPopup(i);
        // This loop checks nothing by itself: it opens each menu so that a picture can be taken,
        // and closes it again before the next.
        m->popup(QPoint(0, 0));
        QApplication::processEvents();
        Shot(m, ("menu-" + std::to_string(i)).c_str());
        m->close();
    }
}

// ApplyUserTools changes the menu, the state of the commands and the stored file together. The
// tools take consecutive ids from ID_USER_TOOL1 in list order, so with two tools the ids +0 and +1
// are in use and +2 stays grey.
TEST_F(MainWindowTest, UserToolsInTheToolsMenu)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    CMainFrame* f = Frame();
    const QString path = QDir(QString::fromStdString(dir)).filePath("Tools.dat");
    EXPECT_EQ(f->UserToolsPath(), path);
    EXPECT_FALSE(Enabled(f, ID_USER_TOOL1));
    f->ApplyUserTools({{"Broken", QString::fromStdString(dir) + "/missing-program", "", ""},
                       {"Fine", "/bin/true", "", ""}});
    ASSERT_TRUE(QFile::exists(path));
    QMenu* tools = f->MenuBarPopup(kToolsPopup);
    emit tools->aboutToShow();
    QStringList texts;
    for (QAction* a : tools->actions())
        if (!a->isSeparator())
            texts << a->text();
    // The tools stand at the end of the menu in the order given; separators were left out while
    // collecting, so their number does not matter.
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{"Broken", "Fine"}));
    EXPECT_TRUE(Enabled(f, ID_USER_TOOL1 + 1));
    EXPECT_FALSE(Enabled(f, ID_USER_TOOL1 + 2));

    // The command counts as handled even though the program cannot be started; the failure shows
    // only as a message to the user.
    ASSERT_TRUE(f->RunCommand(ID_USER_TOOL1));
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "Could not execute tool");
    // The count stays at 1, so the second tool was started without a message.
    ASSERT_TRUE(f->RunCommand(ID_USER_TOOL1 + 1));
    EXPECT_EQ(prompt.messages.size(), 1u);

    // An empty list removes the file instead of leaving one without entries.
    f->ApplyUserTools({});
    EXPECT_FALSE(QFile::exists(path));
}

// The application is not started here; the handler is called directly, with a hook in place of the
// dialog. The hook gets the value by reference and may change it, and its result says whether the
// dialog was confirmed.
TEST_F(MainWindowTest, OptionsAskForARestartOnlyWhenTheValueChanges)
{
    struct Case {
        bool ok;
        bool flip;
        size_t messages;
        bool stored;
    } cases[] = {{true, true, 1, false}, {true, false, 0, true}, {false, true, 0, true}};
    // From a stored TRUE: confirmed and flipped gives one message and a stored FALSE; confirmed
    // but unchanged gives no message; flipped but cancelled gives no message either and leaves
    // TRUE, so the handler must work on a copy until it is confirmed.
    for (const Case& c : cases) {
        prompt.messages.clear();
        app->m_settings.bEnableErrorTrapping = TRUE;
        app->m_hooks.runOptions = [&](BOOL& b) {
            // The dialog has to be opened with the stored value, not with a fixed one.
            EXPECT_TRUE(b);
            if (c.flip)
                b = !b;
            return c.ok;
        };
        app->OnAppOptions();
        ASSERT_EQ(prompt.messages.size(), c.messages);
        if (c.messages == 1) {
            EXPECT_EQ(prompt.messages[0],
                      "You must exit and restart the program for the options to take effect");
        }
        EXPECT_EQ(app->m_settings.bEnableErrorTrapping != FALSE, c.stored);
    }
}

TEST_F(MainWindowTest, ElectronicUpdateOpensTheStoredAddressEvenEmpty)
{
    // Runs without Start: the settings already hold their default address, and the hook from SetUp
    // records each call, so opened keeps the two addresses in the order of the calls.
    app->OnElectronicUpdate();
    app->m_settings.sdErudidURL.clear();
    app->OnElectronicUpdate();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], presslet::identity::kDefaultUpdateAddress);
    EXPECT_EQ(opened[1], "");
}

TEST_F(MainWindowTest, RecentFilesAndSaving)
{
    const std::string a = WriteGroups("a.ini", "A folder");
    const std::string b = WriteGroups("b.ini", "B folder");
    ASSERT_TRUE(Start(a));
    ASSERT_TRUE(app->OpenWorkspace(b));
    // Newest first, and the file given at start-up is listed too, not only those opened later.
    EXPECT_EQ(app->GetRecentFiles(), (std::vector<std::string>{b, a}));
    for (int i = 0; i < 5; ++i)
        app->AddToRecentFileList(dir + "/x" + std::to_string(i) + ".ini");
    // The list keeps four entries. With b, a and five more names, seven were added, so the oldest
    // have dropped out and the last one, x4.ini, stands in front.
    EXPECT_EQ(app->GetRecentFiles().size(), 4u);
    EXPECT_EQ(app->GetRecentFiles().front(), dir + "/x4.ini");
    QMenu* file = Frame()->MenuBarPopup(0);
    emit file->aboutToShow();
    QStringList texts;
    for (QAction* a2 : file->actions())
        if (a2->isVisible() && !a2->isSeparator())
            texts << a2->text();
    // Entries are numbered from 1 with the digit as the mnemonic. The stand-alone text "Recent
    // File" must not be visible once there are real entries.
    EXPECT_TRUE(texts.contains(QString("&1 ") + QString::fromStdString(dir) + "/x4.ini"));
    EXPECT_FALSE(texts.contains("Recent File"));

    // Ctrl+S writes the open file.
    Doc()->AddGroup("Added", 0, FALSE);
    ASSERT_TRUE(Frame()->RunCommand(ID_FILE_SAVE));
    EXPECT_NE(Slurp(b).find("Added]"), std::string::npos) << Slurp(b);
    // LastDoc is written at the end of the program and must name the workspace that is open, which
    // is b, and not the front of the recent list, which is x4.ini by now.
    End();
    CWinApp profile("Presslet");
    profile.SetRegistryKey("Vellomar Software");
    EXPECT_EQ(profile.GetProfileString("Settings", "LastDoc", ""), b);
}

TEST_F(MainWindowTest, AWorkspaceSavedOnItsWayOutIsARecentFileAtOnce)
{
    const std::string other = WriteGroups("other.ini", "Other");
    // The new workspace is saved under a name asked for when the window
    // closes, or when another workspace replaces it.
    for (bool bClose : {true, false}) {
        SCOPED_TRACE(bClose ? "the window closes" : "another workspace is opened");
        if (!bClose) {
            // A fresh application for the second case.
            TearDown();
            SetUp();
        }
        const std::string saved = dir + (bClose ? "/closing.ini" : "/replaced.ini");
        // The scripted prompt answers the question for a file name with this path. Each case has a
        // file name of its own, so the second cannot pass on the file of the first.
        prompt.savePath = saved;
        ASSERT_TRUE(Start());
        // The workspace has no name yet; together with the added folder this is what makes the
        // program ask where to save it.
        ASSERT_TRUE(Doc()->GetPathName().empty());
        Doc()->AddGroup("Kept", 0, FALSE);
        if (bClose)
            EXPECT_TRUE(Frame()->close());
        else
            ASSERT_TRUE(app->OpenWorkspace(other));
        ASSERT_NE(Slurp(saved).find("Kept]"), std::string::npos);
        const std::vector<std::string> recent = app->GetRecentFiles();
        ASSERT_FALSE(recent.empty());
        // When another workspace replaces it, the saving comes before the opening, so the order is
        // the opened file first and the saved one right behind it. When the window closes, the
        // saved file is in front.
        EXPECT_EQ(recent.front(), bClose ? saved : other);
        if (!bClose) {
            ASSERT_GE(recent.size(), 2u);
            EXPECT_EQ(recent[1], saved);
        }
    }
}

TEST_F(MainWindowTest, MessageBoxesAndWaitWindowsAreCentredOnTheirOwner)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    Activate();
    Frame()->setGeometry(220, 140, 820, 560);
    // The new geometry may take effect only through events, and the boxes below are placed from
    // it.
    ASSERT_TRUE(WaitFor([&]() { return Frame()->geometry().topLeft() == QPoint(220, 140); }));
    // Compares the centres on both axes and allows 3 pixels, which leaves room for rounding with
    // odd sizes and for window borders.
    auto centred = [](const QRect& w, const QRect& owner) {
        const QPoint d = w.center() - owner.center();
        return std::abs(d.x()) <= 3 && std::abs(d.y()) <= 3;
    };
    // The first modal window that shows, looked at and closed.
    auto onModal = [](QRect& seen) {
        // Polls every 10 ms, because the message box blocks its caller and can be seen only from
        // inside its event loop. It therefore has to be started before the box. The rectangle is
        // written through a reference and must live until the box has closed; the timer stops and
        // deletes itself after the first window found.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [poll, &seen] {
            QWidget* w = QApplication::activeModalWidget();
            if (w == nullptr || !w->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            seen = w->frameGeometry();
            w->close();
        });
        poll->start(10);
    };

    // The program's own message boxes, as the platform shows them.
    IUserPrompt* scripted = AfxSetUserPrompt(nullptr);
    QRect box;
    onModal(box);
    AfxMessageBox("Could not execute tool", MB_OK | MB_ICONEXCLAMATION);
    // The scripted prompt is put back before the first assertion, so that a failure cannot leave
    // the application without it.
    AfxSetUserPrompt(scripted);
    ASSERT_TRUE(box.isValid());
    EXPECT_TRUE(centred(box, Frame()->frameGeometry()))
        << box.center().x() << "," << box.center().y();

    // A wait window asked for by a dialog that does not show yet.
    QDialog making(Frame());
    // The dialog that owns the wait window is still hidden and has no useful place on the screen,
    // so the frame behind it is what the wait window must be centred on.
    CWaitDialog wait(&making);
    wait.ShowNow();
    EXPECT_TRUE(centred(wait.frameGeometry(), Frame()->frameGeometry()))
        << wait.frameGeometry().center().x() << "," << wait.frameGeometry().center().y();
    wait.hide();
}

// Whether the command is available depends on the active backend, so the test runs twice: once on
// the demo network and once with the ipp backend, which needs an application started anew after
// the backend was changed.
TEST_F(MainWindowTest, AddServerIsAFileMenuCommandThatOpensTheNetworkTab)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    EXPECT_FALSE(Enabled(Frame(), ID_ADD_SERVER)) << "the demo network lists its own servers";
    TearDown();

    // The ipp backend names its servers; nothing listens there, only the
    // names are browsed, and the workspace opens no printer.
    SetUp();
    using namespace presslet::spooler;
    // The backend is changed after SetUp and before Start, so the start-up already runs on the ipp
    // backend.
    ResetActiveBackend();
    SetActiveBackend(std::make_unique<ipp::CIppBackend>("127.0.0.1:9"));
    // Discovery is replaced by a source that finds nothing and reports that it is not supported.
    // The hints of the network tree tell this case from a network that is merely empty.
    ipp::SetDnssdSource([](std::vector<ipp::DnssdService>& out) {
        out.clear();
        return DWORD(ERROR_NOT_SUPPORTED);
    });
    const std::string file = dir + "/servers.ini";
    // A folder without printers: nothing has to be opened, so start-up does not wait for a server.
    Spit(file, "[Servers]\r\n");
    ASSERT_TRUE(Start(file));
    Activate();
    EXPECT_TRUE(Enabled(Frame(), ID_ADD_SERVER));
    QMenu* fileMenu = Frame()->MenuBarPopup(0);
    ASSERT_NE(fileMenu, nullptr);
    emit fileMenu->aboutToShow();
    QAction* add = nullptr;
    for (QAction* a : fileMenu->actions())
        if (a->text() == "Add Ser&ver...")
            add = a;
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isEnabled());

    // The Network tab's empty state says how to name a server.
    CPrinterListView* pane = View()->PrinterList();
    auto* network = dynamic_cast<NetworkBrowseView*>(pane->NetworkWidget());
    ASSERT_NE(network, nullptr);
    pane->Tabs()->setCurrentWidget(network);
    CNetTreeCtrl* tree = network->Tree();
    // The top level is read in the background; until then FindChild has nothing to find.
    ASSERT_TRUE(WaitFor([&]() { return tree->Root()->IsEnumerated(); }));
    CNetResource* ippNet = tree->FindChild(nullptr, "IPP Network");
    ASSERT_NE(ippNet, nullptr);
    ASSERT_TRUE(tree->ExpandNode(ippNet));
    // Two hints while the list is empty; once a server has been added only one is left, as checked
    // further down.
    EXPECT_EQ(tree->HintLines().size(), 2);
    QApplication::processEvents();
    Shot(Frame(), "mainwindow-network-empty");
    if (!qgetenv("PRESSLET_SCREENSHOT").isEmpty()) {
        fileMenu->popup(Frame()->mapToGlobal(QPoint(0, 0)));
        if (QTest::qWaitForWindowExposed(fileMenu))
            Shot(fileMenu, "mainwindow-file-menu-add-server");
        fileMenu->hide();
    }

    // Even with the pane hidden, the command brings the tab and asks.
    pane->Tabs()->setCurrentIndex(0);
    // Hides the pane with another tab in front, so the command below has to bring back the pane
    // and choose the tab by itself.
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_PRINTER_LIST));
    ASSERT_EQ(View()->PrinterList(), nullptr);
    QString asked;
    auto* poll = new QTimer(qApp);
    // RunCommand does not return while the input box is open, so the box is filled in and accepted
    // from this timer, which is started beforehand.
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, &asked] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (dlg == nullptr)
            return;
        poll->stop();
        poll->deleteLater();
        asked = dlg->windowTitle();
        dlg->setTextValue(QStringLiteral("printhost:8631"));
        dlg->accept();
    });
    poll->start(10);
    ASSERT_TRUE(Frame()->RunCommand(ID_ADD_SERVER));
    EXPECT_EQ(asked, QStringLiteral("Add Server"));
    // The pane was made anew by the command, so the pane and tree pointers from above are no
    // longer valid and are fetched again.
    pane = View()->PrinterList();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->Tabs()->currentWidget(), pane->NetworkWidget());
    tree = dynamic_cast<NetworkBrowseView*>(pane->NetworkWidget())->Tree();
    ASSERT_NE(tree->SelectedNode(), nullptr);
    EXPECT_EQ(tree->SelectedNode()->DisplayText(), "printhost:8631");
    EXPECT_EQ(tree->HintLines().size(), 1) << "discovery is still missing, the list is not empty";
    Shot(Frame(), "mainwindow-network-added");
    // The source is set by a free function and not by the application, so it has to be put back
    // for the tests that follow.
    ipp::SetDnssdSource(nullptr);
}

TEST_F(MainWindowTest, PostedUpdatesReachTheViewsOnTheGuiThread)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    // The view lives on the test's stack and is only registered with the document, so it has to be
    // removed again before the test ends.
    CRecView rec;
    Doc()->AddView(&rec);
    // The thread is joined before any event is handled, so posting must not wait for the window's
    // thread. The update reaches the view only while WaitFor handles events, and it has to arrive
    // exactly once.
    std::thread t([]() { AfxPostMainWndMessage(WM_POSTED_UPDATE, HINT_END_ADD, 0); });
    t.join();
    EXPECT_TRUE(WaitFor([&]() { return rec.Count(HINT_END_ADD) == 1; }));
    Doc()->RemoveView(&rec);
}

TEST_F(MainWindowTest, KeyboardMovesBetweenPanes)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    CMainFrame* f = Frame();
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QWidget* tree = View()->PrinterList()->TreeWidget();
    QWidget* jobs = View()->JobList();
    tree->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f->GetActiveView(), View()->PrinterList()->TreeView());
    QTest::keyClick(f, Qt::Key_F6);
    // The focus may rest on a child of the job list, so both the view itself and what it contains
    // are accepted.
    EXPECT_TRUE(jobs->hasFocus() || jobs->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(f->GetActiveView(), dynamic_cast<CView*>(jobs));
    QTest::keyClick(f, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(f->GetActiveView(), View()->PrinterList()->TreeView());
}

TEST_F(MainWindowTest, CtrlFFromAnyPaneFindsJobsAndEscapeClearsTheText)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 2; }));
    auto all = Frame()->Binder().ActionsOf(ID_FIND_JOBS);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()->text(), "&Find Jobs\tCtrl+F");

    tree->GetTreeCtrl().setFocus();
    ASSERT_TRUE(WaitFor([&]() { return Frame()->GetActiveView() == tree; }));
    // The key goes to whatever has the focus inside the tree, not to the frame, which shows that
    // the shortcut is not swallowed by the pane.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&]() { return jobs->FindField()->hasFocus(); }));
    EXPECT_EQ(Frame()->GetActiveView(), dynamic_cast<CView*>(jobs));
    QTest::keyClicks(jobs->FindField(), QStringLiteral("no such job"));
    // The filter works with each character typed, so the rows are counted without waiting; Escape
    // then brings both jobs back just as directly.
    EXPECT_EQ(jobs->List()->model()->rowCount(), 0);
    QTest::keyClick(jobs->FindField(), Qt::Key_Escape);
    EXPECT_TRUE(jobs->FindField()->text().isEmpty());
    EXPECT_EQ(jobs->List()->model()->rowCount(), 2);
}

// The printer item of the tree for a printer's name, in a folder.
static HWATCHITEM PrinterItem(CWatchTreeView* tree, const std::string& folder,
                              const std::string& printer)
{
    // The folder is looked up first, because the same printer may stand in several folders. The
    // result is null when the folder or the printer is missing. The item belongs to the folder's
    // m_children, so the pointer is good only until the tree is rebuilt.
    auto it = tree->m_mapFolderItems.find(folder);
    if (it == tree->m_mapFolderItems.end())
        return nullptr;
    for (const auto& c : it->second->m_children)
        if (tree->GetItemName(c.get()) == printer)
            return c.get();
    return nullptr;
}

TEST_F(MainWindowTest, JobsDraggedOntoAPrinterOfTheirServerMoveThereAndAnotherServerRefusesThem)
{
    const std::string file = dir + "/w.ini";
    // Three printers on two servers: B with two jobs, C with none and P1 on SRV1 with one, which
    // makes the three rows waited for below.
    Spit(file, "[Office]\r\nB\r\nC\r\n\\\\SRV1\\P1\r\n");
    ASSERT_TRUE(Start(file));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 3; }));
    // Printers below a closed folder have no rectangle to drag to.
    tree->GetTreeCtrl().expandAll();
    QApplication::processEvents();
    // B's two jobs, dragged as the list makes them.
    QItemSelectionModel* sel = jobs->List()->selectionModel();
    QModelIndexList rows;
    for (int r = 0; r < jobs->Model()->rowCount(); ++r)
        if (jobs->Model()->JobAt(r)->m_printer.GetPrinterName() == "B")
            rows << jobs->Model()->index(r, 0);
    ASSERT_EQ(rows.size(), 2);
    for (const QModelIndex& i : rows)
        sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The caller owns what mimeData returns. It has to outlive all the drag and drop events below,
    // since they only carry a pointer to it.
    std::unique_ptr<QMimeData> data(jobs->Model()->mimeData(rows));
    ASSERT_NE(data, nullptr);
    QWidget* vp = tree->GetTreeCtrl().viewport();
    // Plays a drag up to the given printer and returns whether the place was accepted, with the
    // point for a later drop. It uses EXPECT throughout because ASSERT cannot be used in a
    // function that returns a value.
    auto over = [&](const std::string& printer) {
        HWATCHITEM h = PrinterItem(tree, "Office", printer);
        EXPECT_NE(h, nullptr) << printer;
        const QModelIndex index = tree->GetModel().IndexOf(h);
        EXPECT_TRUE(WaitFor([&]() { return tree->GetTreeCtrl().visualRect(index).isValid(); }));
        const QPoint at = tree->GetTreeCtrl().visualRect(index).center();
        EXPECT_EQ(tree->GetTreeCtrl().indexAt(at), index) << printer;
        QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        // Entering the tree with jobs is accepted whatever lies under the mouse; only the move
        // decides about the single printer.
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        return std::make_pair(move.isAccepted(), at);
    };
    // Over another server's printer: refused, shown so, and why.
    auto [bAcceptedFar, atFar] = over("\\\\SRV1\\P1");
    EXPECT_FALSE(bAcceptedFar);
    // The refused printer is still marked as the target, so that the tree can draw the refusal at
    // that place.
    EXPECT_EQ(tree->GetModel().DropTarget(), PrinterItem(tree, "Office", "\\\\SRV1\\P1"));
    EXPECT_TRUE(tree->GetModel().DropRefused());
    EXPECT_TRUE(WaitFor([&]() {
        return Frame()->GetMessageText().find("a job cannot leave its server") != std::string::npos;
    })) << Frame()->GetMessageText();
    Shot(Frame(), "jobs21-drag-refused");
    // Over C, of the same server: taken, highlighted.
    auto [bAccepted, at] = over("C");
    EXPECT_TRUE(bAccepted);
    EXPECT_FALSE(tree->GetModel().DropRefused());
    Shot(Frame(), "jobs21-drag-over-printer");
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(tree->GetModel().DropTarget(), nullptr);
    // Both queues change on the server, and the list follows them live.
    QApplication::processEvents();
    // The message in the failure text is read only when the assertion fails, so front() is not
    // called on an empty list.
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    QApplication::processEvents();
    ASSERT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    // First the queues on the server: the jobs must have left B and not been copied, so both
    // printers are read in the same poll.
    ASSERT_TRUE(WaitFor([&]() {
        std::vector<presslet::spooler::JobData> b, c;
        net->Jobs("B", b);
        net->Jobs("C", c);
        return b.empty() && c.size() == 2;
    }));
    // Then the list: two rows on C and still three in all, which rules out rows of B that stayed
    // behind next to the new ones.
    ASSERT_TRUE(WaitFor([&]() {
        int onC = 0;
        for (int r = 0; r < jobs->Model()->rowCount(); ++r)
            onC += jobs->Model()->JobAt(r)->m_printer.GetPrinterName() == "C";
        return onC == 2 && jobs->Model()->rowCount() == 3;
    }));
    EXPECT_TRUE(questions.empty());
}

TEST_F(MainWindowTest, PrintTestPageSendsAJobTitledAsTheTestPageAndNamesItsNumber)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "C")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    // A folder is not one printer.
    tree->SelectItemByName("Office", TRUE);
    // The folder holds just one printer and the command is off all the same: what counts is the
    // kind of the selection, not the number of printers.
    EXPECT_FALSE(Enabled(Frame(), ID_PRINTER_TEST_PAGE));
    tree->SelectItemByName("C", FALSE);
    ASSERT_TRUE(WaitFor([&]() { return Doc()->GetCurrentFilter(nullptr) == "C"; }));
    EXPECT_TRUE(Enabled(Frame(), ID_PRINTER_TEST_PAGE));
    ASSERT_TRUE(Frame()->RunCommand(ID_PRINTER_TEST_PAGE));
    std::vector<presslet::spooler::JobData> c;
    // Read without waiting: the job is on the server by the time the command returns. The list, in
    // contrast, learns of it later and is waited for.
    net->Jobs("C", c);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Document.value_or(""), "Test Page");
    // The number in the message must be the one the server gave the job, so it is taken from the
    // job just read.
    EXPECT_EQ(Frame()->GetMessageText(),
              "Test page sent to C as job " + std::to_string(c[0].JobId) + ".");
    ASSERT_TRUE(WaitFor([&]() { return jobs->Model()->rowCount() == 1; }));
    EXPECT_EQ(jobs->Model()->index(0, CJobListModel::COL_DOCUMENT).data().toString(), "Test Page");
}

TEST_F(MainWindowTest, ShowCompletedJobsIsAViewSwitchAndGivesRefreshItsUse)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* jobs = Jobs();
    ASSERT_NE(jobs, nullptr);
    auto all = Frame()->Binder().ActionsOf(ID_VIEW_COMPLETED_JOBS);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()->text(), "Show &Completed Jobs");
    EXPECT_FALSE(Enabled(Frame(), ID_VIEW_REFRESH));
    // The command switches: this run turns the finished jobs on, the one at the end of the test
    // turns them off again, and Refresh becomes available and grey with it.
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_COMPLETED_JOBS));
    EXPECT_TRUE(jobs->ShowsFinished());
    EXPECT_TRUE(Enabled(Frame(), ID_VIEW_REFRESH));
    // F5 is Refresh: it reads the finished jobs again.
    ASSERT_TRUE(WaitFor([&]() { return !jobs->IsReadingFinished(); }));
    // The first reading has ended by now, so a reading seen right after the key was started by F5.
    // It is checked before any events are handled, since the reading could otherwise be over
    // again.
    QTest::keyClick(jobs->List(), Qt::Key_F5);
    EXPECT_TRUE(jobs->IsReadingFinished());
    ASSERT_TRUE(WaitFor([&]() { return !jobs->IsReadingFinished(); }));
    ASSERT_TRUE(Frame()->RunCommand(ID_VIEW_COMPLETED_JOBS));
    EXPECT_FALSE(jobs->ShowsFinished());
    EXPECT_FALSE(Enabled(Frame(), ID_VIEW_REFRESH));
}

TEST_F(MainWindowTest, TheKeyboardStartsInTheTreeAndATabGivesItToItsView)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    Activate();
    CMainFrame* f = Frame();
    CPrinterListView* pane = View()->PrinterList();
    QTabBar* bar = pane->Tabs()->tabBar();
    ASSERT_TRUE(WaitFor([&]() { return QApplication::focusWidget() != nullptr; }));
    EXPECT_TRUE(pane->TreeWidget()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(f->GetActiveView(), pane->TreeView());
    // Rename Folder needs a selected folder; without this the checks on it would say nothing about
    // the active view.
    dynamic_cast<CWatchTreeView*>(pane->TreeWidget())->SelectItemByName("Office", TRUE);
    EXPECT_TRUE(Enabled(f, ID_RENAME_FOLDER));

    // A click on a tab makes that tab's view the active one.
    const struct {
        int tab;
        QWidget* page;
        CView* view;
    } clicks[] = {{1, pane->NetworkWidget(), pane->NetworkView()},
                  {0, pane->TreeWidget(), pane->TreeView()}};
    for (const auto& c : clicks) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.tab).center());
        ASSERT_TRUE(WaitFor([&]() { return f->GetActiveView() == c.view; })) << c.tab;
        // The tab bar must pass the keyboard on to the page; if it kept it, keys would act on the
        // bar while commands went to the page's view.
        EXPECT_FALSE(bar->hasFocus());
        EXPECT_TRUE(c.page->isAncestorOf(QApplication::focusWidget()) || c.page->hasFocus());
    }
    // The selection in the tree has survived the visit to the other tab, so the command is
    // available again without a new choice.
    EXPECT_TRUE(Enabled(f, ID_RENAME_FOLDER));

    // Ctrl+Tab from inside a tab's view goes to the other tab and its view.
    for (int tab : {1, 0}) {
        // Looked up again in each pass, because the first Ctrl+Tab moves the focus into the other
        // page.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(pane->Tabs()->currentIndex(), tab);
        EXPECT_TRUE(pane->Tabs()->currentWidget()->isAncestorOf(QApplication::focusWidget()))
            << tab;
    }
}

TEST_F(MainWindowTest, AltEnterOpensTheSelectedJobsPropertiesInTheJobList)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 2; }));
    jobs->List()->setFocus();
    ASSERT_TRUE(WaitFor([&]() { return Frame()->GetActiveView() == jobs; }));
    // The command acts on the job under the cursor, so one row is made current before the key is
    // pressed.
    jobs->List()->setCurrentIndex(jobs->List()->model()->index(0, 0));

    QString shown;
    // Started before the key press, because the dialog runs its own event loop inside it. It fires
    // once, after 300 ms; if no dialog is open by then the name stays empty and the comparison
    // below fails.
    QTimer::singleShot(300, qApp, [&shown]() {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    });
    QTest::keyClick(Frame(), Qt::Key_Return, Qt::AltModifier);
    QApplication::processEvents();
    EXPECT_EQ(shown, "CDocumentPropertiesDlg");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, BothTabLabelsFitWholeAtTheDefaultPaneWidth)
{
    ASSERT_TRUE(Start());
    Activate();
    CPrinterListView* pane = View()->PrinterList();
    ASSERT_EQ(pane->width(), 200);
    QTabBar* bar = pane->Tabs()->tabBar();
    // The bar's size hint is that of its tabs with their whole labels.
    EXPECT_LE(bar->sizeHint().width(), bar->width());
    // The bar could fit its hint and still reach beyond the pane, so the right edge of the last
    // tab is compared with the pane's width as well.
    EXPECT_LE(bar->tabRect(1).right(), pane->width());
}

namespace {

// Takes what the desktop would open.
class CUrlCatcher : public QObject
{
    Q_OBJECT
public:
    // QDesktopServices calls the handler by the name of a slot, so Open must stay a slot that
    // takes a QUrl. This is why the class is a QObject with Q_OBJECT, and why the generated moc
    // file is included at the end of the source.
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

// What a screen reader finds under an interface: each widget it reaches,
// with the name and role it is given.
struct CAccessibleSeen {
    QString sName;
    QAccessible::Role role = QAccessible::NoRole;
};

// Goes down the accessible tree and notes name and role for each interface that stands for a
// QObject. Keying the map by object lets a test look up a widget it found through findChildren;
// one that is missing from the map cannot be reached by a screen reader.
void WalkAccessible(QAccessibleInterface* iface, std::map<QObject*, CAccessibleSeen>& seen,
                    int nDepth = 0)
{
    // The depth limit ends the walk even if the tree should lead back into itself.
    if (iface == nullptr || !iface->isValid() || nDepth > 40)
        return;
    if (QObject* o = iface->object())
        seen[o] = {iface->text(QAccessible::Name), iface->role()};
    // An item view's cells are read on their own below; its widgets
    // (scroll bars, header) are its children too.
    for (int i = 0; i < iface->childCount(); ++i) {
        // Children without an object of their own, such as the cells of a view, are left out here;
        // CheckCellNames reads those.
        QAccessibleInterface* child = iface->child(i);
        if (child != nullptr && child->object() != nullptr)
            WalkAccessible(child, seen, nDepth + 1);
    }
}

// Every cell of the item view's accessible table has its shown text as its
// name; the count of cells read comes back.
int CheckCellNames(QAbstractItemView* view, const char* what)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    if (iface == nullptr)
        return 0;
    int n = 0;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* cell = iface->child(i);
        if (cell == nullptr || cell->tableCellInterface() == nullptr)
            continue;
        QAccessibleTableCellInterface* tc = cell->tableCellInterface();
        // The cell gives its place as row and column, which is turned into an index under the
        // view's root. Where that gives no valid index the cell is not compared and not counted.
        const QModelIndex index =
            view->model()->index(tc->rowIndex(), tc->columnIndex(), view->rootIndex());
        // The tree's cells stand in rows of their own parents.
        const QString shown = view->model()->data(index, Qt::DisplayRole).toString();
        // Headers have a text of their own and an empty cell has none to compare, so both are left
        // out of the count. The caller asks for a least count, so a view in which nothing could be
        // read does not pass unnoticed.
        if (index.isValid() && cell->role() != QAccessible::ColumnHeader &&
            cell->role() != QAccessible::RowHeader && !shown.isEmpty()) {
            EXPECT_EQ(cell->text(QAccessible::Name), shown) << what << " " << i;
            ++n;
        }
    }
    return n;
}

} // namespace

TEST_F(MainWindowTest, EveryControlTheKeyboardReachesHasAnAccessibleName)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office", "B")));
    Activate();
    ASSERT_TRUE(WaitForInit());
    auto* tree = Tree();
    auto* jobs = Jobs();
    ASSERT_TRUE(tree && jobs);
    tree->SelectItemByName("Office", TRUE);
    ASSERT_TRUE(WaitFor([&]() { return jobs->List()->model()->rowCount() == 2; }));
    QApplication::processEvents();

    // Both tabs of the left pane, so that the Network tab's view is seen too.
    for (int tab : {1, 0}) {
        View()->PrinterList()->Tabs()->setCurrentIndex(tab);
        QApplication::processEvents();
        std::map<QObject*, CAccessibleSeen> seen;
        WalkAccessible(QAccessible::queryAccessibleInterface(Frame()), seen);
        int nFocusable = 0;
        // Starts from the widgets and not from the accessible tree, so a control that is absent
        // there is found. Counted are those that Tab can reach now; direct children of an item
        // view are left out, as they belong to the view.
        for (QWidget* w : Frame()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                qobject_cast<QAbstractItemView*>(w->parentWidget()) != nullptr)
                continue;
            ++nFocusable;
            const QString what = QString::fromLatin1(w->metaObject()->className()) + " " +
                                 w->objectName() + " tab " + QString::number(tab);
            auto it = seen.find(w);
            ASSERT_NE(it, seen.end()) << what.toStdString() << " is not in the accessible tree";
            EXPECT_FALSE(it->second.sName.trimmed().isEmpty()) << what.toStdString();
        }
        // At least two such controls on each tab, or the loop above would have checked next to
        // nothing.
        EXPECT_GE(nFocusable, 2) << tab;

        // The painted controls say what they are.
        const struct {
            QWidget* w;
            QAccessible::Role role;
            QString name;
        } painted[] = {
            {View()->TitleLabel(), QAccessible::StaticText, "Office"},
            {View()->PrinterList()->CloseButton(), QAccessible::Button, "Close"},
            {View()->PrinterList(), QAccessible::Pane, "Printer List"},
        };
        // These controls draw themselves, so their role and name do not come from a standard
        // widget and are compared exactly.
        for (const auto& p : painted) {
            auto it = seen.find(p.w);
            ASSERT_NE(it, seen.end()) << p.name.toStdString();
            EXPECT_EQ(it->second.role, p.role) << p.name.toStdString();
            EXPECT_EQ(it->second.sName, p.name);
        }
    }
    // The cells of the tree and of the job list are named by their texts.
    EXPECT_GE(CheckCellNames(&tree->GetTreeCtrl(), "tree"), 1);
    // Two jobs with at least three cells that show a text.
    EXPECT_GE(CheckCellNames(jobs->List(), "jobs"), 2 * 3);
}

TEST_F(MainWindowTest, CtrlQEndsTheProgramAndNoOtherKeyIsTakenTwice)
{
    // One command per key in the window's table.
    std::map<QKeySequence, UINT> keys;
    for (const CAccelDef& a : Accelerators())
        EXPECT_TRUE(keys.emplace(a.key, a.nID).second || keys[a.key] == a.nID)
            << a.key.toString().toStdString();
    ASSERT_EQ(keys.count(QKeySequence(Qt::CTRL | Qt::Key_Q)), 1u);
    EXPECT_EQ(keys[QKeySequence(Qt::CTRL | Qt::Key_Q)], ID_APP_EXIT);

    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    Activate();
    auto all = Frame()->Binder().ActionsOf(ID_APP_EXIT);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front()->text(), "E&xit\tCtrl+Q");
    // A window shortcut: it works with the keyboard inside a pane.
    QWidget* jobs = Jobs()->List();
    jobs->setFocus();
    QTest::keyClick(jobs, Qt::Key_Q, Qt::ControlModifier);
    // The window is closed through events, so it is waited for; the frame object itself is still
    // there to be asked, because the application is ended only in TearDown.
    EXPECT_TRUE(WaitFor([&]() { return !Frame()->isVisible(); }));
}

TEST_F(MainWindowTest, AboutLinkIsReachedWithTabAndOpensWithEnterOnADarkPalette)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    Activate();
    // A dark palette as a desktop theme gives it, with the link colour left
    // at its default.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    CAboutDlg about(Frame());
    // Set on the dialog alone and before it is shown, so the link chooses its colour for this
    // palette while the rest of the application keeps its own.
    about.setPalette(dark);
    about.show();
    QApplication::setActiveWindow(&about);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    CStaticHyperlink* link = about.Link();
    ASSERT_NE(link, nullptr);

    CUrlCatcher catcher;
    // Tab goes round the dialog's controls and comes to the link.
    for (int i = 0; i < 4 && !link->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // At most four presses of Tab are made, each sent to the control that has the focus at that
    // time; a link outside the tab order fails here.
    ASSERT_TRUE(link->hasFocus());
    // The link's colour must follow the background of the dialog, because a colour chosen for a
    // light window would be hard to read on this one.
    EXPECT_GE(contrast::Ratio(link->LinkColor(), dark.color(QPalette::Window)),
              contrast::kNormalText);
    Shot(&about, "about-dark");

    // Enter opens the link, not the dialog's default button.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QTest::keyClick(link, Qt::Key_Return);
    // The handler holds for the whole process and points to an object on this test's stack, so it
    // is removed straight after the key press.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(link->GetWindowText())});
    // Enter in a dialog normally presses the default button. The dialog still being open with
    // result 0 shows that the link used up the key.
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(about.result(), 0);
    about.close();
}

TEST_F(MainWindowTest, OpeningManyPrintersShowsHowManyInTheStatusBarUntilTheEnd)
{
    // Five printers on a server that takes its time with each.
    constexpr int kPrinters = 5;
    std::string text = "[Slow]\r\n";
    for (int i = 0; i < kPrinters; ++i)
        text += "\\\\SLOW\\L" + std::to_string(10 + i) + "\r\n";
    const std::string file = dir + "/slow.ini";
    Spit(file, text);

    // What the bar shows, from the frame's first moment; and whether it is
    // still there when the end of start-up reaches the views.
    struct CStep {
        int value, maximum;
        std::string text;
    };
    // Filled by the slot below on each change of the bar's value, with the status text as it is at
    // that moment. The text must therefore be set before the value, or a step would carry the name
    // of the printer before it.
    std::vector<CStep> steps;
    // Stands in the document as one more view and notes the state of the bar when the end of
    // start-up is announced. bShownAtEnd begins as true, so the check fails if the announcement
    // does not come. isHidden is used because it does not depend on the frame itself being
    // visible.
    struct CEndView : CView {
        QProgressBar* bar = nullptr;
        int nEnds = 0;
        bool bShownAtEnd = true;
        void OnUpdate(CView*, LPARAM lHint, void*) override
        {
            if (lHint != HINT_INIT_FINISHED)
                return;
            ++nEnds;
            bShownAtEnd = !bar->isHidden();
        }
    } end;
    // Replaces the fixture's factory before Start, because by the time Start returns the first
    // printers may have been opened already. The frame's plain pointer is taken before its
    // ownership passes to the application.
    app->m_makeFrame = [&](CDocument& d) -> std::unique_ptr<CFrameWnd> {
        auto f = std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(d));
        QProgressBar* bar = f->ProgressBar();
        end.bar = bar;
        QObject::connect(bar, &QProgressBar::valueChanged, bar, [&steps, bar, f = f.get()](int v) {
            steps.push_back({v, bar->maximum(), f->StatusText().toStdString()});
        });
        d.AddView(&end);
        return f;
    };
    ASSERT_TRUE(Start(file));
    Activate();
    ASSERT_TRUE(WaitFor([&]() { return end.nEnds == 1; }));
    // The view is a local object, so it leaves the document before the test does.
    Doc()->RemoveView(&end);

    // One step a printer, each beside the text naming it, then gone
    // before the views hear that every printer is open.
    ASSERT_EQ(steps.size(), static_cast<size_t>(kPrinters));
    for (int i = 0; i < kPrinters; ++i) {
        // The value counts the printers already done, so it runs from 0 to 4 out of 5; a step with
        // the value 5 does not come, since the bar is hidden at the end instead.
        EXPECT_EQ(steps[i].value, i);
        EXPECT_EQ(steps[i].maximum, kPrinters);
        EXPECT_EQ(steps[i].text, "Initializing Printer: \\\\SLOW\\L" + std::to_string(10 + i));
    }
    EXPECT_FALSE(end.bShownAtEnd);
    EXPECT_TRUE(Frame()->ProgressBar()->isHidden());
    EXPECT_EQ(Frame()->StatusText(), "Ready");
}

TEST_F(MainWindowTest, AKeyringThatDoesNotAnswerIsNamedOnceInTheStatusBar)
{
    // A password remembered before the keyring, waiting to be copied there.
    std::string stored;
    // Stored in the protected form in which the application keeps it, so the record can be read
    // back at the end of the test.
    ASSERT_TRUE(presslet::settings::ProtectData("a-password", stored));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserName", "u"));
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "UserData", stored));
    ASSERT_TRUE(
        WriteRegString(HKEY_LOCAL_MACHINE, "Cached Resources\\NORTH", "ResourceName", "\\\\NORTH"));
    // Answers every request with "no keyring" and counts reads and writes together. The counter is
    // atomic, so requests from another thread are counted as well.
    struct CSilentKeyring : presslet::net::IKeyring {
        std::atomic<int> nAsked{0};
        presslet::net::KeyringResult Read(const std::string&, std::string&) override
        {
            ++nAsked;
            return presslet::net::KeyringResult::kNoKeyring;
        }
        presslet::net::KeyringResult Write(const std::string&, const std::string&) override
        {
            ++nAsked;
            return presslet::net::KeyringResult::kNoKeyring;
        }
    } silent;
    // Set before Start, so the start-up already meets this keyring. The application keeps using
    // the object, which lives on the test's stack.
    app->m_netConnect.SetKeyring(&silent);

    ASSERT_TRUE(Start());
    Activate();
    QStatusBar* bar = Frame()->statusBar();
    const QString note = QString::fromStdString(presslet::net::KeyringFallbackNote());
    ASSERT_TRUE(WaitFor([&]() { return bar->currentMessage() == note; }));
    ASSERT_TRUE(WaitForInit());
    QApplication::processEvents();
    // The start-up's own texts go on underneath; the note stays over them.
    EXPECT_EQ(Frame()->StatusText(), "Ready");
    EXPECT_EQ(bar->currentMessage(), note);
    Shot(Frame(), "keyring-fallback-note");
    // Asked once; the rest of the run the encrypted store serves alone.
    EXPECT_EQ(silent.nAsked.load(), 1);
    // The failed copy to the keyring must not cost the user the password: the record is still
    // found, with its plain text restored.
    CPasswordInfo rec;
    ASSERT_TRUE(app->m_netConnect.FindRecord("NORTH", rec));
    EXPECT_EQ(rec.UserData, "a-password");
    // Ends the application while the keyring object still exists; TearDown would come only after
    // it is gone.
    End();
}

TEST(MainFrameGeometry, OpensOverMostOfTheScreenWhenNothingIsStored)
{
    // The window takes 80 percent of the free area, but at least 900 by 600, and is centred. For
    // 1920 by 1048 at (1920, 32) that is 1536 by 838, with the fraction dropped, at x = 1920 + 192
    // = 2112 and y = 32 + 105 = 137. For 1024 by 700 it would be 819 by 560, so the least size is
    // used, at (62, 50).
    const struct {
        QRect available;
        QRect expected;
    } cases[] = {
        {QRect(0, 0, 2560, 1440), QRect(256, 144, 2048, 1152)},
        {QRect(0, 0, 1600, 1000), QRect(160, 100, 1280, 800)},
        // A small screen: the least size, centred.
        {QRect(0, 0, 1024, 700), QRect(62, 50, 900, 600)},
        // Smaller than the least size: the whole free area.
        {QRect(0, 24, 800, 576), QRect(0, 24, 800, 576)},
        // A second screen to the right, below a panel.
        {QRect(1920, 32, 1920, 1048), QRect(2112, 137, 1536, 838)},
    };
    // The results are absolute positions: the free area's own corner is part of them, which the
    // last two cases cover.
    for (const auto& c : cases)
        EXPECT_EQ(DefaultFrameGeometry(c.available), c.expected) << c.available.width();
}

TEST_F(MainWindowTest, DialogsLookRight)
{
    ASSERT_TRUE(Start(WriteGroups("w.ini", "Office")));
    CMainFrame* f = Frame();
    f->show();
    CAboutDlg about(f);
    about.show();
    QApplication::processEvents();
    EXPECT_EQ(about.windowTitle(), "About Presslet");
    QStringList texts;
    for (QLabel* l : about.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Presslet - Version %1").arg(QLatin1String(presslet::identity::kVersion))));
    EXPECT_TRUE(CAboutDlg::PlatformLine().startsWith("for Linux"));
    Shot(&about, "about");
    about.close();

    // Customize is not modal: the command returns with the dialog open, so the test can work with
    // it directly and needs no timer.
    ASSERT_TRUE(f->RunCommand(ID_CUSTOMIZE));
    ASSERT_NE(f->CustomizeDialog(), nullptr);
    EXPECT_EQ(f->CustomizeDialog()->windowTitle(), "Customize");
    f->CustomizeDialog()->Pages()->setCurrentIndex(1);
    f->CustomizeDialog()->SelectGroup(3);
    EXPECT_EQ(f->CustomizeDialog()->GroupButtons()->count(), 8);
    QApplication::processEvents();
    Shot(f->CustomizeDialog(), "customize");
    f->CustomizeDialog()->close();

    // Built directly with one made-up entry, so nothing is stored or put into the Tools menu. It
    // is shown for its picture only.
    CUserToolsDialog tools(
        {{"CUPS log", "/usr/bin/xterm", "-e \"tail -f error_log\"", "/var/log/cups"}}, f);
    tools.show();
    QApplication::processEvents();
    Shot(&tools, "usertools");
}

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication loads its platform while it is constructed, so the variable must be set before
    // this line; a value from the outside is kept. It also takes Qt's own options out of the
    // arguments before the test library reads the rest.
    QApplication a(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "MainWindowTest.moc"
