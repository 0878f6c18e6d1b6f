// SPDX-License-Identifier: Apache-2.0
// When the console raises an alert: one per change into a state that needs
// attention, nothing for what was already so when the watching began, and
// a printer that flaps (error, ready, error) raises one until it has stayed
// ready for the quiet time. No clock and no threads of its own: the caller
// hands in every observation with the time it was made.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/PrinterFacts.h"

struct CAlert {
    enum Kind { PRINTER_ERROR, JOB_WAITING, SERVER_DOWN, SERVER_BACK };
    Kind eKind = PRINTER_ERROR;
    std::string sPrinter; // empty for a server's alert
    std::string sServer;  // empty for this computer
    std::string sReason;  // in words

    // The notification's title ("Laser needs attention"), the kind as the
    // terminal names it ("printer-error", "job-waiting", "server-down",
    // "server-back"), and the terminal's line ("printer-error  Laser  Paper
    // out").
    std::string Title() const;
    const char* KindName() const;
    std::string Line() const;
};

struct AlertOptions {
    bool bPrinterErrors = true;
    bool bTonerLow = false;
    bool bJobWaiting = true;
    bool bServers = true;
    uint64_t nQuietMs = 120000;
};

class CAlertRules
{
public:
    using Alerts = std::vector<CAlert>;

    void SetOptions(const AlertOptions& options) { m_options = options; }
    const AlertOptions& Options() const { return m_options; }

    // The printer's state once its watching has begun: taken as it is,
    // nothing raised. Until then its changes are not looked at.
    void PrinterSettled(const PrinterFacts& facts, uint64_t nNowMs);
    // A later state of a settled printer.
    void PrinterChanged(const PrinterFacts& facts, uint64_t nNowMs, Alerts& out);
    void PrinterGone(const std::string& sPrinter);

    // Whether a server answers; its first report is taken as it is.
    void ServerState(const std::string& sServer, bool bAnswers, uint64_t nNowMs, Alerts& out);
    bool IsServerDown(const std::string& sServer) const;
    // Whether the server has been heard of at all (its first report came).
    bool KnowsServer(const std::string& sServer) const { return m_servers.count(sServer) != 0; }

    // How many jobs of a printer have waited longer than the waiting time
    // without printing; its first report is taken as it is.
    void JobsWaiting(const std::string& sPrinter, DWORD nWaiting, Alerts& out);

    bool IsPrinterInError(const std::string& sPrinter) const
    {
        auto it = m_printers.find(sPrinter);
        return it != m_printers.end() && it->second.bSettled && it->second.bInError;
    }
    // Printers whose state needs attention now, settled ones only.
    int PrintersNeedingAttention() const;
    void Clear();

private:
    struct PrinterState {
        bool bSettled = false;
        bool bInError = false;
        // May raise an alert at its next error.
        bool bArmed = true;
        // When it last left an error (for the quiet time).
        uint64_t nLeftErrorMs = 0;
        bool bLeftError = false;
        std::string sServer;
        // Jobs: -1 before the first report.
        int nWaitingKnown = -1;
        bool bJobsAlerted = false;
    };

    void Evaluate(PrinterState& s, const PrinterFacts& f, uint64_t nNowMs, bool bQuiet,
                  Alerts* pOut);

    AlertOptions m_options;
    std::map<std::string, PrinterState> m_printers;
    // Server name to whether it answers.
    std::map<std::string, bool> m_servers;
};
