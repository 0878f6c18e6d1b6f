// SPDX-License-Identifier: Apache-2.0
#include "app/PrinterRename.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <memory>

#include "core/Printer.h"
#include "platform/framework/WaitWindow.h"
#include "platform/framework/WaitedWork.h"
#include "platform/win32/Credentials.h"
#include "platform/win32/WinSpool.h"

namespace {

// Gives a print queue a new name by making a second queue and retiring the first. Run takes the
// steps in order through RunStep, each waited for, and calls Undo when one fails or the user
// cancels. Inside the deleting step, DeleteOld first hands class memberships and the server
// default to the new queue, and RestoreHandedOver gives them back if a later request is refused.
// The flags and m_classes record what has been changed so far, so going back touches only that.
// Server changes are sent through RunWithCredentials.
std::string Lower(std::string s)
{
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 are where char is signed.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// "\\server" of "\\server\queue", empty for a printer of this computer.
std::string ServerOf(const std::string& sPrinter)
{
    if (sPrinter.compare(0, 2, "\\\\") != 0)
        return std::string();
    // The leading backslashes are kept: "\\srv\laser" gives "\\srv". Without a queue part find
    // returns npos and the whole string is the server.
    return sPrinter.substr(0, sPrinter.find('\\', 2));
}

// Takes what follows the last backslash: "laser" from "\\srv\laser", and a name without any
// backslash as it is.
std::string BareOf(const std::string& sPrinter)
{
    const auto slash = sPrinter.rfind('\\');
    return slash == std::string::npos ? sPrinter : sPrinter.substr(slash + 1);
}

} // namespace

// The admin object is held by reference and must outlive this one.
CPrinterRename::CPrinterRename(presslet::spooler::CSpoolerAdmin& admin, std::string sPrinter,
                               std::string sNewName)
    : m_admin(admin), m_sPrinter(std::move(sPrinter)), m_sNewName(std::move(sNewName))
{
    // Both lines read the members, not the parameters, which have been moved from by now.
    m_sServer = ServerOf(m_sPrinter);
    m_sNewFull = NewPrinterName(m_sPrinter, m_sNewName);
}

std::string CPrinterRename::NewPrinterName(const std::string& sPrinter, const std::string& sNewName)
{
    const std::string server = ServerOf(sPrinter);
    return server.empty() ? sNewName : server + "\\" + sNewName;
}

DWORD CPrinterRename::CheckNewName(presslet::spooler::CSpoolerAdmin& admin,
                                   const std::string& sPrinter, const std::string& sNewName)
{
    if (DWORD e = admin.CheckPrinterName(ServerOf(sPrinter), sNewName))
        return e;
    // Queue names compare without case: a change of case alone names the
    // same queue, which the steps would delete.
    if (Lower(sNewName) == Lower(BareOf(sPrinter)))
        return ERROR_PRINTER_ALREADY_EXISTS;
    presslet::spooler::PrinterAdminData data;
    const std::string full = NewPrinterName(sPrinter, sNewName);
    // Looks the new name up on the server. Finding a queue means the name is taken, and only the
    // answer "invalid printer name" shows that it is free. Any other error, such as a refused
    // access, is handed on, because it leaves open whether the queue exists.
    const DWORD e = presslet::spooler::RunWithCredentials(
        sPrinter, [&] { return admin.GetPrinterAdmin(full, data); });
    if (e == ERROR_SUCCESS)
        return ERROR_PRINTER_ALREADY_EXISTS;
    return e == ERROR_INVALID_PRINTER_NAME ? DWORD(ERROR_SUCCESS) : e;
}

QString CPrinterRename::StepText(Step step)
{
    switch (step) {
    case Step::Read:
        return QCoreApplication::translate("CPrinterRename", "Read the printer's settings");
    case Step::Make:
        return QCoreApplication::translate("CPrinterRename", "Make the printer under its new name");
    case Step::MoveJobs:
        return QCoreApplication::translate("CPrinterRename", "Move the waiting documents");
    case Step::DeleteOld:
        return QCoreApplication::translate("CPrinterRename", "Delete the printer's old name");
    case Step::Folders:
        return QCoreApplication::translate("CPrinterRename",
                                           "Rename it in this workspace's folders");
    }
    // Reached only for a value outside the enumeration; without a default label the compiler can
    // warn about a step that has no text.
    return QString();
}

DWORD CPrinterRename::RunStep(Step step)
{
    using presslet::spooler::RunWithCredentials;
    std::string words;
    DWORD e = ERROR_SUCCESS;
    switch (step) {
    case Step::Read:
        // Fills m_def, from which Make builds the new queue, so this step has to come first.
        e = RunWithCredentials(m_sPrinter,
                               [&] { return m_admin.GetPrinterDefinition(m_sPrinter, m_def); });
        break;
    case Step::Make: {
        // The name may have been taken since it was checked: an existing
        // queue would be changed, not made.
        e = CheckNewName(m_admin, m_sPrinter, m_sNewName);
        // Leaves before m_bMade is set: a queue that already has this name belongs to someone
        // else, and Undo would delete it.
        if (e)
            break;
        // Only the copy gets the new name; m_def stays as it was read.
        presslet::spooler::PrinterDefinition def = m_def;
        def.sName = m_sNewName;
        // Any credentials of the device stay with the server's copy; a
        // definition has none to give.
        e = RunWithCredentials(m_sPrinter, [&] {
            // Cleared inside the request, so that a second try after a question for credentials
            // does not keep the words of the first.
            words.clear();
            return m_admin.AddPrinterFromDefinition(m_sServer, def, words);
        });
        // A refusal half way may still have made the queue.
        m_bMade = true;
        break;
    }
    case Step::MoveJobs:
        // Set before the request, since a move that fails half way may have left some documents on
        // the new queue.
        m_bMoved = true;
        e = RunWithCredentials(m_sPrinter, [&] {
            words.clear();
            return m_admin.MoveJobs(m_sPrinter, m_sNewName, words);
        });
        break;
    case Step::DeleteOld:
        e = DeleteOld(words);
        break;
    // Nothing is done here: the folders belong to the caller, and Run has them renamed through
    // fnFollow.
    case Step::Folders:
        break;
    }
    // The words may be empty, for instance when the name check failed; Undo may then fill in its
    // own.
    if (e != ERROR_SUCCESS) {
        m_sMessage = words;
        m_failed = step;
    }
    return e;
}

namespace {

// The queues of a server with their attribute bits ("\\server", empty for
// this computer's).
std::vector<std::pair<std::string, DWORD>> ServerQueues(const std::string& sServer)
{
    std::vector<std::pair<std::string, DWORD>> out;
    // A copy, because EnumPrintersA takes a pointer to non-const characters.
    std::string server = sServer;
    DWORD cbNeeded = 0, nReturned = 0;
    // The first call has no buffer and only asks for the size. Zero bytes needed, whether for want
    // of queues or because the call failed, gives an empty list.
    EnumPrintersA(PRINTER_ENUM_LOCAL, server.empty() ? nullptr : &server[0], 2, nullptr, 0,
                  &cbNeeded, &nReturned);
    if (cbNeeded == 0)
        return out;
    std::unique_ptr<BYTE[]> buffer(new BYTE[cbNeeded]);
    if (!EnumPrintersA(PRINTER_ENUM_LOCAL, server.empty() ? nullptr : &server[0], 2, buffer.get(),
                       cbNeeded, &cbNeeded, &nReturned))
        return out;
    const auto* entries = reinterpret_cast<const PRINTER_INFO_2*>(buffer.get());
    // The names point into the buffer, which is freed on return, so each is copied into a string
    // of its own.
    for (DWORD i = 0; i < nReturned; ++i)
        if (entries[i].pPrinterName != nullptr)
            out.emplace_back(BareOf(entries[i].pPrinterName), entries[i].Attributes);
    return out;
}

} // namespace

DWORD CPrinterRename::DeleteOld(std::string& words)
{
    using presslet::spooler::RunWithCredentials;
    const std::string oldBare = Lower(BareOf(m_sPrinter));
    auto full = [&](const std::string& bare) {
        return m_sServer.empty() ? bare : m_sServer + "\\" + bare;
    };
    // Deleting a queue takes it out of its classes (and deletes a class it
    // was the last member of) and leaves the server without a default.
    for (const auto& [name, attributes] : ServerQueues(m_sServer)) {
        if (Lower(name) == oldBare) {
            // At this point the flag only says that the default has to be moved; the request
            // follows after the loop.
            m_bDefaultMoved = (attributes & PRINTER_ATTRIBUTE_SERVER_DEFAULT) != 0;
            // Where the user's default only follows the server's, it follows
            // the server's move; a choice of the user's own is made again.
            m_bUserDefault = (attributes & PRINTER_ATTRIBUTE_DEFAULT) != 0 && !m_bDefaultMoved;
            continue;
        }
        if (!(attributes & PRINTER_ATTRIBUTE_CLASS))
            continue;
        std::vector<std::string> members;
        if (m_admin.GetClassMembers(full(name), members) != ERROR_SUCCESS)
            continue;
        // The change is made in a second list, and members keeps the old names for a way back. The
        // new name takes the old one's position: laser, ink becomes colour, ink when laser is
        // renamed to colour.
        std::vector<std::string> renamed = members;
        bool bMember = false;
        for (std::string& m : renamed)
            if (Lower(m) == oldBare) {
                m = m_sNewName;
                bMember = true;
            }
        if (!bMember)
            continue;
        const DWORD e = RunWithCredentials(m_sPrinter, [&] {
            words.clear();
            return m_admin.SetClassMembers(full(name), renamed, words);
        });
        if (e != ERROR_SUCCESS) {
            // The default has not been handed over yet, so the flag is cleared to keep
            // RestoreHandedOver from setting it; only the classes changed so far go back.
            m_bDefaultMoved = false;
            RestoreHandedOver();
            return e;
        }
        // Recorded only after the server accepted the change, so a restore never writes to a class
        // that was left alone.
        m_classes.emplace_back(name, members);
    }
    if (m_bDefaultMoved) {
        const DWORD e = RunWithCredentials(m_sPrinter, [&] {
            words.clear();
            return m_admin.SetServerDefault(m_sNewFull, words);
        });
        if (e != ERROR_SUCCESS) {
            m_bDefaultMoved = false;
            RestoreHandedOver();
            return e;
        }
    }
    // The deletion comes last because it cannot be taken back, while the changes before it can.
    const DWORD e = RunWithCredentials(m_sPrinter, [&] {
        words.clear();
        return m_admin.DeletePrinter(m_sPrinter, words);
    });
    if (e != ERROR_SUCCESS) {
        RestoreHandedOver();
        return e;
    }
    if (m_bUserDefault) {
        // The old name is gone; left alone, the user's default would fall
        // back to the server's.
        CPrinter renamed(m_sNewFull, false);
        // The rename has already succeeded, so e stays ERROR_SUCCESS whatever comes of setting the
        // user's default.
        if (renamed.Open(nullptr)) {
            renamed.GetPrinter();
            renamed.SetAsDefault();
            renamed.Close();
        }
    }
    return e;
}

void CPrinterRename::RestoreHandedOver()
{
    using presslet::spooler::RunWithCredentials;
    // These words are local and dropped, as are the results: the caller reports the error that led
    // here, not one from the way back.
    std::string words;
    if (m_bDefaultMoved) {
        RunWithCredentials(m_sPrinter, [&] { return m_admin.SetServerDefault(m_sPrinter, words); });
        m_bDefaultMoved = false;
    }
    // The saved lists name the old queue, so this is of use only while that queue still exists.
    for (const auto& [name, members] : m_classes) {
        const std::string cls = m_sServer.empty() ? name : m_sServer + "\\" + name;
        RunWithCredentials(m_sPrinter,
                           [&] { return m_admin.SetClassMembers(cls, members, words); });
    }
    // With the list empty and the flag cleared, a second call does nothing.
    m_classes.clear();
}

bool CPrinterRename::Undo()
{
    using presslet::spooler::RunWithCredentials;
    bool ok = true;
    std::string words;
    // The documents go back before the new queue is deleted, as the deletion would take them with
    // it.
    if (m_bMoved) {
        const DWORD e = RunWithCredentials(m_sPrinter, [&] {
            words.clear();
            return m_admin.MoveJobs(m_sNewFull, BareOf(m_sPrinter), words);
        });
        // Nothing may have moved at all; the new queue then has no jobs.
        if (e == ERROR_SUCCESS)
            m_bMoved = false;
    }
    if (m_bMade) {
        const DWORD e = RunWithCredentials(m_sPrinter, [&] {
            words.clear();
            return m_admin.DeletePrinter(m_sNewFull, words);
        });
        // An unknown name counts as undone: Make may have been refused before it made the queue.
        if (e == ERROR_SUCCESS || e == ERROR_INVALID_PRINTER_NAME) {
            m_bMade = false;
        } else {
            ok = false;
            // The words of the step that failed come first; those of the undo are kept only where
            // there are none.
            if (m_sMessage.empty())
                m_sMessage = words;
        }
    }
    return ok;
}

DWORD CPrinterRename::Run(presslet::framework::CWaitWindow* pWindow,
                          const std::function<void(Step, State)>& fnShow,
                          const std::function<void()>& fnFollow)
{
    using presslet::framework::RunWaited;
    using presslet::framework::WaitOptions;
    auto show = [&](Step s, State st) {
        if (fnShow)
            fnShow(s, st);
    };
    WaitOptions options;
    options.pShown = pWindow;
    // A step once begun ends: Cancel waits for it and stops before the next.
    options.bCancellable = false;
    // The result of Undo is not looked at here. The caller still gets the error of the step, and
    // NewQueueLeft tells whether the new queue is still there.
    auto undo = [&](Step upTo, State last) {
        show(upTo, last);
        RunWaited([this] { Undo(); }, options);
        // Only steps before the one that stopped are marked: a failure in MoveJobs marks Make as
        // undone and stays Failed itself. Read changed nothing and keeps its state.
        for (Step made : {Step::Make, Step::MoveJobs})
            if (static_cast<int>(made) < static_cast<int>(upTo))
                show(made, State::Undone);
    };
    for (Step step : {Step::Read, Step::Make, Step::MoveJobs, Step::DeleteOld}) {
        // Asked before each of these steps and not after the last: a Cancel during DeleteOld comes
        // too late once the old queue is gone.
        if (pWindow != nullptr && pWindow->IsCancelled()) {
            undo(step, State::Waiting);
            return ERROR_CANCELLED;
        }
        show(step, State::Running);
        DWORD e = ERROR_SUCCESS;
        // e is captured by reference and read on the next line, which relies on RunWaited
        // returning only when the work has ended.
        RunWaited([this, step, &e] { e = RunStep(step); }, options);
        if (e != ERROR_SUCCESS) {
            undo(step, State::Failed);
            return e;
        }
        show(step, State::Done);
    }
    // The old queue is gone: from here on there is nothing to undo.
    show(Step::Folders, State::Running);
    // Called directly on the thread of Run, not handed to RunWaited like the steps.
    if (fnFollow)
        fnFollow();
    show(Step::Folders, State::Done);
    return ERROR_SUCCESS;
}
