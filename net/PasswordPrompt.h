// SPDX-License-Identifier: Apache-2.0
// How the connection store asks the user for credentials. The program's
// prompt shows the password dialog; tests answer without a window.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

struct CPasswordRequest {
    // In: the text shown after "Resource:".
    std::string sResource;
    // In: the credentials given just before for this resource were refused.
    bool bRefused = false;
    // Out, on OK.
    std::string sUserName;
    std::string sPassword;
    BOOL bSavePassword = TRUE;
};

class IPasswordPrompt
{
public:
    virtual ~IPasswordPrompt() = default;
    // True when the user answered with OK; the answers are in the request.
    virtual bool Ask(CPasswordRequest& request) = 0;
    // Called again and again while a request waits for another one to end,
    // so that a user-interface thread can go on serving that other one's
    // dialog.
    virtual void WaitingForTurn() {}
};
