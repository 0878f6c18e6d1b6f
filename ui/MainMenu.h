// SPDX-License-Identifier: Apache-2.0
// The main window's command set: menu 128, the accelerator table, the
// default toolbar with its button groups, and each command's status-bar
// prompt and tooltip.
#pragma once

#include <QString>
#include <vector>

#include "platform/toolkit/SECFrameWnd.h"
#include "platform/toolkit/ToolBarManager.h"

namespace mainmenu {

// Commands of the frame and the application (the printer commands are in
// app/Resource.h, the tree's and the job list's with their views).
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_HELP_FINDER = 57667;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;
constexpr UINT ID_VIEW_PRINTER_LIST = 32801;
constexpr UINT ID_VIEW_REFRESH = 32829;
// Names a print server for the Network tab to list.
constexpr UINT ID_ADD_SERVER = 32905;
constexpr UINT ID_NEW_FOLDER = 32803;
// A folder whose members a rule chooses (the tree names it too).
constexpr UINT ID_NEW_RULE_FOLDER = 32930;
constexpr UINT ID_RENAME_FOLDER = 32802;
constexpr UINT ID_DELETE = 32843;
constexpr UINT ID_ADD_PRINTER_TO_FOLDER = 32805;
constexpr UINT ID_SHOW_SERVER_NAMES = 32885;
constexpr UINT ID_CUSTOMIZE_COLORS = 32898;
constexpr UINT ID_INSTALL_COPY = 32877;
constexpr UINT ID_SHOW_LOAD_TIME = 32903;
constexpr UINT ID_JOB_PAUSE = 32771;
constexpr UINT ID_JOB_DELETE = 32772;
constexpr UINT ID_JOB_RESUME = 32775;
constexpr UINT ID_JOB_RESTART = 32777;
constexpr UINT ID_JOB_PROPERTIES = 32778;
constexpr UINT ID_OPTIONS = 32870;
constexpr UINT ID_CUSTOMIZE = 32797;
constexpr UINT ID_ELECTRONIC_UPDATE = 32909;
constexpr UINT ID_CUSTOMIZE_USER_TOOLS = 43043;
constexpr UINT ID_USER_TOOL1 = 43044;
constexpr UINT ID_USER_TOOL9 = 43052;
// Puts the keyboard into the job list's search field.
constexpr UINT ID_FIND_JOBS = 32941;
constexpr UINT ID_JOB_MOVE_TO = 32946;
// Switches the job list's finished jobs on and off.
constexpr UINT ID_VIEW_COMPLETED_JOBS = 32944;
constexpr UINT ID_TREE_SORT_FIRST = 32880;
constexpr UINT ID_JOB_SORT_FIRST = 32886;

constexpr int kRecentFileCount = 4;
// Position of "&Tools" on the menu bar, counting from 0.
constexpr int kToolsPopup = 5;
constexpr const char* kDefaultBarName = "Bar59392";
constexpr const char* kBarStateSection = "CustomMenus5";

// Made anew on each call, in the language of the translators installed then.
std::vector<CMenuItemDef> MainMenu();
// The button groups' names are the source texts; translate them in the
// "MainMenu" context to show them.
const std::vector<CAccelDef>& Accelerators();
const std::vector<UINT>& DefaultToolBar();
const std::vector<CButtonGroup>& ButtonGroups();
// "status-bar prompt\ntooltip" of a command; empty when it has none.
QString PromptString(UINT nID);
// Every command's prompt, tooltip, image and button text into the binder.
void RegisterCommands(CCommandBinder& binder);

} // namespace mainmenu
