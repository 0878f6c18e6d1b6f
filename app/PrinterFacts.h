// SPDX-License-Identifier: Apache-2.0
// What the alerts and the rule folders read of a printer, taken in one
// moment under its lock, and the states among them that need attention.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CPrinter;

struct PrinterFacts {
    std::string sName;
    // The server part of "\\server\name"; empty for a printer of this
    // computer.
    std::string sServer;
    std::string sComment;
    DWORD dwStatus = 0;
    DWORD cJobs = 0;
    bool bJobError = false;
    // Opened and read: the status and the counts mean something.
    bool bValid = false;
};

PrinterFacts ReadPrinterFacts(CPrinter& printer);

// "SRV" of "\\SRV\Laser", empty for "Laser".
std::string ServerOfPrinter(const std::string& sPrinter);

// The status bits that need someone's attention. Busy, waiting and warming
// up are passing states, never among them; toner low only when asked for.
DWORD AttentionStatusMask(bool bTonerLow);

// Why the printer needs attention, in words ("Paper out, Door open"), or
// empty when it does not (a printer that could not be read is the server's
// matter, not its own).
std::string AttentionReason(const PrinterFacts& facts, bool bTonerLow);
