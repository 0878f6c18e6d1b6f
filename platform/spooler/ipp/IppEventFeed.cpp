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
// A printer application's system object names its printers' comings and
// goings as IPP's system service does.
const char* const kSystemEvents[] = {
    "printer-state-changed", "printer-config-changed", "printer-created",   "printer-deleted",
    "job-created",           "job-completed",          "job-state-changed", "job-config-changed",
    "job-progress",
};

} // namespace

// ---------------------------------------------------------------------------
// The subscription

bool CIppServer::Subscribe(int* ippStatus)
{
    if (DWORD e = EnsureKind()) {
        if (ippStatus)
            *ippStatus = e == ERROR_BAD_DEV_TYPE ? IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED
                                                 : IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        return false;
    }
    if (!OffersSubscriptions()) {
        // A printer that lists no subscriptions is not asked for one: it is
        // followed by polling from the start.
        if (ippStatus)
            *ippStatus = IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED;
        return false;
    }
    const bool system = m_kind.Get() == CIppServerKind::Kind::Application;
    std::string resource;
    CIppMessage req = SubscriptionRequest(system ? IPP_OP_CREATE_SYSTEM_SUBSCRIPTIONS
                                                 : IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS,
                                          resource);
    ippAddString(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    if (system)
        ippAddStrings(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                      static_cast<int>(sizeof kSystemEvents / sizeof kSystemEvents[0]), nullptr,
                      kSystemEvents);
    else
        ippAddStrings(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                      static_cast<int>(sizeof kEvents / sizeof kEvents[0]), nullptr, kEvents);
    ippAddInteger(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  m_options.nLeaseSeconds);
    CIppMessage resp;
    if (Request(std::move(req), resource, &resp, ippStatus) != ERROR_SUCCESS)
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
    CIppMessage ask = SubscriptionRequest(IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES, resource);
    ippAddInteger(ask.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
    const char* names[] = {"notify-lease-duration"};
    AddRequested(ask.get(), names, 1);
    CIppMessage granted;
    if (Request(std::move(ask), resource, &granted) == ERROR_SUCCESS)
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
    std::string resource;
    CIppMessage req = SubscriptionRequest(IPP_OP_CANCEL_SUBSCRIPTION, resource);
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  m_nSubId);
    Request(std::move(req), resource, nullptr);
    m_nSubId = 0;
    m_nSubIdShared = 0;
    m_mirror.SetLive(false);
}

void CIppServer::RenewIfDue()
{
    if (!m_feed.RenewDue(Clock::now()))
        return;
    std::string resource;
    CIppMessage req = SubscriptionRequest(IPP_OP_RENEW_SUBSCRIPTION, resource);
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id",
                  m_nSubId);
    ippAddInteger(req.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  m_options.nLeaseSeconds);
    CIppMessage resp;
    int st = 0;
    DWORD e = Request(std::move(req), resource, &resp, &st);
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
    m_mirror.SetLive(false);
    m_bLostEvents = true;
    m_tNextPoll = Clock::now();
}

void CIppServer::Poll()
{
    m_tNextPoll = Clock::now() + std::chrono::milliseconds(m_options.dwPollMs);
    if (WatchCount() == 0) {
        StopFollowing();
        return;
    }
    if (m_bRecovered)
        ForgetSubscriptionAfterOutage();
    if (m_bPollingFallback)
        RetrySubscriptionIfDue();
    if (m_bPollingFallback) {
        PollWithoutSubscription();
        m_tNextPoll = Clock::now() + std::chrono::milliseconds(m_options.dwFallbackMs);
        return;
    }
    if (m_nSubId == 0 && !SubscribeOrFallBack())
        return;
    if (!m_mirror.Live() && !ReadMirrorWhole())
        return;
    RenewIfDue();
    if (m_nSubId == 0)
        return;
    CIppMessage resp;
    if (GetNotifications(resp))
        TakeNotifications(resp.get());
}

void CIppServer::StopFollowing()
{
    CancelSubscription();
    m_mirror.Clear();
    m_feed.ForgetRereads();
    m_bPollingFallback = false;
    m_bFallbackShared = false;
}

void CIppServer::ForgetSubscriptionAfterOutage()
{
    // Back after it stopped answering: whether cupsd restarted, kept the
    // subscription or brought an older copy of it back, a fresh one has
    // numbers this side knows.
    m_bRecovered = false;
    CancelSubscription();
    m_bLostEvents = true;
}

void CIppServer::RetrySubscriptionIfDue()
{
    if (Clock::now() < m_tRetrySubscribe)
        return;
    int st = 0;
    if (!Subscribe(&st)) {
        m_tRetrySubscribe = Clock::now() + std::chrono::seconds(60);
        return;
    }
    m_bPollingFallback = false;
    m_bFallbackShared = false;
    m_mirror.SetLive(false); // read anew under the subscription
    std::fprintf(stderr, "presslet: %s: subscribed again; live updates from events\n",
                 Address().c_str());
}

bool CIppServer::SubscribeOrFallBack()
{
    int st = 0;
    if (Subscribe(&st)) {
        m_mirror.SetLive(false);
        return true;
    }
    // Unavailable is also what an unanswered request reports: like a busy
    // server, that is for now, and the next round asks again.
    const bool forNow = st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || st == IPP_STATUS_ERROR_BUSY;
    if (st >= 0x0400 && !forNow) {
        // Refused (too many subscriptions, a policy, none served): live
        // updates go on by reading the server, and the subscription is
        // asked for again now and then.
        m_bPollingFallback = true;
        m_bFallbackShared = true;
        m_tRetrySubscribe = Clock::now() + std::chrono::seconds(60);
        if (!OffersSubscriptions())
            std::fprintf(stderr, "presslet: %s offers no subscription; polling it instead\n",
                         Address().c_str());
        else
            std::fprintf(stderr, "presslet: %s refused a subscription (%s); polling it instead\n",
                         Address().c_str(), ippErrorString(static_cast<ipp_status_t>(st)));
        m_mirror.SetLive(false);
        m_tNextPoll = Clock::now();
    }
    return false;
}

bool CIppServer::ReadMirrorWhole()
{
    if (!FillMirror(!m_bLostEvents))
        return false;
    m_feed.ForgetRereads(); // the whole read has them
    if (m_bLostEvents) {
        m_bLostEvents = false;
        m_watchers.PostDiscardedAll();
    }
    return true;
}

bool CIppServer::GetNotifications(CIppMessage& response)
{
    std::string resource;
    CIppMessage req = SubscriptionRequest(IPP_OP_GET_NOTIFICATIONS, resource);
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids",
                  m_nSubId);
    // A printer application answers with the events after the number asked
    // for, cupsd from it on: the one before is asked there (and not taken
    // twice, see ReadEvents).
    const bool after = m_kind.Get() == CIppServerKind::Kind::Application;
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers",
                  after ? m_feed.NextSeq() - 1 : m_feed.NextSeq());
    int st = 0;
    CIppMessage refused;
    DWORD e = Request(std::move(req), resource, &response, &st, nullptr, &refused);
    if (st == IPP_STATUS_ERROR_NOT_FOUND || e == ERROR_ACCESS_DENIED) {
        // Forgotten (a restart, the lease ran out), or no longer ours.
        LoseSubscription();
        return false;
    }
    if (e != ERROR_SUCCESS && refused &&
        !CIppRecords::Groups(refused.get(), IPP_TAG_EVENT_NOTIFICATION).empty()) {
        // A printer application has been seen to put its events in an
        // answer whose status is client-error-bad-request (about the
        // subscription's empty notify-subscription-uuid). The events are
        // what was asked for: they are taken, their numbers checked as any
        // others, and the status left aside.
        response = std::move(refused);
        return true;
    }
    // Unanswered: cupsd keeps the subscription (and its numbers) across a
    // restart, or says it is gone once it answers again.
    return e == ERROR_SUCCESS && response;
}

void CIppServer::TakeNotifications(ipp_t* response)
{
    std::vector<Event> events;
    bool gap = false;
    ReadEvents(response, events, gap);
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
        m_mirror.SetLive(false);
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
        // The one before asked for on purpose (see GetNotifications) is not
        // news.
        if (m_kind.Get() == CIppServerKind::Kind::Application && seq == m_feed.NextSeq() - 1)
            continue;
        // The last number there is leaves the feed used up: the
        // subscription is made anew once these are applied.
        if (!m_feed.Take(seq))
            gap = true;
        Event ev;
        ev.name = r.String("notify-subscribed-event");
        ev.queue = QueueOfEvent(r.String("printer-name"), r.String("notify-printer-uri"));
        ev.queueKey = Lower(ev.queue);
        ev.jobId = static_cast<DWORD>(std::max(0, r.Integer("notify-job-id")));
        ev.jobId = MirrorId(ev.queue, ev.jobId);
        if (ev.jobId != 0 && m_kind.Direct() && !ev.queue.empty()) {
            if (m_jobQueues.size() > 100000)
                m_jobQueues.clear();
            m_jobQueues[ev.jobId] = ev.queue;
        }
        if (m_kind.Direct() && (ev.name == "printer-created" || ev.name == "printer-deleted")) {
            // The printer list changed: where each printer is, asked anew.
            LearnKind();
            if (ev.name == "printer-created") {
                ev.queue = QueueOfEvent(r.String("printer-name"), r.String("notify-printer-uri"));
                ev.queueKey = Lower(ev.queue);
            }
        }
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
    // Reads are gathered in sets, so ten events about one unknown job cost one read. A job event
    // also goes to ApplyPrinterEvent, which asks for the printer if the mirror does not know it.
    std::set<DWORD> toRead, reread;
    std::set<std::string> printersToRead;
    for (const Event& ev : events) {
        if (ev.name.compare(0, 4, "job-") == 0)
            ApplyJobEvent(ev, toRead, reread);
        ApplyPrinterEvent(ev, printersToRead);
    }
    // Jobs come before printers: AdjustCount leaves an unknown printer alone, and the printer read
    // afterwards then brings its own count.
    ReadNewJobs(toRead, reread);
    ReadChangedPrinters(printersToRead);
}

void CIppServer::ApplyJobEvent(const Event& ev, std::set<DWORD>& toRead, std::set<DWORD>& reread)
{
    const DWORD id = ev.jobId;

    if (id == 0)
        return;
    if (CIppStatusMap::IsFinished(ev.jobState)) {
        // Gone from the queue: the event says all there is to say.
        toRead.erase(id);
        reread.erase(id);
        m_feed.RereadDone(id);
        m_mirror.JobFinished(id, ev.queue, CIppStatusMap::JobStatus(ev.jobState, ev.jobReasons));
        return;
    }
    m_mirror.JobActive(id);
    const JobEntry* known = m_mirror.Job(id);
    if (!known) {
        toRead.insert(id); // new, moved in, or back from the finished (restart)
        return;
    }
    if (ev.name == "job-config-changed" ||
        (!ev.queueKey.empty() && ev.queueKey != known->queueKey)) {
        reread.insert(id); // its name, priority, hold or queue changed
        return;
    }
    JobEntry e = *known;
    e.data.Status = CIppStatusMap::JobStatus(ev.jobState, ev.jobReasons);
    if (ev.impressions >= 0) {
        e.data.PagesPrinted = static_cast<DWORD>(ev.impressions);
        // Without a total from the sender, the pages done are the count.
        e.data.TotalPages = std::max(e.data.TotalPages, e.data.PagesPrinted);
    }
    m_mirror.JobSeen(std::move(e));
}

void CIppServer::ApplyPrinterEvent(const Event& ev, std::set<std::string>& toRead)
{
    if (ev.queueKey.empty())
        return;
    if (ev.name == "printer-deleted") {
        toRead.erase(ev.queueKey);
        m_mirror.PrinterGone(ev.queueKey);
        return;
    }
    // A printer event's reasons can lag behind the state it reports: the
    // printers named in one response are read once, together.
    if (ev.name.compare(0, 8, "printer-") == 0 || !m_mirror.Printer(ev.queueKey))
        toRead.insert(ev.queueKey);
}

void CIppServer::ReadNewJobs(const std::set<DWORD>& ids, const std::set<DWORD>& reread)
{
    // What the events do not carry is read later, with the other jobs that
    // need it meanwhile (each Release-Job brings a job-config-changed): the
    // state they carry is in the mirror already.
    for (DWORD id : reread)
        m_feed.RereadLater(id);
    if (!ids.empty()) {
        std::vector<JobEntry> jobs;
        if (ReadJobs(std::string(), *ids.begin(), jobs) != ERROR_SUCCESS)
            return;
        for (JobEntry& j : jobs) {
            m_feed.RereadDone(j.data.JobId);
            m_mirror.JobSeen(std::move(j));
        }
    }
    const auto now = Clock::now();
    if (m_feed.RereadsDue(now))
        RereadJobs(m_feed.TakeRereads(now));
}

void CIppServer::ReadChangedPrinters(const std::set<std::string>& keys)
{
    if (keys.empty())
        return;
    std::vector<PrinterData> read;
    DWORD e;
    if (keys.size() == 1) {
        const PrinterData* known = m_mirror.Printer(*keys.begin());
        e = FetchPrinters(known ? *known->PrinterName : *keys.begin(), read);
        if (e == ERROR_INVALID_PRINTER_NAME) {
            m_mirror.PrinterGone(*keys.begin());
            return;
        }
    } else {
        e = FetchPrinters(std::string(), read);
    }
    if (e != ERROR_SUCCESS)
        return;
    for (PrinterData& p : read) {
        std::string key = Lower(*p.PrinterName);
        if (keys.count(key))
            m_mirror.PrinterRead(key, std::move(p));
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
    m_mirror.Compare(std::move(printers), std::move(jobs));
}

} // namespace presslet::spooler::ipp
