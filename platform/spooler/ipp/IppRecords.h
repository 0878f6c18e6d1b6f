// SPDX-License-Identifier: Apache-2.0
// Attribute groups of IPP responses and their translation into the
// spooler's printer and job records.
#pragma once

#include <cups/cups.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

// One attribute group of a response (a printer, a job or an event).
class CIppRecords
{
public:
    std::map<std::string, ipp_attribute_t*> m_attrs;

    // The groups with the given tag, in response order.
    static std::vector<CIppRecords> Groups(ipp_t* response, ipp_tag_t tag);

    ipp_attribute_t* Find(const char* name) const;
    std::string String(const char* name, const std::string& def = std::string()) const;
    OptString OptionalString(const char* name) const;
    int Integer(const char* name, int def = 0) const;
    bool Boolean(const char* name, bool def = false) const;
    std::vector<std::string> Strings(const char* name) const;

    // The queue a printer or job URI names ("ipp://h/printers/q" -> "q"),
    // with percent escapes undone.
    static std::string QueueFromUri(const std::string& uri);
    // A device URI without any password in its user part.
    static std::string WithoutPassword(const std::string& uri);
    // Minutes after midnight (universal time) of an "HH:MM[:SS]" hold
    // time, or -1.
    static int HoldUntilMinutes(const std::string& holdUntil);
    static SYSTEMTIME SystemTimeFromUnix(long long seconds);

    // Fields of PRINTER_INFO_2 from Get-Printer-Attributes. serverName is
    // empty for the default server; openName is the name the printer was
    // opened by, and becomes pPrinterName.
    void FillPrinter(PrinterData& out, const std::string& serverName,
                     const std::string& openName) const;
    // Fields of JOB_INFO_2 from Get-Job(s)-Attributes (Position is left to
    // the caller).
    void FillJob(JobData& out) const;
};

// The attributes requested for each.
extern const char* const kPrinterAttributes[];
extern const int kPrinterAttributeCount;
extern const char* const kJobAttributes[];
extern const int kJobAttributeCount;

} // namespace presslet::spooler::ipp
