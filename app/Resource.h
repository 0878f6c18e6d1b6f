// SPDX-License-Identifier: Apache-2.0
// Command numbers, view update codes and the document strings of the
// workspace.
#pragma once

#include <QCoreApplication>

#include "platform/win32/Win32Types.h"

// Commands of the document.
constexpr UINT ID_DELAYED_INIT = 32878;
constexpr UINT ID_PRINTER_PAUSE = 32796;
constexpr UINT ID_PRINTER_PURGE = 32794;
constexpr UINT ID_PRINTER_SET_DEFAULT = 32831;
constexpr UINT ID_PRINTER_ADD = 32808;
constexpr UINT ID_PRINTER_UNINSTALL = 32833;
constexpr UINT ID_PRINTER_PROPERTIES = 32844;
constexpr UINT ID_PRINTER_DOCUMENT_DEFAULTS = 32884;
constexpr UINT ID_SERVER_PROPERTIES = 32896;
constexpr UINT ID_PRINTER_SET_SERVER_DEFAULT = 32940;
constexpr UINT ID_NEW_CLASS = 32942;
// The server's own test page on the current printer.
constexpr UINT ID_PRINTER_TEST_PAGE = 32943;
// A new name for the current printer's queue on its server.
constexpr UINT ID_PRINTER_RENAME = 32961;

// View update codes.
constexpr LPARAM HINT_FILTER_CHANGED = 1;
constexpr LPARAM HINT_PRINTER_CHANGED = 2;
constexpr LPARAM HINT_JOB_QUEUE = 3;
constexpr LPARAM HINT_PRINTER_QUEUE = 4;
constexpr LPARAM HINT_CONTENTS_RESET = 6;
constexpr LPARAM HINT_FOLDER_CHANGE = 7;
constexpr LPARAM HINT_BEGIN_ADD = 8;
constexpr LPARAM HINT_END_ADD = 9;
constexpr LPARAM HINT_DOCUMENT_LOADED = 10;
constexpr LPARAM HINT_INIT_FINISHED = 11;
constexpr LPARAM HINT_REBUILD_TREE = 13;
// The members of a rule folder changed; the hint object is the folder's
// name (a const std::string*).
constexpr LPARAM HINT_RULE_FOLDER_CHANGED = 14;

// The document strings (window title, document name, New-list name, filter,
// extension, file type id, file type name).
constexpr const char* IDR_TOLVTYPE_STRINGS = "Presslet\nDefaultGroups\nPresslet\nPrinter Groups "
                                             "(*.ini)\n.ini\nTolv.Document\nPrinter Group File";

// Question texts of Uninstall Printer.
constexpr const char* IDS_CONFIRM_DELETE_PRINTER =
    QT_TRANSLATE_NOOP("CTolvDoc", "Are you sure you want to permanently delete the printer: %s?");
constexpr const char* IDS_CONFIRM_DELETE_PRINTER_JOBS =
    QT_TRANSLATE_NOOP("CTolvDoc", "Are you sure you want to permanently delete the printer: %s?  "
                                  "(Note: This printer has %d current jobs, which will also be "
                                  "deleted)");
// The filter field of the document strings, as the file dialogs show it
// (translated in the "CDocument" context).
constexpr const char* IDS_FILTER_NAME = QT_TRANSLATE_NOOP("CDocument", "Printer Groups (*.ini)");
