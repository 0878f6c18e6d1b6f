// SPDX-License-Identifier: Apache-2.0
// The folder and printer commands of the tree: new, rename, delete, add
// through the browse dialog, installing copies, sorting, the options and
// the three context popups.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "core/Printer.h"
#include "platform/toolkit/CommandBinder.h"
#include "tests/ui_tree/TreeTestSupport.h"
#include "ui/controls/MenuSpawn.h"

using namespace treetest;
using presslet::spooler::PrinterData;

namespace {

// These numbers go straight to the view's OnCmdMsg and are compared with the ids stored in menu
// actions, so each must equal the id the application uses for that command. A few tests below pass
// other ids as bare numbers, among them 32796 for Pause Printing and 32831 for Set as Default.
constexpr UINT ID_NEW_FOLDER = 32803;
constexpr UINT ID_ADD_PRINTER = 32805;
constexpr UINT ID_DELETE = 32843;
constexpr UINT ID_INSTALL_COPY = 32877;
constexpr UINT ID_SORT_BY_NAME = 32881;
constexpr UINT ID_SORT_BY_DOCS = 32883;
constexpr UINT ID_SHOW_SERVER_NAMES = 32885;
constexpr UINT ID_SHOW_LOAD_TIME = 32903;

// Answers each message box that shows with the given button, keeping texts.
struct CBoxAnswers {
    QMessageBox::StandardButton answer;
    QStringList texts, captions;
    QTimer timer;
    // A modal box holds up the command that opened it, so the test cannot click from its own code.
    // The timer still fires inside the box's event loop and clicks there, which means this object
    // has to exist before the command runs.
    explicit CBoxAnswers(QMessageBox::StandardButton a) : answer(a)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The timer looks at every top-level widget on each tick and skips boxes that are not
            // visible. A click closes the box at once, so a later tick does not record it again,
            // and the size of texts is the number of boxes shown.
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                texts << box->text();
                captions << box->windowTitle();
                // button() gives null for a button the box does not have, so answer must be one
                // that the box under test offers.
                box->button(answer)->click();
            }
        });
        timer.start();
    }
};

std::string ShotDir()
{
    // Gives an empty string when the variable is not set, which the popup test takes as a sign to
    // draw nothing.
    return qEnvironmentVariable("PRESSLET_SCREENSHOT").toStdString();
}

class Commands : public TreeFixture
{
protected:
    // A null second argument makes OnCmdMsg carry out the command, while State passes a CCmdUI to
    // ask for its enabled and checked state. Run does not look at that state first, so a test can
    // also run a command that is greyed.
    bool Run(UINT id) { return view->OnCmdMsg(id, nullptr); }
    CCmdUI State(UINT id)
    {
        CCmdUI ui(id, FALSE, 0);
        view->OnCmdMsg(id, &ui);
        return ui;
    }
    void Select(HWATCHITEM h)
    {
        view->GetTreeCtrl().SelectItem(view->GetModel().IndexOf(h));
        // Lets work posted by the change of selection finish, so that the next command or state
        // query sees the new selection.
        QCoreApplication::processEvents();
    }
    std::vector<std::string> Group(const std::string& name)
    {
        auto it = doc->GetGroups().find(name);
        if (it == doc->GetGroups().end())
            return {};
        // Returns a copy, so a test can keep the members from before a command and compare them
        // afterwards. A missing folder and an empty one both give an empty list.
        return std::vector<std::string>(it->second.begin(), it->second.end());
    }
    bool Has(const std::string& group, const std::string& printer)
    {
        // Has asks the document, whereas Item and Order ask the tree. Tests that check both show
        // that the two have stayed in step. Names are compared exactly, including upper and lower
        // case.
        const auto g = Group(group);
        return std::find(g.begin(), g.end(), printer) != g.end();
    }
    // Lets the posted hints arrive.
    void Settle()
    {
        // Handling one posted event can post another, so a single pass might stop too early. This
        // does not wait for work that takes time; tests that depend on such work use WaitFor.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(Commands, NewFolderTakesTheFirstFreeNumber)
{
    OpenWorkspace("[New Folder]\r\nA\r\n[New Folder1]\r\n[new folder]\r\n");
    ASSERT_TRUE(Run(ID_NEW_FOLDER));
    Settle();
    // "New Folder" and "New Folder1" are taken, so 2 is the first free number. The size of 4 is
    // the three folders loaded plus the new one, which also shows that "New Folder" and "new
    // folder" are kept as two separate groups.
    EXPECT_EQ(doc->GetGroups().count("New Folder2"), 1u);
    EXPECT_EQ(doc->GetGroups().size(), 4u);
    // A folder of the other case does not block the name.
    view->GetTreeCtrl().clearSelection();
    ASSERT_NO_FATAL_FAILURE(OpenWorkspace("[new folder]\r\nA\r\n"));
    ASSERT_TRUE(Run(ID_NEW_FOLDER));
    Settle();
    EXPECT_EQ(doc->GetGroups().count("New Folder"), 1u);
    EXPECT_TRUE(State(ID_NEW_FOLDER).m_bEnabled);
}

TEST_F(Commands, RenameOnAPrinterOpensItsFolderLabel)
{
    OpenWorkspace();
    Select(Item("Lab", "\\\\SRV1\\P2"));
    ASSERT_TRUE(Run(32802));
    auto& tree = view->GetTreeCtrl();
    // An item view creates its editor as a child widget when a label is opened. The search goes
    // through all descendants and takes the visible one, and its text then tells which row is
    // being edited.
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : tree.findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // The folder's label, not the printer's, is open.
    EXPECT_EQ(editor->text(), QStringLiteral("Lab"));
}

TEST_F(Commands, DeleteDoesNothingOnTheRootOrWithoutASelection)
{
    OpenWorkspace();
    view->GetTreeCtrl().clearSelection();
    // clearSelection leaves the current index in place. Clearing the selection model removes that
    // as well, so no row is left for the commands to work on.
    view->GetTreeCtrl().selectionModel()->clear();
    EXPECT_FALSE(State(ID_DELETE).m_bEnabled);
    EXPECT_FALSE(State(ID_ADD_PRINTER).m_bEnabled);
    Select(view->GetModel().GetRoot());
    EXPECT_FALSE(State(ID_DELETE).m_bEnabled);
    CBoxAnswers answers(QMessageBox::Yes);
    // Runs the command although it is greyed, to show that the handler itself refuses the root. No
    // box may appear, and the three folders of the workspace must remain.
    Run(ID_DELETE);
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(doc->GetGroups().size(), 3u);
}

TEST_F(Commands, DeleteAsksFirstForAFolderAndForAShortcut)
{
    OpenWorkspace();
    Select(Folder("Lab"));
    EXPECT_TRUE(State(ID_DELETE).m_bEnabled);
    {
        // Each answering object lives in a block of its own. If this one were still alive when the
        // next is made, two timers would compete for the same box, one clicking No and the other
        // Yes.
        CBoxAnswers no(QMessageBox::No);
        Run(ID_DELETE);
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts[0], QStringLiteral("Are you sure you want to delete the folder Lab?"));
        EXPECT_EQ(no.captions[0], QStringLiteral("Remove Folder?"));
    }
    EXPECT_NE(Folder("Lab"), nullptr);
    EXPECT_EQ(doc->GetGroups().count("Lab"), 1u);
    {
        CBoxAnswers yes(QMessageBox::Yes);
        Run(ID_DELETE);
    }
    // The tree learns of the removal through hints from the document, so these have to arrive
    // before the rows are looked up.
    Settle();
    EXPECT_EQ(Folder("Lab"), nullptr);
    EXPECT_EQ(doc->GetGroups().count("Lab"), 0u);

    HWATCHITEM p1 = Item("Office", "\\\\SRV1\\P1");
    Select(p1);
    {
        CBoxAnswers yes(QMessageBox::Yes);
        Run(ID_DELETE);
        ASSERT_EQ(yes.texts.size(), 1);
        EXPECT_EQ(yes.texts[0], QStringLiteral("Are you sure you want to delete the shortcut to "
                                               "\"\\\\SRV1\\P1\" from this group?"));
        EXPECT_EQ(yes.captions[0], QStringLiteral("Remove Printer Shortcut?"));
    }
    Settle();
    EXPECT_EQ(Item("Office", "\\\\SRV1\\P1"), nullptr);
    EXPECT_FALSE(Has("Office", "\\\\SRV1\\P1"));
    // The printer is listed in both Office and Floor 2. Deleting the shortcut in one folder must
    // leave the one in the other alone.
    EXPECT_TRUE(Has("Floor 2", "\\\\SRV1\\P1"));
}

TEST_F(Commands, AddingWhileAPrinterIsSelectedFillsItsFolder)
{
    OpenWorkspace();
    view->GetTreeCtrl().collapse(view->GetModel().IndexOf(Folder("Floor 2")));
    Select(Item("Floor 2", "Gamma"));
    std::vector<std::string> offered{"\\\\SRV1\\P2", "Beta", "A"};
    // Stands in for the browse dialog: the hook fills in the chosen names and returns true for OK
    // or false for Cancel. It holds offered by reference, so that vector must live until the
    // command has called it.
    view->m_fnBrowseForPrinters = [&](std::vector<std::string>& names) {
        names = offered;
        return true;
    };
    ASSERT_TRUE(Run(ID_ADD_PRINTER));
    // The additions are not finished when the command returns, so the test polls. Five rows are
    // the two already there, Gamma and \\SRV1\P1, plus the three offered.
    ASSERT_TRUE(doctest::WaitFor([&] {
        QCoreApplication::processEvents();
        return Order("Floor 2").size() == 5u;
    }));
    for (const auto& name : offered)
        EXPECT_TRUE(Has("Floor 2", name)) << name;
    EXPECT_FALSE(Has("Office", "\\\\SRV1\\P2"));
    // Opened and sorted by name once the additions have ended.
    EXPECT_FALSE(view->IsFolderCollapsed("Floor 2"));
    // The names were offered as P2, Beta, A, so this order can come from sorting but not from
    // appending.
    EXPECT_EQ(Order("Floor 2"),
              (std::vector<std::string>{"A", "Beta", "Gamma", "\\\\SRV1\\P1", "\\\\SRV1\\P2"}));

    // Cancelled in the dialog: nothing happens.
    view->m_fnBrowseForPrinters = [](std::vector<std::string>&) { return false; };
    Run(ID_ADD_PRINTER);
    Settle();
    EXPECT_EQ(Order("Floor 2").size(), 5u);
}

TEST_F(Commands, ThreeCopiesAreNamedFromThePatternsAndAddedAsShortcuts)
{
    OpenWorkspace();
    Select(Item("Lab", "\\\\SRV1\\Laser"));
    ASSERT_TRUE(State(ID_INSTALL_COPY).m_bEnabled);
    std::string offeredName, offeredShare;
    // Stands in for the copy dialog. The arguments arrive holding the suggested names, which are
    // saved first, and are then overwritten with the user's choice. With 3 copies, "Laser" and
    // "LaserS" act as patterns and become Laser_0 to Laser_2 and LaserS_0 to LaserS_2.
    view->m_fnAskForCopies = [&](std::string& name, std::string& share, unsigned& copies) {
        offeredName = name;
        offeredShare = share;
        name = "Laser";
        share = "LaserS";
        copies = 3;
        return true;
    };
    ASSERT_TRUE(Run(ID_INSTALL_COPY));
    Settle();
    EXPECT_EQ(offeredName, "Laser"); // the text after the last backslash
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        PrinterData d;
        // PrinterInfo returns 0 when the queue exists. The queue is looked up by its printer name,
        // Laser_0, while the shortcut in the folder uses the share name, LaserS_0.
        ASSERT_EQ(net->PrinterInfo("\\\\SRV1\\Laser_" + n, d), 0u) << n;
        EXPECT_EQ(d.ShareName, "LaserS_" + n);
        EXPECT_TRUE(Has("Lab", "\\\\SRV1\\LaserS_" + n)) << n;
    }
    // Numbering starts at 0, so three copies end at _2 and a queue named _3 must not exist.
    EXPECT_NE(net->PrinterInfo("\\\\SRV1\\Laser_3", *std::make_unique<PrinterData>()), 0u);
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(Commands, ACopyUnderATakenNameFailsWithTheSystemsText)
{
    OpenWorkspace();
    Select(Item("Lab", "\\\\SRV1\\Laser"));
    const auto before = Group("Lab");
    view->m_fnAskForCopies = [](std::string& name, std::string& share, unsigned& copies) {
        // A single copy takes the name as it stands, without a number, so "P2" collides with the
        // queue of that name already on SRV1.
        name = "P2";
        share = "";
        copies = 1;
        return true;
    };
    Run(ID_INSTALL_COPY);
    Settle();
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "ERROR(0x70A): That printer is already there. (P2)");
    // The shortcut may be added only after the queue has been made, so a failed copy leaves the
    // folder's members exactly as they were.
    EXPECT_EQ(Group("Lab"), before);
}

TEST_F(Commands, ACopyWithoutAShareNameIsAddedUnderItsPrinterName)
{
    OpenWorkspace();
    Select(Item("Lab", "\\\\SRV1\\P2"));
    view->m_fnAskForCopies = [](std::string& name, std::string& share, unsigned& copies) {
        // P2 is not shared, so an empty share name is suggested. The hook leaves it empty, and the
        // shortcut then has to use the printer name instead.
        EXPECT_EQ(share, "");
        name = "P2 copy";
        copies = 1;
        return true;
    };
    Run(ID_INSTALL_COPY);
    Settle();
    EXPECT_TRUE(Has("Lab", "\\\\SRV1\\P2 copy"));
    PrinterData d;
    EXPECT_EQ(net->PrinterInfo("\\\\SRV1\\P2 copy", d), 0u);
}

TEST_F(Commands, ASortChosenWhileSortingIsOffChangesNothing)
{
    OpenWorkspace();
    ASSERT_EQ(view->eSortCriteria, DWORD(SORT_BY_NAME));
    EXPECT_EQ(State(ID_SORT_BY_NAME).m_nCheck, 1);
    view->m_bSortEnabled = false;
    // Counting the sorts catches one that ran but happened to leave the rows in the same order,
    // which comparing the order could not show.
    const int sorts = view->m_nSortsRun;
    Run(ID_SORT_BY_DOCS);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_BY_NAME));
    EXPECT_EQ(view->m_nSortsRun, sorts);
    EXPECT_EQ(State(ID_SORT_BY_NAME).m_nCheck, 1);
    EXPECT_EQ(State(ID_SORT_BY_DOCS).m_nCheck, 0);
    view->m_bSortEnabled = true;
    Run(ID_SORT_BY_DOCS);
    EXPECT_EQ(view->eSortCriteria, DWORD(SORT_BY_DOCUMENTS));
    EXPECT_EQ(State(ID_SORT_BY_DOCS).m_nCheck, 1);
    // The largest count comes first: Beta has 3 documents, alpha and \\SRV1\P1 have 1 each, and A
    // and Zeta have none.
    EXPECT_EQ(Order("Office").front(), "Beta"); // 3 documents
}

TEST_F(Commands, ServerNamesAndLoadTime)
{
    OpenWorkspace();
    EXPECT_EQ(State(ID_SHOW_SERVER_NAMES).m_nCheck, 1);
    Run(ID_SHOW_SERVER_NAMES);
    EXPECT_EQ(view->bShowServerName, 0u);
    EXPECT_EQ(State(ID_SHOW_SERVER_NAMES).m_nCheck, 0);
    EXPECT_EQ(Cell(Item("Lab", "\\\\SRV1\\P2"), 0), "P2");
    // Sets a known value in place of the measured time, so that the whole message can be compared.
    view->m_dwLoadTime = 1234;
    Run(ID_SHOW_LOAD_TIME);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "Application load time = 1234");
}

TEST_F(Commands, TheThreePopupsWithTheirChecksAndGreyedItems)
{
    OpenWorkspace();
    // Separators are listed as "-", so the comparisons below also check how the items are grouped.
    auto texts = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            t << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    // Searches one menu level and does not go into submenus, which is why the sort menu is passed
    // in by itself further down. The command id is read from the action's data.
    auto find = [](QMenu* m, UINT id) -> QAction* {
        for (QAction* a : m->actions())
            if (a->data().toUInt() == id)
                return a;
        return nullptr;
    };
    const std::string shots = ShotDir();
    CMenuSpawn spawn;
    spawn.LoadToolBarResource(128);
    // Drawn as the tree shows them, with the command images.
    auto shoot = [&](QMenu* m, const char* name) {
        if (shots.empty())
            return;
        spawn.RemapMenu(m);
        m->adjustSize();
        QDir().mkpath(QString::fromStdString(shots));
        m->grab().save(QString::fromStdString(shots) + "/" + name + ".png");
    };

    // The first argument picks the popup: 0 for white space, 1 for a folder and 2 for a printer.
    // The last two also take the row that was clicked, and the tests select that row beforehand.
    auto white = view->MakeContextPopup(0, nullptr);
    EXPECT_EQ(white->objectName(), QStringLiteral("InWhiteSpace"));
    EXPECT_EQ(texts(white.get()), (QStringList{"&New Folder", "New R&ule Folder...", "-", "S&ort",
                                               "&Show Server Names", "&Customize Colors..."}));
    // Index 3 counts the separator too: New Folder is 0, New Rule Folder 1, the separator 2 and
    // Sort 3.
    QMenu* sort = white->actions()[3]->menu();
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(texts(sort),
              (QStringList{"&Unsorted", "By Printer Name", "By &Document Count", "By &Status"}));
    EXPECT_TRUE(find(sort, ID_SORT_BY_NAME)->isChecked());
    EXPECT_TRUE(find(white.get(), ID_SHOW_SERVER_NAMES)->isChecked());
    shoot(white.get(), "popup-whitespace");

    Select(Folder("Office"));
    auto folder = view->MakeContextPopup(1, Folder("Office"));
    EXPECT_EQ(texts(folder.get()),
              (QStringList{"&New Folder", "New R&ule Folder...", "&Add Printer To Folder...\tINS",
                           "-", "&Rename...\tF2", "&Delete\tDEL", "-", "S&ort",
                           "&Show Server Names", "&Customize Colors..."}));
    shoot(folder.get(), "popup-folder");

    // A paused printer, the default printer, a printer that cannot be reached.
    Select(Item("Office", "alpha"));
    auto paused = view->MakeContextPopup(2, Item("Office", "alpha"));
    EXPECT_EQ(texts(paused.get()), (QStringList{"&Remove Printer From Folder\tDEL",
                                                "-",
                                                "&Pause Printing",
                                                "Set &as Default",
                                                "Set as Server Default",
                                                "-",
                                                "P&urge Print Documents",
                                                "Print &Test Page",
                                                "-",
                                                "Install Copy of this Printer",
                                                "Re&name Printer...",
                                                "&Uninstall Printer",
                                                "New &Class...",
                                                "-",
                                                "D&ocument Defaults...",
                                                "&Properties...\tALT+Enter",
                                                "-",
                                                "S&ort",
                                                "&Show Server Names",
                                                "&Customize Colors..."}));
    // alpha is paused but is not the default printer, so Pause Printing is checked and Set as
    // Default is not. Zeta, further down, must show the reverse.
    EXPECT_TRUE(find(paused.get(), 32796)->isChecked());
    EXPECT_FALSE(find(paused.get(), 32831)->isChecked());
    EXPECT_TRUE(find(paused.get(), ID_PRINTER_SET_SERVER_DEFAULT)->isEnabled())
        << "the demo network administers its servers";
    shoot(paused.get(), "popup-printer");
    Select(Item("Office", "Zeta"));
    auto def = view->MakeContextPopup(2, Item("Office", "Zeta"));
    EXPECT_FALSE(find(def.get(), 32796)->isChecked());
    EXPECT_TRUE(find(def.get(), 32831)->isChecked());

    Select(Item("Lab", "\\\\DOWN\\X"));
    auto down = view->MakeContextPopup(2, Item("Lab", "\\\\DOWN\\X"));
    for (UINT id : {32796u, 32831u, 32794u, 32833u, 32844u, 32877u, ID_PRINTER_SET_SERVER_DEFAULT,
                    ID_PRINTER_RENAME})
        EXPECT_FALSE(find(down.get(), id)->isEnabled()) << id;
    // Removing a shortcut changes the folder and needs nothing from the printer, so it stays
    // available when the server does not answer.
    EXPECT_TRUE(find(down.get(), ID_DELETE)->isEnabled());
    EXPECT_TRUE(find(down.get(), 32884)->isEnabled());
    shoot(down.get(), "popup-printer-unreachable");
}

// The context menu, the main menu and the toolbar each have an action of
// their own for a command; for every kind of printer they must agree, also
// when the toolbar's idle update has just run before the menu opens.
TEST_F(Commands, ContextMenuMainMenuAndToolbarAgreeForEveryPrinter)
{
    OpenWorkspace();
    // The binder asks the frame, and the frame passes commands on to its active view. Without this
    // the main menu and toolbar actions would not reach the tree whose popup they are compared
    // with.
    frame->SetActiveView(view.get());
    CCommandBinder binder(frame.get());
    struct Case {
        const char* folder;
        const char* printer; // null: the folder itself
        const char* what;
    } cases[] = {
        {"Office", "A", "a plain local printer"},
        {"Office", "Zeta", "the default printer"},
        {"Office", "alpha", "a paused local printer"},
        {"Office", "Beta", "a printer out of paper"},
        {"Office", "\\\\SRV1\\P1", "a printer of another computer"},
        {"Lab", "\\\\SRV1\\P2", "a paused printer of another computer"},
        {"Lab", "\\\\DOWN\\X", "a printer that cannot be reached"},
        {"Office", nullptr, "a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWATCHITEM h = c.printer ? Item(c.folder, c.printer) : Folder(c.folder);
        ASSERT_NE(h, nullptr);
        Select(h);
        // The toolbar's button first, as its idle timer does, then the
        // main menu's item as the menu opens, then the context menu.
        QAction* button = binder.NewButtonAction(32796, &binder);
        binder.Update({button});
        auto popup = view->MakeContextPopup(c.printer ? 2 : 1, h);
        std::vector<QAction*> items;
        // A std::function is used because the lambda calls itself. An action that opens a submenu
        // is not a command, so its children are collected in its place, which brings the sort
        // commands into the comparison.
        std::function<void(QMenu*)> collect = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    collect(a->menu());
                else if (!a->isSeparator())
                    items.push_back(a);
            }
        };
        collect(popup.get());
        for (QAction* item : items) {
            const UINT id = CMenuSpawn::CommandOf(item);
            // Makes a main menu action for the same id and updates it straight away, so both
            // actions are judged against the same selection. The toolbar button exists for 32796
            // alone and is compared at that id.
            QAction* menuItem = binder.NewMenuAction(id, item->text(), &binder);
            binder.Update({menuItem});
            EXPECT_EQ(item->isEnabled(), menuItem->isEnabled()) << "command " << id;
            EXPECT_EQ(item->isChecked(), menuItem->isChecked()) << "command " << id;
            if (id == 32796) {
                EXPECT_EQ(button->isEnabled(), menuItem->isEnabled());
                EXPECT_EQ(button->isChecked(), menuItem->isChecked()) << "Pause Printing";
            }
        }
        if (c.printer) {
            // What the menus show for the printer's own state.
            CPrinter* p = h->m_data.pPrinter;
            const bool bValid = p->IsValid();
            QAction* pause = nullptr;
            QAction* setDefault = nullptr;
            for (QAction* item : items) {
                if (CMenuSpawn::CommandOf(item) == 32796)
                    pause = item;
                if (CMenuSpawn::CommandOf(item) == 32831)
                    setDefault = item;
            }
            // Stops here if either item is missing, since both pointers are used right after.
            ASSERT_TRUE(pause && setDefault);
            EXPECT_EQ(pause->isEnabled(), bValid);
            EXPECT_EQ(pause->isChecked(), bValid && (p->GetStatus() & PRINTER_STATUS_PAUSED) != 0);
            // A reachable printer on another computer, such as \\SRV1\P1, can be paused but not
            // made the default, so validity alone is not enough for this command.
            EXPECT_EQ(setDefault->isEnabled(), bValid && !p->IsRemote());
        }
    }
}

namespace {

// Changes a printer's level-2 fields through a handle of its own, as
// another administrator's tool would.
void ChangeFromOutside(const std::string& name, const std::function<void(PRINTER_INFO_2&)>& edit)
{
    HANDLE h = nullptr;
    PRINTER_DEFAULTSA all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(name.c_str()), &h, &all));
    DWORD cb = 0;
    // The first call has no buffer and is expected to fail; it is made to learn the needed size in
    // cb.
    GetPrinterA(h, 2, nullptr, 0, &cb);
    std::vector<BYTE> buffer(cb);
    ASSERT_TRUE(GetPrinterA(h, 2, buffer.data(), cb, &cb));
    auto* pi = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
    // The edit works on a complete copy of the current details, because SetPrinterA at level 2
    // takes the whole structure and the other fields must go back unchanged. Strings that edit
    // points to have to stay alive until that call returns.
    edit(*pi);
    EXPECT_TRUE(SetPrinterA(h, 2, buffer.data(), 0));
    ClosePrinter(h);
}

std::string Cached(CPrinter* p, char* PRINTER_INFO_2::*field)
{
    // The lock is held until the text has been copied into the returned string, because a refresh
    // on another thread could replace the data behind the pointer. A null field is returned as an
    // empty string.
    CCritSecLock lock(p->m_cs);
    const char* s = p->GetPrinterInfo().*field;
    return s != nullptr ? s : "";
}

} // namespace

// Details changed elsewhere reach the cached printer and its rows while the
// program runs: the description, the share name (and with it the shared
// attribute) and the location.
TEST_F(Commands, DetailsChangedElsewhereAreShownWithoutARestart)
{
    OpenWorkspace();
    // The edits store pointers to these strings in the printer's structure, so they are kept here,
    // where they outlive every call that uses them.
    std::string sComment = "moved to room 4", sShare = "A-share", sLocation = "Basement";
    struct Case {
        const char* printer;
        const char* what;
        std::function<void(PRINTER_INFO_2&)> edit;
        std::function<bool(HWATCHITEM)> shown;
    } cases[] = {
        {"A", "description", [&](PRINTER_INFO_2& pi) { pi.pComment = sComment.data(); },
         [&](HWATCHITEM h) { return Cell(h, 3) == sComment; }},
        {"A", "share name", [&](PRINTER_INFO_2& pi) { pi.pShareName = sShare.data(); },
         [&](HWATCHITEM h) {
             return Cached(h->m_data.pPrinter, &PRINTER_INFO_2::pShareName) == sShare &&
                    CWatchTreeModel::PrinterImageIndex(h->m_data.pPrinter) == 2; // shared
         }},
        {"Beta", "location", [&](PRINTER_INFO_2& pi) { pi.pLocation = sLocation.data(); },
         [&](HWATCHITEM h) {
             return Cached(h->m_data.pPrinter, &PRINTER_INFO_2::pLocation) == sLocation;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWATCHITEM h = Item("Office", c.printer);
        ASSERT_NE(h, nullptr);
        // The new value must not be there yet, or the wait below would succeed without any change
        // having arrived.
        ASSERT_FALSE(c.shown(h));
        // Starts listening before the change is made, so that a signal sent early is not missed.
        QSignalSpy changed(&view->GetModel(), &QAbstractItemModel::dataChanged);
        ChangeFromOutside(c.printer, c.edit);
        EXPECT_TRUE(doctest::WaitFor([&] { return c.shown(h); }));
        // The row was drawn again after the new value arrived.
        EXPECT_TRUE(doctest::WaitFor([&] {
            // Looks at the top left index of each changed range, so a signal counts when its range
            // begins at this printer's row.
            for (const QList<QVariant>& args : changed)
                if (CWatchTreeModel::ItemOf(args.at(0).toModelIndex()) == h)
                    return true;
            return false;
        }));
    }
}

// Set as Default moves the mark at once: the new default's row and menu
// check show it, the old default's lose it.
TEST_F(Commands, SetAsDefaultMovesTheMarkInTheTreeAndTheMenu)
{
    OpenWorkspace();
    frame->SetActiveView(view.get());
    CPrinter* pZeta = Item("Office", "Zeta")->m_data.pPrinter;
    CPrinter* pA = Item("Office", "A")->m_data.pPrinter;
    ASSERT_TRUE(pZeta->GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT);
    // Asks through the frame, as the main menu does, so the check depends on the active view and
    // on the selected row.
    auto check = [&] {
        CCmdUI ui(32831, FALSE, 0);
        frame->UpdateCommand(32831, &ui);
        return ui.m_nCheck;
    };
    Select(Item("Office", "A"));
    EXPECT_EQ(check(), 0);
    QSignalSpy changed(&view->GetModel(), &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(frame->RunCommand(32831));
    // Read again by the command itself, not left for a restart.
    EXPECT_TRUE(pA->GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT);
    // No events are processed between the command and these checks, so the cached attributes of
    // both printers must already be right when RunCommand returns.
    EXPECT_FALSE(pZeta->GetAttributes() & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(CWatchTreeModel::PrinterImageIndex(pA), 1);    // local, default
    EXPECT_EQ(CWatchTreeModel::PrinterImageIndex(pZeta), 2); // local, shared
    auto redrawn = [&](HWATCHITEM h) {
        for (const QList<QVariant>& args : changed)
            if (CWatchTreeModel::ItemOf(args.at(0).toModelIndex()) == h)
                return true;
        return false;
    };
    EXPECT_TRUE(doctest::WaitFor(
        [&] { return redrawn(Item("Office", "A")) && redrawn(Item("Office", "Zeta")); }));
    Select(Item("Office", "Zeta"));
    EXPECT_EQ(check(), 0);
}

TEST_F(Commands, RenamePrinterMakesTheQueueAnewAndTheFoldersFollow)
{
    OpenWorkspace();
    Select(Item("Lab", "\\\\SRV1\\Laser"));
    ASSERT_TRUE(State(ID_PRINTER_RENAME).m_bEnabled);
    std::string offered;
    // Stands in for the name dialog. It is given the full name, \\SRV1\Laser, but returns a bare
    // one; the server part is kept, which makes the result \\SRV1\Plotter.
    view->m_fnAskNewName = [&](const std::string& printer, std::string& name) {
        offered = printer;
        name = "Plotter";
        return true;
    };
    ASSERT_TRUE(Run(ID_PRINTER_RENAME));
    Settle();
    EXPECT_EQ(offered, "\\\\SRV1\\Laser");
    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    PrinterData d;
    EXPECT_EQ(net->PrinterInfo("\\\\SRV1\\Plotter", d), 0u);
    EXPECT_NE(net->PrinterInfo("\\\\SRV1\\Laser", d), 0u);
    EXPECT_TRUE(Has("Lab", "\\\\SRV1\\Plotter"));
    EXPECT_FALSE(Has("Lab", "\\\\SRV1\\Laser"));
    EXPECT_NE(Item("Lab", "\\\\SRV1\\Plotter"), nullptr) << "the tree shows the new name";

    // A name taken meanwhile: the server's queue of that name is left alone
    // and the printer keeps its name.
    Select(Item("Lab", "\\\\SRV1\\Plotter"));
    view->m_fnAskNewName = [](const std::string&, std::string& name) {
        name = "P2";
        return true;
    };
    ASSERT_TRUE(Run(ID_PRINTER_RENAME));
    Settle();
    // The successful rename left no message, so the single one here belongs to the refused
    // attempt.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].find("Could not rename \\\\SRV1\\Plotter"), std::string::npos)
        << prompt.messages[0];
    EXPECT_EQ(net->PrinterInfo("\\\\SRV1\\Plotter", d), 0u);
    EXPECT_TRUE(Has("Lab", "\\\\SRV1\\Plotter"));
}
