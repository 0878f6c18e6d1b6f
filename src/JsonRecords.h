// SPDX-License-Identifier: Apache-2.0
// The printer and job records of the terminal modes' JSON (--list --json,
// --monitor --json): display strings beside values a script can use.
// docs/json-output.md describes every field; a change of a field's meaning
// raises kJsonSchemaVersion.
#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "platform/win32/WinSpool.h"

constexpr int kJsonSchemaVersion = 1;

// Where a printer, job or server is reached, for their URIs; empty
// localServer stands for "localhost". URIs are given for the ipp backend
// only: the simulated network has none.
struct JsonUris {
    bool bIpp = false;
    std::string sLocalServer; // "\\host[:port]" of this computer's spooler, or empty
    // Printers whose URI the backend gave (reached directly, not at CUPS's
    // paths): by name; their jobs are that URI and the job's number.
    std::map<std::string, std::string> own;
};

QString JsonText(const std::string& s);

// "2027-01-02T20:29:57Z"; empty for a time the spooler did not give.
QString IsoUtc(const SYSTEMTIME& st);
// The moment now, to the millisecond.
QString IsoUtcNow();

// IPP state names and state-reason keywords for the spooler's status bits.
const char* PrinterStateName(DWORD status);
std::vector<std::string> PrinterStateReasons(DWORD status);
const char* JobStateName(DWORD status);
std::vector<std::string> JobStateReasons(DWORD status);

// null for 0, else {"code", "text"}.
QJsonValue ErrorJson(DWORD dwError);
std::string ErrorText(DWORD dwError);

// "ipp://host:port/" for a server ("\\host:port", or empty for this
// computer); the printer's and job's under it. Empty where there is none.
std::string ServerUri(const JsonUris& uris, const std::string& server);
std::string PrinterUri(const JsonUris& uris, const std::string& printer);
std::string JobUri(const JsonUris& uris, const std::string& printer, DWORD jobId);

struct JsonPrinter {
    std::string sName, sStatus;
    // False when the printer could not be opened or read: no state then.
    bool bRead = false;
    DWORD dwStatus = 0, cJobs = 0, dwError = 0;
    // Its own access rules were asked when it was opened (a listing leaves
    // most of them to the first command).
    bool bAccessAsked = true;
};
QJsonObject PrinterJson(const JsonPrinter& p, const JsonUris& uris);

// A job's record; sStatus, sSize and sSubmitted are the display strings.
QJsonObject JobJson(const JOB_INFO_2& ji, const std::string& sPrinter, const std::string& sStatus,
                    const std::string& sSize, const std::string& sSubmitted, const JsonUris& uris);
