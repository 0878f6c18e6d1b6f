// SPDX-License-Identifier: Apache-2.0
// What the whole-path ipp benches share: private cupsd servers filled with
// held jobs, the engine as the document holds it with a consumer draining
// its queues, a plain once-a-second poller, paced job changes, and cupsd's
// CPU read from /proc.
#pragma once

#include <cups/cups.h>
#include <time.h>
#include <unistd.h>

#include "Shared/include/Job.h"
#include "core/Printer.h"
#include "notify/ChangeQueue.h"
#include "notify/JobChangeLogMgr.h"
#include "notify/PrinterChangeLog.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/SpoolerBackend.h"
#include "tests/integration/TestCupsd.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace presslet::bench::ippbench {

using namespace presslet::spooler;
using namespace presslet::spooler::ipp;
using presslet::test::CTestCupsd;
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU seconds cupsd has used so far (user and system).
inline double CupsdCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may itself hold spaces or parentheses, so fields are counted from the last
    // ')'. Two characters on comes field 3 of proc(5): in "812 (cupsd) S 1 ..." the first word
    // read is "S", with i at 3. Fields 14 and 15 are user and system time in clock ticks; at 100
    // ticks a second, 230 and 20 ticks give 2.5. A process that is gone leaves no text and counts
    // as 0.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A number field of /proc/PID/status ("Threads:", "VmRSS:" in kB).
inline long StatusField(pid_t pid, const char* name)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(name);
    while (std::getline(f, line))
        if (line.compare(0, n, name) == 0)
            return std::atol(line.c_str() + n);
    return -1;
}

// CPU seconds the bench's own threads (change clients, the poller) have
// used, so that what is left of the process's CPU is the console's.
inline std::atomic<double> g_benchThreadsCpu{0};

inline double ThisThreadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Adds the thread's whole CPU time since it started, so a thread calls it once, as its last act; a
// second call would count the first part again.
inline void AddBenchThreadCpu()
{
    const double used = ThisThreadCpu();
    double old = g_benchThreadsCpu.load();
    // When another thread got in first, compare_exchange_weak loads the current total into old, so
    // the next try adds to the fresh value and no thread's share is lost.
    while (!g_benchThreadsCpu.compare_exchange_weak(old, old + used)) {
    }
}

// Server 1, queue 4 gives "s1q004". With the server number in it, a queue name alone tells its
// server, which CEngine's lookup rests on.
inline std::string QueueName(int server, int q)
{
    char b[32];
    std::snprintf(b, sizeof b, "s%dq%03d", server, q);
    return b;
}

inline double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank, without interpolation, for p from 0 to 1. With 25 values and p 0.99, 0.99 * 24
    // + 0.5 = 24.26 gives index 24, the largest, so the 99th percentile of few samples is simply
    // their maximum. The vector comes by value, so the caller's order stays as it was.
    size_t k = std::min(v.size() - 1, static_cast<size_t>(p * double(v.size() - 1) + 0.5));
    return v[k];
}

inline http_t* Connect(const CTestCupsd& c)
{
    return httpConnect2("127.0.0.1", c.Port(), nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                        5000, nullptr);
}

// Held jobs over IPP, spread over the queues; a few clients at once.
inline std::vector<int> Fill(const CTestCupsd& c, int server, int queues, int jobs)
{
    // Sized before the threads start, so the clients write their own elements without a lock.
    // ids[i] is the job on queue i % queues: with 500 queues, job 501 goes to queue 1. A job that
    // was not made leaves 0.
    std::vector<int> ids(static_cast<size_t>(jobs), 0);
    std::vector<std::thread> t;
    const int kClients = 4;
    for (int k = 0; k < kClients; ++k)
        t.emplace_back([&, k] {
            http_t* http = Connect(c);
            // Client k takes every fourth job from k on (client 1: 1, 5, 9), so no two share a
            // slot. The connection is tested because libcups reads null as CUPS_HTTP_DEFAULT and
            // would send the jobs to the machine's default server; here that client's ids stay 0
            // instead.
            for (int i = k; i < jobs && http; i += kClients) {
                std::string q = QueueName(server, i % queues);
                std::string uri = "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/printers/" + q;
                ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                             uri.c_str());
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                             "bench");
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                             ("fill " + std::to_string(i)).c_str());
                ippAddString(req, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr,
                             "indefinite");
                ipp_t* resp = cupsDoFileRequest(http, req, ("/printers/" + q).c_str(),
                                                (c.Folder() + "/job.txt").c_str());
                ipp_attribute_t* a = ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER);
                ids[static_cast<size_t>(i)] = a ? ippGetInteger(a, 0) : 0;
                ippDelete(resp);
            }
            if (http)
                httpClose(http);
        });
    for (auto& th : t)
        th.join();
    return ids;
}

// One change and when each watcher first showed it.
struct Change {
    int server = 0;
    int job = 0;
    bool paused = false; // what it leaves the job as
    Clock::time_point made;
    double engineMs = -1, pollerMs = -1;
};

// Pairs the changes the clients make with what the watchers report, under one mutex because both
// sides run on several threads. A sighting tells a job's state but not which change caused it, so
// Seen matches by job and state against that job's newest change.
class CChanges
{
public:
    size_t Add(const Change& c)
    {
        std::lock_guard<std::mutex> lock(m_m);
        m_all.push_back(c);
        // From here on, sightings go to this change alone. If a job is held and then released
        // before a watcher showed the hold, the hold keeps its -1 and counts as never shown. The
        // returned index holds until Take empties the list.
        m_latest[{c.server, c.job}] = m_all.size() - 1;
        return m_all.size() - 1;
    }
    // A watcher shows job `job` of `server` as paused or not at time `at`.
    void Seen(bool engine, int server, int job, bool paused, Clock::time_point at)
    {
        std::lock_guard<std::mutex> lock(m_m);
        auto it = m_latest.find({server, job});
        if (it == m_latest.end())
            return;
        Change& c = m_all[it->second];
        // The other state is a view from before the change, and a sighting timed before made
        // cannot be its effect. For a release made at 10.000 s, "paused" at 10.050 is ignored and
        // "not paused" at 10.120 gives 120 ms.
        if (c.paused != paused || at < c.made)
            return;
        double& slot = engine ? c.engineMs : c.pollerMs;
        if (slot < 0)
            slot = Ms(at - c.made);
    }
    std::vector<Change> Take()
    {
        std::lock_guard<std::mutex> lock(m_m);
        std::vector<Change> out;
        // m_latest holds indexes into m_all, so both are emptied under the same lock; otherwise a
        // late sighting would index past the end of the new, empty list.
        out.swap(m_all);
        m_latest.clear();
        return out;
    }

private:
    std::mutex m_m;
    std::vector<Change> m_all;
    std::map<std::pair<int, int>, size_t> m_latest;
};

inline CChanges g_changes;

// The engine as the document holds it, and a consumer that drains its two
// queues as the views do.
class CEngine
{
public:
    explicit CEngine(std::map<std::string, int> serverOfQueue)
        : m_serverOf(std::move(serverOfQueue))
    {
        m_pq.m_pfnNotify = &CEngine::OnPrinter;
        m_pq.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
        m_jq.m_pfnNotify = &CEngine::OnJob;
        m_jq.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
        m_log.AddChangeQueue(&m_pq);
        m_jobs.m_pQueue = &m_jq;
        m_consumer = std::thread([this] {
            while (!m_bStop.load()) {
                bool any = m_pq.Pop(nullptr);
                // Pop stands left of || so that the job queue is popped in every round. The other
                // way round, a printer entry would cut the test short, and a steady run of them
                // would hold job changes back.
                any = m_jq.Pop(nullptr) || any;
                if (!any)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~CEngine()
    {
        // The sources go first, while the consumer still drains the queues. Then the thread is
        // stopped and joined, and what is left is popped here, with no second thread popping
        // alongside. The members are still whole at that point, so OnJob may use them.
        m_jobs.clear();
        m_log.RemoveChangeQueue(&m_pq);
        m_log.Shutdown();
        m_bStop = true;
        m_consumer.join();
        while (m_pq.Pop(nullptr)) {
        }
        while (m_jq.Pop(nullptr)) {
        }
    }
    // As the document's start-up does: one printer after another, opened,
    // read, watched, and its job log made.
    void WatchAll(const std::vector<std::string>& names)
    {
        for (const std::string& n : names) {
            CPrinter* p = m_log.EnterPrinter(n);
            // A printer that does not open is still watched and still gets a job log; just the
            // first read is skipped.
            if (p->Open(nullptr))
                p->GetPrinter();
            m_log.WatchPrinter(p);
            m_jobs.AddChangeLog(n);
        }
    }
    size_t JobsListed()
    {
        std::lock_guard<std::mutex> lock(m_m);
        return m_listed.size();
    }

private:
    static void OnPrinter(CObjectChange<CPrinter>, DWORD_PTR) {}
    static void OnJob(CObjectChange<CJob> change, DWORD_PTR ctx)
    {
        auto* self = reinterpret_cast<CEngine*>(ctx);
        // Taken before the lookup and the locks, so that time spent on them is not charged to the
        // engine.
        const auto now = Clock::now();
        const CJob* job = change.m_pItem;
        if (!job || !job->m_pi2.pPrinterName)
            return;
        std::string printer = job->m_pi2.pPrinterName;
        auto slash = printer.rfind('\\');
        if (slash != std::string::npos)
            printer = printer.substr(slash + 1);
        auto it = self->m_serverOf.find(printer);
        if (it == self->m_serverOf.end())
            return;
        int id = static_cast<int>(job->m_dwJobId);
        if (change.m_dwChange == CHANGE_ADDED) {
            std::lock_guard<std::mutex> lock(self->m_m);
            // Job ids repeat from server to server, so the server is part of the key. As this is a
            // set, a job announced twice counts once.
            self->m_listed.insert({it->second, id});
        }
        if (change.m_dwChange == CHANGE_ADDED || change.m_dwChange == CHANGE_MODIFIED)
            g_changes.Seen(true, it->second, id, (job->m_pi2.Status & JOB_STATUS_PAUSED) != 0, now);
    }

    std::map<std::string, int> m_serverOf;
    CPrinterChangeLog m_log;
    CChangeQueue<CPrinter> m_pq;
    CJobChangeLogMgr m_jobs;
    CChangeQueue<CJob> m_jq;
    std::thread m_consumer;
    std::atomic<bool> m_bStop{false};
    std::mutex m_m;
    std::set<std::pair<int, int>> m_listed;
};

// Once a second, each server whole: every printer and every job.
class CPoller
{
public:
    CPoller(const std::vector<std::unique_ptr<CTestCupsd>>& servers) : m_servers(servers) {}
    void Start()
    {
        m_bStop = false;
        for (size_t s = 0; s < m_servers.size(); ++s)
            m_threads.emplace_back([this, s] { Run(static_cast<int>(s)); });
    }
    void Stop()
    {
        // The threads look at the flag once a round, so Stop may wait out the rest of a second and
        // any request under way. Clearing the list lets Start be called again.
        m_bStop = true;
        for (auto& t : m_threads)
            t.join();
        m_threads.clear();
    }
    std::atomic<long> m_nRequests{0};

private:
    void Run(int s)
    {
        http_t* http = Connect(*m_servers[static_cast<size_t>(s)]);
        const char* printerAttrs[] = {"printer-name",     "printer-state", "printer-state-reasons",
                                      "queued-job-count", "printer-info",  "printer-location"};
        const char* jobAttrs[] = {"job-id",
                                  "job-name",
                                  "job-state",
                                  "job-state-reasons",
                                  "job-priority",
                                  "job-printer-uri",
                                  "job-k-octets",
                                  "time-at-creation",
                                  "job-originating-user-name"};
        auto next = Clock::now();
        while (!m_bStop.load() && http) {
            ipp_t* req = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
            // The 6 here and the 9 below are the lengths of the two arrays and must change with
            // them.
            ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 6,
                          nullptr, printerAttrs);
            ippDelete(cupsDoRequest(http, req, "/"));
            req = ippNewRequest(IPP_OP_GET_JOBS);
            ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                         "ipp://localhost/");
            ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 9,
                          nullptr, jobAttrs);
            ipp_t* resp = cupsDoRequest(http, req, "/");
            m_nRequests += 2;
            const auto at = Clock::now();
            int id = 0, state = 0;
            for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
                const char* n = ippGetName(a);
                // A nameless attribute separates one job from the next, so the finished job is
                // reported here and the fields are cleared. Without the reset, a job lacking
                // job-state would take over the state of the one before. The last job has no
                // separator after it and is reported below the loop.
                if (!n) {
                    if (id)
                        g_changes.Seen(false, s, id, state == IPP_JSTATE_HELD, at);
                    id = state = 0;
                    continue;
                }
                if (!strcmp(n, "job-id"))
                    id = ippGetInteger(a, 0);
                else if (!strcmp(n, "job-state"))
                    state = ippGetInteger(a, 0);
            }
            if (id)
                g_changes.Seen(false, s, id, state == IPP_JSTATE_HELD, at);
            ippDelete(resp);
            // Counted from the planned time and not from now, so the pace does not drift. After a
            // round longer than a second the sleep returns at once, and rounds run back to back
            // until the plan is met again.
            next += std::chrono::seconds(1);
            std::this_thread::sleep_until(next);
        }
        if (http)
            httpClose(http);
        AddBenchThreadCpu();
    }

    const std::vector<std::unique_ptr<CTestCupsd>>& m_servers;
    std::vector<std::thread> m_threads;
    std::atomic<bool> m_bStop{false};
};

// rate changes a second over every server, for `seconds`.
inline void MakeChanges(const std::vector<std::unique_ptr<CTestCupsd>>& servers,
                        const std::vector<std::vector<int>>& jobs, double rate, double seconds,
                        std::vector<size_t>& cursor, std::vector<std::vector<bool>>& paused)
{
    std::vector<std::thread> t;
    // 100 changes a second over 2 servers is 50 each, and 10 seconds make 500 a server. jobs,
    // cursor and paused need an entry for each server, and each job list at least one id, as the
    // cursor is taken modulo its size.
    const double each = rate / double(servers.size());
    for (size_t s = 0; s < servers.size(); ++s)
        t.emplace_back([&, s] {
            http_t* http = Connect(*servers[s]);
            const auto start = Clock::now();
            const size_t n = static_cast<size_t>(each * seconds);
            for (size_t k = 0; k < n && http; ++k) {
                // At 50 a second, change 25 is due 0.5 s after the start. Counting from the start
                // and not from the last request keeps the rate up when an answer is slow: the late
                // changes then follow without a pause.
                std::this_thread::sleep_until(start +
                                              std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(double(k) / each)));
                // Cursor and flags belong to the caller, so a later phase goes on with the next
                // job and the states left by the last one. A thread touches its own server's
                // entries alone, hence no lock. An id of 0 uses up its turn without a change.
                size_t i = cursor[s]++ % jobs[s].size();
                int id = jobs[s][i];
                if (id == 0)
                    continue;
                bool toPaused = !paused[s][i];
                paused[s][i] = toPaused;
                ipp_t* req = ippNewRequest(toPaused ? IPP_OP_HOLD_JOB : IPP_OP_RELEASE_JOB);
                std::string uri = "ipp://127.0.0.1:" + std::to_string(servers[s]->Port()) +
                                  "/jobs/" + std::to_string(id);
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                             "bench");
                Change c;
                c.server = static_cast<int>(s);
                c.job = id;
                c.paused = toPaused;
                c.made = Clock::now();
                // Filed before the request goes out, because a watcher can show the change before
                // cupsd's answer is back, and a sighting with no change on file is dropped. The
                // request's own time is thus part of the figure.
                g_changes.Add(c);
                ippDelete(cupsDoRequest(http, req, "/jobs/"));
            }
            if (http)
                httpClose(http);
            AddBenchThreadCpu();
        });
    for (auto& th : t)
        th.join();
}

inline std::vector<double> CpuNow(const std::vector<std::unique_ptr<CTestCupsd>>& servers)
{
    std::vector<double> v;
    for (const auto& s : servers)
        v.push_back(CupsdCpu(s->Pid()));
    return v;
}

inline double CpuSince(const std::vector<std::unique_ptr<CTestCupsd>>& servers,
                       const std::vector<double>& before)
{
    double sum = 0;
    auto now = CpuNow(servers);
    for (size_t i = 0; i < now.size(); ++i)
        sum += now[i] - before[i];
    return sum;
}

// backend does not own: SetActiveBackend has taken the object, so the pointer is good until
// ResetActiveBackend. The counters below are sums over the servers since those were made, so a
// phase takes the difference of two readings.
struct Backend {
    CIppBackend* backend = nullptr;
    std::vector<std::shared_ptr<CIppServer>> servers;
    int Requests() const
    {
        int n = 0;
        for (const auto& s : servers)
            n += s->RequestCount();
        return n;
    }
    int AccessInFlight() const
    {
        int n = 0;
        for (const auto& s : servers)
            n += s->AccessChecksInFlight();
        return n;
    }
};

inline Backend Install(const std::vector<std::unique_ptr<CTestCupsd>>& servers)
{
    Backend b;
    ResetActiveBackend();
    auto owned = std::make_unique<CIppBackend>(servers[0]->Server());
    b.backend = owned.get();
    SetActiveBackend(std::move(owned));
    for (const auto& s : servers)
        b.servers.push_back(b.backend->ServerFor("127.0.0.1", s->Port()));
    return b;
}

inline std::vector<std::string> Names(const std::vector<std::unique_ptr<CTestCupsd>>& servers,
                                      int firstIndex, int queues)
{
    // firstIndex shifts the number in the queue name, not the position in servers: at 2,
    // servers[0] holds "s2q000". Two servers of two queues from 0 come out as s0q000, s1q000,
    // s0q001, s1q001.
    std::vector<std::string> names;
    // Interleaved, as a workspace of several servers lists them.
    for (int q = 0; q < queues; ++q)
        for (size_t s = 0; s < servers.size(); ++s)
            names.push_back("\\\\" + servers[s]->Server() + "\\" +
                            QueueName(firstIndex + static_cast<int>(s), q));
    return names;
}

// Cold start to every printer watched and every job listed.
inline void ColdStart(const char* what, const std::vector<std::unique_ptr<CTestCupsd>>& servers,
                      int firstIndex, int queues, size_t jobs, std::unique_ptr<CEngine>* keep,
                      Backend* keepBackend)
{
    Backend b = Install(servers);
    std::map<std::string, int> serverOf;
    // The value is the position in servers, from 0 whatever firstIndex is, because Change and
    // CPoller number servers by position too.
    for (size_t s = 0; s < servers.size(); ++s)
        for (int q = 0; q < queues; ++q)
            serverOf[QueueName(firstIndex + static_cast<int>(s), q)] = static_cast<int>(s);
    auto engine = std::make_unique<CEngine>(serverOf);
    auto cpu = CpuNow(servers);
    const auto t0 = Clock::now();
    engine->WatchAll(Names(servers, firstIndex, queues));
    const double watched = Ms(Clock::now() - t0);
    // Both times count from t0, so the listing time includes the watching. After 120 s the wait
    // ends regardless, and the printed job count shows the shortfall.
    const auto bound = Clock::now() + std::chrono::seconds(120);
    while (engine->JobsListed() < jobs && Clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double listed = Ms(Clock::now() - t0);
    std::printf("cold start, %s: every printer watched %.0f ms, %zu of %zu jobs listed %.0f ms, "
                "%d requests (%d access checks of them in flight), cupsd CPU %.2f s\n",
                what, watched, engine->JobsListed(), jobs, listed, b.Requests(), b.AccessInFlight(),
                CpuSince(servers, cpu));
    std::fflush(stdout);
    // With keep, the caller takes over the engine and has to destroy it before the backend is
    // reset, as the other branch does. keepBackend must then be set too, since it is written
    // without a test.
    if (keep) {
        *keep = std::move(engine);
        *keepBackend = b;
    } else {
        engine.reset();
        ResetActiveBackend();
    }
}

inline void Report(const char* phase, const std::vector<Change>& all, bool engine, bool poller)
{
    // The percentiles cover the changes that were shown; the others are counted apart, so a low
    // median can stand beside many never shown.
    std::vector<double> e, p;
    size_t eMissed = 0, pMissed = 0;
    for (const Change& c : all) {
        if (c.engineMs >= 0)
            e.push_back(c.engineMs);
        else
            ++eMissed;
        if (c.pollerMs >= 0)
            p.push_back(c.pollerMs);
        else
            ++pMissed;
    }
    if (engine) {
        std::printf("%s, backend+engine: %zu changes, median %.1f ms, 99th %.1f ms, max %.1f ms, "
                    "never shown %zu\n",
                    phase, all.size(), Percentile(e, 0.5), Percentile(e, 0.99), Percentile(e, 1.0),
                    eMissed);
        // Where the slow ones fall: each fifth of the phase on its own.
        std::printf("%s, backend+engine, 99th pct. by fifth of the phase:", phase);
        for (size_t k = 0; k < 5; ++k) {
            std::vector<double> part;
            // Multiplying before dividing leaves no change out: 12 changes split at 0, 2, 4, 7, 9
            // and 12. The split follows the order of the list, so it must be the order CChanges
            // kept. A fifth with no sighting prints 0.
            for (size_t i = k * all.size() / 5; i < (k + 1) * all.size() / 5; ++i)
                if (all[i].engineMs >= 0)
                    part.push_back(all[i].engineMs);
            std::printf(" %.0f", Percentile(part, 0.99));
        }
        std::printf(" ms\n");
    }
    if (poller)
        std::printf("%s, 1 s poller: %zu changes, median %.1f ms, 99th %.1f ms, max %.1f ms, "
                    "never shown %zu\n",
                    phase, all.size(), Percentile(p, 0.5), Percentile(p, 0.99), Percentile(p, 1.0),
                    pMissed);
    std::fflush(stdout);
}

} // namespace presslet::bench::ippbench
