// SPDX-License-Identifier: Apache-2.0
// The live terminal monitor: the workspace document without a window, one
// line per change as it arrives, until interrupted.
#pragma once

#include <atomic>
#include <ostream>
#include <string>

#include "src/TerminalPrompt.h"

struct MonitorOptions {
    // Group file to open; empty for a new workspace ("Local Printers").
    std::string sGroupFile;
    // Folder or printer to follow (a folder when one has that name); empty
    // for the first folder of the workspace.
    std::string sFilter;
    // One JSON object a line per change instead of the text lines.
    bool bJson = false;
    // Alerts alone, nothing else (for a service manager or cron).
    bool bAlertsOnly = false;
    // Where the lines go; null for standard output.
    std::ostream* pOut = nullptr;
    // Where errors go; null for standard error.
    std::ostream* pErr = nullptr;
    // Set to true (from any thread) to end the monitor; null for none.
    const std::atomic<bool>* pStop = nullptr;
    // End on SIGINT and SIGTERM (the previous handlers come back at the end).
    bool bHandleSignals = true;
};

// Runs on the spooler backend already chosen, in the calling thread, which
// becomes the GUI thread (a QCoreApplication is made when none exists).
// Returns kExitOk after an interruption, kExitFailure when the group file
// cannot be opened, kExitUsage when the filter names nothing of the
// workspace.
int RunMonitor(const MonitorOptions& options);
