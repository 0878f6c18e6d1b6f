// SPDX-License-Identifier: Apache-2.0
#include "src/ActionCommand.h"

#include <iostream>
#include <memory>
#include <unistd.h>

#include "Shared/include/Job.h"
#include "app/TolvApp.h"
#include "core/Printer.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolerBackend.h"
#include "src/JsonRecords.h"
#include "src/TerminalPrompt.h"
#include "src/TerminalText.h"

namespace {

// Carries out one job or printer command on a list of named objects and reports a line for each.
// CheckActions validates the action word and the object names without touching a printer.
// RunActions repeats that check, prepares the application object that holds the credentials, and
// calls Act for each object in turn. Act opens the printer and issues the command inside a
// callable that may run a second time after a refusal. Failures do not stop the loop; they are
// gathered into one exit code.
struct Action {
    const char* name;
    const char* done;
    DWORD command;
};

// A command added here also needs its own case in Act, where whatever is not pause, resume or
// restart is carried out as a cancel.
const Action kJobActions[] = {
    {"pause", "paused", JOB_CONTROL_PAUSE},
    {"resume", "resumed", JOB_CONTROL_RESUME},
    {"restart", "restarted", JOB_CONTROL_RESTART},
    {"cancel", "cancelled", JOB_CONTROL_CANCEL},
};

// Act treats any printer command other than pause and resume as a purge, so a new row needs a
// branch there.
const Action kPrinterActions[] = {
    {"pause", "paused", PRINTER_CONTROL_PAUSE},
    {"resume", "resumed", PRINTER_CONTROL_RESUME},
    {"purge", "purged", PRINTER_CONTROL_PURGE},
};

const Action* FindAction(const ActionOptions& o)
{
    if (o.bJobs) {
        for (const Action& a : kJobActions)
            if (o.sAction == a.name)
                return &a;
    } else {
        for (const Action& a : kPrinterActions)
            if (o.sAction == a.name)
                return &a;
    }
    return nullptr;
}

// "PRINTER#ID": the printer and a job number above 0. A printer name may
// hold '#' itself, so the number is what follows the last one.
bool SplitJob(const std::string& spec, std::string& printer, DWORD& id)
{
    // "a#b#12" gives printer "a#b" and job 12.
    const size_t hash = spec.rfind('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 == spec.size())
        return false;
    unsigned long long n = 0;
    for (size_t i = hash + 1; i < spec.size(); ++i) {
        if (spec[i] < '0' || spec[i] > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(spec[i] - '0');
        // Testing after each digit keeps n far from overflowing 64 bits however long the input is;
        // the highest number accepted is 4294967294.
        if (n > 0xFFFFFFFEull)
            return false;
    }
    if (n == 0)
        return false;
    // The outputs are set only once the whole text has passed, so a refused one leaves them
    // unchanged.
    printer = spec.substr(0, hash);
    id = static_cast<DWORD>(n);
    return true;
}

// The printer opened as the window opens it, then the command on it; the
// error number, 0 when done.
DWORD Act(const ActionOptions& o, const Action& action, const std::string& printerName, DWORD id,
          std::string& serverWords)
{
    // The printer lives outside the callable, so a repeated request uses the same object and opens
    // it only if it is not yet valid.
    CPrinter printer(printerName, FALSE);
    // A server that refuses who we are gets the connection store's
    // credentials (remembered, else asked once) and the request again.
    return presslet::spooler::RunWithCredentials(printerName, [&]() -> DWORD {
        // Cleared first, so that words left by an earlier object or attempt are not reported for
        // this one.
        presslet::spooler::SetLastServerMessage(std::string());
        if (!printer.IsValid() && !printer.Open(nullptr)) {
            const DWORD e = printer.GetLastOpenError();
            serverWords = presslet::spooler::LastServerMessage();
            // A failed open without an error number still has to return one, since 0 would count
            // as done.
            return e != 0 ? e : ERROR_INVALID_PRINTER_NAME;
        }
        BOOL ok = FALSE;
        if (o.bJobs) {
            CJob job(printer, CJob::kNoJob);
            job.m_dwJobId = id;
            switch (action.command) {
            case JOB_CONTROL_PAUSE:
                ok = job.Pause();
                break;
            case JOB_CONTROL_RESUME:
                ok = job.Resume();
                break;
            case JOB_CONTROL_RESTART:
                ok = job.Restart();
                break;
            default:
                ok = job.Cancel();
                break;
            }
        } else {
            ok = action.command == PRINTER_CONTROL_PAUSE    ? printer.Pause()
                 : action.command == PRINTER_CONTROL_RESUME ? printer.Resume()
                                                            : printer.Purge();
        }
        // The error number is read right after the command, before another call can replace it.
        const DWORD e = ok ? ERROR_SUCCESS : GetLastError();
        serverWords = e != ERROR_SUCCESS ? presslet::spooler::LastServerMessage() : std::string();
        return e;
    });
}

} // namespace

std::string CheckActions(const ActionOptions& o)
{
    const char* option = o.bJobs ? "--job" : "--printer";
    if (FindAction(o) == nullptr)
        return std::string(option) + " takes " +
               (o.bJobs ? "pause, resume, restart or cancel" : "pause, resume or purge") +
               ", not " + VisibleText(o.sAction);
    if (o.objects.empty())
        return std::string(option) + " " + o.sAction + " needs " +
               (o.bJobs ? "one job or more, as PRINTER#ID" : "one printer or more");
    // The split parts are dropped here; only whether the text can be split matters.
    for (const std::string& object : o.objects) {
        std::string printer;
        DWORD id = 0;
        if (o.bJobs && !SplitJob(object, printer, id))
            return "not a job: " + VisibleText(object) + " (PRINTER#ID, the job's number after #)";
        if (!o.bJobs && object.empty())
            return "--printer needs a printer name, not an empty one";
    }
    return std::string();
}

int RunActions(const ActionOptions& o)
{
    std::ostream& out = o.pOut != nullptr ? *o.pOut : std::cout;
    std::ostream& err = o.pErr != nullptr ? *o.pErr : std::cerr;
    const Action* action = FindAction(o);
    // The repeated check covers callers that skipped CheckActions. It guarantees a non-null action
    // and lets the loop below ignore the result of SplitJob.
    if (action == nullptr || !CheckActions(o).empty()) {
        err << "presslet: " << CheckActions(o) << "\n";
        return kExitUsage;
    }
    if (presslet::spooler::ActiveBackend() == nullptr) {
        err << "presslet: no spooler backend\n";
        return kExitFailure;
    }

    // The window's credentials store, asking on the terminal when there is
    // one (as the monitor does); without one a refusal stands.
    std::unique_ptr<CTolvApp> ownApp;
    // An application object is made only when the process has none, and it lasts for this call.
    if (AfxGetApp() == nullptr)
        ownApp = std::make_unique<CTolvApp>();
    CTolvApp* pApp = TolvApp();
    CTerminalPasswordPrompt terminalPrompt;
    if (pApp != nullptr) {
        pApp->LoadConnectionStore();
        // A prompt already installed is kept, and none is set when standard input is not a
        // terminal, so a script is not left waiting for an answer.
        if (pApp->m_netConnect.PasswordPrompt() == nullptr && isatty(STDIN_FILENO))
            pApp->m_netConnect.SetPasswordPrompt(&terminalPrompt);
    }

    bool bNoAnswer = false, bRefused = false, bFailed = false;
    for (const std::string& object : o.objects) {
        std::string printer = object;
        DWORD id = 0;
        if (o.bJobs)
            SplitJob(object, printer, id);
        std::string words;
        const DWORD e = Act(o, *action, printer, id, words);
        if (e == ERROR_SUCCESS) {
            out << VisibleText(object) << ": " << action->done << "\n";
            // Flushed so that the line is out before the next object, which may wait on a server
            // or ask for a password.
            out.flush();
            continue;
        }
        // The server's own words are preferred; the system's text for the error number fills in
        // when there are none.
        err << "presslet: " << VisibleText(object) << ": could not " << action->name << ": "
            << VisibleText(words.empty() ? ErrorText(e) : words) << "\n";
        bNoAnswer |= IsNoAnswer(e);
        bRefused |= IsRefusal(e);
        bFailed = true;
    }

    // The prompt is a local object, so it must be detached before this function returns, and only
    // if it is the one installed here.
    if (pApp != nullptr && pApp->m_netConnect.PasswordPrompt() == &terminalPrompt)
        pApp->m_netConnect.SetPasswordPrompt(nullptr);
    // Ended here while terminalPrompt still exists; automatic destruction would take the prompt
    // first. pApp may not be used after this.
    ownApp.reset();
    // With mixed failures the order decides: one unanswered server and one refusal give
    // kExitNoAnswer.
    if (bNoAnswer)
        return kExitNoAnswer;
    if (bRefused)
        return kExitAccessDenied;
    return bFailed ? kExitFailure : kExitOk;
}
