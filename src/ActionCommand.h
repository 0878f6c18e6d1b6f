// SPDX-License-Identifier: Apache-2.0
// presslet --job ACTION PRINTER#ID... and presslet --printer ACTION
// PRINTER...: the window's job and printer commands from the command line,
// one line for each object acted on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct ActionOptions {
    // True for --job, false for --printer.
    bool bJobs = false;
    // pause, resume, restart or cancel a job; pause, resume or purge a
    // printer.
    std::string sAction;
    // As given: "PRINTER#ID" for a job, the printer's name for a printer
    // (a queue of this computer, or "\\HOST[:PORT]\QUEUE").
    std::vector<std::string> objects;
    // One line per object done; null for standard output.
    std::ostream* pOut = nullptr;
    // One line per object that failed; null for standard error.
    std::ostream* pErr = nullptr;
};

// Why the action or an object cannot be taken (for a usage error), or empty.
std::string CheckActions(const ActionOptions& options);

// Acts on every object in turn on the spooler backend already chosen, with
// the connection store's credentials (asked for on the terminal). Returns
// kExitOk, else kExitNoAnswer when a server did not answer, else
// kExitAccessDenied when one refused, else kExitFailure.
int RunActions(const ActionOptions& options);
