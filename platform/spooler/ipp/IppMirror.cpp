// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppMirror.h"

#include <algorithm>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

// ---------------------------------------------------------------------------
// What the mirror holds

void CIppMirror::Clear()
{
    m_bLive = false;
    m_printers.clear();
    m_jobs.clear();
    m_finishedSeen.clear();
    m_accessible.clear();
}

const PrinterData* CIppMirror::Printer(const std::string& queueKey) const
{
    auto it = m_printers.find(queueKey);
    return it == m_printers.end() ? nullptr : &it->second;
}

const CIppMirror::JobEntry* CIppMirror::Job(DWORD jobId) const
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? nullptr : &it->second;
}

std::vector<const CIppMirror::JobEntry*> CIppMirror::QueueJobs(const std::string& queueKey) const
{
    std::vector<const JobEntry*> out;
    for (const auto& [id, e] : m_jobs)
        if (e.queueKey == queueKey)
            out.push_back(&e);
    // Queue order: higher priority first, then the older job.
    std::stable_sort(out.begin(), out.end(), [](const JobEntry* a, const JobEntry* b) {
        return a->ippPriority > b->ippPriority;
    });
    return out;
}

DWORD CIppMirror::Position(const std::string& queueKey, DWORD jobId) const
{
    if (!m_bLive)
        return JOB_POSITION_UNSPECIFIED;
    auto me = m_jobs.find(jobId);
    if (me == m_jobs.end())
        return JOB_POSITION_UNSPECIFIED;
    DWORD ahead = 0;
    for (const auto& [id, e] : m_jobs)
        if (e.queueKey == queueKey && (e.ippPriority > me->second.ippPriority ||
                                       (e.ippPriority == me->second.ippPriority && id < jobId)))
            ++ahead;
    return ahead + 1;
}

void CIppMirror::ServeJob(JobData& j, const std::string& queueKey) const
{
    const PrinterData* p = Printer(queueKey);
    if (!p)
        return;
    if (j.Status & JOB_STATUS_PRINTING)
        j.Status = (j.Status & ~CIppStatusMap::PrinterDerivedJobBits()) |
                   CIppStatusMap::JobStatusFromPrinter(p->Status);
}

bool CIppMirror::KnownAccessible(const std::string& queueKey) const
{
    return m_bLive && m_accessible.count(queueKey) && Printer(queueKey);
}

// ---------------------------------------------------------------------------
// Reads kept before it is live

void CIppMirror::StorePrinters(std::vector<PrinterData> printers)
{
    m_printers.clear();
    for (PrinterData& p : printers)
        StorePrinter(std::move(p));
}

void CIppMirror::StorePrinter(PrinterData p)
{
    std::string key = Lower(*p.PrinterName);
    m_printers[key] = std::move(p);
}

void CIppMirror::ForgetPrinter(const std::string& queueKey)
{
    m_printers.erase(queueKey);
}

void CIppMirror::StoreQueueJobs(const std::string& queueKey, const std::vector<JobEntry>& jobs)
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();)
        it = it->second.queueKey == queueKey ? m_jobs.erase(it) : std::next(it);
    for (const JobEntry& j : jobs)
        m_jobs[j.data.JobId] = j;
}

// ---------------------------------------------------------------------------
// Whole answers

void CIppMirror::Fill(std::vector<PrinterData> printers, std::vector<JobEntry> jobs,
                      bool tellDifferences)
{
    std::map<std::string, DWORD> counts;
    for (const JobEntry& j : jobs)
        ++counts[j.queueKey];
    // What callers were told before the subscription ran may have changed
    // since: watchers of those queues hear the difference. The rest is
    // stored as it comes (one job at a time through JobSeen would cost the
    // square of the server's jobs).
    std::set<std::string> told;
    if (tellDifferences)
        for (const auto& [id, e] : m_jobs)
            told.insert(e.queueKey);
    else
        m_jobs.clear();
    m_bLive = true;
    std::set<DWORD> present;
    for (JobEntry& j : jobs) {
        const DWORD id = j.data.JobId;
        present.insert(id);
        if (told.count(j.queueKey))
            JobSeen(std::move(j));
        else
            m_jobs[id] = std::move(j);
    }
    EndJobsNotIn(std::string(), present);
    NumberJobs();
    for (PrinterData& p : printers)
        p.cJobs = counts[Lower(*p.PrinterName)];
    TakePrinterList(std::move(printers));
}

void CIppMirror::Compare(std::vector<PrinterData> printers, std::vector<JobEntry> jobs)
{
    if (!m_bLive) {
        m_printers.clear();
        m_jobs.clear();
    }
    m_bLive = true; // the jobs taken get their queue positions
    // The mirror counts the jobs itself: each job the answer brings or lacks
    // moves its queue's count, so a printer starts from the jobs the mirror
    // holds, not from the server's count, which has the new ones already.
    std::map<std::string, DWORD> held;
    for (const auto& [id, e] : m_jobs)
        ++held[e.queueKey];
    for (PrinterData& p : printers)
        p.cJobs = held[Lower(*p.PrinterName)];
    TakePrinterList(std::move(printers));
    TakeJobList(std::string(), std::move(jobs));
}

void CIppMirror::TakePrinterList(std::vector<PrinterData> printers)
{
    std::set<std::string> listed;
    for (PrinterData& p : printers) {
        std::string key = Lower(*p.PrinterName);
        listed.insert(key);
        PrinterSeen(key, std::move(p));
    }
    std::vector<std::string> gone;
    for (const auto& [key, p] : m_printers)
        if (!listed.count(key))
            gone.push_back(key);
    for (const auto& key : gone)
        PrinterGone(key);
}

void CIppMirror::TakeJobList(const std::string& queueKey, std::vector<JobEntry> jobs)
{
    std::set<DWORD> present;
    for (JobEntry& j : jobs) {
        present.insert(j.data.JobId);
        JobSeen(std::move(j));
    }
    EndJobsNotIn(queueKey, present);
}

void CIppMirror::EndJobsNotIn(const std::string& queueKey, const std::set<DWORD>& present)
{
    // Collected first: JobLeft erases from the map being walked.
    std::vector<std::pair<std::string, DWORD>> ended;
    for (const auto& [id, e] : m_jobs)
        if ((queueKey.empty() || e.queueKey == queueKey) && !present.count(id))
            ended.emplace_back(e.queueKey, id);
    for (const auto& [key, id] : ended)
        JobLeft(key, id, JOB_STATUS_DELETED);
}

void CIppMirror::NumberJobs()
{
    std::map<std::string, std::vector<JobEntry*>> byQueue;
    for (auto& [id, e] : m_jobs)
        byQueue[e.queueKey].push_back(&e); // in id order
    for (auto& [key, v] : byQueue) {
        std::stable_sort(v.begin(), v.end(), [](const JobEntry* a, const JobEntry* b) {
            return a->ippPriority > b->ippPriority;
        });
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i]->data.Position = static_cast<DWORD>(i + 1);
    }
}

// ---------------------------------------------------------------------------
// Single changes

void CIppMirror::JobSeen(JobEntry e)
{
    const DWORD id = e.data.JobId;
    auto known = m_jobs.find(id);
    if (known != m_jobs.end() && known->second.queueKey != e.queueKey) {
        // Moved (lpmove): gone from one queue, new on the other.
        JobLeft(known->second.queueKey, id, JOB_STATUS_DELETED);
        known = m_jobs.end();
    }
    const bool isNew = known == m_jobs.end();
    const std::string key = e.queueKey;
    JobData before = isNew ? JobData() : known->second.data;
    m_jobs[id] = e;
    if (isNew)
        AdjustCount(key, +1);
    e.data.Position = Position(key, id);
    ServeJob(e.data, key);
    m_jobs[id].data = e.data; // as told, printer-derived bits included
    PostJob(key, e.data, isNew ? nullptr : &before,
            isNew ? PRINTER_CHANGE_ADD_JOB : PRINTER_CHANGE_SET_JOB);
}

void CIppMirror::JobLeft(std::string queueKey, DWORD jobId, DWORD status)
{
    auto known = m_jobs.find(jobId);
    if (known == m_jobs.end())
        return;
    JobData before = known->second.data;
    JobData now = before;
    now.Status = status | JOB_STATUS_DELETED;
    m_jobs.erase(known);
    m_finishedSeen.insert(jobId);
    AdjustCount(queueKey, -1);
    PostJob(queueKey, now, &before, PRINTER_CHANGE_DELETE_JOB);
}

void CIppMirror::JobRead(DWORD jobId, const JobEntry* read)
{
    if (!read || (read->data.Status & JOB_STATUS_DELETED)) {
        if (const JobEntry* known = Job(jobId))
            JobLeft(known->queueKey, jobId, read ? read->data.Status : JOB_STATUS_DELETED);
        return;
    }
    JobSeen(*read);
}

void CIppMirror::JobFinished(DWORD jobId, const std::string& queue, DWORD status)
{
    if (const JobEntry* known = Job(jobId)) {
        JobLeft(known->queueKey, jobId, status);
    } else if (m_finishedSeen.insert(jobId).second) {
        JobData j;
        j.JobId = jobId;
        j.PrinterName = queue;
        j.Status = status;
        PostGoneJob(Lower(queue), j);
    }
    if (m_finishedSeen.size() > 20000)
        m_finishedSeen.clear();
}

void CIppMirror::AdjustCount(const std::string& queueKey, int delta)
{
    const PrinterData* known = Printer(queueKey);
    if (!known)
        return;
    PrinterData p = *known;
    long long n = static_cast<long long>(p.cJobs) + delta;
    p.cJobs = n > 0 ? static_cast<DWORD>(n) : 0;
    PrinterSeen(queueKey, std::move(p));
}

void CIppMirror::PrinterSeen(const std::string& queueKey, PrinterData p)
{
    auto known = m_printers.find(queueKey);
    if (known == m_printers.end()) {
        m_printers[queueKey] = p;
        PostPrinter(queueKey, p, nullptr, PRINTER_CHANGE_SET_PRINTER);
        return;
    }
    PrinterData before = known->second;
    known->second = p;
    PostPrinter(queueKey, p, &before, PRINTER_CHANGE_SET_PRINTER);
    if (p.Status != before.Status)
        PostPrintingJobs(queueKey);
}

void CIppMirror::PrinterRead(const std::string& queueKey, PrinterData p)
{
    if (const PrinterData* known = Printer(queueKey))
        p.cJobs = known->cJobs;
    PrinterSeen(queueKey, std::move(p));
}

void CIppMirror::PrinterGone(std::string queueKey)
{
    if (!m_printers.count(queueKey))
        return;
    std::vector<DWORD> ids;
    for (const auto& [id, e] : m_jobs)
        if (e.queueKey == queueKey)
            ids.push_back(id);
    for (DWORD id : ids)
        JobLeft(queueKey, id, JOB_STATUS_DELETED);
    m_printers.erase(queueKey);
    for (const CIppWatchers::Watch& w : m_watchers.Of(queueKey))
        if (w.channel->Filter() & PRINTER_CHANGE_DELETE_PRINTER)
            w.channel->Post(PRINTER_CHANGE_DELETE_PRINTER, {});
}

void CIppMirror::MarkDown()
{
    for (const auto& [key, w] : m_watchers.All()) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & PRINTER_CHANGE_SET_PRINTER) ||
            !ch->Wants(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS))
            continue;
        DWORD status = PRINTER_STATUS_NOT_AVAILABLE;
        if (const PrinterData* p = Printer(key))
            status |= p->Status;
        ch->Post(PRINTER_CHANGE_SET_PRINTER,
                 {NotifyItem::Number(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS, 0, status)});
    }
    for (auto& [key, p] : m_printers)
        p.Status |= PRINTER_STATUS_NOT_AVAILABLE;
}

// ---------------------------------------------------------------------------
// What watchers are told

namespace {

bool SameItem(const NotifyItem& a, const NotifyItem& b)
{
    return a.bBuffer == b.bBuffer && a.bNullBuffer == b.bNullBuffer &&
           a.adwData[0] == b.adwData[0] && a.adwData[1] == b.adwData[1] && a.buffer == b.buffer;
}

// Posts the channel's fields of one type that differ from before (all of
// them when there is no before).
template <class Data>
void PostChangedFields(CNotifyChannel& ch, WORD type, DWORD changeBits, const Data& now,
                       const Data* before, NotifyItem (*fieldItem)(const Data&, WORD))
{
    std::vector<NotifyItem> items;
    for (WORD f : ch.Fields(type)) {
        NotifyItem item = fieldItem(now, f);
        if (before && SameItem(item, fieldItem(*before, f)))
            continue;
        items.push_back(std::move(item));
    }
    if (!items.empty())
        ch.Post(changeBits, std::move(items));
}

} // namespace

void CIppMirror::PostPrintingJobs(const std::string& queueKey)
{
    if (!m_watchers.Wants(queueKey, JOB_NOTIFY_TYPE))
        return;
    for (const JobEntry* e : QueueJobs(queueKey)) {
        if (!(e->data.Status & JOB_STATUS_PRINTING))
            continue;
        JobData now = e->data;
        ServeJob(now, queueKey);
        JobData before = e->data;
        m_jobs[now.JobId].data = now;
        PostJob(queueKey, now, &before, PRINTER_CHANGE_SET_JOB);
    }
}

void CIppMirror::PostPrinter(const std::string& queueKey, const PrinterData& now,
                             const PrinterData* before, DWORD changeBits) const
{
    for (const CIppWatchers::Watch& w : m_watchers.Of(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(PRINTER_NOTIFY_TYPE))
            continue;
        PrinterData a = now, b = before ? *before : PrinterData();
        a.PrinterName = b.PrinterName = w.openName;
        std::string server = CIppName::ServerPart(w.openName);
        a.ServerName = b.ServerName = server.empty() ? OptString() : OptString(server);
        PostChangedFields(*ch, PRINTER_NOTIFY_TYPE, changeBits, a, before ? &b : nullptr,
                          PrinterFieldItem);
    }
}

void CIppMirror::PostJob(const std::string& queueKey, const JobData& now, const JobData* before,
                         DWORD changeBits) const
{
    for (const CIppWatchers::Watch& w : m_watchers.Of(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(JOB_NOTIFY_TYPE))
            continue;
        // A job seen for the first time is reported whole, its status first.
        JobData a = now, b = before ? *before : JobData();
        a.JobId &= m_dwIdMask;
        b.JobId &= m_dwIdMask;
        PostChangedFields(*ch, JOB_NOTIFY_TYPE, changeBits, a, before ? &b : nullptr, JobFieldItem);
    }
}

void CIppMirror::PostGoneJob(const std::string& queueKey, const JobData& job) const
{
    // A job that ended before anyone here knew it: only its status, which
    // says it is gone, so that no one takes it for a new job.
    for (const CIppWatchers::Watch& w : m_watchers.Of(queueKey)) {
        const auto& ch = w.channel;
        if ((ch->Filter() & PRINTER_CHANGE_DELETE_JOB) &&
            ch->Wants(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_STATUS)) {
            JobData j = job;
            j.JobId &= m_dwIdMask;
            ch->Post(PRINTER_CHANGE_DELETE_JOB, {JobFieldItem(j, JOB_NOTIFY_FIELD_STATUS)});
        }
    }
}

} // namespace presslet::spooler::ipp
