// SPDX-License-Identifier: Apache-2.0
// The server's test page and the move of jobs between printers of one
// server.
#include <QCoreApplication>
#include <QString>

#include "app/ReasonText.h"
#include "app/TolvDoc.h"
#include "diag/CoolDebug.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/SpoolerBackend.h"

// Prints the server's test page on the selected printer and moves jobs to another queue, putting
// the outcome into words. OnUpdatePrinterTestPage enables the command that OnPrinterTestPage
// carries out, and its result goes to the log and the main window's message text. WhyNoMove
// returns why a move is refused, or an empty string; MoveJobs tries the jobs in turn and returns
// the refusals as text. Both spooler operations run inside RunWithCredentials.
void CTolvDoc::OnUpdatePrinterTestPage(CCmdUI* pCmdUI)
{
    // One open printer that takes jobs (a queue that is going away does not).
    CPrinter* p = m_nFilterType == FILTER_PRINTER ? FindPrinter(m_sFilterName) : nullptr;
    pCmdUI->Enable(p != nullptr && p->IsValid() &&
                           (p->GetStatus() & PRINTER_STATUS_PENDING_DELETION) == 0
                       ? TRUE
                       : FALSE);
}

void CTolvDoc::OnPrinterTestPage()
{
    if (m_nFilterType != FILTER_PRINTER)
        return;
    CPrinter* p = FindPrinter(m_sFilterName);
    if (p == nullptr || !p->IsValid())
        return;
    const std::string name = p->GetPrinterName();
    DWORD jobId = 0;
    std::string words;
    const DWORD e = presslet::spooler::RunWithCredentials(name, [&]() -> DWORD {
        // Cleared first, so that a failure without a message of its own does not show one left by
        // an earlier call.
        presslet::spooler::SetLastServerMessage(std::string());
        const DWORD r = presslet::spooler::PrintTestPage(p->GetHandle(), &jobId);
        // Copied right after the call, before other spooler work can replace the message.
        words = r != ERROR_SUCCESS ? presslet::spooler::LastServerMessage() : std::string();
        return r;
    });
    std::string text;
    if (e == ERROR_SUCCESS)
        text = ToLocal(QCoreApplication::translate("CTolvDoc", "Test page sent to %1 as job %2.")
                           .arg(FromLocal(name))
                           .arg(static_cast<uint>(jobId)));
    else
        text =
            ToLocal(QCoreApplication::translate("CTolvDoc", "Could not print a test page on %1: %2")
                        .arg(FromLocal(name), FromLocal(ReasonText(e, words))));
    DebugLog("%s", text.c_str());
    AfxSetMainWndMessageText(text);
}

std::string CTolvDoc::WhyNoMove(const std::string& from, const std::string& target)
{
    if (from == target)
        return ToLocal(
            QCoreApplication::translate("CTolvDoc", "The job is on this printer already."));
    if (!presslet::spooler::SameServer(from, target))
        return ToLocal(QCoreApplication::translate(
            "CTolvDoc", "On another server: a job cannot leave its server."));
    return std::string();
}

std::string CTolvDoc::MoveJobs(const std::vector<std::pair<std::string, DWORD>>& jobs,
                               const std::string& target)
{
    std::string refusals;
    for (const auto& [from, jobId] : jobs) {
        // Already there: neither an error nor a line in the result.
        if (from == target)
            continue;
        CPrinter* p = FindPrinter(from);
        std::string words;
        // Stands when the source printer is not found or not valid, so that job is reported like a
        // failed move.
        DWORD e = ERROR_INVALID_PRINTER_NAME;
        if (p != nullptr && p->IsValid())
            e = presslet::spooler::RunWithCredentials(from, [&]() -> DWORD {
                presslet::spooler::SetLastServerMessage(std::string());
                const DWORD r = presslet::spooler::MoveJob(p->GetHandle(), jobId, target);
                words = r != ERROR_SUCCESS ? presslet::spooler::LastServerMessage() : std::string();
                return r;
            });
        // A failed job does not stop the rest.
        if (e == ERROR_SUCCESS)
            continue;
        // The three texts go in with one arg call, so a "%4" inside a printer name is not taken
        // for a placeholder.
        const std::string line =
            ToLocal(QCoreApplication::translate("CTolvDoc", "Job %1 on %2 was not moved to %3: %4")
                        .arg(static_cast<uint>(jobId))
                        .arg(FromLocal(from), FromLocal(target), FromLocal(ReasonText(e, words))));
        DebugLog("%s", line.c_str());
        // The break goes only between lines, so an empty result means that no move failed.
        if (!refusals.empty())
            refusals += '\n';
        refusals += line;
    }
    return refusals;
}
