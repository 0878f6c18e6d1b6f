// SPDX-License-Identifier: Apache-2.0
// A printer given a new name on its server. CUPS cannot rename a queue, so
// the steps are those of making it anew: read the queue's definition, make
// a queue of the new name from it, move the pending jobs there, delete the
// old queue. A step that fails (or a Cancel between steps) undoes what the
// steps before made, so that the old queue is left as it was.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/Win32Types.h"

namespace presslet::framework {
class CWaitWindow;
}

class CPrinterRename
{
public:
    enum class Step { Read, Make, MoveJobs, DeleteOld, Folders };
    static constexpr int kSteps = 5;
    enum class State { Waiting, Running, Done, Failed, Undone };

    // sPrinter: as it is opened ("queue" or "\\server\queue"); sNewName:
    // the bare new queue name.
    CPrinterRename(presslet::spooler::CSpoolerAdmin& admin, std::string sPrinter,
                   std::string sNewName);

    // The name checks before anything is sent: the server's naming rules,
    // not the old name again, no queue of that name on the server yet.
    // ERROR_SUCCESS, ERROR_INVALID_PRINTER_NAME or
    // ERROR_PRINTER_ALREADY_EXISTS. Any thread.
    static DWORD CheckNewName(presslet::spooler::CSpoolerAdmin& admin, const std::string& sPrinter,
                              const std::string& sNewName);
    // "\\server\new" for a printer of another server, "new" for this
    // computer's.
    static std::string NewPrinterName(const std::string& sPrinter, const std::string& sNewName);
    // What the progress shows for a step.
    static QString StepText(Step step);

    // Runs the steps in order, each off this thread, with pWindow shown
    // over them (its Cancel stops before the next step; null: no Cancel).
    // fnShow hears every change of a step's state; fnFollow renames the
    // printer in the open workspace's folders once the old queue is gone.
    // ERROR_SUCCESS when renamed, ERROR_CANCELLED when cancelled (undone),
    // else the failed step's error with Message() in the server's words.
    DWORD Run(presslet::framework::CWaitWindow* pWindow,
              const std::function<void(Step, State)>& fnShow,
              const std::function<void()>& fnFollow);

    // One step on the calling thread; for Run and the tests.
    DWORD RunStep(Step step);
    // Undoes what the steps so far made: the jobs moved back, the new
    // queue deleted. False when that failed too (Message() says why).
    bool Undo();

    const std::string& Message() const { return m_sMessage; }
    // The step that failed (valid when Run did not succeed nor cancel).
    Step FailedStep() const { return m_failed; }
    // Whether a new queue is left that Undo could not delete.
    bool NewQueueLeft() const { return m_bMade; }
    const std::string& NewName() const { return m_sNewFull; }

private:
    // The old queue's place on its server handed to the new one (the
    // classes it is a member of, the server's default), then the old
    // queue deleted; what was handed over goes back when the delete fails.
    DWORD DeleteOld(std::string& words);
    void RestoreHandedOver();

    presslet::spooler::CSpoolerAdmin& m_admin;
    std::string m_sPrinter, m_sNewName, m_sNewFull, m_sServer;
    presslet::spooler::PrinterDefinition m_def;
    bool m_bMade = false;  // the new queue exists
    bool m_bMoved = false; // jobs may be on it
    // Classes whose members named the old queue, with their members then.
    std::vector<std::pair<std::string, std::vector<std::string>>> m_classes;
    bool m_bDefaultMoved = false;
    // The old queue was this user's own choice of default (not the server's).
    bool m_bUserDefault = false;
    std::string m_sMessage;
    Step m_failed = Step::Read;
};
