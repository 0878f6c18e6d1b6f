// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppServer.h"

#include <algorithm>
#include <set>

#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Reads. Records are kept as the server names them: PrinterName is the
// queue, ServerName empty; ServePrinter dresses them for a caller.

namespace {

// Jobs asked for in one Get-Jobs, and how far one page reaches back into
// the one before.
constexpr int kJobPage = 1000;
constexpr int kPageOverlap = 50;

// A batch read serves the calls of one burst (opening many printers, the
// platform's size probe and its real call) before the subscription runs.
constexpr auto kBurst = std::chrono::milliseconds(1000);

std::vector<PrinterData> PrintersOf(ipp_t* resp)
{
    std::vector<PrinterData> out;
    for (const CIppRecords& g : CIppRecords::Groups(resp, IPP_TAG_PRINTER)) {
        std::string name = g.String("printer-name");
        if (name.empty())
            continue;
        PrinterData p;
        g.FillPrinter(p, std::string(), name);
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace

DWORD CIppServer::FetchPrinters(const std::string& queue, std::vector<PrinterData>& out)
{
    if (queue.empty()) {
        // The list of a server that has one; the one printer of one that has not.
        if (DWORD e = EnsureKind())
            return e;
        if (m_kind.Get() == CIppServerKind::Kind::Printer) {
            const std::vector<std::string> queues = m_kind.Queues();
            return queues.empty() ? DWORD(ERROR_BAD_DEV_TYPE) : FetchPrinters(queues.front(), out);
        }
    }
    CIppMessage req;
    if (queue.empty()) {
        // No printer-uri: a printer application refuses CUPS-Get-Printers
        // with one, cupsd takes it either way.
        req.reset(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
    } else {
        req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    }
    AddRequested(req.get(), kPrinterAttributes, kPrinterAttributeCount);
    CIppMessage resp;
    DWORD e = RequestFor(queue, std::move(req),
                         queue.empty() ? std::string("/") : QueueResource(queue), &resp);
    if (e != ERROR_SUCCESS)
        return e;
    out = PrintersOf(resp.get());
    // A queue's access rules (its location's or its policy's) that ask for
    // a login mark it; a listing asks those queues at their own resource.
    for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER)) {
        const std::string key = Lower(g.String("printer-name"));
        if (g.Integer("printer-type") & CUPS_PRINTER_AUTHENTICATED)
            m_askLogin.insert(key);
        else
            m_askLogin.erase(key);
    }
    if (!queue.empty() && out.empty())
        return ERROR_INVALID_PRINTER_NAME;
    return ERROR_SUCCESS;
}

DWORD CIppServer::ReadAllPrinters()
{
    std::vector<PrinterData> read;
    DWORD e = FetchPrinters(std::string(), read);
    if (e != ERROR_SUCCESS)
        return e;
    m_mirror.StorePrinters(std::move(read));
    m_tPrintersRead = Clock::now();
    return ERROR_SUCCESS;
}

DWORD CIppServer::ReadOnePrinter(const std::string& queue)
{
    std::vector<PrinterData> read;
    DWORD e = FetchPrinters(queue, read);
    if (e == ERROR_INVALID_PRINTER_NAME)
        m_mirror.ForgetPrinter(Lower(queue));
    if (e != ERROR_SUCCESS)
        return e;
    m_mirror.StorePrinter(std::move(read[0]));
    return ERROR_SUCCESS;
}

namespace {

// A job group names its job by one integer from 1 up; one that does not is
// an answer nobody can use, not a job to leave out.
bool HasJobId(const CIppRecords& g)
{
    ipp_attribute_t* a = g.Find("job-id");
    return a && ippGetValueTag(a) == IPP_TAG_INTEGER && ippGetCount(a) == 1 &&
           ippGetInteger(a, 0) >= 1;
}

CIppMirror::JobEntry EntryOf(const CIppRecords& g)
{
    CIppMirror::JobEntry e;
    g.FillJob(e.data);
    e.queueKey = Lower(e.data.PrinterName.value_or(std::string()));
    e.ippPriority = g.Integer("job-priority", 50);
    return e;
}

} // namespace

DWORD CIppServer::ReadJobPage(const std::string& queue, DWORD firstJobId, int firstIndex,
                              std::vector<JobEntry>& out, int& groups)
{
    groups = 0;
    CIppMessage req = NewRequest(IPP_OP_GET_JOBS, queue);
    if (firstIndex > 1)
        ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-index", firstIndex);
    else if (firstJobId > 0)
        ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id",
                      static_cast<int>(firstJobId));
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", kJobPage);
    AddRequested(req.get(), kJobAttributes, kJobAttributeCount);
    CIppMessage resp;
    DWORD e = RequestFor(queue, std::move(req),
                         queue.empty() ? std::string("/") : QueueResource(queue), &resp);
    if (e != ERROR_SUCCESS)
        return e;
    const bool direct = m_kind.Direct();
    for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_JOB)) {
        if (!HasJobId(g))
            return ERROR_BAD_NET_RESP;
        ++groups;
        out.push_back(EntryOf(g));
        if (direct && !queue.empty()) {
            // Its printer URI names a path, not the printer's name.
            out.back().data.PrinterName = queue;
            out.back().queueKey = Lower(queue);
            out.back().data.JobId = MirrorId(queue, out.back().data.JobId);
        }
    }
    return ERROR_SUCCESS;
}

DWORD CIppServer::ReadJobs(const std::string& queue, DWORD firstJobId, std::vector<JobEntry>& out)
{
    // Job ids rise server-wide, so the new jobs of a tick are those from the
    // lowest. At most kJobPage jobs an answer, so that an answer arrives
    // within the time limit however many jobs the server holds.
    if (queue.empty() && m_kind.Direct()) {
        // No server-wide job list, and job ids are each printer's own: every
        // printer's jobs, whatever their numbers.
        for (const std::string& q : m_kind.Queues()) {
            std::vector<JobEntry> part;
            if (DWORD e = ReadJobs(q, 0, part))
                return e;
            for (JobEntry& j : part) {
                m_jobQueues[j.data.JobId] = q;
                out.push_back(std::move(j));
            }
        }
        return ERROR_SUCCESS;
    }
    std::vector<JobEntry> read;
    int groups = 0;
    DWORD e = ReadJobPage(queue, firstJobId, 1, read, groups);
    if (e != ERROR_SUCCESS)
        return e;
    if (groups == kJobPage && !m_kind.Direct()) {
        // More may follow. cupsd counts first-index across every queue and
        // takes no first-job-id beside it, so the rest is read from the
        // whole server, page by page, and picked here. Pages overlap, lest a
        // job that leaves meanwhile pushes another past a page's edge.
        read.clear();
        const std::string key = Lower(queue);
        std::set<DWORD> seen;
        for (int index = 1;; index += kJobPage - kPageOverlap) {
            std::vector<JobEntry> page;
            e = ReadJobPage(std::string(), 0, index, page, groups);
            if (e != ERROR_SUCCESS)
                return e;
            size_t fresh = 0;
            for (JobEntry& j : page) {
                if (!seen.insert(j.data.JobId).second)
                    continue;
                ++fresh;
                if ((queue.empty() || j.queueKey == key) && j.data.JobId >= firstJobId)
                    read.push_back(std::move(j));
            }
            if (groups != kJobPage)
                break; // the last page, or every job at once
            // A full page with nothing new: the server gives the same jobs
            // whatever the index, and the rest cannot be read.
            if (fresh == 0)
                return ERROR_BAD_NET_RESP;
        }
    }
    for (JobEntry& j : read)
        if (!(j.data.Status & JOB_STATUS_DELETED))
            out.push_back(std::move(j));
    return ERROR_SUCCESS;
}

DWORD CIppServer::ReadOneJob(DWORD jobId, JobEntry& out, const std::string& queue)
{
    if (m_kind.Direct()) {
        // The printer's URI and the job's number on it.
        const std::string q = queue.empty() ? QueueOfJob(jobId) : queue;
        if (q.empty())
            return ERROR_INVALID_PARAMETER;
        CIppMessage req = NewRequest(IPP_OP_GET_JOB_ATTRIBUTES, q);
        ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id",
                      static_cast<int>(RealId(jobId)));
        AddRequested(req.get(), kJobAttributes, kJobAttributeCount);
        CIppMessage resp;
        DWORD e = Request(std::move(req), QueueResource(q), &resp);
        if (e == ERROR_INVALID_PRINTER_NAME)
            return ERROR_INVALID_PARAMETER;
        if (e != ERROR_SUCCESS)
            return e;
        auto groups = CIppRecords::Groups(resp.get(), IPP_TAG_JOB);
        if (groups.empty())
            return ERROR_INVALID_PARAMETER;
        if (!HasJobId(groups[0]))
            return ERROR_BAD_NET_RESP;
        out = EntryOf(groups[0]);
        out.data.PrinterName = q;
        out.queueKey = Lower(q);
        out.data.JobId = MirrorId(q, out.data.JobId);
        return ERROR_SUCCESS;
    }
    CIppMessage req(ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES));
    std::string uri = PrinterUri(std::string()) + "jobs/" + std::to_string(jobId);
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    AddRequested(req.get(), kJobAttributes, kJobAttributeCount);
    CIppMessage resp;
    DWORD e = Request(std::move(req), "/jobs/", &resp);
    if (e == ERROR_INVALID_PRINTER_NAME)
        return ERROR_INVALID_PARAMETER; // no such job
    if (e != ERROR_SUCCESS)
        return e;
    auto groups = CIppRecords::Groups(resp.get(), IPP_TAG_JOB);
    if (groups.empty())
        return ERROR_INVALID_PARAMETER;
    if (!HasJobId(groups[0]))
        return ERROR_BAD_NET_RESP;
    out = EntryOf(groups[0]);
    return ERROR_SUCCESS;
}

bool CIppServer::RereadJob(DWORD jobId)
{
    JobEntry j;
    const DWORD e = ReadOneJob(jobId, j);
    // Not an answer about the job: it stays as it was.
    if (e == RPC_S_SERVER_UNAVAILABLE || e == ERROR_BAD_NET_RESP)
        return false;
    m_mirror.JobRead(jobId, e == ERROR_SUCCESS ? &j : nullptr);
    return true;
}

void CIppServer::RereadJobs(const std::set<DWORD>& ids)
{
    std::set<DWORD> left = ids;
    if (ids.size() > 1 && m_kind.Get() == CIppServerKind::Kind::Cupsd) {
        // At most this many a request: one answer stays small.
        constexpr std::size_t kIdsPerRead = 40;
        std::vector<int> batch;
        for (auto it = ids.begin(); it != ids.end();) {
            batch.clear();
            for (; it != ids.end() && batch.size() < kIdsPerRead; ++it)
                batch.push_back(static_cast<int>(*it));
            CIppMessage req = NewRequest(IPP_OP_GET_JOBS, std::string());
            ippAddIntegers(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-ids",
                           static_cast<int>(batch.size()), batch.data());
            AddRequested(req.get(), kJobAttributes, kJobAttributeCount);
            CIppMessage resp;
            const DWORD e = RequestFor(std::string(), std::move(req), "/", &resp);
            if (e == RPC_S_SERVER_UNAVAILABLE)
                return;
            // Refused (cupsd refuses the whole list when one job is gone
            // from its history): those are read one by one below.
            if (e != ERROR_SUCCESS)
                continue;
            for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_JOB)) {
                if (!HasJobId(g))
                    break;
                JobEntry j = EntryOf(g);
                const DWORD id = j.data.JobId;
                // Only what was asked: a server that ignores job-ids lists
                // other jobs, whose state this turn's events have told.
                if (std::find(batch.begin(), batch.end(), static_cast<int>(id)) != batch.end() &&
                    left.erase(id))
                    m_mirror.JobRead(id, &j);
            }
        }
    }
    for (DWORD id : left)
        if (!RereadJob(id))
            return;
}

bool CIppServer::FillMirror(bool tellDifferences)
{
    std::vector<PrinterData> printers;
    std::vector<JobEntry> jobs;
    if (FetchPrinters(std::string(), printers) != ERROR_SUCCESS ||
        ReadJobs(std::string(), 0, jobs) != ERROR_SUCCESS)
        return false;
    m_mirror.Fill(std::move(printers), std::move(jobs), tellDifferences);
    return true;
}

PrinterData CIppServer::ServePrinter(const PrinterData& p, const std::string& openName)
{
    PrinterData out = p;
    std::string server = CIppName::ServerPart(openName);
    out.PrinterName = openName;
    out.ServerName = server.empty() ? OptString() : OptString(server);
    if (!server.empty())
        out.Attributes = (out.Attributes & ~PRINTER_ATTRIBUTE_LOCAL) | PRINTER_ATTRIBUTE_NETWORK;
    if (m_bDefault) {
        auto d = DefaultDestination();
        if (d && Lower(*d) == Lower(p.PrinterName.value_or(std::string())))
            out.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Calls

DWORD CIppServer::GetPrinter(const std::string& queue, const std::string& openName,
                             PrinterData& out)
{
    return Call([&] {
        const std::string key = Lower(queue);
        bool fresh = m_mirror.Live() || Clock::now() - m_tPrintersRead < kBurst;
        const PrinterData* p = fresh ? m_mirror.Printer(key) : nullptr;
        if (!p) {
            // Several printers asked for within a burst: read them all at once.
            bool burst = Clock::now() - m_tLastMiss < kBurst;
            m_tLastMiss = Clock::now();
            DWORD e = burst ? ReadAllPrinters() : ReadOnePrinter(queue);
            if (e != ERROR_SUCCESS)
                return e;
            p = m_mirror.Printer(key);
            if (!p)
                return DWORD(ERROR_INVALID_PRINTER_NAME);
            if (!burst && !m_mirror.Live())
                m_tPrintersRead = Clock::time_point(); // one read serves one call
        }
        out = ServePrinter(*p, openName);
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::EnumPrinters(const std::string& serverName, std::vector<PrinterData>& out)
{
    return Call([&] {
        if (!m_mirror.Live()) {
            DWORD e = ReadAllPrinters();
            if (e != ERROR_SUCCESS)
                return e;
        }
        for (const auto& [key, p] : m_mirror.Printers()) {
            const std::string& name = *p.PrinterName;
            out.push_back(ServePrinter(p, serverName.empty() ? name : serverName + "\\" + name));
        }
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::EnumJobs(const std::string& queue, DWORD firstJob, DWORD noJobs,
                           std::vector<JobData>& out)
{
    return Call([&] {
        const std::string key = Lower(queue);
        std::vector<JobEntry> read;
        std::vector<const JobEntry*> jobs;
        if (m_mirror.Live() && m_mirror.Printer(key)) {
            jobs = m_mirror.QueueJobs(key);
        } else {
            DWORD e = ReadQueueJobs(queue, read);
            if (e != ERROR_SUCCESS)
                return e;
            for (const JobEntry& j : read)
                jobs.push_back(&j);
            if (!m_mirror.Live()) {
                // A printing job shows its printer's trouble: the record
                // must be current, as one read in the burst is.
                if (Clock::now() - m_tPrintersRead >= kBurst)
                    ReadOnePrinterIfPrinting(queue, read);
                m_mirror.StoreQueueJobs(key, read);
            }
        }
        for (std::size_t i = firstJob; i < jobs.size() && out.size() < noJobs; ++i) {
            JobData j = jobs[i]->data;
            j.JobId = RealId(j.JobId);
            j.PrinterName = queue;
            j.Position = static_cast<DWORD>(i + 1);
            m_mirror.ServeJob(j, key);
            out.push_back(std::move(j));
        }
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::ReadQueueJobs(const std::string& queue, std::vector<JobEntry>& out)
{
    // Several queues' jobs asked for within a burst (a listing of every
    // printer, a start-up before the subscription runs): the server's jobs
    // are read at once, and each queue takes its own from that read while
    // it is fresh. cupsd answers in queue order, server-wide as well.
    const auto now = Clock::now();
    const bool burst = now - m_tLastJobsMiss < kBurst;
    m_tLastJobsMiss = now;
    if (burst && now - m_tJobsRead >= kBurst) {
        std::vector<JobEntry> all;
        DWORD e = ReadJobs(std::string(), 0, all);
        if (e != ERROR_SUCCESS)
            return e;
        m_serverJobs.swap(all);
        m_tJobsRead = Clock::now();
    }
    if (Clock::now() - m_tJobsRead >= kBurst)
        return ReadJobs(queue, 0, out);
    const std::string key = Lower(queue);
    for (const JobEntry& j : m_serverJobs)
        if (j.queueKey == key)
            out.push_back(j);
    return ERROR_SUCCESS;
}

void CIppServer::ReadOnePrinterIfPrinting(const std::string& queue,
                                          const std::vector<JobEntry>& jobs)
{
    for (const JobEntry& j : jobs)
        if (j.data.Status & JOB_STATUS_PRINTING) {
            ReadOnePrinter(queue);
            return;
        }
}

DWORD CIppServer::GetJob(const std::string& queue, DWORD jobId, JobData& out)
{
    return Call([&] {
        const std::string key = Lower(queue);
        const DWORD id = MirrorId(queue, jobId);
        const JobEntry* known = m_mirror.Live() ? m_mirror.Job(id) : nullptr;
        JobEntry e;
        if (known) {
            e = *known;
        } else {
            DWORD r = ReadOneJob(id, e, queue);
            if (r != ERROR_SUCCESS)
                return r;
            if (!m_mirror.Live() && (e.data.Status & JOB_STATUS_PRINTING))
                ReadOnePrinter(e.data.PrinterName.value_or(queue));
        }
        if (e.queueKey != key)
            return DWORD(ERROR_INVALID_PARAMETER); // a job of another printer
        out = e.data;
        out.JobId = jobId;
        out.PrinterName = queue;
        out.Position = m_mirror.Position(key, id);
        m_mirror.ServeJob(out, key);
        return DWORD(ERROR_SUCCESS);
    });
}

} // namespace presslet::spooler::ipp
