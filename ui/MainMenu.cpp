// SPDX-License-Identifier: Apache-2.0
#include "ui/MainMenu.h"

#include <QCoreApplication>

#include <map>

#include "app/Resource.h"
#include "resources/Images.h"

namespace mainmenu {

namespace {

// The menu's texts, in the user's language when the table is made.
struct M {
    // The text goes to translate() as a variable, which Qt's string extraction can't follow, so
    // callers wrap each literal in QT_TRANSLATE_NOOP with the same "MainMenu" context. A literal
    // without that mark would still show, but untranslated. The empty third member makes the entry
    // a leaf.
    static CMenuItemDef Command(UINT id, const char* text)
    {
        return {id, QCoreApplication::translate("MainMenu", text), {}};
    }
    // An entry with no text, no id and no items. RegisterCommands() passes over it because its id
    // is 0 and it has nothing below it.
    static CMenuItemDef Separator() { return {}; }
    // A popup carries id 0 because it is not a command itself; what sets it apart from a separator
    // is its text and its items. RegisterCommands() relies on this: it registers nothing for the
    // popup but still walks its items. The items are taken by value, so a list built by
    // TreeSortMenu() or JobSortMenu() can be handed straight in and moved on.
    static CMenuItemDef Popup(const char* text, std::vector<CMenuItemDef> items)
    {
        return {0, QCoreApplication::translate("MainMenu", text), std::move(items)};
    }
};

// Submenu hung into the third popup of MainMenu(). It is a function and not a static table because
// the texts are translated while it runs, so each call follows the current language.
std::vector<CMenuItemDef> TreeSortMenu()
{
    // The ids are not in menu order: 32883 stands before 32882. A handler must therefore go by the
    // id, not by the position in the submenu; the third line is 32883, not ID_TREE_SORT_FIRST + 2.
    return {M::Command(32880, QT_TRANSLATE_NOOP("MainMenu", "&Unsorted")),
            M::Command(32881, QT_TRANSLATE_NOOP("MainMenu", "By Printer Name")),
            M::Command(32883, QT_TRANSLATE_NOOP("MainMenu", "By &Document Count")),
            M::Command(32882, QT_TRANSLATE_NOOP("MainMenu", "By &Status"))};
}

// Submenu of the Document popup, translated anew on each call like TreeSortMenu(). Here the ids do
// follow the menu order, from ID_JOB_SORT_FIRST (32886) to 32895, so the line at position i has
// the id 32886 + i. Inserting a line in the middle breaks that relation. Prompts() has no entries
// for these ids, so PromptString() returns an empty string for them.
std::vector<CMenuItemDef> JobSortMenu()
{
    return {M::Command(32886, QT_TRANSLATE_NOOP("MainMenu", "&Unsorted")),
            M::Command(32887, QT_TRANSLATE_NOOP("MainMenu", "By &Document Name")),
            M::Command(32888, QT_TRANSLATE_NOOP("MainMenu", "By &Time Submitted")),
            M::Command(32889, QT_TRANSLATE_NOOP("MainMenu", "By &Job Number")),
            M::Command(32890, QT_TRANSLATE_NOOP("MainMenu", "By Printer Name")),
            M::Command(32891, QT_TRANSLATE_NOOP("MainMenu", "By &Status")),
            M::Command(32892, QT_TRANSLATE_NOOP("MainMenu", "By &Page Count")),
            M::Command(32893, QT_TRANSLATE_NOOP("MainMenu", "By &Owner")),
            M::Command(32894, QT_TRANSLATE_NOOP("MainMenu", "By Pr&iority")),
            M::Command(32895, QT_TRANSLATE_NOOP("MainMenu", "By Si&ze"))};
}

// Status-bar prompt, then after the line break the tooltip.
const std::map<UINT, const char*>& Prompts()
{
    // Built once, on the first call, and holding source texts only. PromptString() translates at
    // lookup, so a change of language needs no rebuilding of this map. Keys are partly names and
    // partly bare numbers; if two of them have the same value, std::map keeps the first and drops
    // the other silently, so compare the number with the constants before adding an entry. A text
    // without a line break, such as that of the recent files, has a prompt but no tooltip.
    static const std::map<UINT, const char*> prompts = {
        {ID_FILE_NEW, QT_TRANSLATE_NOOP("MainMenu", "Create a new workspace\nNew")},
        {ID_FILE_OPEN, QT_TRANSLATE_NOOP("MainMenu", "Open a saved workspace\nOpen")},
        {ID_FILE_SAVE, QT_TRANSLATE_NOOP("MainMenu", "Save the workspace\nSave")},
        {ID_FILE_SAVE_AS,
         QT_TRANSLATE_NOOP("MainMenu", "Save the workspace under a new name\nSave As")},
        {ID_FILE_MRU_FILE1, QT_TRANSLATE_NOOP("MainMenu", "Open this workspace")},
        {ID_FILE_MRU_FILE1 + 1, QT_TRANSLATE_NOOP("MainMenu", "Open this workspace")},
        {ID_FILE_MRU_FILE1 + 2, QT_TRANSLATE_NOOP("MainMenu", "Open this workspace")},
        {ID_FILE_MRU_FILE1 + 3, QT_TRANSLATE_NOOP("MainMenu", "Open this workspace")},
        {32896, QT_TRANSLATE_NOOP(
                    "MainMenu", "Shows properties for the local print server\nServer Properties")},
        {ID_ADD_SERVER,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Name a print server for the Network tab to list\nAdd Server")},
        {ID_APP_EXIT,
         QT_TRANSLATE_NOOP("MainMenu", "Quit the application; prompts to save documents\nExit")},
        {ID_VIEW_TOOLBAR,
         QT_TRANSLATE_NOOP("MainMenu", "Show or hide the toolbar\nToggle Toolbar")},
        {ID_VIEW_STATUS_BAR,
         QT_TRANSLATE_NOOP("MainMenu", "Show or hide the status bar\nToggle Status Bar")},
        {ID_VIEW_PRINTER_LIST,
         QT_TRANSLATE_NOOP("MainMenu", "Enable or Disable the printer list on the left side of "
                                       "the window\nPrinter List")},
        {ID_VIEW_REFRESH,
         QT_TRANSLATE_NOOP("MainMenu", "Refresh the contents of the current window.\nRefresh")},
        {ID_NEW_FOLDER, QT_TRANSLATE_NOOP("MainMenu", "New Printer Folder\nNew Folder")},
        {ID_NEW_RULE_FOLDER,
         QT_TRANSLATE_NOOP("MainMenu", "New folder of the printers a rule chooses, such as those "
                                       "not ready\nNew Rule Folder")},
        {ID_RENAME_FOLDER, QT_TRANSLATE_NOOP("MainMenu", "New Folder")},
        {ID_DELETE, QT_TRANSLATE_NOOP("MainMenu", "Delete\nDelete")},
        {ID_ADD_PRINTER_TO_FOLDER,
         QT_TRANSLATE_NOOP("MainMenu", "Add Printer To Folder\nAdd Printer To Folder")},
        {32880,
         QT_TRANSLATE_NOOP("MainMenu", "Leave the printers in the order they came\nUnsorted")},
        {32881, QT_TRANSLATE_NOOP("MainMenu", "Sort the printers by name\nSort by Name")},
        {32882, QT_TRANSLATE_NOOP("MainMenu", "Sort the printers by status\nSort by Status")},
        {32883,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Sort the printers by the number of documents\nSort by Document Count")},
        {ID_SHOW_SERVER_NAMES,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Shows the server and printer in the printer list in the form "
                           "\\\\server_name\\printer_name\nShow Server Names")},
        {ID_CUSTOMIZE_COLORS,
         QT_TRANSLATE_NOOP("MainMenu", "Customize Printer and Folder Colors\nCustomize Colors")},
        {32796, QT_TRANSLATE_NOOP("MainMenu", "Pause the entire print queue\nPause Printer")},
        {32794,
         QT_TRANSLATE_NOOP("MainMenu", "Purge all existing print jobs\nPurge Print Documents")},
        {ID_INSTALL_COPY,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Installs a duplicate of the currently selected printer on the "
                           "remote server\nInstall Copy")},
        {32808, QT_TRANSLATE_NOOP("MainMenu", "Add a new printer\nAdd Printer")},
        {32884,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Modifies the default settings for documents on this printer\nDocument "
                           "Defaults")},
        {32844,
         QT_TRANSLATE_NOOP("MainMenu", "Displays properties for the selected item\nProperties")},
        {ID_JOB_PAUSE,
         QT_TRANSLATE_NOOP("MainMenu", "Pauses or Resumes printing the selected jobs\nPause Job")},
        {ID_JOB_RESUME,
         QT_TRANSLATE_NOOP("MainMenu", "Resume printing the selected job\nResume Job")},
        {ID_JOB_RESTART,
         QT_TRANSLATE_NOOP("MainMenu", "Restart printing the selected job\nRestart Job")},
        {ID_JOB_DELETE, QT_TRANSLATE_NOOP("MainMenu", "Delete the selected print job\nDelete Job")},
        {ID_JOB_PROPERTIES,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Modify the properties of the document\nDocument Properties")},
        {ID_JOB_MOVE_TO,
         QT_TRANSLATE_NOOP("MainMenu", "Move the selected jobs to another printer of their "
                                       "server\nMove To")},
        {ID_PRINTER_TEST_PAGE,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Print the server's own test page on this printer\nPrint Test Page")},
        {ID_VIEW_COMPLETED_JOBS,
         QT_TRANSLATE_NOOP("MainMenu", "List the finished jobs of the printers shown too\nShow "
                                       "Completed Jobs")},
        {ID_FIND_JOBS,
         QT_TRANSLATE_NOOP("MainMenu", "Show only the jobs whose document, owner or printer "
                                       "contains a text\nFind Jobs")},
        {ID_OPTIONS, QT_TRANSLATE_NOOP("MainMenu", "Specify program wide options.\nOptions")},
        {ID_CUSTOMIZE, QT_TRANSLATE_NOOP("MainMenu", "RavedOduvuvi")},
        {ID_ELECTRONIC_UPDATE,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Electronically Update this software via the Internet\nUpdate")},
        {ID_CUSTOMIZE_USER_TOOLS,
         QT_TRANSLATE_NOOP("MainMenu", "Add, change or remove the programs of the Tools menu\nUser "
                                       "Tools")},
        {ID_HELP_FINDER, QT_TRANSLATE_NOOP("MainMenu", "Help\nHelp Topics")},
        {ID_APP_ABOUT,
         QT_TRANSLATE_NOOP("MainMenu",
                           "Display program information, version number and copyright\nAbout")},
    };
    return prompts;
}

} // namespace

// Builds the whole menu tree by value, popups holding their items and submenus. The caller owns
// the result, and nothing in it changes when the language does; call again for new texts.
// RegisterCommands() takes its button texts from the same tree, so rewording an item here also
// rewords its button.
std::vector<CMenuItemDef> MainMenu()
{
    // The order of the popups matters: File is 0, View 1, and so on to Tools at 5, which is the
    // value of kToolsPopup. A popup added before Tools means raising that constant too. The key
    // names after the tab are only label text; the bindings are in Accelerators(). Alt+Enter, for
    // example, is printed on both 32844 and ID_JOB_PROPERTIES, while the table sends 32844.
    // ID_DELETE stands twice in the third popup with different texts, which RegisterCommands() has
    // to settle.
    return {
        M::Popup(QT_TRANSLATE_NOOP("MainMenu", "&File"),
                 {M::Command(ID_FILE_NEW, QT_TRANSLATE_NOOP("MainMenu", "&New\tCtrl+N")),
                  M::Command(ID_FILE_OPEN, QT_TRANSLATE_NOOP("MainMenu", "&Open...\tCtrl+O")),
                  M::Command(ID_FILE_SAVE, QT_TRANSLATE_NOOP("MainMenu", "&Save\tCtrl+S")),
                  M::Command(ID_FILE_SAVE_AS, QT_TRANSLATE_NOOP("MainMenu", "Save &As...")),
                  M::Separator(),
                  M::Command(32896, QT_TRANSLATE_NOOP("MainMenu", "&Server Properties...")),
                  M::Command(ID_ADD_SERVER, QT_TRANSLATE_NOOP("MainMenu", "Add Ser&ver...")),
                  M::Separator(),
                  M::Command(ID_FILE_MRU_FILE1, QT_TRANSLATE_NOOP("MainMenu", "Recent File")),
                  M::Separator(),
                  M::Command(ID_APP_EXIT, QT_TRANSLATE_NOOP("MainMenu", "E&xit\tCtrl+Q"))}),
        M::Popup(QT_TRANSLATE_NOOP("MainMenu", "&View"),
                 {M::Command(ID_VIEW_TOOLBAR, QT_TRANSLATE_NOOP("MainMenu", "&Toolbar")),
                  M::Command(ID_VIEW_STATUS_BAR, QT_TRANSLATE_NOOP("MainMenu", "&Status Bar")),
                  M::Command(ID_VIEW_PRINTER_LIST, QT_TRANSLATE_NOOP("MainMenu", "Printer List")),
                  M::Separator(),
                  M::Command(ID_VIEW_COMPLETED_JOBS,
                             QT_TRANSLATE_NOOP("MainMenu", "Show &Completed Jobs")),
                  M::Command(ID_VIEW_REFRESH, QT_TRANSLATE_NOOP("MainMenu", "Re&fresh\tF5"))}),
        M::Popup(
            QT_TRANSLATE_NOOP("MainMenu", "&RavedOduvuvi"),
            {M::Command(ID_NEW_FOLDER, QT_TRANSLATE_NOOP("MainMenu", "&New Folder")),
             M::Command(ID_NEW_RULE_FOLDER, QT_TRANSLATE_NOOP("MainMenu", "New R&ule Folder...")),
             M::Command(ID_RENAME_FOLDER, QT_TRANSLATE_NOOP("MainMenu", "&Rename Folder\tF2")),
             M::Command(ID_DELETE, QT_TRANSLATE_NOOP("MainMenu", "&Delete Folder")), M::Separator(),
             M::Command(ID_ADD_PRINTER_TO_FOLDER,
                        QT_TRANSLATE_NOOP("MainMenu", "&Add Printer To Folder...\tINS")),
             M::Command(ID_DELETE,
                        QT_TRANSLATE_NOOP("MainMenu", "&Remove Printer From Folder\tDEL")),
             M::Separator(), M::Popup(QT_TRANSLATE_NOOP("MainMenu", "S&ort"), TreeSortMenu()),
             M::Command(ID_SHOW_SERVER_NAMES, QT_TRANSLATE_NOOP("MainMenu", "&Show Server Names")),
             M::Separator(),
             M::Command(ID_CUSTOMIZE_COLORS,
                        QT_TRANSLATE_NOOP("MainMenu", "&Customize Colors..."))}),
        M::Popup(
            QT_TRANSLATE_NOOP("MainMenu", "&Printer"),
            {M::Command(32796, QT_TRANSLATE_NOOP("MainMenu", "&Pause Printing")),
             M::Command(32831, QT_TRANSLATE_NOOP("MainMenu", "Set &as Default")), M::Separator(),
             M::Command(32794, QT_TRANSLATE_NOOP("MainMenu", "P&urge Print Documents")),
             M::Command(ID_PRINTER_TEST_PAGE, QT_TRANSLATE_NOOP("MainMenu", "Print &Test Page")),
             M::Separator(),
             M::Command(ID_INSTALL_COPY,
                        QT_TRANSLATE_NOOP("MainMenu", "Install Copy of this Printer")),
             M::Command(32808, QT_TRANSLATE_NOOP("MainMenu", "&Add Printer...")),
             M::Command(32833, QT_TRANSLATE_NOOP("MainMenu", "&Uninstall Printer")), M::Separator(),
             M::Command(32884, QT_TRANSLATE_NOOP("MainMenu", "D&ocument Defaults...")),
             M::Command(32844, QT_TRANSLATE_NOOP("MainMenu", "&Properties...\tALT+Enter"))}),
        M::Popup(QT_TRANSLATE_NOOP("MainMenu", "&Document"),
                 {M::Command(ID_JOB_PAUSE, QT_TRANSLATE_NOOP("MainMenu", "P&ause")),
                  M::Command(ID_JOB_RESUME, QT_TRANSLATE_NOOP("MainMenu", "&Resume")),
                  M::Command(ID_JOB_RESTART, QT_TRANSLATE_NOOP("MainMenu", "R&estart")),
                  M::Command(ID_JOB_DELETE, QT_TRANSLATE_NOOP("MainMenu", "&Delete\tDEL")),
                  M::Separator(),
                  M::Command(ID_JOB_MOVE_TO, QT_TRANSLATE_NOOP("MainMenu", "&Move To...")),
                  M::Separator(),
                  M::Command(ID_JOB_PROPERTIES,
                             QT_TRANSLATE_NOOP("MainMenu", "&Properties...\tALT+Enter")),
                  M::Separator(),
                  M::Command(ID_FIND_JOBS, QT_TRANSLATE_NOOP("MainMenu", "&Find Jobs\tCtrl+F")),
                  M::Popup(QT_TRANSLATE_NOOP("MainMenu", "S&ort"), JobSortMenu())}),
        M::Popup(QT_TRANSLATE_NOOP("MainMenu", "&Tools"),
                 {M::Command(ID_OPTIONS, QT_TRANSLATE_NOOP("MainMenu", "&Options...")),
                  M::Command(ID_CUSTOMIZE, QT_TRANSLATE_NOOP("MainMenu", "&Customize...")),
                  M::Separator(),
                  M::Command(ID_ELECTRONIC_UPDATE,
                             QT_TRANSLATE_NOOP("MainMenu", "dErudid - Electronic Update")),
                  M::Separator(),
                  M::Command(ID_CUSTOMIZE_USER_TOOLS,
                             QT_TRANSLATE_NOOP("MainMenu", "&Customize User Tools..."))}),
        M::Popup(QT_TRANSLATE_NOOP("MainMenu", "&Help"),
                 {M::Command(ID_HELP_FINDER, QT_TRANSLATE_NOOP("MainMenu", "&Help Topics")),
                  M::Separator(),
                  M::Command(ID_APP_ABOUT, QT_TRANSLATE_NOOP("MainMenu", "&About Presslet..."))}),
    };
}

// Maps keys to command ids. Several keys may send one command, as Ctrl+C and Ctrl+Insert both send
// ID_EDIT_COPY. Some commands here, such as ID_SHOW_LOAD_TIME and ID_NEXT_PANE, are not in
// MainMenu(), so they can be reached by key without having a menu item, and RegisterCommands()
// gives them no button text.
const std::vector<CAccelDef>& Accelerators()
{
    // Holds no translated text, so one static table serves whatever the language. Modifiers keep
    // the Insert key's uses apart: alone it adds a printer to a folder, with Ctrl it copies, with
    // Shift it pastes. Alt+Enter needs two rows because Qt reports the main Return key and the
    // keypad's Enter key as different keys.
    static const std::vector<CAccelDef> table = {
        {QKeySequence(Qt::CTRL | Qt::Key_C), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), ID_EDIT_COPY},
        {QKeySequence(Qt::CTRL | Qt::Key_V), ID_EDIT_PASTE},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ID_EDIT_PASTE},
        {QKeySequence(Qt::CTRL | Qt::Key_X), ID_EDIT_CUT},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
        {QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_S), ID_FILE_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), ID_APP_EXIT},
        {QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT},
        {QKeySequence(Qt::CTRL | Qt::Key_L), ID_SHOW_LOAD_TIME},
        {QKeySequence(Qt::CTRL | Qt::Key_F), ID_FIND_JOBS},
        {QKeySequence(Qt::Key_F5), ID_VIEW_REFRESH},
        {QKeySequence(Qt::Key_Delete), ID_DELETE},
        {QKeySequence(Qt::Key_Insert), ID_ADD_PRINTER_TO_FOLDER},
        {QKeySequence(Qt::Key_F2), ID_RENAME_FOLDER},
        {QKeySequence(Qt::Key_F6), ID_NEXT_PANE},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), ID_PREV_PANE},
        {QKeySequence(Qt::ALT | Qt::Key_Return), 32844},
        {QKeySequence(Qt::ALT | Qt::Key_Enter), 32844},
    };
    return table;
}

// The buttons of the default bar in order, as command ids. The ids used here also occur in
// MainMenu(), which is how RegisterCommands() comes to give them a text; a button whose command is
// not in the menu would need its text added there separately.
const std::vector<UINT>& DefaultToolBar()
{
    // A 0 is no command; it parts the groups of buttons. The list thus has 17 entries but 13
    // commands. Code that walks it must expect the zeros, and so must code that walks the first of
    // ButtonGroups(), which copies this list.
    static const std::vector<UINT> bar = {32843, 32844, 0, 32801, 32803, 32805, 32898, 0,    32796,
                                          32794, 32808, 0, 32771, 32777, 0,     57664, 57667};
    return bar;
}

// Groups are free to overlap: 32796, for one, is in both the first group and the Printer group. A
// command's group can therefore not be looked up as if it were unique.
const std::vector<CButtonGroup>& ButtonGroups()
{
    // The names stay untranslated because this table is made once; translating them here would fix
    // them in the language of the first call. QT_TRANSLATE_NOOP only marks them for extraction.
    // The nine ids of the User Tools group are ID_USER_TOOL1 to ID_USER_TOOL9 written out, so a
    // change to that range must be made here as well.
    static const std::vector<CButtonGroup> groups = {
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "Toolbar")), DefaultToolBar()},
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "RavedOduvuvi")), {32803, 32805, 32898}},
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "Printer")),
         {32796, 32794, 32808, 32844, 32943}},
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "Document")),
         {32771, 32775, 32777, 32772, 32778, 32946, 32941, 32944}},
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "User Tools")),
         {43044, 43045, 43046, 43047, 43048, 43049, 43050, 43051, 43052}},
        {QString::fromLatin1(QT_TRANSLATE_NOOP("MainMenu", "Help")), {57664, 57667}},
    };
    return groups;
}

// Translates at the time of the call and returns prompt and tooltip still joined by the line
// break; splitting them is left to the caller. Translators have to keep that break, or the tooltip
// runs into the prompt.
QString PromptString(UINT nID)
{
    const auto& p = Prompts();
    auto it = p.find(nID);
    if (it != p.end())
        return QCoreApplication::translate("MainMenu", it->second);
    // User tools share one numbered text instead of nine map entries. Id 43046 gives 43046 - 43044
    // + 1 = 3, hence "User Tool 3". The range test comes first, so the unsigned subtraction can't
    // wrap.
    if (nID >= ID_USER_TOOL1 && nID <= ID_USER_TOOL9)
        return QCoreApplication::translate("MainMenu", "Run this user tool\nUser Tool %1")
            .arg(nID - ID_USER_TOOL1 + 1);
    // Reached by commands that have no text of their own, such as 32831; the caller gets an empty
    // string, not an error.
    return QString();
}

// Flattens the menu tree into one text per id, adds the commands that the tree lacks or names
// ambiguously, then hands everything to the binder. Texts and prompts are in the language current
// at the call, so the translators must be installed before it.
void RegisterCommands(CCommandBinder& binder)
{
    // Every command of the menu, with the menu text as the button text.
    std::map<UINT, QString> texts;
    std::vector<const CMenuItemDef*> stack;
    // Has to be a named local: the stack holds pointers into this vector and its nested items, so
    // the tree must outlive the loop and must not be changed during it.
    const std::vector<CMenuItemDef> menu = MainMenu();
    for (const CMenuItemDef& d : menu)
        stack.push_back(&d);
    // Walks the tree without recursion. The last entry pushed is the first taken, so the menu is
    // visited from its end to its start; of two items with the same id, the later one in the menu
    // is seen first.
    while (!stack.empty()) {
        // The pointer is copied out before the pop and the pushes below, which may move the
        // stack's storage. A reference to back() would not survive them.
        const CMenuItemDef* d = stack.back();
        stack.pop_back();
        for (const CMenuItemDef& c : d->items)
            stack.push_back(&c);
        // Id 0 means a separator or a popup. For an id met before, the first text seen is kept.
        if (d->nID != 0 && texts.count(d->nID) == 0) {
            QString t = d->sText;
            // Turns a menu label into a button text. "&Open...\tCtrl+O" becomes "&Open..." here,
            // then "Open..." and last "Open". The key name must go first, since the dots are at
            // the end only once the tab and what follows are cut off. A label without a tab is
            // kept whole.
            t = t.left(t.indexOf('\t') < 0 ? t.size() : t.indexOf('\t'));
            // Removes all ampersands, so a doubled one, Qt's way to show a literal "&" in a menu,
            // would vanish from the button text too.
            t.remove('&');
            if (t.endsWith(QLatin1String("...")))
                t.chop(3);
            texts[d->nID] = t;
        }
    }
    // Overrides what the walk stored. ID_DELETE has two menu items, and the backward walk would
    // leave "Remove Printer From Folder" as its text, which is wrong for a button that also
    // deletes folders.
    texts[ID_DELETE] = QCoreApplication::translate("MainMenu", "Delete");
    // These ids are not in MainMenu(), so the walk can't supply them. 43044 becomes "Tool 1" and
    // 43052 "Tool 9".
    for (UINT id = ID_USER_TOOL1; id <= ID_USER_TOOL9; ++id)
        texts[id] = QCoreApplication::translate("MainMenu", "Tool %1").arg(id - ID_USER_TOOL1 + 1);
    // Runs last, once the overrides are in place, and in ascending order of id. The prompt passed
    // may be empty.
    for (const auto& [id, text] : texts)
        binder.SetInfo(id, PromptString(id), images::CommandImage(id), text);
}

} // namespace mainmenu
