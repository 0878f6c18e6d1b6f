// SPDX-License-Identifier: Apache-2.0
#include "ui/MainMenu.h"

#include <map>

#include "resources/Images.h"

namespace mainmenu {

namespace {

using M = CMenuItemDef;

std::vector<CMenuItemDef> TreeSortMenu()
{
    return {M::Command(32880, "&Unsorted"), M::Command(32881, "By Printer Name"),
            M::Command(32883, "By &Document Count"), M::Command(32882, "By &Status")};
}

std::vector<CMenuItemDef> JobSortMenu()
{
    return {M::Command(32886, "&Unsorted"),          M::Command(32887, "By &Document Name"),
            M::Command(32888, "By &Time Submitted"), M::Command(32889, "By &Job Number"),
            M::Command(32890, "By Printer Name"),    M::Command(32891, "By &Status"),
            M::Command(32892, "By &Page Count"),     M::Command(32893, "By &Owner"),
            M::Command(32894, "By Pr&iority"),       M::Command(32895, "By Si&ze")};
}

// Status-bar prompt, then after the line break the tooltip.
const std::map<UINT, const char*>& Prompts()
{
    static const std::map<UINT, const char*> prompts = {
        {ID_FILE_NEW, "Create a new workspace\nNew"},
        {ID_FILE_OPEN, "Open a saved workspace\nOpen"},
        {ID_FILE_SAVE, "Save the workspace\nSave"},
        {ID_FILE_SAVE_AS, "Save the workspace under a new name\nSave As"},
        {ID_FILE_MRU_FILE1, "Open this workspace"},
        {ID_FILE_MRU_FILE1 + 1, "Open this workspace"},
        {ID_FILE_MRU_FILE1 + 2, "Open this workspace"},
        {ID_FILE_MRU_FILE1 + 3, "Open this workspace"},
        {32896, "Shows properties for the local print server\nServer Properties"},
        {ID_ADD_SERVER, "Name a print server for the Network tab to list\nAdd Server"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
        {ID_VIEW_PRINTER_LIST,
         "Enable or Disable the printer list on the left side of the window\nPrinter List"},
        {ID_VIEW_REFRESH, "Refresh the contents of the current window.\nRefresh"},
        {ID_NEW_FOLDER, "New Printer Folder\nNew Folder"},
        {ID_RENAME_FOLDER, "New Folder"},
        {ID_DELETE, "Delete\nDelete"},
        {ID_ADD_PRINTER_TO_FOLDER, "Add Printer To Folder\nAdd Printer To Folder"},
        {32880, "Leave the printers in the order they came\nUnsorted"},
        {32881, "Sort the printers by name\nSort by Name"},
        {32882, "Sort the printers by status\nSort by Status"},
        {32883, "Sort the printers by the number of documents\nSort by Document Count"},
        {ID_SHOW_SERVER_NAMES, "Shows the server and printer in the printer list in the form "
                               "\\\\server_name\\printer_name\nShow Server Names"},
        {ID_CUSTOMIZE_COLORS, "Customize Printer and Folder Colors\nCustomize Colors"},
        {32796, "Pause the entire print queue\nPause Printer"},
        {32794, "Purge all existing print jobs\nPurge Print Documents"},
        {ID_INSTALL_COPY, "Installs a duplicate of the currently selected printer on the "
                          "remote server\nInstall Copy"},
        {32808, "Add a new printer\nAdd Printer"},
        {32884, "Modifies the default settings for documents on this printer\nDocument "
                "Defaults"},
        {32844, "Displays properties for the selected item\nProperties"},
        {ID_JOB_PAUSE, "Pauses or Resumes printing the selected jobs\nPause Job"},
        {ID_JOB_RESUME, "Resume printing the selected job\nResume Job"},
        {ID_JOB_RESTART, "Restart printing the selected job\nRestart Job"},
        {ID_JOB_DELETE, "Delete the selected print job\nDelete Job"},
        {ID_JOB_PROPERTIES, "Modify the properties of the document\nDocument Properties"},
        {ID_OPTIONS, "Specify program wide options.\nOptions"},
        {ID_CUSTOMIZE, "RavedOduvuvi"},
        {ID_ELECTRONIC_UPDATE, "Electronically Update this software via the Internet\nUpdate"},
        {ID_CUSTOMIZE_USER_TOOLS, "Add, change or remove the programs of the Tools menu\nUser "
                                  "Tools"},
        {ID_HELP_FINDER, "Help\nHelp Topics"},
        {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    };
    return prompts;
}

} // namespace

const std::vector<CMenuItemDef>& MainMenu()
{
    static const std::vector<CMenuItemDef> menu = {
        M::Popup("&File", {M::Command(ID_FILE_NEW, "&New\tCtrl+N"),
                           M::Command(ID_FILE_OPEN, "&Open...\tCtrl+O"),
                           M::Command(ID_FILE_SAVE, "&Save\tCtrl+S"),
                           M::Command(ID_FILE_SAVE_AS, "Save &As..."), M::Separator(),
                           M::Command(32896, "&Server Properties..."),
                           M::Command(ID_ADD_SERVER, "Add Ser&ver..."), M::Separator(),
                           M::Command(ID_FILE_MRU_FILE1, "Recent File"), M::Separator(),
                           M::Command(ID_APP_EXIT, "E&xit\tCtrl+Q")}),
        M::Popup("&View", {M::Command(ID_VIEW_TOOLBAR, "&Toolbar"),
                           M::Command(ID_VIEW_STATUS_BAR, "&Status Bar"),
                           M::Command(ID_VIEW_PRINTER_LIST, "Printer List"), M::Separator(),
                           M::Command(ID_VIEW_REFRESH, "Re&fresh\tF5")}),
        M::Popup("&RavedOduvuvi",
                 {M::Command(ID_NEW_FOLDER, "&New Folder"),
                  M::Command(ID_RENAME_FOLDER, "&Rename Folder\tF2"),
                  M::Command(ID_DELETE, "&Delete Folder"), M::Separator(),
                  M::Command(ID_ADD_PRINTER_TO_FOLDER, "&Add Printer To Folder...\tINS"),
                  M::Command(ID_DELETE, "&Remove Printer From Folder\tDEL"), M::Separator(),
                  M::Popup("S&ort", TreeSortMenu()),
                  M::Command(ID_SHOW_SERVER_NAMES, "&Show Server Names"), M::Separator(),
                  M::Command(ID_CUSTOMIZE_COLORS, "&Customize Colors...")}),
        M::Popup("&Printer",
                 {M::Command(32796, "&Pause Printing"), M::Command(32831, "Set &as Default"),
                  M::Separator(), M::Command(32794, "P&urge Print Documents"), M::Separator(),
                  M::Command(ID_INSTALL_COPY, "Install Copy of this Printer"),
                  M::Command(32808, "&Add Printer..."), M::Command(32833, "&Uninstall Printer"),
                  M::Separator(), M::Command(32884, "D&ocument Defaults..."),
                  M::Command(32844, "&Properties...\tALT+Enter")}),
        M::Popup("&Document",
                 {M::Command(ID_JOB_PAUSE, "P&ause"), M::Command(ID_JOB_RESUME, "&Resume"),
                  M::Command(ID_JOB_RESTART, "R&estart"), M::Command(ID_JOB_DELETE, "&Delete\tDEL"),
                  M::Separator(), M::Command(ID_JOB_PROPERTIES, "&Properties...\tALT+Enter"),
                  M::Separator(), M::Popup("S&ort", JobSortMenu())}),
        M::Popup("&Tools",
                 {M::Command(ID_OPTIONS, "&Options..."), M::Command(ID_CUSTOMIZE, "&Customize..."),
                  M::Separator(), M::Command(ID_ELECTRONIC_UPDATE, "dErudid - Electronic Update"),
                  M::Separator(), M::Command(ID_CUSTOMIZE_USER_TOOLS, "&Customize User Tools...")}),
        M::Popup("&Help", {M::Command(ID_HELP_FINDER, "&Help Topics"), M::Separator(),
                           M::Command(ID_APP_ABOUT, "&About Presslet...")}),
    };
    return menu;
}

const std::vector<CAccelDef>& Accelerators()
{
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

const std::vector<UINT>& DefaultToolBar()
{
    static const std::vector<UINT> bar = {32843, 32844, 0, 32801, 32803, 32805, 32898, 0,    32796,
                                          32794, 32808, 0, 32771, 32777, 0,     57664, 57667};
    return bar;
}

const std::vector<CButtonGroup>& ButtonGroups()
{
    static const std::vector<CButtonGroup> groups = {
        {QStringLiteral("Toolbar"), DefaultToolBar()},
        {QStringLiteral("RavedOduvuvi"), {32803, 32805, 32898}},
        {QStringLiteral("Printer"), {32796, 32794, 32808, 32844}},
        {QStringLiteral("Document"), {32771, 32775, 32777, 32772, 32778}},
        {QStringLiteral("User Tools"),
         {43044, 43045, 43046, 43047, 43048, 43049, 43050, 43051, 43052}},
        {QStringLiteral("Help"), {57664, 57667}},
    };
    return groups;
}

QString PromptString(UINT nID)
{
    const auto& p = Prompts();
    auto it = p.find(nID);
    if (it != p.end())
        return QString::fromLatin1(it->second);
    if (nID >= ID_USER_TOOL1 && nID <= ID_USER_TOOL9)
        return QStringLiteral("Run this user tool\nUser Tool %1").arg(nID - ID_USER_TOOL1 + 1);
    return QString();
}

void RegisterCommands(CCommandBinder& binder)
{
    // Every command of the menu, with the menu text as the button text.
    std::map<UINT, QString> texts;
    std::vector<const CMenuItemDef*> stack;
    for (const CMenuItemDef& d : MainMenu())
        stack.push_back(&d);
    while (!stack.empty()) {
        const CMenuItemDef* d = stack.back();
        stack.pop_back();
        for (const CMenuItemDef& c : d->items)
            stack.push_back(&c);
        if (d->nID != 0 && texts.count(d->nID) == 0) {
            QString t = d->sText;
            t = t.left(t.indexOf('\t') < 0 ? t.size() : t.indexOf('\t'));
            t.remove('&');
            if (t.endsWith(QLatin1String("...")))
                t.chop(3);
            texts[d->nID] = t;
        }
    }
    texts[ID_DELETE] = QStringLiteral("Delete");
    for (UINT id = ID_USER_TOOL1; id <= ID_USER_TOOL9; ++id)
        texts[id] = QStringLiteral("Tool %1").arg(id - ID_USER_TOOL1 + 1);
    for (const auto& [id, text] : texts)
        binder.SetInfo(id, PromptString(id), images::CommandImage(id), text);
}

} // namespace mainmenu
