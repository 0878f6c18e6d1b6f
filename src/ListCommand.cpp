// SPDX-License-Identifier: Apache-2.0
#include "src/ListCommand.h"

#include <strings.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include "Shared/include/Job.h"
#include "core/Printer.h"
#include "core/PrinterEnum.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Mpr.h"
#include "platform/win32/SpoolerBackend.h"
#include "src/JsonRecords.h"
#include "src/TerminalText.h"

namespace {

// Lists the active spooler's printers and their jobs on a stream, as a text table or one JSON
// document, and turns failures into an exit code. RunList reads this computer first, then the
// servers CollectServers finds. For each server, ReadServer gets the printer names and ReadPrinter
// fills one record per printer with its queue. A JsonUris object is passed through these reads:
// ReadPrinter adds the URIs the backend gives, and the JSON records are built from it later. The
// collected records are gone through once more at the end for the error lines.
struct ListedJob {
    DWORD id = 0;
    std::string document, user, status, size, submitted;
    QJsonObject json;
};

struct ListedPrinter {
    std::string name, status;
    DWORD jobs = 0;
    DWORD error = 0;
    // The spooler's status bits, when the printer was read.
    bool bRead = false;
    DWORD dwStatus = 0;
    // Its own access rules were asked at open (a listing leaves most to the
    // first command).
    bool bAccessAsked = true;
    std::vector<ListedJob> queue;
};

struct ListedServer {
    std::string name; // "\\host", or empty for this computer
    DWORD error = 0;  // the enumeration's
    std::vector<ListedPrinter> printers;
};

// Servers of the network, found by walking its containers.
void CollectServers(NETRESOURCEA* parent, std::vector<std::string>& servers, int depth)
{
    // The first call has depth 0, so five levels (0 to 4) are enumerated and a container found at
    // level 4 is not opened. The limit also ends the walk if containers refer back to each other.
    if (depth > 4)
        return;
    HANDLE hEnum = nullptr;
    if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, parent, &hEnum) != NO_ERROR)
        return;
    std::vector<BYTE> buffer(16384);
    for (;;) {
        // Both values are overwritten by the call, so they are set anew on each pass. 0xFFFFFFFF
        // asks for as many entries as the buffer holds.
        DWORD count = 0xFFFFFFFF;
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD rc = WNetEnumResourceA(hEnum, &count, buffer.data(), &size);
        // Here the call has put the size it needs into size. The larger buffer is used to ask
        // again for the same entries, so none are skipped.
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(size);
            continue;
        }
        // The normal end of the list and a real error both leave the loop here. Names found so far
        // stay in servers, and the handle is still closed below.
        if (rc != NO_ERROR)
            break;
        auto* items = reinterpret_cast<NETRESOURCEA*>(buffer.data());
        // Owned copies of the names, so the records stay valid while we
        // descend.
        std::vector<NETRESOURCEA> records(items, items + count);
        std::vector<std::string> remote;
        for (const auto& r : records)
            remote.push_back(r.lpRemoteName ? r.lpRemoteName : "");
        for (DWORD i = 0; i < count; ++i) {
            NETRESOURCEA r = records[i];
            r.lpRemoteName = remote[i].data();
            // These pointers still lead into the enumeration buffer. With them null, the nested
            // open gets no string but the owned remote name.
            r.lpLocalName = r.lpComment = r.lpProvider = nullptr;
            // A server is recorded and not descended into, so its shares are never walked. Other
            // entries matter only if they can contain something.
            if (r.dwDisplayType == RESOURCEDISPLAYTYPE_SERVER)
                servers.push_back(remote[i]);
            else if (r.dwUsage & RESOURCEUSAGE_CONTAINER)
                CollectServers(&r, servers, depth + 1);
        }
    }
    WNetCloseEnum(hEnum);
}

// The printer names of a server ("" for this computer); the error of the
// enumeration, 0 when it answered.
DWORD EnumPrinterNames(const std::string& server, std::vector<std::string>& names)
{
    std::string arg = server;
    const DWORD flags = server.empty() ? PRINTER_ENUM_LOCAL : PRINTER_ENUM_NAME;
    DWORD needed = 0, returned = 0;
    // The first call offers no buffer and is expected to fail with the size in needed. Success
    // means there is nothing to return, and an error other than a short buffer is the server's
    // real answer.
    if (EnumPrintersA(flags, arg.empty() ? nullptr : arg.data(), 2, nullptr, 0, &needed, &returned))
        return 0; // nothing to list
    DWORD dwError = GetLastError();
    if (dwError != ERROR_INSUFFICIENT_BUFFER)
        return dwError;
    std::vector<BYTE> buffer(needed);
    // The records and the strings they point to share this buffer, so the names are copied out
    // before it goes away. If this second call fails, names is left as it was.
    if (!EnumPrintersA(flags, arg.empty() ? nullptr : arg.data(), 2, buffer.data(), needed, &needed,
                       &returned))
        return GetLastError();
    auto* info = reinterpret_cast<PRINTER_INFO_2*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        if (info[i].pPrinterName)
            names.push_back(info[i].pPrinterName);
    return 0;
}

// Reads one printer and its queue. On a failure the record comes back early with error set and an
// empty queue, so callers test error before they trust the job list.
ListedPrinter ReadPrinter(const std::string& name, JsonUris& uris)
{
    ListedPrinter out;
    out.name = name;
    CPrinter printer(name, TRUE);
    if (printer.IsValid())
        printer.GetPrinter();
    // Validity is tested again because GetPrinter ran in between. The printer's own URI must be in
    // uris before the loop below, since JobJson builds the job's record from the same map.
    if (printer.IsValid()) {
        if (std::string own = presslet::spooler::PrinterOwnUri(printer.GetHandle()); !own.empty())
            uris.own[name] = std::move(own);
        out.bAccessAsked = !presslet::spooler::PrinterAccessDeferred(printer.GetHandle());
    }
    out.status = printer.GetStatusText();
    if (out.status.empty())
        out.status = "Ready";
    if (!printer.IsValid()) {
        out.error = printer.m_dwLastError;
        return out;
    }
    out.jobs = printer.GetPrinterInfo().cJobs;
    out.bRead = true;
    out.dwStatus = printer.GetPrinterInfo().Status;
    CPrinterJobs jobs(name);
    const DWORD n = jobs.GetCount();
    // Jobs that could not be read are said so, not listed as none.
    if (jobs.m_dwLastError != 0) {
        // bRead is already true here, so the printer keeps its state and job count in JSON
        // although its queue could not be read.
        out.error = jobs.m_dwLastError;
        return out;
    }
    const JOB_INFO_2* info = nullptr;
    // The loop ends at the count or at the first record that is not delivered, whichever comes
    // first. CJob is filled from that record to get the same display texts as elsewhere.
    for (DWORD i = 0; i < n && jobs.GetNextJobInfo(&info); ++i) {
        CJob job(printer, 0xFFFFFFFF);
        job.InitFrom(*info);
        const JOB_INFO_2& ji = job.GetJobInfo();
        ListedJob j;
        j.id = ji.JobId;
        j.document = ji.pDocument ? ji.pDocument : "";
        j.user = ji.pUserName ? ji.pUserName : "";
        j.status = job.GetStatusText();
        if (j.status.empty())
            j.status = "Queued";
        j.size = FormatJobSize(ji.Size);
        j.submitted = job.GetSubmittedText();
        j.json = JobJson(ji, name, j.status, j.size, j.submitted, uris);
        out.queue.push_back(std::move(j));
    }
    return out;
}

// Printers are read even if they fail one by one. Only a failed enumeration sets the server's own
// error, and then the printer list is empty.
ListedServer ReadServer(const std::string& server, JsonUris& uris)
{
    ListedServer out;
    out.name = server;
    std::vector<std::string> names;
    out.error = EnumPrinterNames(server, names);
    for (const std::string& name : names)
        out.printers.push_back(ReadPrinter(name, uris));
    return out;
}

std::string ServerTitle(const ListedServer& s, const std::string& computer)
{
    return s.name.empty() ? "This computer (" + computer + ")" : s.name;
}

void WriteText(std::ostream& out, const ListedServer& s, const std::string& computer)
{
    {
        out << "\n"
            << (s.name.empty() ? std::string() : "Server ") << VisibleText(ServerTitle(s, computer))
            << "\n";
        if (s.error != 0) {
            out << "  " << ErrorText(s.error) << "\n";
            return;
        }
        if (s.printers.empty())
            out << "  (no printers)\n";
        for (const ListedPrinter& p : s.printers) {
            // A width holds for the next value only, so it is set again for each column, and
            // longer text is not cut. A status of "Ready" gets 35 spaces to fill 40 columns, while
            // a name of 40 characters moves the rest of its row by 6.
            out << "  " << std::left << std::setw(34) << VisibleText(p.name) << " " << std::setw(40)
                << VisibleText(p.status);
            // The error takes the place of the job count, and the queue is skipped because
            // ReadPrinter leaves it empty in this case.
            if (p.error != 0) {
                out << " (" << ErrorText(p.error) << ")\n";
                continue;
            }
            out << " jobs: " << p.jobs << "\n";
            for (const ListedJob& j : p.queue)
                out << "      #" << std::left << std::setw(5) << j.id << " " << std::setw(28)
                    << VisibleText(j.document) << " " << std::setw(10) << VisibleText(j.user) << " "
                    << std::setw(28) << VisibleText(j.status) << " " << std::setw(11) << j.size
                    << " " << VisibleText(j.submitted) << "\n";
        }
    }
}

void WriteJson(std::ostream& out, const presslet::spooler::CSpoolerBackend& backend,
               const std::vector<ListedServer>& servers, const std::string& computer,
               const JsonUris& uris)
{
    QJsonArray jsonServers;
    for (const ListedServer& s : servers) {
        QJsonArray printers;
        for (const ListedPrinter& p : s.printers) {
            QJsonArray jobs;
            for (const ListedJob& j : p.queue)
                jobs.append(j.json);
            JsonPrinter facts;
            facts.sName = p.name;
            facts.sStatus = p.status;
            facts.bRead = p.bRead;
            facts.dwStatus = p.dwStatus;
            facts.cJobs = p.jobs;
            facts.dwError = p.error;
            facts.bAccessAsked = p.bAccessAsked;
            QJsonObject printer = PrinterJson(facts, uris);
            // PrinterJson knows nothing of the queue, so the jobs are added to its object here. A
            // printer without jobs, or with an error, gets an empty array.
            printer.insert("jobs", jobs);
            printers.append(printer);
        }
        QJsonObject server{{"name", JsonText(s.name.empty() ? computer : s.name)},
                           {"thisComputer", s.name.empty()},
                           {"error", ErrorJson(s.error)},
                           {"printers", printers}};
        // The key is left out when there is no URI, instead of being written as an empty string.
        if (const std::string uri = ServerUri(uris, s.name); !uri.empty())
            server.insert("uri", JsonText(uri));
        jsonServers.append(server);
    }
    const QJsonObject root{
        {"schemaVersion", kJsonSchemaVersion},
        {"listedAt", IsoUtcNow()},
        {"spooler",
         QJsonObject{{"name", backend.Name()}, {"description", JsonText(backend.Description())}}},
        {"servers", jsonServers}};
    out << QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace

int RunList(const ListOptions& options)
{
    std::ostream& out = options.pOut != nullptr ? *options.pOut : std::cout;
    std::ostream& err = options.pErr != nullptr ? *options.pErr : std::cerr;
    auto* backend = presslet::spooler::ActiveBackend();
    if (!backend) {
        err << "presslet: no spooler backend\n";
        return kExitFailure;
    }

    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    GetComputerNameA(computer, &cch);

    // A listing only reads: a queue's own access check waits for a command,
    // so that the requests do not grow with the queues.
    struct ListingOpens {
        presslet::spooler::CSpoolerBackend* p;
        ~ListingOpens() { p->SetListingOpens(false); }
    } listing{backend};
    // The guard above is declared first, so the setting is taken back on any way out of the
    // function. It has to be on before the first printer is opened.
    backend->SetListingOpens(true);

    // This computer's spooler first; when it is a server of the network, it
    // is listed under that server's name and only there.
    // The table goes out server by server as they are read; JSON at the end.
    if (!options.bJson) {
        out << "Spooler: " << backend->Name() << " (" << VisibleText(backend->Description())
            << ")\n";
        if (std::string(backend->Name()) == "demo")
            out << "This is a simulated print network: no real printer is reached.\n";
        out.flush();
    }
    std::vector<ListedServer> servers;
    // The text is written before the record is moved away. Both modes keep the record, because the
    // exit code is worked out from servers at the end.
    const auto add = [&](ListedServer server) {
        if (!options.bJson) {
            WriteText(out, server, computer);
            out.flush();
        }
        servers.push_back(std::move(server));
    };
    const std::string localServer = backend->LocalServerName();
    JsonUris uris;
    uris.bIpp = std::string(backend->Name()) == "ipp";
    uris.sLocalServer = localServer;
    ListedServer local = ReadServer(std::string(), uris);
    // The read used the empty name, which stands for this computer. The backend's server name is
    // put in afterwards, so it affects the title and URI but not how the printers were enumerated.
    local.name = localServer;
    add(std::move(local));

    std::vector<std::string> names;
    CollectServers(nullptr, names, 0);
    const std::string self = std::string("\\\\") + computer;
    for (const auto& name : names) {
        // On a computer named DESK the entry "\\desk" is skipped, since case is ignored. The
        // second test does the same for the name the backend gives its own server.
        if (strcasecmp(name.c_str(), self.c_str()) == 0 ||
            strcasecmp(name.c_str(), localServer.c_str()) == 0)
            continue;
        add(ReadServer(name, uris));
    }
    if (options.bJson) {
        WriteJson(out, *backend, servers, computer, uris);
        out.flush();
    }

    bool bNoAnswer = false, bRefused = false, bNoList = false;
    for (const ListedServer& s : servers) {
        const std::string title = VisibleText(ServerTitle(s, computer));
        if (s.error != 0) {
            err << "presslet: " << title << ": " << ErrorText(s.error) << "\n";
            // A server's error falls into one of three groups: no readable list, refusal, or, for
            // whatever is left, no answer.
            bNoList |= IsNoPrinterList(s.error);
            bNoAnswer |= !IsRefusal(s.error) && !IsNoPrinterList(s.error);
            bRefused |= IsRefusal(s.error);
        }
        for (const ListedPrinter& p : s.printers) {
            // Other printer errors appear in the listing but give no line here and do not change
            // the exit code.
            if (!IsRefusal(p.error) && !IsNoAnswer(p.error))
                continue;
            err << "presslet: " << VisibleText(p.name) << ": " << ErrorText(p.error) << "\n";
            bNoAnswer |= IsNoAnswer(p.error);
            bRefused |= IsRefusal(p.error);
        }
    }
    // The order is the ranking: if one server did not answer and another refused, the result is
    // kExitNoAnswer.
    if (bNoAnswer)
        return kExitNoAnswer;
    if (bRefused)
        return kExitAccessDenied;
    return bNoList ? kExitNoPrinterList : kExitOk;
}
