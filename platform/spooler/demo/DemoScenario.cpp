// SPDX-License-Identifier: Apache-2.0
// Scenario files: one JSON object.
//
//   { "network": "Demo Network",                 optional, the provider name
//     "servers": [ {
//         "name": "ATLAS",                         no backslashes
//         "local": false,                          true: this computer (name ignored)
//         "domain": "VELLOMAR", "comment": "...",
//         "network": "Other Net",                  optional; the top's network when absent
//         "reachable": true, "latencyMs": 0,
//         "credentials": [ { "user": "u", "password": "p" } ],  empty: open to all
//         "printers": [ {
//             "name": "Laser 1", "share": "laser1", "port": "IP_10.0.0.5",
//             "driver": "...", "comment": "...", "location": "...", "sepFile": "...",
//             "printProcessor": "WinPrint", "datatype": "RAW", "parameters": "",
//             "attributes": 0, "priority": 1, "defaultPriority": 1,
//             "startTime": 0, "untilTime": 0, "averagePpm": 0,
//             "status": ["paused", "paperOut"]  or a number,
//             "default": false,                    this computer's default printer
//             "jobs": [ {
//                 "id": 12,                        optional; unique in the network
//                 "document": "...", "user": "...", "machine": "\\\\WS-1",
//                 "notifyName": "...", "datatype": "RAW", "printProcessor": "WinPrint",
//                 "parameters": "", "statusText": "...",
//                 "status": ["printing"] or a number,
//                 "priority": 1, "startTime": 0, "untilTime": 0,
//                 "pages": 3, "pagesPrinted": 1, "size": 123456, "time": 0,
//                 "spoolPages": 0,                 pages still to spool
//                 "submitted": "2026-12-20T05:00:00Z"  or "minutesAgo": 5
//             } ] } ] } ] }
//
// Printer status names: paused error pendingDeletion paperJam paperOut manualFeed
// paperProblem offline ioActive busy printing outputBinFull notAvailable waiting
// processing initializing warmingUp tonerLow noToner pagePunt userIntervention
// outOfMemory doorOpen serverUnknown powerSave. Job status names: paused error
// deleting spooling printing offline paperOut printed deleted blockedDevq
// userIntervention restart complete. Unknown keys and names are errors, so that
// a misspelt key is not silently ignored.
#include "platform/spooler/demo/DemoScenario.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <set>
#include <stdexcept>

namespace presslet::spooler::demo {
namespace {

// Turns a JSON scenario into a CScenario and checks it strictly on the way. FromFile and Builtin
// both end in FromJson, which parses the text and descends through ReadServer, ReadPrinter and
// ReadJob; each of these first rejects unknown keys, then fetches its values through small typed
// readers. A where text grows with the depth, so that an error names its place. A broken rule
// throws ReadError through Fail, and FromJson turns that into false and a message. Rules that span
// several objects, such as unique names and job ids, are checked one level up, where all of them
// are in view.
struct Bit {
    const char* name;
    DWORD bit;
};

// Names are matched exactly, including case; the order of the rows has no effect.
const Bit kPrinterBits[] = {
    {"paused", PRINTER_STATUS_PAUSED},
    {"error", PRINTER_STATUS_ERROR},
    {"pendingDeletion", PRINTER_STATUS_PENDING_DELETION},
    {"paperJam", PRINTER_STATUS_PAPER_JAM},
    {"paperOut", PRINTER_STATUS_PAPER_OUT},
    {"manualFeed", PRINTER_STATUS_MANUAL_FEED},
    {"paperProblem", PRINTER_STATUS_PAPER_PROBLEM},
    {"offline", PRINTER_STATUS_OFFLINE},
    {"ioActive", PRINTER_STATUS_IO_ACTIVE},
    {"busy", PRINTER_STATUS_BUSY},
    {"printing", PRINTER_STATUS_PRINTING},
    {"outputBinFull", PRINTER_STATUS_OUTPUT_BIN_FULL},
    {"notAvailable", PRINTER_STATUS_NOT_AVAILABLE},
    {"waiting", PRINTER_STATUS_WAITING},
    {"processing", PRINTER_STATUS_PROCESSING},
    {"initializing", PRINTER_STATUS_INITIALIZING},
    {"warmingUp", PRINTER_STATUS_WARMING_UP},
    {"tonerLow", PRINTER_STATUS_TONER_LOW},
    {"noToner", PRINTER_STATUS_NO_TONER},
    {"pagePunt", PRINTER_STATUS_PAGE_PUNT},
    {"userIntervention", PRINTER_STATUS_USER_INTERVENTION},
    {"outOfMemory", PRINTER_STATUS_OUT_OF_MEMORY},
    {"doorOpen", PRINTER_STATUS_DOOR_OPEN},
    {"serverUnknown", PRINTER_STATUS_SERVER_UNKNOWN},
    {"powerSave", PRINTER_STATUS_POWER_SAVE},
};

// Kept apart from the printer table because the same word can stand for another bit: paperOut is
// 0x10 for a printer but 0x40 for a job.
const Bit kJobBits[] = {
    {"paused", JOB_STATUS_PAUSED},
    {"error", JOB_STATUS_ERROR},
    {"deleting", JOB_STATUS_DELETING},
    {"spooling", JOB_STATUS_SPOOLING},
    {"printing", JOB_STATUS_PRINTING},
    {"offline", JOB_STATUS_OFFLINE},
    {"paperOut", JOB_STATUS_PAPEROUT},
    {"printed", JOB_STATUS_PRINTED},
    {"deleted", JOB_STATUS_DELETED},
    {"blockedDevq", JOB_STATUS_BLOCKED_DEVQ},
    {"userIntervention", JOB_STATUS_USER_INTERVENTION},
    {"restart", JOB_STATUS_RESTART},
    {"complete", JOB_STATUS_COMPLETE},
};

// Thrown inside the reader only; FromJson turns it into the error text.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Never returns, which lets the readers carry on after a failed test without a return of their
// own.
[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    throw ReadError(where + ": " + what);
}

// Stops at the first key that is not in allowed. A new key has to be added to the caller's list as
// well as read, or files that use it are refused.
void CheckKeys(const QJsonObject& o, std::initializer_list<const char*> allowed,
               const std::string& where)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed)
            if (it.key() == QLatin1String(a))
                ok = true;
        if (!ok)
            Fail(where, "unknown key \"" + it.key().toStdString() + "\"");
    }
}

// A missing key reads as undefined, which is not a string, so this also enforces that the key is
// present. An empty text passes.
std::string Text(const QJsonObject& o, const char* key, const std::string& where)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        Fail(where, std::string("\"") + key + "\" must be a text");
    return v.toString().toStdString();
}

// Missing and null both give nullopt, while an empty text is kept as a value of its own. Other
// types fail inside Text.
OptString OptText(const QJsonObject& o, const char* key, const std::string& where)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return Text(o, key, where);
}

// The text of key, or fallback when it is missing or null.
OptString OptText(const QJsonObject& o, const char* key, const std::string& where,
                  const char* fallback)
{
    OptString s = OptText(o, key, where);
    if (!s)
        s = fallback;
    return s;
}

// Hands read each object of the list under key (nothing when the key is
// missing); an entry is named by where, label and its number from 1.
template <class Read>
void ReadList(const QJsonObject& o, const char* key, const std::string& where,
              const std::string& label, const char* notObject, Read read)
{
    QJsonValue list = o.value(QLatin1String(key));
    // Only a missing key counts as an empty list; null goes on to the next test and fails.
    if (list.isUndefined())
        return;
    if (!list.isArray())
        Fail(where, std::string("\"") + key + "\" must be a list");
    int i = 0;
    for (const QJsonValue& v : list.toArray()) {
        // The label brings its own spaces: "net.json: server 1" with label " printer " becomes
        // "net.json: server 1 printer 2" for the second entry.
        std::string at = where + label + std::to_string(++i);
        if (!v.isObject())
            Fail(at, notObject);
        read(v.toObject(), at);
    }
}

// Returns def without a range check when the key is missing. Unlike in OptText, null does not
// count as missing and fails like any other non-number.
DWORD Number(const QJsonObject& o, const char* key, DWORD def, const std::string& where,
             double max = 4294967295.0)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    // A value that is not a number becomes -1. The range is tested before the cast, because
    // converting a double outside the DWORD range is undefined. The last test catches fractions:
    // 2.5 is cast to 2, which no longer equals 2.5.
    double d = v.toDouble(-1);
    if (!v.isDouble() || d < 0 || d > max || d != static_cast<double>(static_cast<DWORD>(d)))
        Fail(where, std::string("\"") + key + "\" must be a whole number from 0 to " +
                        std::to_string(static_cast<unsigned long long>(max)));
    return static_cast<DWORD>(d);
}

// Only JSON booleans are accepted, so 1, "true" and null all fail.
bool Flag(const QJsonObject& o, const char* key, bool def, const std::string& where)
{
    QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return def;
    if (!v.isBool())
        Fail(where, std::string("\"") + key + "\" must be true or false");
    return v.toBool();
}

template <std::size_t N>
DWORD Status(const QJsonObject& o, const Bit (&table)[N], const std::string& where)
{
    QJsonValue v = o.value(QLatin1String("status"));
    if (v.isUndefined())
        return 0;
    // A number is taken as the raw bit mask, without comparing it with the table, so it can also
    // carry bits that have no name there.
    if (v.isDouble())
        return Number(o, "status", 0, where);
    if (!v.isArray())
        Fail(where, "\"status\" must be a number or a list of status names");
    DWORD bits = 0;
    for (const QJsonValue& e : v.toArray()) {
        // An entry that is not a text becomes an empty string here, which equals no name in the
        // tables, so it is reported as unknown.
        QString s = e.toString();
        bool found = false;
        for (const Bit& b : table)
            if (s == QLatin1String(b.name)) {
                // For a printer, ["paused", "paperOut"] gives 0x1 | 0x10 = 0x11. Naming a status
                // twice changes nothing.
                bits |= b.bit;
                found = true;
            }
        if (!found)
            Fail(where, "unknown status name \"" + s.toStdString() + "\"");
    }
    return bits;
}

// A backslash separates server and printer in a \\server\printer path, so a name that held one
// would make such a path ambiguous.
void CheckName(const std::string& name, const std::string& where)
{
    if (name.empty())
        Fail(where, "the name is empty");
    if (name.find('\\') != std::string::npos || name.find(',') != std::string::npos)
        Fail(where, "a name holds no backslash or comma");
}

SYSTEMTIME ToSystemTime(const QDateTime& t)
{
    // All fields below are taken from the UTC value, so a time given as 07:00+02:00 is stored as
    // 05:00.
    QDateTime u = t.toUTC();
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(u.date().year());
    st.wMonth = static_cast<WORD>(u.date().month());
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME counts Sunday as 0 to Saturday as 6. The
    // remainder turns 7 into 0 and leaves the other days as they are.
    st.wDayOfWeek = static_cast<WORD>(u.date().dayOfWeek() % 7);
    st.wDay = static_cast<WORD>(u.date().day());
    st.wHour = static_cast<WORD>(u.time().hour());
    st.wMinute = static_cast<WORD>(u.time().minute());
    st.wSecond = static_cast<WORD>(u.time().second());
    st.wMilliseconds = static_cast<WORD>(u.time().msec());
    return st;
}

CScenario::Job ReadJob(const QJsonObject& o, const std::string& where, const QDateTime& now)
{
    CheckKeys(o, {"id",       "document",       "user",       "machine",    "notifyName",
                  "datatype", "printProcessor", "parameters", "statusText", "status",
                  "priority", "startTime",      "untilTime",  "pages",      "pagesPrinted",
                  "size",     "time",           "spoolPages", "submitted",  "minutesAgo"},
              where);
    CScenario::Job j;
    JobData& d = j.data;
    // 0 stands for "no id given"; FromJson leaves it out of its search for duplicates, so many
    // jobs can go without one.
    d.JobId = Number(o, "id", 0, where);
    d.Document = OptText(o, "document", where);
    d.UserName = OptText(o, "user", where);
    d.MachineName = OptText(o, "machine", where);
    d.NotifyName = OptText(o, "notifyName", where);
    // Falls back to the job's owner when notifyName is missing or null; an empty text is kept as
    // it is.
    if (!d.NotifyName)
        d.NotifyName = d.UserName;
    d.Datatype = OptText(o, "datatype", where, "RAW");
    d.PrintProcessor = OptText(o, "printProcessor", where, "WinPrint");
    d.Parameters = OptText(o, "parameters", where);
    d.StatusText = OptText(o, "statusText", where);
    d.Status = Status(o, kJobBits, where);
    d.Priority = Number(o, "priority", 1, where, 99);
    // Number knows no lower bound but 0, so a priority of 0 has to be refused separately.
    if (d.Priority < MIN_PRIORITY)
        Fail(where, "\"priority\" must be from 1 to 99");
    // Both times are minutes after midnight, so 1439 is 23:59, the last minute of a day.
    d.StartTime = Number(o, "startTime", 0, where, 1439);
    d.UntilTime = Number(o, "untilTime", 0, where, 1439);
    d.TotalPages = Number(o, "pages", 1, where);
    d.PagesPrinted = Number(o, "pagesPrinted", 0, where);
    // Has to follow the reading of pages, from which the default is worked out: 3 pages without a
    // size give 3 * 24576 = 73728.
    d.Size = Number(o, "size", d.TotalPages * 24576u, where);
    d.Time = Number(o, "time", 0, where);
    j.dwSpoolPages = Number(o, "spoolPages", 0, where);
    QJsonValue sub = o.value(QLatin1String("submitted"));
    // A submitted time wins: minutesAgo is then not even read, though CheckKeys lets both stand
    // together. With neither key, the job counts as submitted one minute before now.
    if (!sub.isUndefined()) {
        QDateTime t = QDateTime::fromString(sub.toString(), Qt::ISODate);
        if (!sub.isString() || !t.isValid())
            Fail(where, "\"submitted\" must be a date and time such as 2026-12-20T05:00:00Z");
        d.Submitted = ToSystemTime(t);
    } else {
        DWORD ago = Number(o, "minutesAgo", 1, where, 5256000);
        // The LL keeps the product signed. With a plain -60 the unsigned DWORD would make it wrap
        // to a large positive number and move the job into the future. For 5 minutes the offset is
        // -300 seconds.
        d.Submitted = ToSystemTime(now.addSecs(-60LL * ago));
    }
    return j;
}

CScenario::Printer ReadPrinter(const QJsonObject& o, const std::string& where, const QDateTime& now)
{
    CheckKeys(o,
              {"name", "share", "port", "driver", "comment", "location", "sepFile",
               "printProcessor", "datatype", "parameters", "attributes", "priority",
               "defaultPriority", "startTime", "untilTime", "averagePpm", "status", "default",
               "jobs"},
              where);
    CScenario::Printer p;
    PrinterData& d = p.data;
    // The name is read and checked before the other values so that their errors can quote it
    // through at, as in: server 1 "ATLAS" printer 2 "Laser 1".
    std::string name = Text(o, "name", where);
    CheckName(name, where);
    std::string at = where + " \"" + name + "\"";
    d.PrinterName = name;
    d.ShareName = OptText(o, "share", at);
    d.PortName = OptText(o, "port", at, "LPT1:");
    d.DriverName = OptText(o, "driver", at, "Generic / Text Only");
    d.Comment = OptText(o, "comment", at);
    d.Location = OptText(o, "location", at);
    d.SepFile = OptText(o, "sepFile", at);
    d.PrintProcessor = OptText(o, "printProcessor", at, "WinPrint");
    d.Datatype = OptText(o, "datatype", at, "RAW");
    d.Parameters = OptText(o, "parameters", at);
    d.Attributes = Number(o, "attributes", PRINTER_ATTRIBUTE_QUEUED, at);
    d.Priority = Number(o, "priority", 1, at, 99);
    d.DefaultPriority = Number(o, "defaultPriority", 1, at, 99);
    d.StartTime = Number(o, "startTime", 0, at, 1439);
    d.UntilTime = Number(o, "untilTime", 0, at, 1439);
    d.AveragePPM = Number(o, "averagePpm", 0, at);
    d.Status = Status(o, kPrinterBits, at);
    p.bDefault = Flag(o, "default", false, at);
    ReadList(o, "jobs", at, " job ", "a job must be an object",
             [&](const QJsonObject& jo, const std::string& jat) {
                 p.jobs.push_back(ReadJob(jo, jat, now));
             });
    return p;
}

CScenario::Server ReadServer(const QJsonObject& o, const std::string& where, const QDateTime& now)
{
    CheckKeys(o,
              {"name", "local", "domain", "network", "comment", "reachable", "latencyMs",
               "credentials", "printers"},
              where);
    CScenario::Server s;
    s.bLocal = Flag(o, "local", false, where);
    std::string at = where;
    // This computer needs no name. One that is given must still be a text, but it skips CheckName
    // and is not quoted in later errors.
    if (!s.bLocal) {
        s.sName = Text(o, "name", where);
        CheckName(s.sName, where);
        at = where + " \"" + s.sName + "\"";
    } else if (o.contains(QLatin1String("name"))) {
        s.sName = Text(o, "name", where);
    }
    s.sDomain = OptText(o, "domain", at).value_or("WORKGROUP");
    s.sComment = OptText(o, "comment", at).value_or("");
    s.sNetwork = OptText(o, "network", at).value_or("");
    s.bReachable = Flag(o, "reachable", true, at);
    s.dwLatencyMs = Number(o, "latencyMs", 0, at, 600000);
    QJsonValue creds = o.value(QLatin1String("credentials"));
    // A missing list and an empty one have the same result, no credentials. Null is refused.
    if (!creds.isUndefined()) {
        if (!creds.isArray())
            Fail(at, "\"credentials\" must be a list");
        for (const QJsonValue& cv : creds.toArray()) {
            if (!cv.isObject())
                Fail(at, "a credential must be an object with \"user\" and \"password\"");
            QJsonObject c = cv.toObject();
            CheckKeys(c, {"user", "password"}, at + " credentials");
            // Both keys are required in each entry. The user must not be empty, but an empty
            // password is accepted.
            std::string user = Text(c, "user", at + " credentials");
            if (user.empty())
                Fail(at + " credentials", "the user name is empty");
            s.credentials.emplace_back(user, Text(c, "password", at + " credentials"));
        }
    }
    // Printer names have to be unique within one server only, hence a new set for each call; two
    // servers may each have a "Laser 1". PrinterName can be dereferenced below because ReadPrinter
    // has filled it or thrown.
    std::set<std::string> names;
    ReadList(o, "printers", at, " printer ", "a printer must be an object",
             [&](const QJsonObject& po, const std::string& pat) {
                 s.printers.push_back(ReadPrinter(po, pat, now));
                 if (!names.insert(*s.printers.back().data.PrinterName).second)
                     Fail(pat, "the printer \"" + *s.printers.back().data.PrinterName +
                                   "\" is named twice");
             });
    return s;
}

// Line and column (both from 1) of a byte offset.
std::pair<int, int> LineColumn(const QByteArray& text, int offset)
{
    int line = 1, col = 1;
    for (int i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

} // namespace

bool CScenario::FromJson(const std::string& json, const std::string& origin, CScenario& out,
                         std::string& error)
{
    QByteArray bytes(json.data(), static_cast<int>(json.size()));
    QJsonParseError pe{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    // Syntax errors are reported here with line and column, since the parser supplies a byte
    // offset. Later errors can name only the object they were found in, because the parsed values
    // carry no position.
    if (pe.error != QJsonParseError::NoError) {
        auto [line, col] = LineColumn(bytes, pe.offset);
        error = origin + ": line " + std::to_string(line) + ", column " + std::to_string(col) +
                ": " + pe.errorString().toStdString();
        return false;
    }
    try {
        if (!doc.isObject())
            Fail(origin, "a scenario is one JSON object");
        QJsonObject top = doc.object();
        CheckKeys(top, {"network", "servers"}, origin);
        // Filled locally and moved to out after the last check, which is what keeps out unchanged
        // when any step before it throws.
        CScenario s;
        s.m_sNetwork = OptText(top, "network", origin).value_or("Demo Network");
        // A missing or null network has already become the default name, so this catches only an
        // explicit empty text.
        if (s.m_sNetwork.empty())
            Fail(origin, "\"network\" is empty");
        QJsonValue servers = top.value(QLatin1String("servers"));
        // The key is required, so a missing one fails here too, but an empty list passes and gives
        // a network without servers.
        if (!servers.isArray())
            Fail(origin, "\"servers\" must be a list");
        // Taken once for the whole file, so that minutesAgo counts from the same instant for all
        // jobs and their relative order holds.
        QDateTime now = QDateTime::currentDateTimeUtc();
        std::set<std::string> names;
        int nLocal = 0;
        int i = 0;
        for (const QJsonValue& sv : servers.toArray()) {
            std::string at = origin + ": server " + std::to_string(++i);
            if (!sv.isObject())
                Fail(at, "a server must be an object");
            s.m_servers.push_back(ReadServer(sv.toObject(), at, now));
            const Server& srv = s.m_servers.back();
            // This computer may be absent but not appear twice. Its name stays out of names, so it
            // cannot clash with that of another server.
            if (srv.bLocal) {
                if (++nLocal > 1)
                    Fail(at, "only one server can be this computer");
                // Having no default printer is allowed; the count only rules out a second one.
                int nDefault = 0;
                for (const Printer& p : srv.printers)
                    nDefault += p.bDefault ? 1 : 0;
                if (nDefault > 1)
                    Fail(at, "only one printer can be the default printer");
            } else {
                for (const Printer& p : srv.printers)
                    if (p.bDefault)
                        Fail(at, "only a printer of this computer can be the default printer");
                if (!names.insert(srv.sName).second)
                    Fail(at, "the server \"" + srv.sName + "\" is named twice");
            }
        }
        // Waits until all servers are read, because ids must be unique across the whole network
        // and not just within one printer's queue. The error can therefore name only the file and
        // the id.
        std::set<DWORD> ids;
        for (const Server& srv : s.m_servers)
            for (const Printer& p : srv.printers)
                for (const Job& j : p.jobs)
                    if (j.data.JobId != 0 && !ids.insert(j.data.JobId).second)
                        Fail(origin,
                             "the job id " + std::to_string(j.data.JobId) + " is used twice");
        out = std::move(s);
        return true;
    } catch (const ReadError& e) {
        error = e.what();
        return false;
    }
}

// The path doubles as the origin that opens each error message. The bytes are passed on with their
// length, so a zero byte in the file does not cut the text short.
bool CScenario::FromFile(const std::string& path, CScenario& out, std::string& error)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) {
        error = path + ": cannot be read (" + f.errorString().toStdString() + ")";
        return false;
    }
    QByteArray bytes = f.readAll();
    return FromJson(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), path,
                    out, error);
}

// Parses the text anew on each call, so any minutesAgo in it counts from the time of that call.
CScenario CScenario::Builtin()
{
    CScenario s;
    std::string error;
    if (!FromJson(BuiltinJson(), "built-in scenario", s, error))
        throw std::logic_error(error); // a fault of this program, caught by the tests
    return s;
}

} // namespace presslet::spooler::demo
