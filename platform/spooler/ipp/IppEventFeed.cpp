// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

namespace {

const char* const kEvents[] = {
    "printer-state-changed", "printer-config-changed", "printer-added",
    "printer-deleted",       "printer-modified",       "job-created",
    "job-completed",         "job-state-changed",      "job-config-changed",
    "job-progress",
};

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

// ---------------------------------------------------------------------------
// The subscription

bool CIppServer::Subscribe(int* ippStatus)
{
    CIppMessage req = NewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, std::string());
    ippAddString(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    ippAddStrings(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  static_cast<int>(sizeof kEvents / sizeof kEvents[0]), nullptr, kEvents);
    ippAddInteger(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  m_options.nLeaseSeconds);
    CIppMessage resp;
    if (Request(std::move(req), "/", &resp, ippStatus) != ERROR_SUCCESS)
        return false;
    int id = 0;
    int lease = m_options.nLeaseSeconds;
    for (ipp_attribute_t* a = ippFirstAttribute(resp.get()); a; a = ippNextAttribute(resp.get())) {
        const char* n = ippGetName(a);
        if (n && !std::strcmp(n, "notify-subscription-id"))
            id = ippGetInteger(a, 0);
        else if (n && !std::strcmp(n, "notify-lease-duration"))
            lease = ippGetInteger(a, 0);
    }
    if (id <= 0)
        return false;
    m_nSubId = id;
    m_nSubIdShared = id;
    m_sSubUser = cupsUser();
    m_feed.Subscribed();
    ++m_nSubsCreated;
    // cupsd does not say in its answer what lease it granted; it may be
    // shorter than the one asked for.
    CIppMessage ask = NewRequest(IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES, std::string());
    ippAddInteger(ask.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    const char* names[] = {"notify-lease-duration"};
    AddRequested(ask.get(), names, 1);
    CIppMessage granted;
    if (Request(std::move(ask), "/", &granted) == ERROR_SUCCESS)
        for (ipp_attribute_t* a = ippFirstAttribute(granted.get()); a;
             a = ippNextAttribute(granted.get())) {
            const char* n = ippGetName(a);
            if (n && !std::strcmp(n, "notify-lease-duration"))
                lease = ippGetInteger(a, 0);
        }
    m_feed.LeaseGranted(lease, Clock::now());
    return true;
}

void CIppServer::CancelSubscription()
{
    if (m_nSubId == 0)
        return;
    CIppMessage req = NewRequest(IPP_OP_CANCEL_SUBSCRIPTION, std::string());
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  m_nSubId);
    Request(std::move(req), "/", nullptr);
    m_nSubId = 0;
    m_nSubIdShared = 0;
    m_bLive = false;
}

void CIppServer::RenewIfDue()
{
    if (!m_feed.RenewDue(Clock::now()))
        return;
    CIppMessage req = NewRequest(IPP_OP_RENEW_SUBSCRIPTION, std::string());
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  m_nSubId);
    ippAddInteger(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  m_options.nLeaseSeconds);
    CIppMessage resp;
    int st = 0;
    DWORD e = Request(std::move(req), "/", &resp, &st);
    if (st == IPP_STATUS_ERROR_NOT_FOUND) {
        LoseSubscription();
        return;
    }
    if (e != ERROR_SUCCESS)
        return;
    ++m_nRenewals;
    int lease = m_feed.Lease();
    for (ipp_attribute_t* a = ippFirstAttribute(resp.get()); a; a = ippNextAttribute(resp.get())) {
        const char* n = ippGetName(a);
        if (n && !std::strcmp(n, "notify-lease-duration"))
            lease = ippGetInteger(a, 0);
    }
    m_feed.LeaseGranted(lease, Clock::now());
}

void CIppServer::LoseSubscription()
{
    // Events were missed: a new subscription, a new read, everyone refreshes.
    m_nSubId = 0;
    m_nSubIdShared = 0;
    m_bLive = false;
    m_bLostEvents = true;
    m_tNextPoll = Clock::now();
}

void CIppServer::Poll()
{
    m_tNextPoll = Clock::now() + std::chrono::milliseconds(m_options.dwPollMs);
    if (WatchCount() == 0) {
        CancelSubscription();
        ClearMirror();
        m_bPollingFallback = false;
        m_bFallbackShared = false;
        return;
    }
    if (m_bRecovered) {
        // Back after it stopped answering: whether cupsd restarted, kept the
        // subscription or brought an older copy of it back, a fresh one has
        // numbers this side knows.
        m_bRecovered = false;
        CancelSubscription();
        m_bLostEvents = true;
    }
    if (m_bPollingFallback && Clock::now() >= m_tRetrySubscribe) {
        int st = 0;
        if (Subscribe(&st)) {
            m_bPollingFallback = false;
            m_bFallbackShared = false;
            m_bLive = false; // read anew under the subscription
            std::fprintf(stderr, "presslet: %s: subscribed again; live updates from events\n",
                         Address().c_str());
        } else {
            m_tRetrySubscribe = Clock::now() + std::chrono::seconds(60);
        }
    }
    if (m_bPollingFallback) {
        PollWithoutSubscription();
        m_tNextPoll = Clock::now() + std::chrono::milliseconds(m_options.dwFallbackMs);
        return;
    }
    if (m_nSubId == 0) {
        int st = 0;
        if (!Subscribe(&st)) {
            // Unavailable is also what an unanswered request reports: like a
            // busy server, that is for now, and the next round asks again.
            const bool forNow =
                st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || st == IPP_STATUS_ERROR_BUSY;
            if (st >= 0x0400 && !forNow) {
                // Refused (too many subscriptions, a policy, none served):
                // live updates go on by reading the server, and the
                // subscription is asked for again now and then.
                m_bPollingFallback = true;
                m_bFallbackShared = true;
                m_tRetrySubscribe = Clock::now() + std::chrono::seconds(60);
                std::fprintf(stderr,
                             "presslet: %s refused a subscription (%s); polling it instead\n",
                             Address().c_str(), ippErrorString(static_cast<ipp_status_t>(st)));
                m_bLive = false;
                m_tNextPoll = Clock::now();
            }
            return;
        }
        m_bLive = false;
    }
    if (!m_bLive) {
        if (!FillMirror(!m_bLostEvents))
            return;
        if (m_bLostEvents) {
            m_bLostEvents = false;
            PostDiscardedAll();
        }
    }
    RenewIfDue();
    if (m_nSubId == 0)
        return;
    CIppMessage req = NewRequest(IPP_OP_GET_NOTIFICATIONS, std::string());
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                  m_nSubId);
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                  m_feed.NextSeq());
    CIppMessage resp;
    int st = 0;
    DWORD e = Request(std::move(req), "/", &resp, &st);
    if (st == IPP_STATUS_ERROR_NOT_FOUND || e == ERROR_ACCESS_DENIED) {
        // Forgotten (a restart, the lease ran out), or no longer ours.
        LoseSubscription();
        return;
    }
    if (e != ERROR_SUCCESS || !resp) {
        // Unanswered: cupsd keeps the subscription (and its numbers) across
        // a restart, or says it is gone once it answers again.
        return;
    }
    std::vector<Event> events;
    bool gap = false;
    ReadEvents(resp.get(), events, gap);
    if (m_feed.TakeNumbersUsedUp()) {
        // A new subscription numbers from 1 again; what happens in between
        // is read from the server, and watchers hear what changed (all of
        // it after a gap).
        if (!gap)
            ApplyEvents(events);
        CancelSubscription();
        m_bLostEvents = m_bLostEvents || gap;
        m_tNextPoll = Clock::now();
        return;
    }
    if (gap) {
        // Events dropped by the server: the subscription goes on from here,
        // the mirror is read anew and everyone refreshes. At once the first
        // time; a server whose numbers never follow on gets a read (and a
        // refresh of every watcher) at a slowing pace, not one after
        // another.
        m_bLive = false;
        m_bLostEvents = true;
        m_tNextPoll = Clock::now() + m_feed.GapPause();
        return;
    }
    m_feed.NoGap();
    ApplyEvents(events);
    m_tNextPoll = Clock::now() + m_feed.NextInterval(events.size());
}

// ---------------------------------------------------------------------------
// Events, in steps: read them, apply what they say to the mirror, read in one
// request each what they do not say, post what changed.

void CIppServer::ReadEvents(ipp_t* response, std::vector<Event>& out, bool& gap)
{
    for (const CIppRecords& r : CIppRecords::Groups(response, IPP_TAG_EVENT_NOTIFICATION)) {
        // A number is one integer from 1 up; without one nobody can tell
        // what was missed, so everything is read anew.
        ipp_attribute_t* number = r.Find("notify-sequence-number");
        if (!number || ippGetValueTag(number) != IPP_TAG_INTEGER || ippGetCount(number) != 1 ||
            ippGetInteger(number, 0) < 1) {
            gap = true;
            continue;
        }
        const int seq = ippGetInteger(number, 0);
        // The last number there is leaves the feed used up: the
        // subscription is made anew once these are applied.
        if (!m_feed.Take(seq))
            gap = true;
        Event ev;
        ev.name = r.String("notify-subscribed-event");
        ev.queue = r.String("printer-name");
        if (ev.queue.empty())
            ev.queue = CIppRecords::QueueFromUri(r.String("notify-printer-uri"));
        ev.queueKey = Lower(ev.queue);
        ev.jobId = static_cast<DWORD>(std::max(0, r.Integer("notify-job-id")));
        ev.jobState = r.Integer("job-state", 3);
        ev.jobReasons = r.Strings("job-state-reasons");
        ev.impressions = r.Integer("job-impressions-completed", -1);
        if (r.Find("printer-state")) {
            ev.hasPrinterState = true;
            ev.printerState = r.Integer("printer-state", 3);
            ev.printerReasons = r.Strings("printer-state-reasons");
        }
        out.push_back(std::move(ev));
    }
}

void CIppServer::ApplyEvents(const std::vector<Event>& events)
{
    std::set<DWORD> toRead, reread;
    std::set<std::string> printersToRead;
    for (const Event& ev : events) {
        if (ev.name.compare(0, 4, "job-") == 0)
            ApplyJobEvent(ev, toRead, reread);
        ApplyPrinterEvent(ev, printersToRead);
    }
    ReadNewJobs(toRead, reread);
    ReadChangedPrinters(printersToRead);
}

void CIppServer::ApplyJobEvent(const Event& ev, std::set<DWORD>& toRead, std::set<DWORD>& reread)
{
    const DWORD id = ev.jobId;

    if (id == 0)
        return;
    auto known = m_jobs.find(id);
    if (CIppStatusMap::IsFinished(ev.jobState)) {
        // Gone from the queue: the event says all there is to say.
        toRead.erase(id);
        reread.erase(id);
        DWORD status = CIppStatusMap::JobStatus(ev.jobState, ev.jobReasons);
        if (known != m_jobs.end()) {
            JobLeft(known->second.queueKey, id, status);
        } else if (m_finishedSeen.insert(id).second) {
            JobData j;
            j.JobId = id;
            j.PrinterName = ev.queue;
            j.Status = status;
            PostGoneJob(ev.queueKey, j);
        }
        if (m_finishedSeen.size() > 20000)
            m_finishedSeen.clear();
        return;
    }
    m_finishedSeen.erase(id);
    if (known == m_jobs.end()) {
        toRead.insert(id); // new, moved in, or back from the finished (restart)
        return;
    }
    if (ev.name == "job-config-changed" ||
        (!ev.queueKey.empty() && ev.queueKey != known->second.queueKey)) {
        reread.insert(id); // its name, priority, hold or queue changed
        return;
    }
    JobEntry e = known->second;
    e.data.Status = CIppStatusMap::JobStatus(ev.jobState, ev.jobReasons);
    if (ev.impressions >= 0) {
        e.data.PagesPrinted = static_cast<DWORD>(ev.impressions);
        // Without a total from the sender, the pages done are the count.
        e.data.TotalPages = std::max(e.data.TotalPages, e.data.PagesPrinted);
    }
    JobSeen(std::move(e));
}

void CIppServer::ApplyPrinterEvent(const Event& ev, std::set<std::string>& toRead)
{
    if (ev.queueKey.empty())
        return;
    if (ev.name == "printer-deleted") {
        toRead.erase(ev.queueKey);
        PrinterGone(ev.queueKey);
        return;
    }
    // A printer event's reasons can lag behind the state it reports: the
    // printers named in one response are read once, together.
    if (ev.name.compare(0, 8, "printer-") == 0 || !MirrorPrinter(ev.queueKey))
        toRead.insert(ev.queueKey);
}

void CIppServer::ReadNewJobs(const std::set<DWORD>& ids, const std::set<DWORD>& reread)
{
    std::set<DWORD> left = reread;
    if (!ids.empty()) {
        std::vector<JobEntry> jobs;
        if (ReadJobs(std::string(), *ids.begin(), jobs) != ERROR_SUCCESS)
            return;
        for (JobEntry& j : jobs) {
            left.erase(j.data.JobId);
            JobSeen(std::move(j));
        }
    }
    // Changes to older jobs are few (someone's command): one read each.
    for (DWORD id : left) {
        JobEntry j;
        DWORD e = ReadOneJob(id, j);
        // Not an answer about the job: it stays as it was.
        if (e == RPC_S_SERVER_UNAVAILABLE || e == ERROR_BAD_NET_RESP)
            return;
        auto known = m_jobs.find(id);
        if (e != ERROR_SUCCESS || (j.data.Status & JOB_STATUS_DELETED)) {
            if (known != m_jobs.end())
                JobLeft(known->second.queueKey, id,
                        e == ERROR_SUCCESS ? j.data.Status : JOB_STATUS_DELETED);
            continue;
        }
        JobSeen(std::move(j));
    }
}

void CIppServer::ReadChangedPrinters(const std::set<std::string>& keys)
{
    if (keys.empty())
        return;
    std::vector<PrinterData> read;
    DWORD e;
    if (keys.size() == 1) {
        const PrinterData* known = MirrorPrinter(*keys.begin());
        e = FetchPrinters(known ? *known->PrinterName : *keys.begin(), read);
        if (e == ERROR_INVALID_PRINTER_NAME) {
            PrinterGone(*keys.begin());
            return;
        }
    } else {
        e = FetchPrinters(std::string(), read);
    }
    if (e != ERROR_SUCCESS)
        return;
    for (PrinterData& p : read) {
        std::string key = Lower(*p.PrinterName);
        if (!keys.count(key))
            continue;
        if (const PrinterData* known = MirrorPrinter(key))
            p.cJobs = known->cJobs; // the mirror counts the jobs itself
        PrinterSeen(key, std::move(p));
    }
}

void CIppServer::PollWithoutSubscription()
{
    // No events: what changed shows by comparing a fresh read with the
    // mirror.
    std::vector<PrinterData> printers;
    std::vector<JobEntry> jobs;
    if (FetchPrinters(std::string(), printers) != ERROR_SUCCESS ||
        ReadJobs(std::string(), 0, jobs) != ERROR_SUCCESS)
        return;
    if (!m_bLive) {
        m_printers.clear();
        m_jobs.clear();
    }
    TakePrinterList(std::move(printers));
    std::set<DWORD> present;
    for (JobEntry& j : jobs) {
        present.insert(j.data.JobId);
        JobSeen(std::move(j));
    }
    EndJobsNotIn(present);
    m_bLive = true;
}

// ---------------------------------------------------------------------------
// The mirror changes, and what watchers are told of it

void CIppServer::TakePrinterList(std::vector<PrinterData> printers)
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

void CIppServer::EndJobsNotIn(const std::set<DWORD>& present)
{
    // Collected first: JobLeft erases from the map being walked.
    std::vector<std::pair<std::string, DWORD>> ended;
    for (const auto& [id, e] : m_jobs)
        if (!present.count(id))
            ended.emplace_back(e.queueKey, id);
    for (const auto& [key, id] : ended)
        JobLeft(key, id, JOB_STATUS_DELETED);
}

void CIppServer::JobSeen(JobEntry e)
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

void CIppServer::JobLeft(std::string queueKey, DWORD id, DWORD status)
{
    auto known = m_jobs.find(id);
    if (known == m_jobs.end())
        return;
    JobData before = known->second.data;
    JobData now = before;
    now.Status = status | JOB_STATUS_DELETED;
    m_jobs.erase(known);
    m_finishedSeen.insert(id);
    AdjustCount(queueKey, -1);
    PostJob(queueKey, now, &before, PRINTER_CHANGE_DELETE_JOB);
}

void CIppServer::AdjustCount(const std::string& queueKey, int delta)
{
    const PrinterData* known = MirrorPrinter(queueKey);
    if (!known)
        return;
    PrinterData p = *known;
    long long n = static_cast<long long>(p.cJobs) + delta;
    p.cJobs = n > 0 ? static_cast<DWORD>(n) : 0;
    PrinterSeen(queueKey, std::move(p));
}

void CIppServer::PrinterSeen(const std::string& queueKey, PrinterData p)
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

void CIppServer::PrinterGone(std::string queueKey)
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
    for (const Watch& w : WatchesOf(queueKey))
        if (w.channel->Filter() & PRINTER_CHANGE_DELETE_PRINTER)
            w.channel->Post(PRINTER_CHANGE_DELETE_PRINTER, {});
}

void CIppServer::PostPrintingJobs(const std::string& queueKey)
{
    if (!Wants(queueKey, JOB_NOTIFY_TYPE))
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

void CIppServer::PostPrinter(const std::string& queueKey, const PrinterData& now,
                             const PrinterData* before, DWORD changeBits)
{
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(PRINTER_NOTIFY_TYPE))
            continue;
        PrinterData a = now, b = before ? *before : PrinterData();
        a.PrinterName = b.PrinterName = w.openName;
        std::string server = ServerPart(w.openName);
        a.ServerName = b.ServerName = server.empty() ? OptString() : OptString(server);
        PostChangedFields(*ch, PRINTER_NOTIFY_TYPE, changeBits, a, before ? &b : nullptr,
                          PrinterFieldItem);
    }
}

void CIppServer::PostJob(const std::string& queueKey, const JobData& now, const JobData* before,
                         DWORD changeBits)
{
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(JOB_NOTIFY_TYPE))
            continue;
        // A job seen for the first time is reported whole, its status first.
        PostChangedFields(*ch, JOB_NOTIFY_TYPE, changeBits, now, before, JobFieldItem);
    }
}

void CIppServer::PostGoneJob(const std::string& queueKey, const JobData& job)
{
    // A job that ended before anyone here knew it: only its status, which
    // says it is gone, so that no one takes it for a new job.
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if ((ch->Filter() & PRINTER_CHANGE_DELETE_JOB) &&
            ch->Wants(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_STATUS))
            ch->Post(PRINTER_CHANGE_DELETE_JOB, {JobFieldItem(job, JOB_NOTIFY_FIELD_STATUS)});
    }
}

void CIppServer::PostDiscardedAll()
{
    std::vector<std::shared_ptr<CNotifyChannel>> channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, v] : m_watches)
            for (const Watch& w : v)
                channels.push_back(w.channel);
    }
    for (const auto& ch : channels)
        ch->PostDiscarded();
}

void CIppServer::MarkDown()
{
    std::vector<std::pair<std::string, Watch>> all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, v] : m_watches)
            for (const Watch& w : v)
                all.emplace_back(key, w);
    }
    for (const auto& [key, w] : all) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & PRINTER_CHANGE_SET_PRINTER) ||
            !ch->Wants(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS))
            continue;
        DWORD status = PRINTER_STATUS_NOT_AVAILABLE;
        if (const PrinterData* p = MirrorPrinter(key))
            status |= p->Status;
        ch->Post(PRINTER_CHANGE_SET_PRINTER,
                 {NotifyItem::Number(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS, 0, status)});
    }
    for (auto& [key, p] : m_printers)
        p.Status |= PRINTER_STATUS_NOT_AVAILABLE;
}

} // namespace presslet::spooler::ipp
