// SPDX-License-Identifier: Apache-2.0
#include "app/PrinterFacts.h"

#include <QCoreApplication>

#include "core/Printer.h"

namespace {

// Copies a printer's state into a plain struct under the printer's lock, then works out from that
// copy whether the printer needs attention and why. One table pairs status bits with their texts
// and feeds both the mask and the wording, so an entry added to it takes effect in both.
// AttentionReason reads only the copied facts, so it needs no lock.
struct ReasonBit {
    DWORD dwBit;
    const char* pszText;
};

// In the order of the status line.
const ReasonBit kReasons[] = {
    {PRINTER_STATUS_DOOR_OPEN, QT_TRANSLATE_NOOP("Alerts", "Door open")},
    {PRINTER_STATUS_ERROR, QT_TRANSLATE_NOOP("Alerts", "Error")},
    {PRINTER_STATUS_NO_TONER, QT_TRANSLATE_NOOP("Alerts", "No Toner")},
    {PRINTER_STATUS_NOT_AVAILABLE, QT_TRANSLATE_NOOP("Alerts", "Not Available")},
    {PRINTER_STATUS_OFFLINE, QT_TRANSLATE_NOOP("Alerts", "Offline")},
    {PRINTER_STATUS_OUT_OF_MEMORY, QT_TRANSLATE_NOOP("Alerts", "Out of memory")},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, QT_TRANSLATE_NOOP("Alerts", "Output bin full")},
    {PRINTER_STATUS_PAGE_PUNT, QT_TRANSLATE_NOOP("Alerts", "Page punt")},
    {PRINTER_STATUS_PAPER_JAM, QT_TRANSLATE_NOOP("Alerts", "Paper Jam")},
    {PRINTER_STATUS_PAPER_OUT, QT_TRANSLATE_NOOP("Alerts", "Paper out")},
    {PRINTER_STATUS_PAPER_PROBLEM, QT_TRANSLATE_NOOP("Alerts", "Paper problem")},
    {PRINTER_STATUS_TONER_LOW, QT_TRANSLATE_NOOP("Alerts", "Toner Low")},
    {PRINTER_STATUS_USER_INTERVENTION, QT_TRANSLATE_NOOP("Alerts", "User Intervention")},
};

// The context "Alerts" must match the one in the QT_TRANSLATE_NOOP marks, or the lookup falls back
// to the English text.
std::string Tr(const char* pszText)
{
    return QCoreApplication::translate("Alerts", pszText).toStdString();
}

} // namespace

PrinterFacts ReadPrinterFacts(CPrinter& printer)
{
    PrinterFacts f;
    CCritSecLock lock(printer.m_cs);
    f.sName = printer.m_sName;
    f.sServer = ServerOfPrinter(f.sName);
    f.bValid = printer.IsValid();
    f.dwStatus = printer.GetPrinterInfo().Status;
    f.cJobs = printer.GetPrinterInfo().cJobs;
    f.bJobError = printer.m_bJobError != FALSE;
    // A null comment leaves sComment empty; a std::string must not be built from a null pointer.
    if (printer.GetPrinterInfo().pComment != nullptr)
        f.sComment = printer.GetPrinterInfo().pComment;
    return f;
}

std::string ServerOfPrinter(const std::string& sPrinter)
{
    if (sPrinter.size() < 3 || sPrinter[0] != '\\' || sPrinter[1] != '\\')
        return std::string();
    // The search starts past the leading pair: in "\\SRV\Laser" it finds index 5, and the 5 - 2 =
    // 3 characters from index 2 are "SRV". With no further backslash the whole rest is the server.
    const size_t n = sPrinter.find('\\', 2);
    return sPrinter.substr(2, n == std::string::npos ? std::string::npos : n - 2);
}

DWORD AttentionStatusMask(bool bTonerLow)
{
    DWORD dwMask = 0;
    for (const ReasonBit& r : kReasons)
        dwMask |= r.dwBit;
    // Toner low stays in the table for its text and is taken out of the mask here.
    if (!bTonerLow)
        dwMask &= ~PRINTER_STATUS_TONER_LOW;
    return dwMask;
}

std::string AttentionReason(const PrinterFacts& facts, bool bTonerLow)
{
    if (!facts.bValid)
        return std::string();
    const DWORD dwBits = facts.dwStatus & AttentionStatusMask(bTonerLow);
    std::string sReason;
    // The table sets the order, not the bit values: door open with paper out gives "Door open,
    // Paper out".
    for (const ReasonBit& r : kReasons) {
        if ((dwBits & r.dwBit) == 0)
            continue;
        if (!sReason.empty())
            sReason += ", ";
        sReason += Tr(r.pszText);
    }
    // The job error is not a status bit, so it is tested apart and comes last; alone, it gets no
    // leading comma.
    if (facts.bJobError) {
        if (!sReason.empty())
            sReason += ", ";
        sReason += Tr(QT_TRANSLATE_NOOP("Alerts", "a job is in error"));
    }
    return sReason;
}
