// SPDX-License-Identifier: Apache-2.0
// Questions and messages to the user. Everything the system asks or tells
// goes through the installed IUserPrompt, so that tests answer it without a
// window. The default shows Qt message boxes when a widget application runs
// and, without one, writes the text to standard error and answers no.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONSTOP = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TYPEMASK = 0x0000000F;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

class IUserPrompt
{
public:
    virtual ~IUserPrompt() = default;
    // A modal message box; returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, UINT nType) = 0;
    // The Save As question. filter is the document's filter text ("Printer
    // Groups (*.ini)"), ext its extension (".ini"). FALSE when cancelled.
    virtual BOOL AskSaveAsPath(const std::string& defaultName, const std::string& filter,
                               const std::string& ext, std::string& path) = 0;
};

// Installs a prompt (null restores the default); returns the previous one.
// The caller keeps ownership.
IUserPrompt* AfxSetUserPrompt(IUserPrompt* prompt);
IUserPrompt& AfxGetUserPrompt();

int AfxMessageBox(const std::string& text, UINT nType = MB_OK);

// Wait cursor for the life of the object; does nothing without a widget
// application or off the GUI thread.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bShown = false;
};

// The busy-in-background cursor (arrow with hourglass), from any thread; the
// change is made on the GUI thread.
void AfxBeginBusyCursor();
void AfxEndBusyCursor();
