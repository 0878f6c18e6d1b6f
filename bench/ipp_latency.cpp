// Time from a change made with lp, cancel or cupsdisable/cupsenable to the
// item that tells of it, and what watching costs cupsd in CPU: the ipp
// backend (one subscription, Get-Notifications per tick) against a plain
// poller that reads every printer and every job once a second. Both run
// against one private cupsd with many queues and thousands of held jobs.
//
//   ipp_latency_bench [queues=50] [jobs=3000] [changes=40]
#include <cups/cups.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"
#include "tests/integration/TestCupsd.h"

using namespace presslet::spooler;
using namespace presslet::spooler::ipp;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// CPU seconds cupsd has used so far (user and system).
double CupsdCpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The second field of the stat line is the command name in parentheses, which may itself hold
    // spaces or brackets, so parsing starts after the last bracket. An unreadable file gives empty
    // text and ends in the 0 below.
    auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping the bracket and the space lands on field 3, the process state. That is why the loop
    // counts from 3, and user and system time turn up at 14 and 15.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks are 2.5 s. Differences
    // over short spans are therefore coarse.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Pads to two digits, so 7 becomes bq07. The name has no dash, which the reading of lp's answer in
// MakeChanges relies on.
std::string Queue(int i)
{
    char b[16];
    std::snprintf(b, sizeof b, "bq%02d", i);
    return b;
}

// What a change is, and when each watcher first told of it.
struct Change {
    enum Kind { Submit, Cancel, Pause, Resume } kind;
    int queue = 0;
    // Stays 0 for pause and resume, which are told apart by queue and generation instead.
    DWORD job = 0;
    Clock::time_point made;
    std::string key; // what the watchers note when they see it
};

// The meeting point of a watcher's thread, which notes keys, and the main thread, which looks them
// up after the changes are made. The mutex covers every access to the map.
struct Seen {
    std::mutex m;
    // key -> first time seen. Keys: "+id", "-id", "P<q>", "R<q>" with a
    // generation for the printer ones.
    std::map<std::string, Clock::time_point> first;
    void Note(const std::string& key)
    {
        std::lock_guard<std::mutex> lock(m);
        // emplace leaves an existing entry alone, so repeated reports of the same key keep the
        // time of the first one.
        first.emplace(key, Clock::now());
    }
    // Copies the time out under the lock. A key that was never noted returns false and leaves t as
    // it was.
    bool Get(const std::string& key, Clock::time_point& t)
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = first.find(key);
        if (it == first.end())
            return false;
        t = it->second;
        return true;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m);
        first.clear();
    }
};

// Pause count of each queue, raised by MakeChanges and read on the watchers' threads, hence
// atomic. It is never reset, so later phases go on counting and their keys differ from earlier
// ones. The queue limit of 99 in main keeps every index inside the array.
std::atomic<int> g_gen[100];

// Uses the generation at the moment of the call: queue 7 in its third pause gives P7.3, and the
// resume that follows gives R7.3. Without the number, a second pause of the same queue would be
// matched to the time of the first.
std::string PrinterKey(bool paused, int q)
{
    return std::string(paused ? "P" : "R") + std::to_string(q) + "." +
           std::to_string(g_gen[q].load());
}

// ---- the ipp backend, watched the way the engine watches it ----
class BackendWatcher
{
public:
    // Opens every queue, takes its job snapshot and registers two channels, one for the printer
    // and one for its jobs. It returns once all queues are watched, so main can time the whole
    // snapshot by timing the construction. A queue that cannot be opened ends the program.
    BackendWatcher(const std::string& server, int queues, Seen& seen) : m_seen(seen)
    {
        CIppOptions o;
        o.dwPollMs = 200;
        m_backend = std::make_unique<CIppBackend>(server, o);
        for (int q = 0; q < queues; ++q) {
            std::shared_ptr<CBackendPrinter> p;
            if (m_backend->OpenPrinter(Queue(q), nullptr, p) != ERROR_SUCCESS) {
                std::fprintf(stderr, "cannot open %s\n", Queue(q).c_str());
                std::exit(1);
            }
            std::vector<WORD> pf{
                PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_SHARE_NAME,
                PRINTER_NOTIFY_FIELD_STATUS,       PRINTER_NOTIFY_FIELD_STATUS_STRING,
                PRINTER_NOTIFY_FIELD_CJOBS,        PRINTER_NOTIFY_FIELD_COMMENT};
            std::vector<WORD> jf{JOB_NOTIFY_FIELD_STATUS};
            // Field ids are consecutive numbers, so the loop asks for everything from 0 up to and
            // including bytes printed.
            for (WORD f = 0; f <= JOB_NOTIFY_FIELD_BYTES_PRINTED; ++f)
                jf.push_back(f);
            auto pch = Channel(PRINTER_CHANGE_PRINTER, PRINTER_NOTIFY_TYPE, pf);
            auto jch = Channel(PRINTER_CHANGE_JOB, JOB_NOTIFY_TYPE, jf);
            // Both channels carry the handle they were registered on; the destructor reaches it
            // through them to unregister.
            pch->m_printer = jch->m_printer = p;
            // The job log's snapshot, as the engine takes it.
            std::vector<JobData> jobs;
            p->EnumJobs(0, 0xFFFFFFFFu, jobs);
            p->WatchChanges(pch);
            p->WatchChanges(jch);
            // The flag tells Run how to read an item, because printer and job fields are numbered
            // separately and the same id means different things in each.
            m_channels.push_back({q, pch, false});
            m_channels.push_back({q, jch, true});
            m_printers.push_back(p);
        }
        // Started last: Run walks m_channels without a lock, so the list must be complete before
        // the thread exists.
        m_thread = std::thread([this] { Run(); });
    }
    // The order matters: the thread is stopped and joined first, so no channel is being polled or
    // read while it is unregistered.
    ~BackendWatcher()
    {
        m_stop = true;
        m_thread.join();
        for (auto& c : m_channels)
            c.ch->m_printer->UnwatchChanges(c.ch);
    }
    int Subscriptions() const { return m_backend->DefaultServer()->SubscriptionsCreated(); }
    long Items() const { return m_items.load(); }

private:
    struct Watched {
        int queue;
        std::shared_ptr<CNotifyChannel> ch;
        bool jobs;
    };
    // The field list is taken by value because the options structure wants a pointer to non-const
    // fields.
    static std::shared_ptr<CNotifyChannel> Channel(DWORD filter, WORD type, std::vector<WORD> f)
    {
        PRINTER_NOTIFY_OPTIONS_TYPE t{type, 0, 0, 0, static_cast<DWORD>(f.size()), f.data()};
        PRINTER_NOTIFY_OPTIONS o{2, 0, 1, &t};
        return std::make_shared<CNotifyChannel>(filter, &o);
    }
    void Run()
    {
        std::vector<pollfd> fds;
        // Entry i here belongs to m_channels[i]; the loop below depends on the two lists keeping
        // the same order.
        for (auto& c : m_channels)
            fds.push_back({c.ch->WaitFd(), POLLIN, 0});
        while (!m_stop) {
            // Data wakes the poll at once, so the 50 ms do not add to the measured latency. They
            // bound how long a stop request can go unnoticed when nothing arrives.
            poll(fds.data(), fds.size(), 50);
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                auto block = m_channels[i].ch->Take();
                if (block.dwFlags & PRINTER_NOTIFY_INFO_DISCARDED)
                    ++m_discarded;
                for (const auto& item : block.items) {
                    ++m_items;
                    // Such an item carries its value in a buffer and not as a number, so it cannot
                    // be one of the status fields looked for below.
                    if (item.bBuffer)
                        continue;
                    DWORD v = item.adwData[0];
                    if (m_channels[i].jobs && item.Field == JOB_NOTIFY_FIELD_STATUS) {
                        // Any status without the deleted bit counts as a sighting of the job. Job
                        // 42 gives +42 with its first status, later ones change nothing, and the
                        // deleted bit then gives -42.
                        m_seen.Note(((v & JOB_STATUS_DELETED) ? "-" : "+") +
                                    std::to_string(item.Id));
                    } else if (!m_channels[i].jobs && item.Field == PRINTER_NOTIFY_FIELD_STATUS) {
                        // The queue number comes from the channel's own entry, since each channel
                        // belongs to one queue.
                        m_seen.Note(
                            PrinterKey((v & PRINTER_STATUS_PAUSED) != 0, m_channels[i].queue));
                    }
                }
            }
        }
    }
    // Owned by main, which declares it before the watcher so that it outlives the thread writing
    // to it.
    Seen& m_seen;
    std::unique_ptr<CIppBackend> m_backend;
    std::vector<std::shared_ptr<CBackendPrinter>> m_printers;
    std::vector<Watched> m_channels;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_items{0};
    std::atomic<int> m_discarded{0};
    std::thread m_thread;
};

// ---- the plain poller: every printer and every job, once a second ----
class PollingWatcher
{
public:
    PollingWatcher(const std::string& server, int queues, Seen& seen)
        : m_server(server), m_queues(queues), m_seen(seen)
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Run checks the flag before each queue and between short sleeps, so the join waits at most
    // for the requests of one queue.
    ~PollingWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    int Cycles() const { return m_cycles.load(); }
    double CycleMs() const { return m_cycles ? m_totalMs / m_cycles : 0; }

private:
    void Run()
    {
        std::string host = m_server.substr(0, m_server.find(':'));
        int port = std::atoi(m_server.c_str() + m_server.find(':') + 1);
        // One blocking connection with a 5 second connect timeout serves all passes. If it fails,
        // the loop below is not entered and the thread ends.
        http_t* http = httpConnect2(host.c_str(), port, nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
        // What the previous pass saw, per queue. Both maps are local to this thread and need no
        // lock.
        std::map<int, std::set<DWORD>> jobs;
        std::map<int, bool> paused;
        // The first pass just records the starting state. Without this, every job already held in
        // the queues would be noted as newly submitted.
        bool first = true;
        while (!m_stop && http) {
            auto start = Clock::now();
            for (int q = 0; q < m_queues && !m_stop; ++q) {
                std::string uri = "ipp://" + m_server + "/printers/" + Queue(q);
                ipp_t* req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                             uri.c_str());
                ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                              kPrinterAttributeCount, nullptr, kPrinterAttributes);
                // cupsDoRequest frees the request itself, so the response is all that is left to
                // delete.
                ipp_t* resp = cupsDoRequest(http, req, ("/printers/" + Queue(q)).c_str());
                auto groups = CIppRecords::Groups(resp, IPP_TAG_PRINTER);
                // With no printer group in the answer, the last known state is kept and no change
                // is noted.
                if (!groups.empty()) {
                    // State 5 is "stopped" in IPP, which is where cupsdisable puts a queue.
                    bool p = groups[0].Integer("printer-state") == 5;
                    if (!first && p != paused[q])
                        m_seen.Note(PrinterKey(p, q));
                    paused[q] = p;
                }
                ippDelete(resp);
                // Get-Jobs returns unfinished jobs unless asked otherwise, so a cancelled job
                // shows up as one missing from the next answer.
                req = ippNewRequest(IPP_OP_GET_JOBS);
                ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                             uri.c_str());
                ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                              kJobAttributeCount, nullptr, kJobAttributes);
                resp = cupsDoRequest(http, req, ("/printers/" + Queue(q)).c_str());
                std::set<DWORD> now;
                for (const auto& g : CIppRecords::Groups(resp, IPP_TAG_JOB))
                    now.insert(static_cast<DWORD>(g.Integer("job-id")));
                ippDelete(resp);
                if (!first) {
                    // Compares the two passes both ways: with jobs 4 and 5 before and 5 and 6 now,
                    // it notes +6 and then -4.
                    for (DWORD id : now)
                        if (!jobs[q].count(id))
                            m_seen.Note("+" + std::to_string(id));
                    for (DWORD id : jobs[q])
                        if (!now.count(id))
                            m_seen.Note("-" + std::to_string(id));
                }
                jobs[q] = std::move(now);
            }
            first = false;
            double took = Ms(Clock::now() - start);
            m_totalMs += took;
            ++m_cycles;
            // Counted from the start of the pass, so a pass of 300 ms is followed by a wait of 700
            // ms, and one longer than a second is followed by the next at once.
            auto next = start + std::chrono::seconds(1);
            while (!m_stop && Clock::now() < next)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (http)
            httpClose(http);
    }
    std::string m_server;
    int m_queues;
    Seen& m_seen;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_cycles{0};
    double m_totalMs = 0;
    std::thread m_thread;
};

// Submits held jobs over IPP (lp would take minutes for thousands).
void Fill(const std::string& server, int queues, int jobs, const std::string& file)
{
    std::string host = server.substr(0, server.find(':'));
    int port = std::atoi(server.c_str() + server.find(':') + 1);
    http_t* http = httpConnect2(host.c_str(), port, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED,
                                1, 5000, nullptr);
    for (int i = 0; i < jobs && http; ++i) {
        // Deals the jobs out in turn, so 3000 jobs over 50 queues make 60 in each.
        std::string q = Queue(i % queues);
        std::string uri = "ipp://" + server + "/printers/" + q;
        ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "bench");
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                     ("fill " + std::to_string(i)).c_str());
        // Held jobs stay in their queues for the whole run; otherwise they would print and the
        // load on cupsd would melt away.
        ippAddString(req, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
        // The call sends the file along and frees the request. The answer is dropped unread.
        ippDelete(cupsDoFileRequest(http, req, ("/printers/" + q).c_str(), file.c_str()));
    }
    if (http)
        httpClose(http);
}

// Must build exactly the strings the watchers note, or the change counts as missed. For a pause or
// resume it reads the current generation, so it has to run before the queue is paused again.
std::string Key(const Change& c)
{
    switch (c.kind) {
    case Change::Submit:
        return "+" + std::to_string(c.job);
    case Change::Cancel:
        return "-" + std::to_string(c.job);
    case Change::Pause:
        return PrinterKey(true, c.queue);
    default:
        return PrinterKey(false, c.queue);
    }
}

// Runs the changes, spaced out; returns them with their times.
std::vector<Change> MakeChanges(presslet::test::CTestCupsd& cupsd, int queues, int count,
                                unsigned seed)
{
    std::vector<Change> done;
    // A fixed seed gives the same queues and gaps for the same arguments, which keeps runs
    // comparable.
    std::srand(seed);
    DWORD lastJob = 0;
    // The -1 is never used as a queue, since a pause comes before the first resume in the cycle of
    // four.
    int lastQueue = 0, pausedQueue = -1;
    for (int i = 0; i < count; ++i) {
        Change c{};
        // Submit, cancel, pause, resume, in turn: each cancel takes back the job just submitted
        // and each resume undoes the pause before it. A count divisible by four therefore ends
        // with every queue enabled.
        int step = i % 4;
        std::string out;
        if (step == 0) {
            c.kind = Change::Submit;
            c.queue = std::rand() % queues;
            // Taken before the command starts, so the latency includes the time lp itself needs.
            c.made = Clock::now();
            cupsd.Run("lp -d " + Queue(c.queue) + " -H hold '" + cupsd.Folder() + "/job.txt'",
                      &out);
            // lp answers like "request id is bq07-123 (1 file(s))". The search goes back from the
            // " (" to the nearest dash, and atoi reads 123 up to the space.
            auto dash = out.rfind('-', out.find(" ("));
            c.job = dash == std::string::npos ? 0 : std::atoi(out.c_str() + dash + 1);
            lastJob = c.job;
            lastQueue = c.queue;
        } else if (step == 1) {
            c.kind = Change::Cancel;
            c.queue = lastQueue;
            c.job = lastJob;
            c.made = Clock::now();
            cupsd.Run("cancel " + std::to_string(lastJob));
        } else if (step == 2) {
            c.kind = Change::Pause;
            c.queue = pausedQueue = std::rand() % queues;
            // Raised before the command runs, so a watcher that sees the pause already builds its
            // key with the new number.
            ++g_gen[c.queue];
            c.made = Clock::now();
            cupsd.Run("cupsdisable " + Queue(c.queue));
        } else {
            c.kind = Change::Resume;
            c.queue = pausedQueue;
            c.made = Clock::now();
            cupsd.Run("cupsenable " + Queue(c.queue));
        }
        c.key = Key(c);
        done.push_back(c);
        // Gaps vary from 400 to 799 ms, so the changes do not fall in step with the watchers'
        // regular intervals.
        std::this_thread::sleep_for(std::chrono::milliseconds(400 + std::rand() % 400));
    }
    // Let the slowest watcher see the last change.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    return done;
}

// Times are in milliseconds and stay 0 when nothing was seen, so they mean something only together
// with the seen count.
struct Stats {
    double median = 0, p99 = 0, max = 0;
    int seen = 0, missed = 0;
};

// Missed changes are counted but left out of the times, so a watcher that misses many can still
// show a low median.
Stats Latency(const std::vector<Change>& changes, Seen& seen)
{
    std::vector<double> v;
    Stats s;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Clock::time_point t;
        if (seen.Get(changes[i].key, t)) {
            v.push_back(std::max(0.0, Ms(t - changes[i].made)));
            ++s.seen;
        } else {
            ++s.missed;
        }
    }
    std::sort(v.begin(), v.end());
    if (!v.empty()) {
        // For 40 sorted values the median is v[20], the upper of the two middle ones. The p99
        // index is 39.6 cut to 39, the last value, so up to 100 samples it equals the maximum.
        s.median = v[v.size() / 2];
        s.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * 0.99))];
        s.max = v.back();
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    int queues = argc > 1 ? std::atoi(argv[1]) : 50;
    int jobs = argc > 2 ? std::atoi(argv[2]) : 3000;
    int changes = argc > 3 ? std::atoi(argv[3]) : 40;
    // Keeps queue numbers within two digits and within g_gen, and rules out a division by zero in
    // Fill and MakeChanges.
    queues = std::clamp(queues, 1, 99);
    // A machine that cannot run the private cupsd counts as skipped and not as failed, hence the
    // exit code 0.
    std::string why = presslet::test::CTestCupsd::Unavailable();
    if (!why.empty()) {
        std::printf("skipped: %s\n", why.c_str());
        return 0;
    }
    presslet::test::CTestCupsd cupsd;
    if (!cupsd.Start(false)) {
        std::fprintf(stderr, "cupsd: %s\n", cupsd.Error().c_str());
        return 1;
    }
    for (int q = 0; q < queues; ++q)
        if (!cupsd.AddFileQueue(Queue(q), "-m raw")) {
            std::fprintf(stderr, "lpadmin: %s\n", cupsd.Error().c_str());
            return 1;
        }
    auto t0 = Clock::now();
    Fill(cupsd.Server(), queues, jobs, cupsd.Folder() + "/job.txt");
    std::printf("cupsd %s: %d queues, %d held jobs (filled in %.1f s)\n", cupsd.Server().c_str(),
                queues, jobs, Ms(Clock::now() - t0) / 1000);

    // Each phase passes its own seed, so the phases share the mix of changes but not the queues
    // and gaps.
    auto run = [&](unsigned seed) { return MakeChanges(cupsd, queues, changes, seed); };

    Seen seenBackend, seenPolling;

    // Phase 0: the changes alone, for what they cost cupsd by themselves.
    double c0 = CupsdCpu(cupsd.Pid());
    auto w0 = Clock::now();
    run(1);
    // The baseline taken off both watchers' figures at the end: what the commands cost with nobody
    // watching.
    double idleCpu = CupsdCpu(cupsd.Pid()) - c0;
    double idleSec = Ms(Clock::now() - w0) / 1000;

    // Phase 1: the backend alone (its snapshot of every queue before).
    t0 = Clock::now();
    double cs0 = CupsdCpu(cupsd.Pid());
    auto backend = std::make_unique<BackendWatcher>(cupsd.Server(), queues, seenBackend);
    double snapshotCpu = CupsdCpu(cupsd.Pid()) - cs0;
    double snapshotSec = Ms(Clock::now() - t0) / 1000;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // Watching with nothing changing: the ticks alone.
    double ci = CupsdCpu(cupsd.Pid());
    auto wi = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double tickCpu = CupsdCpu(cupsd.Pid()) - ci;
    double tickSec = Ms(Clock::now() - wi) / 1000;
    double c1 = CupsdCpu(cupsd.Pid());
    auto w1 = Clock::now();
    auto ch1 = run(2);
    double backendCpu = CupsdCpu(cupsd.Pid()) - c1;
    double backendSec = Ms(Clock::now() - w1) / 1000;
    Stats alone = Latency(ch1, seenBackend);
    // The counters live in the watcher, so they are read before the reset below destroys it.
    long items = backend->Items();
    int subs = backend->Subscriptions();
    backend.reset();

    // Phase 2: the poller alone.
    auto poller = std::make_unique<PollingWatcher>(cupsd.Server(), queues, seenPolling);
    // Time for the poller's first pass, which notes nothing; a change made during it could be
    // swallowed by the starting state.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    double c2 = CupsdCpu(cupsd.Pid());
    auto w2 = Clock::now();
    auto ch2 = run(3);
    double pollingCpu = CupsdCpu(cupsd.Pid()) - c2;
    double pollingSec = Ms(Clock::now() - w2) / 1000;
    Stats pollAlone = Latency(ch2, seenPolling);
    double cycleMs = poller->CycleMs();

    // Phase 3: side by side, the same changes seen by both.
    seenBackend.Clear();
    // The poller from phase 2 keeps running with its known state, so just its notes are emptied,
    // while the backend watcher is built anew.
    seenPolling.Clear();
    backend = std::make_unique<BackendWatcher>(cupsd.Server(), queues, seenBackend);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto ch3 = run(4);
    Stats sideBackend = Latency(ch3, seenBackend);
    Stats sidePolling = Latency(ch3, seenPolling);
    backend.reset();
    poller.reset();

    // What single requests cost cupsd, 300 of each.
    struct {
        const char* name;
        double ms = 0;
    } costs[3] = {
        {"Get-Printer-Attributes"}, {"Get-Job-Attributes (a held job)"}, {"Get-Jobs, whole queue"}};
    {
        std::string host = "127.0.0.1";
        http_t* http = httpConnect2(host.c_str(), cupsd.Port(), nullptr, AF_INET,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
        std::vector<DWORD> ids;
        {
            // Collects real job ids from the first queue, so that the per-job requests below ask
            // for jobs that exist.
            ipp_t* req = ippNewRequest(IPP_OP_GET_JOBS);
            std::string uri = "ipp://" + cupsd.Server() + "/printers/" + Queue(0);
            ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
            const char* id = "job-id";
            ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1,
                          nullptr, &id);
            ipp_t* resp = cupsDoRequest(http, req, "/");
            for (const auto& g : CIppRecords::Groups(resp, IPP_TAG_JOB))
                ids.push_back(static_cast<DWORD>(g.Integer("job-id")));
            ippDelete(resp);
        }
        for (int kind = 0; kind < 3 && http; ++kind) {
            // Whole-queue requests are repeated 30 times and the other kinds 300; dividing by n
            // keeps the averages comparable.
            int n = kind == 2 ? 30 : 300;
            double before = CupsdCpu(cupsd.Pid());
            for (int i = 0; i < n; ++i) {
                ipp_t* req;
                std::string uri = "ipp://" + cupsd.Server() + "/printers/" + Queue(i % queues);
                if (kind == 0) {
                    req = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
                    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                                 uri.c_str());
                    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                                  kPrinterAttributeCount, nullptr, kPrinterAttributes);
                } else if (kind == 1) {
                    req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
                    std::string juri = "ipp://" + cupsd.Server() + "/jobs/" +
                                       std::to_string(ids.empty() ? 1 : ids[i % ids.size()]);
                    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                                 juri.c_str());
                    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                                  kJobAttributeCount, nullptr, kJobAttributes);
                } else {
                    req = ippNewRequest(IPP_OP_GET_JOBS);
                    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                                 uri.c_str());
                    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                                  kJobAttributeCount, nullptr, kJobAttributes);
                }
                ippDelete(cupsDoRequest(http, req, "/"));
            }
            // A single request is too short for the tick-based CPU count, so the cost is averaged:
            // 0.3 s over 300 requests is 1 ms each.
            costs[kind].ms = (CupsdCpu(cupsd.Pid()) - before) * 1000 / n;
        }
        if (http)
            httpClose(http);
    }

    // Milliseconds of CPU per second of wall time: 0.5 s spent over 20 s is 25 ms/s.
    auto perSec = [](double cpu, double sec) { return sec > 0 ? cpu / sec * 1000 : 0; };
    int jobChanges = changes / 2; // every other change is a job event (lp, cancel)
    std::printf("\nchanges per phase: %d (lp, cancel, cupsdisable, cupsenable in turn)\n", changes);
    std::printf("cupsd CPU, changes alone:   %.2f s in %.1f s (%.1f ms/s)\n", idleCpu, idleSec,
                perSec(idleCpu, idleSec));
    std::printf("backend snapshot of %d jobs: %.2f s cupsd CPU, %.1f s wall\n", jobs, snapshotCpu,
                snapshotSec);
    std::printf("\n%-34s %10s %10s %10s %8s\n", "", "median ms", "p99 ms", "max ms", "seen");
    auto row = [](const char* name, const Stats& s) {
        std::printf("%-34s %10.0f %10.0f %10.0f %5d/%d\n", name, s.median, s.p99, s.max, s.seen,
                    s.seen + s.missed);
    };
    row("backend alone", alone);
    row("polling alone", pollAlone);
    row("side by side: backend", sideBackend);
    row("side by side: polling", sidePolling);
    // The baseline is scaled to the length of the phase. With 2 s of CPU in 40 s alone and a phase
    // of 44 s, 2.2 s are taken off, so a measured 3 s leaves 0.8 s. The divisor cannot be 0,
    // because MakeChanges waits 4 s even for no changes.
    double bExtra = backendCpu - idleCpu * backendSec / idleSec;
    double pExtra = pollingCpu - idleCpu * pollingSec / idleSec;
    std::printf("\ncupsd CPU while watching (beyond the changes themselves):\n");
    // Takes the idle ticks off as well, scaled the same way: 0.1 s in 10 s is 0.44 s over 44 s, so
    // of the 0.8 s above 0.36 s remain for events. These are differences of coarse counts, so a
    // small result can come out slightly negative.
    double eventCpu = bExtra - tickCpu * backendSec / tickSec;
    std::printf("  backend: %.2f s in %.1f s = %.1f ms/s; %d subscription(s), %ld items\n", bExtra,
                backendSec, perSec(bExtra, backendSec), subs, items);
    std::printf("    of which the ticks alone (no change, %.0f s measured): %.1f ms/s\n", tickSec,
                perSec(tickCpu, tickSec));
    std::printf("    and the events: %.2f s, %.2f ms per job change (lp or cancel), "
                "%.2f ms per change of any kind\n",
                eventCpu, jobChanges ? eventCpu * 1000 / jobChanges : 0.0,
                changes ? eventCpu * 1000 / changes : 0.0);
    std::printf("  polling: %.2f s in %.1f s = %.1f ms/s; one pass over every printer and job "
                "takes %.0f ms\n",
                pExtra, pollingSec, perSec(pExtra, pollingSec), cycleMs);
    std::printf("\ncupsd CPU per request (average of many):\n");
    for (const auto& c : costs)
        std::printf("  %-36s %.2f ms\n", c.name, c.ms);
    return 0;
}
