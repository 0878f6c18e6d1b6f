// SPDX-License-Identifier: Apache-2.0
// Installing copies of a printer on its server: the names of each copy, the
// AddPrinter calls and the message of a failure. The tree's "Install Copy of
// this Printer" command runs it between its dialog and its folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WinSpool.h"

// A PRINTER_INFO_2A whose strings it owns: a copy that stays whole while
// the printer it came from changes.
class CPrinterInfoCopy
{
public:
    explicit CPrinterInfoCopy(const PRINTER_INFO_2A& source);
    CPrinterInfoCopy(const CPrinterInfoCopy&) = delete;
    CPrinterInfoCopy& operator=(const CPrinterInfoCopy&) = delete;

    const PRINTER_INFO_2A& Info() const { return m_info; }

private:
    LPSTR Keep(const char* text);

    PRINTER_INFO_2A m_info{};
    std::vector<std::unique_ptr<std::string>> m_strings;
};

class CPrinterCopies
{
public:
    // A name pattern: the name itself when it holds "%u", else the name
    // followed by "_%u".
    static std::string Pattern(const std::string& sName);
    // The pattern with every "%u" replaced by n; any other "%" stays as it
    // is, so a typed name can never act as a format.
    static std::string Format(const std::string& sPattern, unsigned n);
    // "\\SRV\LaserS_0": the server name (none for this computer), a
    // backslash, then the share name, or the printer name when there is none.
    static std::string ShortcutName(const char* pServerName, const std::string& sPrinter,
                                    const std::string& sShare);

    // Installs nCopies copies of source (all other fields are source's).
    // With one copy the names are used as typed; with more, copy i is
    // named by the patterns formatted with i. onInstalled receives each
    // installed copy's shortcut name, made with the share name the spooler
    // reports for the new printer (on CUPS the queue's own name). Stops at the first failure:
    // returns its error (ERROR_DUP_NAME when the spooler gave none) and puts "ERROR(0x%X): %s (%s)"
    // into sMessage, or leaves it empty when the system has no text for the error. Returns 0 when
    // all were installed.
    static DWORD Install(const PRINTER_INFO_2A& source, const std::string& sNewName,
                         const std::string& sShareName, unsigned nCopies,
                         const std::function<void(const std::string&)>& onInstalled,
                         std::string& sMessage);
};
