// SPDX-License-Identifier: Apache-2.0
#include "src/JsonRecords.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrl>

#include "platform/win32/Kernel.h"

namespace {

// Turns printer and job data into JSON objects with IPP-style states, reasons and addresses.
// Status bits are looked up in keyword tables for the reasons, while the single state word comes
// from tests in a fixed order of precedence. The URI functions take a printer name apart and
// rebuild it as an ipp address, or return empty text when none applies. PrinterJson and JobJson
// join these pieces and leave out the keys that have no value.
struct BitName {
    DWORD bit;
    const char* keyword;
};

// The nearest IPP keyword of each status bit, without severity suffix.
const BitName kPrinterReasons[] = {
    {PRINTER_STATUS_PAUSED, "paused"},
    {PRINTER_STATUS_ERROR, "other"},
    {PRINTER_STATUS_PAPER_JAM, "media-jam"},
    {PRINTER_STATUS_PAPER_OUT, "media-empty"},
    {PRINTER_STATUS_MANUAL_FEED, "media-needed"},
    {PRINTER_STATUS_PAPER_PROBLEM, "media-path-failure"},
    {PRINTER_STATUS_OFFLINE, "offline"},
    {PRINTER_STATUS_IO_ACTIVE, "connecting-to-device"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, "output-area-full"},
    {PRINTER_STATUS_NOT_AVAILABLE, "shutdown"},
    {PRINTER_STATUS_WAITING, "hold-new-jobs"},
    {PRINTER_STATUS_WARMING_UP, "warming-up"},
    {PRINTER_STATUS_TONER_LOW, "toner-low"},
    {PRINTER_STATUS_NO_TONER, "toner-empty"},
    {PRINTER_STATUS_OUT_OF_MEMORY, "spool-area-full"},
    {PRINTER_STATUS_DOOR_OPEN, "door-open"},
    {PRINTER_STATUS_POWER_SAVE, "sleep"},
};

// Table order is output order. Two bits share a keyword, which AddOnce reduces to one entry. The
// error and printed bits are missing because their keyword depends on both together;
// JobStateReasons adds it at the end.
const BitName kJobReasons[] = {
    {JOB_STATUS_PAUSED, "job-hold-until-specified"},
    {JOB_STATUS_SPOOLING, "job-incoming"},
    {JOB_STATUS_PRINTING, "job-printing"},
    {JOB_STATUS_DELETING, "processing-to-stop-point"},
    {JOB_STATUS_BLOCKED_DEVQ, "printer-stopped"},
    {JOB_STATUS_OFFLINE, "service-off-line"},
    {JOB_STATUS_PAPEROUT, "resources-are-not-ready"},
    {JOB_STATUS_USER_INTERVENTION, "resources-are-not-ready"},
};

void AddOnce(std::vector<std::string>& list, const char* keyword)
{
    for (const std::string& k : list)
        if (k == keyword)
            return;
    list.emplace_back(keyword);
}

QJsonArray Array(const std::vector<std::string>& list)
{
    QJsonArray a;
    for (const std::string& s : list)
        a.append(JsonText(s));
    return a;
}

// The server part of a printer name: "\\host[:port]\queue" gives
// "host[:port]" and "queue"; a bare name is this computer's.
void Split(const std::string& printer, std::string& server, std::string& queue)
{
    server.clear();
    queue = printer;
    if (printer.compare(0, 2, "\\\\") != 0)
        return;
    // The search starts behind the two leading backslashes. "\\srv:631\laser" gives "srv:631" and
    // "laser", while "\\srv" gives "srv" and an empty queue.
    const size_t slash = printer.find('\\', 2);
    server = printer.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    queue = slash == std::string::npos ? std::string() : printer.substr(slash + 1);
}

std::string Authority(const JsonUris& uris, const std::string& server)
{
    std::string host = server;
    // An empty server means this computer, for which the configured local server is used if it has
    // the "\\host" form.
    if (host.empty() && uris.sLocalServer.compare(0, 2, "\\\\") == 0)
        host = uris.sLocalServer.substr(2);
    // A host that begins with '/' is a path, not a network name, so it cannot stand in an address.
    if (host.empty() || host[0] == '/')
        host = "localhost";
    return host;
}

std::string Encoded(const std::string& s)
{
    // Encoding keeps the queue one path segment: "Laser 2/A" becomes "Laser%202%2FA".
    return QUrl::toPercentEncoding(JsonText(s)).toStdString();
}

} // namespace

QString JsonText(const std::string& s)
{
    // The length is passed along, so a zero byte inside the text does not end it.
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

QString IsoUtc(const SYSTEMTIME& st)
{
    // Year 0 marks a time that was not set. The fields are taken as UTC, and milliseconds are
    // dropped: "2024-03-05T14:07:09Z".
    if (st.wYear == 0)
        return QString();
    const QDateTime t(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond),
                      Qt::UTC);
    return t.isValid() ? t.toString(Qt::ISODate) : QString();
}

QString IsoUtcNow()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

const char* PrinterStateName(DWORD status)
{
    // Paused outranks the busy bits, so a printer that is paused while still printing reads
    // "stopped". Conditions such as a paper jam do not change the state and show only among the
    // reasons.
    if (status & PRINTER_STATUS_PAUSED)
        return "stopped";
    if (status & (PRINTER_STATUS_PRINTING | PRINTER_STATUS_PROCESSING | PRINTER_STATUS_BUSY))
        return "processing";
    return "idle";
}

std::vector<std::string> PrinterStateReasons(DWORD status)
{
    std::vector<std::string> out;
    for (const BitName& b : kPrinterReasons)
        if (status & b.bit)
            AddOnce(out, b.keyword);
    return out;
}

const char* JobStateName(DWORD status)
{
    // Deleted is tested first, as it ends the job: with an error it is "aborted" even if printed,
    // with only the printed bit "completed", otherwise "canceled".
    if (status & JOB_STATUS_DELETED) {
        if (status & JOB_STATUS_ERROR)
            return "aborted";
        return status & JOB_STATUS_PRINTED ? "completed" : "canceled";
    }
    if (status & JOB_STATUS_PRINTED)
        return "completed";
    // A hold outranks printing, so a job with both bits reads "pending-held".
    if (status & JOB_STATUS_PAUSED)
        return "pending-held";
    if (status & JOB_STATUS_PRINTING)
        return status & JOB_STATUS_BLOCKED_DEVQ ? "processing-stopped" : "processing";
    return "pending";
}

std::vector<std::string> JobStateReasons(DWORD status)
{
    std::vector<std::string> out;
    for (const BitName& b : kJobReasons)
        if (status & b.bit)
            AddOnce(out, b.keyword);
    // An error changes what printed means: both bits give "job-completed-with-errors", printed
    // alone gives "job-completed-successfully".
    if (status & JOB_STATUS_ERROR)
        AddOnce(out,
                status & JOB_STATUS_PRINTED ? "job-completed-with-errors" : "aborted-by-system");
    else if (status & JOB_STATUS_PRINTED)
        AddOnce(out, "job-completed-successfully");
    return out;
}

std::string ErrorText(DWORD dwError)
{
    char text[256] = "";
    // A result of 0 means no text was produced, and the bare number is given instead.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError,
                       0, text, sizeof text, nullptr) == 0)
        return "error " + std::to_string(dwError);
    std::string s = text;
    // System messages end in a line break, which would split the one-line reports this text goes
    // into.
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

QJsonValue ErrorJson(DWORD dwError)
{
    // Success is JSON null, so the key can stay in the record and be tested simply.
    if (dwError == 0)
        return QJsonValue::Null;
    // A DWORD above 0x7FFFFFFF would not fit an int, hence the 64-bit number.
    return QJsonObject{{"code", static_cast<qint64>(dwError)},
                       {"text", JsonText(ErrorText(dwError))}};
}

std::string ServerUri(const JsonUris& uris, const std::string& server)
{
    if (!uris.bIpp)
        return std::string();
    const std::string name = server.compare(0, 2, "\\\\") == 0 ? server.substr(2) : server;
    return "ipp://" + Authority(uris, name) + "/";
}

std::string PrinterUri(const JsonUris& uris, const std::string& printer)
{
    if (!uris.bIpp)
        return std::string();
    // An address listed for this exact printer name goes before one built from the name.
    if (auto it = uris.own.find(printer); it != uris.own.end())
        return it->second;
    std::string server, queue;
    Split(printer, server, queue);
    // A name with a server but no queue has no printer address.
    if (queue.empty())
        return std::string();
    return "ipp://" + Authority(uris, server) + "/printers/" + Encoded(queue);
}

std::string JobUri(const JsonUris& uris, const std::string& printer, DWORD jobId)
{
    if (!uris.bIpp || jobId == 0)
        return std::string();
    if (auto it = uris.own.find(printer); it != uris.own.end())
        return it->second + "/" + std::to_string(jobId);
    std::string server, queue;
    Split(printer, server, queue);
    return "ipp://" + Authority(uris, server) + "/jobs/" + std::to_string(jobId);
}

QJsonObject PrinterJson(const JsonPrinter& p, const JsonUris& uris)
{
    QJsonObject o{{"name", JsonText(p.sName)},
                  {"status", JsonText(p.sStatus)},
                  {"jobCount", static_cast<qint64>(p.cJobs)},
                  {"error", ErrorJson(p.dwError)}};
    // Without a status that was read, the state keys are left out; a status of 0 would otherwise
    // read as "idle".
    if (p.bRead) {
        o.insert("state", PrinterStateName(p.dwStatus));
        o.insert("stateReasons", Array(PrinterStateReasons(p.dwStatus)));
        o.insert("accessAsked", p.bAccessAsked);
    }
    if (const std::string uri = PrinterUri(uris, p.sName); !uri.empty())
        o.insert("uri", JsonText(uri));
    return o;
}

QJsonObject JobJson(const JOB_INFO_2& ji, const std::string& sPrinter, const std::string& sStatus,
                    const std::string& sSize, const std::string& sSubmitted, const JsonUris& uris)
{
    // Document and user may be null and become empty text, because a std::string cannot be made
    // from a null pointer. Size appears twice, as display text and as a number of bytes.
    QJsonObject o{{"id", static_cast<qint64>(ji.JobId)},
                  {"printer", JsonText(sPrinter)},
                  {"document", JsonText(ji.pDocument ? ji.pDocument : "")},
                  {"user", JsonText(ji.pUserName ? ji.pUserName : "")},
                  {"status", JsonText(sStatus)},
                  {"state", JobStateName(ji.Status)},
                  {"stateReasons", Array(JobStateReasons(ji.Status))},
                  {"size", JsonText(sSize)},
                  {"sizeBytes", static_cast<qint64>(ji.Size)},
                  {"submitted", JsonText(sSubmitted)},
                  {"pagesPrinted", static_cast<qint64>(ji.PagesPrinted)},
                  {"totalPages", static_cast<qint64>(ji.TotalPages)}};
    // An unset or invalid time drops this key, while the display text in "submitted" stays.
    if (const QString at = IsoUtc(ji.Submitted); !at.isEmpty())
        o.insert("submittedAt", at);
    if (const std::string uri = JobUri(uris, sPrinter, ji.JobId); !uri.empty())
        o.insert("uri", JsonText(uri));
    return o;
}
