// SPDX-License-Identifier: Apache-2.0
// Credentials asked for on the controlling terminal, for the terminal
// modes that act on servers (--monitor, --job, --printer).
#pragma once

#include <cstdio>
#include <string>

#include "net/PasswordPrompt.h"

// What the terminal prints before it asks for a user name: a refusal of
// the password given just before, then the resource, control characters
// shown as escapes.
std::string TerminalPasswordHeading(const CPasswordRequest& request);

// Asks on /dev/tty, the password without echo; false without a terminal
// or when no user name is given.
class CTerminalPasswordPrompt : public IPasswordPrompt
{
public:
    bool Ask(CPasswordRequest& request) override;

private:
    static std::string ReadLine(std::FILE* f);
};
