// SPDX-License-Identifier: Apache-2.0
// The toolkit on the offscreen platform: user tools and their file, the
// command binder, toolbars with their saved state, the customisation dialog.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/framework/WinApp.h"
#include "platform/toolkit/CustomizeDialog.h"
#include "platform/toolkit/MenuKeys.h"
#include "platform/toolkit/SECFrameWnd.h"
#include "platform/toolkit/TreeCtrl.h"
#include "platform/toolkit/UserTool.h"
#include "platform/toolkit/UserToolsDialog.h"
#include "platform/win32/Registry.h"

namespace {

// A private settings folder for the whole run.
class CToolkitEnv : public ::testing::Environment
{
public:
    // Runs inside RUN_ALL_TESTS, before the first test, so the frames and applications the tests
    // build already see the private folder.
    void SetUp() override
    {
        // A failed assertion returns from SetUp here, so the variable is not pointed at a folder
        // that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        ::setenv("PRESSLET_CONFIG_DIR", m_dir.path().toLocal8Bit().constData(), 1);
        presslet::win32::ResetRegistry();
    }
    void TearDown() override { presslet::win32::ResetRegistry(); }
    // The folder is deleted together with this object. GoogleTest owns the object once main has
    // registered it, so the folder outlasts the tests and TearDown.
    QTemporaryDir m_dir;
};

// Polls the condition and runs the event loop between tries, so timers, posted events and signals
// that the condition depends on can arrive. The condition is tried before the clock is looked at:
// one that already holds returns true without any event being processed, and even ms = 0 gives it
// one try.
template <class P> bool WaitFor(P pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A frame with two commands: 100 always enabled (counts its runs), 101
// greyed; 102 checked.
class CTestFrame : public SECFrameWnd
{
public:
    // Binds the handlers, describes the commands and then places them in menus and on a bar. The
    // tests rely on the positions used here: popup 0 is First, popup 1 is Second, and button group
    // 0 is All.
    CTestFrame()
    {
        OnCommand(100, [this]() { ++m_nRuns; });
        // The run handler counts too, so a run that slipped past the greying would show up in
        // m_nRuns.
        OnCommand(
            101, [this]() { ++m_nRuns; }, [](CCmdUI* ui) { ui->Enable(FALSE); });
        OnCommand(
            102, []() {},
            [](CCmdUI* ui) {
                ui->Enable(TRUE);
                ui->SetCheck(1);
            });
        // The text has two parts divided by a line break: the first becomes the status tip ("Run
        // one hundred"), the second the button's tooltip ("Hundred").
        Binder().SetInfo(100, "Run one hundred\nHundred");
        Binder().SetInfo(101, "Never\nOne-oh-one");
        Binder().SetInfo(102, "Checked\nOne-oh-two");
        LoadMenuBar({CMenuItemDef::Popup("&First", {CMenuItemDef::Command(100, "&Hundred\tF9"),
                                                    CMenuItemDef::Separator(),
                                                    CMenuItemDef::Command(101, "&Never")}),
                     CMenuItemDef::Popup("&Second", {CMenuItemDef::Command(102, "&Checked")})});
        // A 0 among the ids stands for a separator and takes up a place of its own, so 101 is at
        // index 2.
        ToolBars().DefineDefaultBar("Main", "Main", {100, 0, 101});
        ToolBars().DefineGroup("All", {100, 101, 102});
    }
    int m_nRuns = 0;
};

// A command can sit in a menu and on a bar at once, as 100 does, so the binder gives a list of
// actions. Null when the command has none.
QAction* FirstAction(CCommandBinder& b, UINT id)
{
    auto all = b.ActionsOf(id);
    return all.empty() ? nullptr : all.front();
}

} // namespace

TEST(UserToolFile, ValuesSurviveTheFile)
{
    // Values that clash with the file's own syntax: quotes, backslashes, an equals sign and a real
    // line break in a title. The arguments of the second tool end in a backslash and the letter n,
    // which must not come back as a line break.
    const std::vector<CUserTool> tools = {
        {"Log", "/usr/bin/tail", "-f \"/var/log/cups/error log\"", "/var/log"},
        {"Odd \\ title\nsecond line", "C:\\odd\\path", "a=b \\n", ""},
        {"", "/bin/true", "", ""},
    };
    const QString text = CUserToolList::Serialize(tools);
    EXPECT_EQ(CUserToolList::Parse(text), tools);
    // A value can never start a new block or key.
    EXPECT_EQ(text.count("[Tool]"), 3);
}

// Parse passes over what it cannot use: a key ahead of the first block, a block without a program,
// comment lines and unknown keys. The fourth text mixes both kinds of line end and still gives two
// tools. The last shows that a line is split at its first equals sign, so the program is
// "/bin/x=y".
TEST(UserToolFile, ForgivingReader)
{
    struct Case {
        const char* text;
        size_t count;
        const char* firstProgram;
    } cases[] = {
        {"", 0, ""},
        {"Program=/bin/outside-a-block\n", 0, ""},
        {"[Tool]\nTitle=No program\n", 0, ""},
        {"# c\r\n[Tool]\r\nProgram=/bin/a\r\nWhat=ever\r\n\r\n[Tool]\nProgram=/bin/b\n", 2,
         "/bin/a"},
        {"[Tool]\nProgram=/bin/x=y\n", 1, "/bin/x=y"},
    };
    for (const Case& c : cases) {
        const auto tools = CUserToolList::Parse(QString::fromUtf8(c.text));
        ASSERT_EQ(tools.size(), c.count) << c.text;
        // With no tools expected there is no tools[0] to look at.
        if (c.count > 0) {
            EXPECT_EQ(tools[0].m_sProgram, QString::fromUtf8(c.firstProgram)) << c.text;
        }
    }
}

TEST(UserToolFile, EmptyListRemovesTheFileAndMissingFileIsEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tools.dat");
    CUserToolList list;
    list.m_tools = {{"One", "/bin/true", "", ""}};
    ASSERT_TRUE(list.Save(path));
    ASSERT_TRUE(QFile::exists(path));
    CUserToolList back;
    ASSERT_TRUE(back.Load(path));
    EXPECT_EQ(back.m_tools, list.m_tools);

    // An empty list is stored as no file at all, and Save still reports success.
    list.m_tools.clear();
    EXPECT_TRUE(list.Save(path));
    EXPECT_FALSE(QFile::exists(path));
    // Load returns false for a missing file and also empties the list: back still held the tool
    // "One" from the load above.
    EXPECT_FALSE(back.Load(path));
    EXPECT_TRUE(back.m_tools.empty());
}

TEST(UserToolFile, LivesInTheSettingsFolderNotTheCurrentOne)
{
    const QString expected =
        QDir(QString::fromLocal8Bit(std::getenv("PRESSLET_CONFIG_DIR"))).filePath("Tools.dat");
    // Both paths are made absolute first, so a difference in how they are written does not count.
    EXPECT_EQ(QFileInfo(CUserToolList::DefaultPath()).absoluteFilePath(),
              QFileInfo(expected).absoluteFilePath());
}

TEST(UserToolRun, ArgumentsReachTheProgramWithoutAShell)
{
    // touch makes one file for each argument in its working folder, so the file names show how the
    // line was split. The quotes hold "with space" together. A shell would have ended the command
    // at the semicolon, run id and expanded the star.
    QTemporaryDir dir;
    CUserToolList list;
    list.m_tools = {
        {"Touch", "/usr/bin/touch", "\"with space\" semi;colon $(id) `id` *", dir.path()}};
    ASSERT_TRUE(list.Run(0));
    const QStringList expected = {"with space", "semi;colon", "$(id)", "`id`", "*"};
    // touch works in a process of its own, so the files are waited for.
    ASSERT_TRUE(WaitFor([&]() {
        for (const QString& f : expected)
            if (!QFile::exists(dir.filePath(f)))
                return false;
        return true;
    }));
    // Exactly five files: a wrong split, such as "with" and "space" apart, would leave more.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), expected.size());
}

TEST(UserToolRun, ToolsThatCannotStart)
{
    QTemporaryDir dir;
    CUserToolList list;
    list.m_tools = {{"Missing", dir.filePath("no-such-program"), "", ""},
                    {"Bad folder", "/bin/true", "", dir.filePath("no-such-folder")},
                    {"Empty", "", "", ""}};
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(list.Run(i)) << i;
    // The list has three tools, so 3 is the first index past its end. It and a negative index are
    // turned down with false.
    EXPECT_FALSE(list.Run(3));
    EXPECT_FALSE(list.Run(-1));
}

TEST(CommandBinder, UpdateGreysChecksAndGuardsRunning)
{
    CTestFrame f;
    QMenu* first = f.MenuBarPopup(0);
    ASSERT_NE(first, nullptr);
    // Update asks the handlers about the actions it is given, here those of the first popup.
    // Command 102 is in the other popup, so its check mark is looked at after UpdateAll below.
    f.Binder().Update(first->actions());
    QAction* hundred = FirstAction(f.Binder(), 100);
    QAction* never = FirstAction(f.Binder(), 101);
    ASSERT_TRUE(hundred && never);
    EXPECT_TRUE(hundred->isEnabled());
    EXPECT_FALSE(never->isEnabled());
    EXPECT_EQ(hundred->statusTip(), "Run one hundred");
    EXPECT_EQ(hundred->text(), "&Hundred\tF9");

    f.Binder().UpdateAll();
    QAction* checked = FirstAction(f.Binder(), 102);
    EXPECT_TRUE(checked->isCheckable() && checked->isChecked());

    // A command whose handler greys it does not run, even when asked
    // directly.
    EXPECT_TRUE(f.Binder().Run(100));
    EXPECT_FALSE(f.Binder().Run(101));
    // No handler was bound for 999, so there is nothing to run.
    EXPECT_FALSE(f.Binder().Run(999));
    // The single run is that of 100; neither refused call reached a handler.
    EXPECT_EQ(f.m_nRuns, 1);
}

TEST(ToolBars, ButtonsCarryTooltipsAndGreying)
{
    CTestFrame f;
    CDockToolBar* bar = f.ToolBars().Bar("Main");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Buttons(), (std::vector<UINT>{100, 0, 101}));
    // The separator has an action too, so the indexes of actions() match those of Buttons(): 0 is
    // command 100, 1 the separator, 2 command 101.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_TRUE(bar->actions()[1]->isSeparator());
    EXPECT_EQ(bar->actions()[0]->toolTip(), "Hundred");
    f.show();
    f.UpdateToolBars();
    EXPECT_TRUE(bar->actions()[0]->isEnabled());
    EXPECT_FALSE(bar->actions()[2]->isEnabled());
    EXPECT_TRUE(bar->allowedAreas() == Qt::AllToolBarAreas && bar->isFloatable());
}

TEST(ToolBars, StateSurvivesANewFrame)
{
    // The state is kept apart by application name. The second application below has the same key
    // but another name, and finds nothing saved.
    CWinApp app("ToolkitTest");
    app.SetRegistryKey("Presslet Tests");
    {
        // The frame lives in a block of its own, so it is gone before the next one is made and
        // what g shows can come from the saved state alone.
        CTestFrame f;
        f.ToolBars().Bar("Main")->InsertButton(102, 0);
        CDockToolBar* mine = f.ToolBars().NewUserBar("Mine");
        mine->InsertButton(101, -1);
        f.SetPopupHidden(1, true);
        f.SaveBarState("CustomMenus5");
    }
    CTestFrame g;
    g.LoadBarState("CustomMenus5");
    EXPECT_EQ(g.ToolBars().Bar("Main")->Buttons(), (std::vector<UINT>{102, 100, 0, 101}));
    CDockToolBar* mine = nullptr;
    // The user's bar is found again by its title, the one thing about it the test chose itself.
    for (CDockToolBar* b : g.ToolBars().Bars())
        if (b->windowTitle() == "Mine")
            mine = b;
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(g.ToolBars().IsUserBar(mine));
    EXPECT_EQ(mine->Buttons(), std::vector<UINT>{101});
    EXPECT_TRUE(g.IsPopupHidden(1));
    // The flag alone is not enough: the popup's entry in the menu bar must be hidden as well.
    EXPECT_FALSE(g.MenuBarPopup(1)->menuAction()->isVisible());

    // Reset gives the default bar its buttons back; a default bar cannot
    // be deleted.
    g.ToolBars().ResetBar(g.ToolBars().Bar("Main"));
    EXPECT_EQ(g.ToolBars().Bar("Main")->Buttons(), (std::vector<UINT>{100, 0, 101}));
    g.ToolBars().DeleteUserBar(g.ToolBars().Bar("Main"));
    EXPECT_NE(g.ToolBars().Bar("Main"), nullptr);

    // Without saved state: the bars as defined.
    CWinApp other("ToolkitTestFresh");
    other.SetRegistryKey("Presslet Tests");
    CTestFrame h;
    h.LoadBarState("CustomMenus5");
    EXPECT_EQ(h.ToolBars().Bar("Main")->Buttons(), (std::vector<UINT>{100, 0, 101}));
    // The user's bar "Mine" belongs to the first application's state and does not turn up here.
    EXPECT_EQ(h.ToolBars().Bars().size(), 1u);
}

TEST(ToolBars, DropsOnlyWhileCustomizing)
{
    CTestFrame f;
    f.show();
    CDockToolBar* bar = f.ToolBars().Bar("Main");
    // Plays a drag by hand: the command id travels as decimal text under the button MIME type,
    // first in the drag's entry, then in the drop.
    auto drop = [&](UINT id, QPoint pos) {
        QMimeData md;
        md.setData(kButtonMimeType, QByteArray::number(id));
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(pos, Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        // A bar that refuses the entry gets no drop, which is how the first call below leaves the
        // buttons as they were.
        if (!enter.isAccepted())
            return;
        QDropEvent ev(QPointF(pos), Qt::CopyAction, &md, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &ev);
    };
    drop(102, QPoint(1, 1));
    EXPECT_EQ(bar->Buttons(), (std::vector<UINT>{100, 0, 101}));
    bar->SetCustomizing(true);
    // Before the first button's middle: first place.
    drop(102, QPoint(1, 1));
    EXPECT_EQ(bar->Buttons(), (std::vector<UINT>{102, 100, 0, 101}));
    // The far corner lies beyond the middle of the last button, so the dropped one goes to the
    // end.
    drop(100, QPoint(bar->width() - 1, bar->height() - 1));
    EXPECT_EQ(bar->Buttons().back(), 100u);
}

TEST(CustomizeDialog, PagesGroupsAndMenu)
{
    CTestFrame f;
    f.show();
    f.ShowCustomizeDialog("Customize");
    CCustomizeDialog* dlg = f.CustomizeDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Customize");
    // The dialog must leave the frame usable, since buttons are dropped on its bars while it is
    // open.
    EXPECT_FALSE(dlg->isModal());
    ASSERT_EQ(dlg->Pages()->count(), 3);
    EXPECT_EQ(dlg->Pages()->tabText(0), "Toolbars");
    EXPECT_EQ(dlg->Pages()->tabText(1), "Commands");
    EXPECT_EQ(dlg->Pages()->tabText(2), "Menu");
    // Opening the dialog puts the bars into customising mode, and closing it takes them out again,
    // as checked at the end.
    EXPECT_TRUE(f.ToolBars().Bar("Main")->IsCustomizing());

    // Group 0 is "All" with 100, 101 and 102, so row 2 is command 102. The button is added at the
    // end of Main, the frame's one bar.
    dlg->SelectGroup(0);
    ASSERT_EQ(dlg->GroupButtons()->count(), 3);
    dlg->GroupButtons()->setCurrentRow(2);
    dlg->AddSelectedButton();
    EXPECT_EQ(f.ToolBars().Bar("Main")->Buttons().back(), 102u);

    auto* popups = dlg->findChild<QListWidget*>("PopupList");
    ASSERT_NE(popups, nullptr);
    ASSERT_EQ(popups->count(), 2);
    // The list shows the popup's title without the ampersand that marks its letter.
    EXPECT_EQ(popups->item(1)->text(), "Second");
    // Clearing the check mark hides the popup at once; no button has to confirm it.
    popups->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(f.IsPopupHidden(1));

    dlg->close();
    EXPECT_FALSE(f.ToolBars().Bar("Main")->IsCustomizing());
}

TEST(UserToolsDialog, EditsAndOrder)
{
    CUserToolsDialog dlg({{"A", "/bin/a", "", ""}});
    // A new tool is selected as it is added, so the SetField calls fill it and leave "A" alone.
    // Fields 0, 1 and 2 are title, program and arguments; the folder stays empty.
    dlg.AddTool();
    dlg.SetField(0, "B");
    dlg.SetField(1, "/bin/b");
    dlg.SetField(2, "-x");
    // One place up: A, B becomes B, A. The selection moves along with the tool, so RemoveTool
    // below takes away B.
    dlg.MoveTool(-1);
    ASSERT_EQ(dlg.Tools().size(), 2u);
    EXPECT_EQ(dlg.Tools()[0], (CUserTool{"B", "/bin/b", "-x", ""}));
    EXPECT_EQ(dlg.Tools()[1].m_sTitle, "A");
    EXPECT_EQ(dlg.List()->item(0)->text(), "B");
    dlg.RemoveTool();
    ASSERT_EQ(dlg.Tools().size(), 1u);
    EXPECT_EQ(dlg.Tools()[0].m_sTitle, "A");
    // Twelve more on top of the one left run into the limit, after which AddTool adds nothing.
    for (int i = 0; i < 12; ++i)
        dlg.AddTool();
    EXPECT_EQ(static_cast<int>(dlg.Tools().size()), CUserToolList::kMaxTools);
}

TEST(TreeCtrl, RedrawsOfTheRowKeepWhatIsTypedInItsLabel)
{
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Office")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("3")));
    SECTreeCtrl tree;
    tree.setModel(&model);
    tree.show();
    tree.EditLabel(model.index(0, 0));
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Office");
    // The old label starts out selected, so typing replaces it.
    EXPECT_EQ(editor->selectedText(), "Office");
    editor->setText(QStringLiteral("Second fl"));
    // Live changes: the whole row, then the label's cell alone.
    model.item(0, 1)->setText(QStringLiteral("4"));
    emit model.dataChanged(model.index(0, 0), model.index(0, 1));
    // This reports a change of one cell. An item view answers that by filling the cell's open
    // editor from the model again, which would put "Office" back over the typed text; the change
    // of the whole row above does not take that path.
    model.item(0, 0)->setForeground(Qt::red);
    EXPECT_EQ(editor->text(), "Second fl");
}

TEST(MenuKeys, ALetterSharedWithAGreyedItemChoosesAmongTheEnabledOnes)
{
    struct Item {
        const char* text;
        bool enabled;
    };
    const struct {
        std::vector<Item> items;
        QString keys;
        std::vector<int> runs;
        int active; // the highlighted item afterwards, -1 for none
    } cases[] = {
        // The one enabled item runs, although a greyed one comes first.
        {{{"Set &as Default", false}, {"&Add Printer...", true}}, "a", {0, 1}, -1},
        // Two enabled items: the letter steps between them.
        {{{"&Pause", true}, {"&Properties...", false}, {"P&urge", true}, {"&Print", true}},
         "pp",
         {0, 0, 0, 0},
         3},
        // Only greyed items: nothing.
        {{{"&Delete", false}, {"&New", true}}, "d", {0, 0}, -1},
        // No greyed item shares the letter: as before.
        {{{"&New", true}, {"&Open", true}}, "o", {0, 1}, -1},
    };
    for (const auto& c : cases) {
        QMenu menu;
        // One counter for each item, so a run of the wrong item shows as well as a missing one.
        std::vector<int> runs(c.items.size(), 0);
        std::vector<QAction*> actions;
        for (size_t i = 0; i < c.items.size(); ++i) {
            QAction* a = menu.addAction(QString::fromLatin1(c.items[i].text));
            a->setEnabled(c.items[i].enabled);
            QObject::connect(a, &QAction::triggered, [&runs, i]() { ++runs[i]; });
            actions.push_back(a);
        }
        // Called once the items are in place and before the menu opens.
        SkipGreyedMnemonics(&menu);
        menu.popup(QPoint(0, 0));
        ASSERT_TRUE(WaitFor([&]() { return menu.isVisible(); }));
        for (QChar k : c.keys) {
            // Works for the letters a to z: "p" is 15 past "a", and Key_A + 15 is Key_P.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (k.unicode() - 'a'), Qt::NoModifier,
                            QString(k));
            QApplication::sendEvent(&menu, &press);
        }
        QApplication::processEvents();
        EXPECT_EQ(runs, c.runs) << c.items[0].text << " " << c.keys.toStdString();
        // In the "pp" case the first press highlights Pause and the second Print, index 3, and
        // neither runs.
        if (c.active >= 0) {
            EXPECT_EQ(menu.activeAction(), actions[size_t(c.active)]) << c.items[0].text;
        }
        menu.hide();
    }
}

TEST(Frame, UserToolsListedInTheirPopupAndSavedOnApply)
{
    QTemporaryDir dir;
    CTestFrame f;
    // A path in the test's own folder keeps the shared settings folder out of it.
    f.SetUserToolsPath(dir.filePath("Tools.dat"));
    f.ApplyUserTools({{"First", "/bin/true", "", ""}, {"", "/bin/false", "", ""}});
    EXPECT_TRUE(QFile::exists(dir.filePath("Tools.dat")));
    QMenu* second = f.MenuBarPopup(1);
    f.ListUserTools(second, 500);
    // Listing again replaces the earlier entries instead of adding to them, so the popup still has
    // four below. A tool without a title is shown by its program, "/bin/false".
    f.ListUserTools(second, 500);
    QStringList texts;
    for (QAction* a : second->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"&Checked", "-", "First", "/bin/false"}));
    f.ApplyUserTools({});
    EXPECT_FALSE(QFile::exists(dir.filePath("Tools.dat")));
    f.ListUserTools(second, 500);
    // The separator goes along with the last tool and leaves "&Checked" alone.
    EXPECT_EQ(second->actions().size(), 1);
}

TEST(Frame, StatusBarShowsMessagesAndIndicators)
{
    CTestFrame f;
    f.CreateStatusBar({"CAP", "NUM", "SCRL"});
    f.OnSetMessageText("Initializing Printer: Laser");
    EXPECT_EQ(f.StatusText(), "Initializing Printer: Laser");
    // Each indicator is a label that can be found by its object name, such as IndicatorCAP.
    for (const char* name : {"CAP", "NUM", "SCRL"})
        EXPECT_NE(f.findChild<QLabel*>(QString("Indicator") + name), nullptr) << name;
}

TEST(Frame, ProgressBarShowsItsCountUntilTheWorkEnds)
{
    CTestFrame f;
    f.CreateStatusBar({"CAP", "NUM", "SCRL"});
    f.show();
    QProgressBar* bar = f.ProgressBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    // The steps run in order on one bar, so each starts from what the one before left. A total of
    // 0 ends the work and hides the bar; the -1 values in those rows are not compared.
    const struct {
        UINT nDone, nTotal;
        bool bShown;
        int nValue, nMax;
    } steps[] = {
        {0, 2000, true, 0, 2000},
        {1, 2000, true, 1, 2000},
        {1999, 2000, true, 1999, 2000},
        // A count past the end is shown full.
        {2001, 2000, true, 2000, 2000},
        {0, 0, false, -1, -1},
        // Another piece of work after it starts afresh.
        {3, 12, true, 3, 12},
        {0, 0, false, -1, -1},
    };
    for (const auto& s : steps) {
        f.OnSetProgress(s.nDone, s.nTotal);
        // isHidden looks at the bar's own state, not at whether its parents are on screen.
        EXPECT_EQ(!bar->isHidden(), s.bShown) << s.nDone << "/" << s.nTotal;
        if (s.bShown) {
            EXPECT_EQ(bar->value(), s.nValue);
            EXPECT_EQ(bar->maximum(), s.nMax);
            // The text follows the capped value: 2001 of 2000 reads "2000 of 2000".
            EXPECT_EQ(bar->text(), QString("%1 of %2").arg(s.nValue).arg(s.nMax));
        }
    }
    // The message pane keeps its text throughout.
    f.OnSetMessageText("Initializing Printer: Laser");
    f.OnSetProgress(1, 2);
    EXPECT_EQ(f.StatusText(), "Initializing Printer: Laser");
    EXPECT_EQ(bar->accessibleName(), "Progress");
}

int main(int argc, char** argv)
{
    // Test discovery runs the binary without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen as this object is made, so the variable has to be set before it.
    // Widgets cannot exist without it, and it outlives the tests run below.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CToolkitEnv);
    return RUN_ALL_TESTS();
}
