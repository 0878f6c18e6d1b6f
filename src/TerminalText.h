// SPDX-License-Identifier: Apache-2.0
// Text from a server on its way to the administrator's terminal: names and
// status lines may hold escape sequences that would drive the terminal.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// The text with every control character shown as a visible escape: C0
// controls and DEL as \xNN, the C1 controls (U+0080 to U+009F) as \u00NN,
// and bytes that are not UTF-8 as \xNN. Everything else stays as it is.
std::string VisibleText(const std::string& text);

// Exit codes of the presslet command.
constexpr int kExitOk = 0;
// The group file could not be opened, or the spooler could not be started.
constexpr int kExitFailure = 1;
// The command line is wrong: unknown or misplaced options, extra arguments.
constexpr int kExitUsage = 2;
// --list: a server (or this computer's spooler) did not answer.
constexpr int kExitNoAnswer = 3;
// --list: every server answered, but one refused access.
constexpr int kExitAccessDenied = 4;
// --list: every server answered, none refused, but one has no printer list
// the console can read (an IPP server of another kind).
constexpr int kExitNoPrinterList = 5;
// A terminal mode without --spooler found no CUPS server; it never puts the
// simulated network in its place.
constexpr int kExitNoSpooler = 6;

// The errors behind kExitAccessDenied and kExitNoAnswer.
bool IsRefusal(DWORD dwError);
bool IsNoAnswer(DWORD dwError);
// The error behind kExitNoPrinterList.
bool IsNoPrinterList(DWORD dwError);
