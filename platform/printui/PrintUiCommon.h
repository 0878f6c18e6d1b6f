// Pieces every page of the printer user-interface library shares: the
// spooler's administration interface, calls that wait on the server, the
// platform's error texts and the printer's level-2 fields.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::printui {

// The active backend's administration interface, or null.
spooler::CSpoolerAdmin* ActiveAdmin();

// Runs fn off the user-interface thread; when it takes more than a moment a
// small wait window shows over owner until it ends. The backends bound
// every request in time, so this always returns.
DWORD RunWaiting(QWidget* owner, const std::function<DWORD()>& fn);

// What people read for a failure: the server's own words when it gave any,
// otherwise the platform's text for the error number.
std::string FailureText(DWORD dwError, const std::string& sServerMessage);

// Shows a refusal as a warning box over owner. Tests replace it.
extern std::function<void(QWidget* owner, const std::string& text)> g_fnShowRefusal;
void ShowRefusal(QWidget* owner, const std::string& text);
// One request to the backend's administration interface, run through
// RunWaiting; a server that refuses who we are gets credentials through
// RunWithCredentials and the request again. A failure is shown with the server's own words (or the
// system's text), which also go to *pText when given; without an
// administration interface the request fails with ERROR_NOT_SUPPORTED.
DWORD RunAdminRequest(QWidget* owner,
                      const std::function<DWORD(spooler::CSpoolerAdmin&, std::string&)>& request,
                      std::string* pText = nullptr);

// A device address with the password of its user part left out:
// "smb://user:pw@host/q" -> "smb://user@host/q".
std::string WithoutPassword(const std::string& uri);

// The printer's level-2 fields through the spooler's entry points.
DWORD ReadPrinter(const std::string& name, spooler::PrinterData& out);
// Whether the spooler knows a printer of that name.
bool PrinterExists(const std::string& name);

// Wide text from the library's callers, in the system code page.
std::string Narrow(const wchar_t* text);

// Saves a picture of widget as NAME.png in $PRESSLET_SCREENSHOT, when set.
void SaveScreenshot(QWidget* widget, const std::string& name);

} // namespace presslet::printui
