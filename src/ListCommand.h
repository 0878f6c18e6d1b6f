// SPDX-License-Identifier: Apache-2.0
// presslet --list: every printer of the active spooler with its status line
// and job count, and under each its jobs, as a table or as JSON.
#pragma once

#include <ostream>

struct ListOptions {
    bool bJson = false;
    // The listing; null for standard output.
    std::ostream* pOut = nullptr;
    // One line per server that did not answer or refused; null for standard
    // error.
    std::ostream* pErr = nullptr;
};

// kExitOk, kExitNoAnswer when a server did not answer, else kExitAccessDenied
// when one refused access, else kExitNoPrinterList when one has no printer
// list the console can read; kExitFailure without a spooler.
int RunList(const ListOptions& options);
