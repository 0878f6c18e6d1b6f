// SPDX-License-Identifier: Apache-2.0
// Pieces every page of the printer user-interface library shares: the
// spooler's administration interface, calls that wait on the server, the
// platform's error texts and the printer's level-2 fields.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32/Credentials.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::printui {

// The active backend's administration interface, or null.
spooler::CSpoolerAdmin* ActiveAdmin();

// Runs fn off the user-interface thread (platform/framework/WaitedWork.h):
// when it takes more than a moment a wait window shows over owner, with
// Cancel, and input to other windows is held back until it ends. A
// cancelled wait answers ERROR_CANCELLED at once and fn runs on alone, so
// fn owns everything it touches (captures by value). The backends bound
// every request in time, so fn always ends.
DWORD RunWaiting(QWidget* owner, std::function<DWORD()> fn);

// As above for work that reads something: fn fills a value of its own,
// which is moved to out unless the wait was cancelled.
template <class T, class F> DWORD RunWaiting(QWidget* owner, T& out, F fn)
{
    auto slot = std::make_shared<T>();
    const DWORD e = RunWaiting(owner, [slot, fn = std::move(fn)]() -> DWORD { return fn(*slot); });
    if (e != ERROR_CANCELLED)
        out = std::move(*slot);
    return e;
}

// What people read for a failure: the server's own words when it gave any,
// otherwise the platform's text for the error number.
std::string FailureText(DWORD dwError, const std::string& sServerMessage);

// Shows a refusal as a warning box over owner. Tests replace it.
extern std::function<void(QWidget* owner, const std::string& text)> g_fnShowRefusal;
void ShowRefusal(QWidget* owner, const std::string& text);
// read(server, out) run through RunWaiting with the server's credentials
// (RunWithCredentials); a failure is shown over owner. False when it failed
// or the wait was cancelled.
template <class T>
bool ReadWaiting(QWidget* owner, const std::string& server, T& out,
                 DWORD (*read)(const std::string&, T&))
{
    const DWORD e = RunWaiting(owner, out, [server, read](T& value) {
        return spooler::RunWithCredentials(server, [&] { return read(server, value); });
    });
    if (e == ERROR_CANCELLED)
        return false;
    if (e != ERROR_SUCCESS) {
        ShowRefusal(owner, FailureText(e, std::string()));
        return false;
    }
    return true;
}

// One request to the backend's administration interface about target (a
// printer's or a server's name, "" for this computer's server), run
// through RunWaiting, so request owns what it touches too; a server that
// refuses who we are gets that server's credentials through
// RunWithCredentials and the request again. A failure is shown with the server's own words (or the
// system's text), which also go to *pText when given; a cancelled wait shows nothing and answers
// ERROR_CANCELLED; without an administration interface the request fails with ERROR_NOT_SUPPORTED.
DWORD RunAdminRequest(QWidget* owner, const std::string& target,
                      std::function<DWORD(spooler::CSpoolerAdmin&, std::string&)> request,
                      std::string* pText = nullptr);

// As above for a request that reads something into a value of its own,
// moved to out unless the wait was cancelled.
template <class T, class F>
DWORD RunAdminRequest(QWidget* owner, const std::string& target, T& out, F request,
                      std::string* pText = nullptr)
{
    auto slot = std::make_shared<T>();
    const DWORD e = RunAdminRequest(
        owner, target,
        [slot, request = std::move(request)](spooler::CSpoolerAdmin& admin, std::string& message)
            -> DWORD { return request(admin, *slot, message); },
        pText);
    if (e != ERROR_CANCELLED)
        out = std::move(*slot);
    return e;
}

// A device address with the password of its user part left out:
// "smb://user:pw@host/q" -> "smb://user@host/q".
std::string WithoutPassword(const std::string& uri);

// The server part of a printer's name ("\\server" of "\\server\name"),
// empty for a printer of this computer; a server's name as it is, but empty
// when it is this computer's own.
std::string ServerOfName(const std::string& name);

// The printer's level-2 fields through the spooler's entry points.
DWORD ReadPrinter(const std::string& name, spooler::PrinterData& out);
// Whether the spooler knows a printer of that name.
bool PrinterExists(const std::string& name);

// Wide text from the library's callers, in the system code page.
std::string Narrow(const wchar_t* text);

// Saves a picture of widget as NAME.png in $PRESSLET_SCREENSHOT, when set.
void SaveScreenshot(QWidget* widget, const std::string& name);

} // namespace presslet::printui
