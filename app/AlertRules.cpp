// SPDX-License-Identifier: Apache-2.0
#include "app/AlertRules.h"

#include <QCoreApplication>

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string ServerWords(const std::string& sServer)
{
    return sServer.empty() ? QCoreApplication::translate("Alerts", "this computer").toStdString()
                           : sServer;
}

} // namespace

std::string CAlert::Title() const
{
    switch (eKind) {
    case PRINTER_ERROR:
        return QCoreApplication::translate("Alerts", "%1 needs attention")
            .arg(Q(sPrinter))
            .toStdString();
    case JOB_WAITING:
        return QCoreApplication::translate("Alerts", "Jobs are waiting on %1")
            .arg(Q(sPrinter))
            .toStdString();
    case SERVER_DOWN:
        return QCoreApplication::translate("Alerts", "%1 does not answer")
            .arg(Q(ServerWords(sServer)))
            .toStdString();
    case SERVER_BACK:
        return QCoreApplication::translate("Alerts", "%1 answers again")
            .arg(Q(ServerWords(sServer)))
            .toStdString();
    }
    return std::string();
}

const char* CAlert::KindName() const
{
    switch (eKind) {
    case PRINTER_ERROR:
        return "printer-error";
    case JOB_WAITING:
        return "job-waiting";
    case SERVER_DOWN:
        return "server-down";
    case SERVER_BACK:
        return "server-back";
    }
    return "";
}

std::string CAlert::Line() const
{
    // A server's alert has no printer name, so the line names the server instead.
    const bool bServer = eKind == SERVER_DOWN || eKind == SERVER_BACK;
    return std::string(KindName()) + "  " + (bServer ? ServerWords(sServer) : sPrinter) + "  " +
           sReason;
}

void CAlertRules::Clear()
{
    m_printers.clear();
    m_servers.clear();
}

void CAlertRules::PrinterSettled(const PrinterFacts& f, uint64_t nNowMs)
{
    PrinterState& s = m_printers[f.sName];
    // JobsWaiting may have reported before the printer settled. Its two fields outlive the reset,
    // or the next report would pass for a first one and be swallowed.
    const int nWaiting = s.nWaitingKnown;
    const bool bJobsAlerted = s.bJobsAlerted;
    s = PrinterState();
    s.bSettled = true;
    s.nWaitingKnown = nWaiting;
    s.bJobsAlerted = bJobsAlerted;
    // Quiet, so nothing is raised and the null list is not used. A printer already in an error
    // loses its readiness to alert; one that is ready keeps it.
    Evaluate(s, f, nNowMs, true, nullptr);
}

void CAlertRules::PrinterChanged(const PrinterFacts& f, uint64_t nNowMs, Alerts& out)
{
    // Looked up without creating an entry. An entry alone is not enough, since JobsWaiting can
    // make one for a printer that has not settled.
    auto it = m_printers.find(f.sName);
    if (it == m_printers.end() || !it->second.bSettled)
        return;
    // Its server's own alert speaks for it while the server is away.
    Evaluate(it->second, f, nNowMs, IsServerDown(f.sServer), &out);
}

// Only the step between error and no error counts; another reason during the same error raises
// nothing. With a quiet time of 120 s, an error at 0 s is raised. Ready at 10 s and in error at 60
// s is silent, after only 50 s of being ready. Ready at 70 s and in error at 200 s is raised
// again, after 130 s.
void CAlertRules::Evaluate(PrinterState& s, const PrinterFacts& f, uint64_t nNowMs, bool bQuiet,
                           Alerts* pOut)
{
    s.sServer = f.sServer;
    const std::string sReason = AttentionReason(f, m_options.bTonerLow);
    const bool bError = !sReason.empty();
    if (bError == s.bInError)
        return;
    s.bInError = bError;
    if (!bError) {
        s.bLeftError = true;
        s.nLeftErrorMs = nNowMs;
        return;
    }
    // Back in an error: it may speak again only after a quiet time of
    // being ready.
    if (!s.bArmed && s.bLeftError && nNowMs - s.nLeftErrorMs >= m_options.nQuietMs)
        s.bArmed = true;
    if (bQuiet) {
        s.bArmed = false;
        return;
    }
    if (!s.bArmed)
        return;
    // Used up even when the option holds the alert back, so that error counts for the quiet time
    // like a raised one.
    s.bArmed = false;
    if (pOut != nullptr && m_options.bPrinterErrors)
        pOut->push_back(CAlert{CAlert::PRINTER_ERROR, f.sName, f.sServer, sReason});
}

void CAlertRules::PrinterGone(const std::string& sPrinter)
{
    // Its quiet time and job state go too; a printer that returns has to settle again.
    m_printers.erase(sPrinter);
}

bool CAlertRules::IsServerDown(const std::string& sServer) const
{
    auto it = m_servers.find(sServer);
    // A server not yet heard of does not count as down.
    return it != m_servers.end() && !it->second;
}

void CAlertRules::ServerState(const std::string& sServer, bool bAnswers, uint64_t nNowMs,
                              Alerts& out)
{
    auto it = m_servers.find(sServer);
    if (it == m_servers.end()) {
        m_servers.emplace(sServer, bAnswers);
        return;
    }
    if (it->second == bAnswers)
        return;
    // Stored before the option is looked at, so switching server alerts on later does not raise an
    // old change.
    it->second = bAnswers;
    if (m_options.bServers)
        out.push_back(CAlert{
            bAnswers ? CAlert::SERVER_BACK : CAlert::SERVER_DOWN, std::string(), sServer,
            bAnswers
                ? QCoreApplication::translate("Alerts", "The server answers again.").toStdString()
                : QCoreApplication::translate("Alerts", "The server does not answer.")
                      .toStdString()});
    if (!bAnswers)
        return;
    // What its printers show once it is back was not seen arriving: taken
    // as it is, as at start-up.
    for (auto& [name, s] : m_printers)
        if (s.sServer == sServer && s.bInError) {
            // Only this server's printers that are in an error now are touched. They speak again
            // after leaving it and staying ready for the quiet time.
            s.bArmed = false;
            s.bLeftError = false;
        }
    (void)nNowMs;
}

void CAlertRules::JobsWaiting(const std::string& sPrinter, DWORD nWaiting, Alerts& out)
{
    PrinterState& s = m_printers[sPrinter];
    const bool bFirst = s.nWaitingKnown < 0;
    s.nWaitingKnown = static_cast<int>(nWaiting);
    // Zero makes the next waiting job news again: the reports 0, 2, 3, 0, 1 raise an alert at 2
    // and at 1. Had 2 come first, it would have been silent until after a 0.
    if (nWaiting == 0) {
        s.bJobsAlerted = false;
        return;
    }
    if (bFirst) {
        s.bJobsAlerted = true; // there before we looked
        return;
    }
    if (s.bJobsAlerted)
        return;
    // Marked before the option and the server are tested, so a wait that was held back is not
    // raised later on.
    s.bJobsAlerted = true;
    if (!m_options.bJobWaiting || IsServerDown(s.sServer))
        return;
    out.push_back(CAlert{
        CAlert::JOB_WAITING, sPrinter, s.sServer,
        QCoreApplication::translate("Alerts", "%n job(s) waited longer than the waiting time",
                                    nullptr, static_cast<int>(nWaiting))
            .toStdString()});
}

int CAlertRules::PrintersNeedingAttention() const
{
    int n = 0;
    for (const auto& entry : m_printers)
        if (entry.second.bSettled && entry.second.bInError)
            ++n;
    return n;
}
