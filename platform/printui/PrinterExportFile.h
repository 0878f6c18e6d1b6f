// SPDX-License-Identifier: Apache-2.0
// The file Export Printers writes and Import Printers reads: printer and
// class definitions as text of our own (docs/printer-export.md). Writing
// never fails; reading refuses a file it cannot take whole, naming the
// first line at fault.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/SpoolerAdmin.h"

namespace presslet::printui {

// The format's version as the header line gives it. A reader takes every
// minor version of its major one (what it does not know it ignores) and
// refuses a newer major one.
constexpr int kPrinterFileMajor = 1;
constexpr int kPrinterFileMinor = 0;

// The suffix the console gives the files it writes.
constexpr const char* kPrinterFileSuffix = "printers";

struct PrinterFileProblem {
    int nLine = 0; // 1 for the first line; 0 when no line is to blame
    std::string sText;
};

// The file's text for defs, printers before classes, each in the order
// given. A device address is written without any password in it (and the
// definition then says its credentials were dropped).
std::string WritePrinterFile(const std::vector<spooler::PrinterDefinition>& defs);

// Reads text into out; false with problem set when the file is not one of
// ours, is cut short or has a line this version cannot take. Lines it
// passes over (keys and sections of a later minor version) go to
// *pIgnored when given.
bool ReadPrinterFile(const std::string& text, std::vector<spooler::PrinterDefinition>& out,
                     PrinterFileProblem& problem,
                     std::vector<PrinterFileProblem>* pIgnored = nullptr);

// "Line 12: ..." in the user's language.
std::string PrinterFileProblemText(const PrinterFileProblem& problem);

// One value as the file carries it, and back; false for a bad escape.
std::string EscapePrinterFileValue(const std::string& value);
bool UnescapePrinterFileValue(const std::string& text, std::string& out);

} // namespace presslet::printui
