// SPDX-License-Identifier: Apache-2.0
// The rows of the ipp backend's measurements that ipp_scale_bench does not
// take, each through the whole path and against private cupsd servers:
//
//   ipp_rows_bench quiet [ceilings=50,100,200] [idle_s=15] [changes=25]
//       Two servers of 500 queues with 200 held jobs each, watched whole by
//       the backend and the engine, once per idle poll ceiling
//       (PRESSLET_IPP_POLL_MS): cupsd's idle CPU per server, then single
//       changes a second or more apart (a quiet server), change to record.
//   ipp_rows_bench events [pairs_per_s=40] [seconds=10] [dirty_s=0]
//       One server of 500 queues: Print-Job then Cancel-Job at a steady rate
//       with no subscriber, with a bare subscription nobody reads (the
//       backend's events and narrower lists), and with the console watching;
//       cupsd CPU per job event (a print or a cancel). dirty_s is cupsd's
//       DirtyCleanInterval (the private cupsd's is 0, the installed one 30).
//   ipp_rows_bench list PRESSLET [runs=3] [queues=500] [jobs=3000]
//       One server: `PRESSLET --list`, `lpstat -h HOST -p -o` and the web
//       interface's /jobs/ page, each timed with the requests cupsd logged.
//
// A change is Hold-Job or Release-Job of a held job on a stopped queue;
// cupsd's CPU comes from /proc (10 ms ticks).
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>

#include "bench/ipp/IppBench.h"

using namespace presslet::bench::ippbench;

namespace {

std::unique_ptr<CTestCupsd> StartServer(int index, int queues, const std::string& extra)
{
    auto c = std::make_unique<CTestCupsd>();
    std::vector<std::string> names;
    for (int q = 0; q < queues; ++q)
        names.push_back(QueueName(index, q));
    c->SetPresetQueues(names, true);
    // extra is added as whole lines of cupsd's configuration, so it ends with a newline unless it
    // is empty.
    c->SetExtraConfig("MaxEvents 1000\n" + extra);
    // A server that does not start ends the whole run, so callers use the result without testing
    // it.
    if (!c->Start()) {
        std::printf("cupsd %d: %s\n", index, c->Error().c_str());
        std::exit(1);
    }
    return c;
}

// One Hold-Job or Release-Job, recorded as a change.
void OneChange(http_t* http, const CTestCupsd& server, int s, int id, bool toPaused)
{
    ipp_t* req = ippNewRequest(toPaused ? IPP_OP_HOLD_JOB : IPP_OP_RELEASE_JOB);
    std::string uri =
        "ipp://127.0.0.1:" + std::to_string(server.Port()) + "/jobs/" + std::to_string(id);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
    Change c;
    c.server = s;
    c.job = id;
    c.paused = toPaused;
    c.made = Clock::now();
    // Filed before the request is sent, as in MakeChanges, so a watcher quicker than cupsd's
    // answer still finds it. The caller flips its own paused flag and passes the new state. The
    // answer is dropped, so a refused request still stands on file as a change.
    g_changes.Add(c);
    ippDelete(cupsDoRequest(http, req, "/jobs/"));
}

// The first count is v.size(), the changes that were shown; the missed ones come on top of it and
// have no part in the percentiles.
void Summary(const char* what, std::vector<double> v, size_t missed)
{
    std::printf("%s: %zu, median %.1f ms, 99th %.1f ms, min %.1f, max %.1f ms, never shown %zu\n",
                what, v.size(), Percentile(v, 0.5), Percentile(v, 0.99), Percentile(v, 0),
                Percentile(v, 1.0), missed);
    std::fflush(stdout);
}

int Quiet(int argc, char** argv)
{
    std::vector<int> ceilings;
    {
        std::stringstream in(argc > 2 ? argv[2] : "50,100,200");
        std::string part;
        while (std::getline(in, part, ','))
            ceilings.push_back(std::atoi(part.c_str()));
    }
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 15;
    const int nChanges = argc > 4 ? std::atoi(argv[4]) : 25;
    const int nServers = 2, queues = 500, jobs = 200;
    std::vector<std::unique_ptr<CTestCupsd>> servers;
    std::vector<std::vector<int>> ids;
    for (int s = 0; s < nServers; ++s) {
        servers.push_back(StartServer(s, queues, ""));
        ids.push_back(Fill(*servers.back(), s, queues, jobs));
    }
    std::vector<std::vector<bool>> paused;
    // Fill asks for every job to be held, so the flags start as paused and a job's first change is
    // a release. They live across the ceilings because the servers, too, keep the jobs' states
    // from one round to the next.
    for (const auto& v : ids)
        paused.emplace_back(v.size(), true);

    // cupsd by itself, nobody watching.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Percent of a core is CPU seconds over wall seconds, shared among the servers: 0.3 s of CPU
    // in 15 s on 2 servers is 0.3 / 15 / 2 * 100 = 1 %. One 10 ms tick is then about 0.03 %, so a
    // short idle time makes the figure coarse. idleSeconds must be above 0.
    auto cpu = CpuNow(servers);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    std::printf("idle, nobody watching: cupsd %.3f %% of a core per server\n",
                CpuSince(servers, cpu) / idleSeconds / nServers * 100);

    // The fixed seed repeats the same gaps from run to run. Their uneven length, 1.0 to 1.6 s,
    // keeps the changes from falling at one fixed point of the poll interval.
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> gap(1000, 1600);
    size_t cursor = 0;
    for (int ceiling : ceilings) {
        // Set before Install, so that it is in place when this round's backend is made.
        setenv("PRESSLET_IPP_POLL_MS", std::to_string(ceiling).c_str(), 1);
        Backend b = Install(servers);
        std::map<std::string, int> serverOf;
        for (int s = 0; s < nServers; ++s)
            for (int q = 0; q < queues; ++q)
                serverOf[QueueName(s, q)] = s;
        auto engine = std::make_unique<CEngine>(serverOf);
        engine->WatchAll(Names(servers, 0, queues));
        // Idle use is to be measured after the first listing. The wait ends at 60 s even when jobs
        // are missing, and the 3 s that follow let start-up traffic die down, which would
        // otherwise count as idle CPU and requests.
        const auto bound = Clock::now() + std::chrono::seconds(60);
        while (engine->JobsListed() < size_t(nServers * jobs) && Clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu = CpuNow(servers);
        int req = b.Requests();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
        std::printf("ceiling %d ms: idle cupsd %.3f %% of a core per server, %.1f requests/s per "
                    "server\n",
                    ceiling, CpuSince(servers, cpu) / idleSeconds / nServers * 100,
                    double(b.Requests() - req) / idleSeconds / nServers);
        std::vector<http_t*> http;
        for (const auto& s : servers)
            http.push_back(Connect(*s));
        for (int k = 0; k < nChanges; ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
            const int s = k % nServers;
            // The servers take turns, and the job moves on after each pair: from cursor 0, k 0 and
            // 1 change job 0 on servers 0 and 1, k 2 and 3 change job 1. The cursor is kept across
            // ceilings, so later rounds go on through the list.
            const size_t i = (cursor++ / nServers) % ids[size_t(s)].size();
            const bool to = !paused[size_t(s)][i];
            paused[size_t(s)][i] = to;
            OneChange(http[size_t(s)], *servers[size_t(s)], s, ids[size_t(s)][i], to);
        }
        // The last change needs time to reach the engine; one not shown by the time of Take counts
        // as missed.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        for (http_t* h : http)
            httpClose(h);
        std::vector<double> v;
        size_t missed = 0;
        // Take also empties the store, so the next ceiling starts without this one's changes.
        for (const Change& c : g_changes.Take())
            if (c.engineMs >= 0)
                v.push_back(c.engineMs);
            else
                ++missed;
        char what[64];
        std::snprintf(what, sizeof what, "ceiling %d ms: quiet change to record", ceiling);
        Summary(what, v, missed);
        // The engine's logs work through the active backend, so the engine goes first.
        engine.reset();
        ResetActiveBackend();
    }
    return 0;
}

// A subscription like the backend's, never read; 0 when refused.
int BareSubscription(const CTestCupsd& c, const std::vector<const char*>& events)
{
    http_t* http = Connect(c);
    ipp_t* req = ippNewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    std::string uri = "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/";
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
    ippAddString(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    ippAddStrings(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  static_cast<int>(events.size()), nullptr, events.data());
    // The lease is in seconds. A subscription that is not renewed runs out after it, so a phase
    // has to stay well under 600 s or it would lose its subscriber halfway.
    ippAddInteger(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", 600);
    ipp_t* resp = cupsDoRequest(http, req, "/");
    ipp_attribute_t* a = ippFindAttribute(resp, "notify-subscription-id", IPP_TAG_INTEGER);
    int id = a ? ippGetInteger(a, 0) : 0;
    ippDelete(resp);
    httpClose(http);
    return id;
}

// How many events a subscription has had: the last one's number.
int EventsOf(const CTestCupsd& c, int sub)
{
    http_t* http = Connect(c);
    ipp_t* req = ippNewRequest(IPP_OP_GET_NOTIFICATIONS);
    std::string uri = "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/";
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", sub);
    // Asks from number 1 on. cupsd drops the oldest events beyond MaxEvents but goes on numbering,
    // so the highest number is the full count even when the answer holds fewer: with 1200 events
    // and 1000 kept, it is still 1200.
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", 1);
    ipp_t* resp = cupsDoRequest(http, req, "/");
    int last = 0;
    for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp))
        if (ippGetName(a) && !std::strcmp(ippGetName(a), "notify-sequence-number"))
            last = std::max(last, ippGetInteger(a, 0));
    ippDelete(resp);
    httpClose(http);
    return last;
}

// Has to run before the next phase: a subscription left in place would add its cost to the
// following figures, the second baseline included.
void CancelSubscription(const CTestCupsd& c, int sub)
{
    http_t* http = Connect(c);
    ipp_t* req = ippNewRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    std::string uri = "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/";
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, "bench");
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", sub);
    ippDelete(cupsDoRequest(http, req, "/"));
    httpClose(http);
}

// Print-Job then Cancel-Job, `pairs` a second for `seconds`, round the
// queues; returns the job events made (two a pair).
int PrintAndCancel(const CTestCupsd& c, int queues, double pairs, double seconds)
{
    http_t* http = Connect(c);
    const auto start = Clock::now();
    // 40 pairs a second for 10 s is 400 pairs, up to 800 events. The queue names are built for
    // server 0, so c must have been started with index 0.
    const int n = static_cast<int>(pairs * seconds);
    int made = 0;
    for (int k = 0; k < n && http; ++k) {
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(k / pairs)));
        const std::string q = QueueName(0, k % queues);
        const std::string uri = "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/printers/" + q;
        ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "bench");
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "event");
        ipp_t* resp = cupsDoFileRequest(http, req, ("/printers/" + q).c_str(),
                                        (c.Folder() + "/job.txt").c_str());
        ipp_attribute_t* a = ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER);
        const int id = a ? ippGetInteger(a, 0) : 0;
        ippDelete(resp);
        // Without an id there is nothing to cancel, and the pair stays out of the count that the
        // CPU time is later divided by.
        if (!id)
            continue;
        req = ippNewRequest(IPP_OP_CANCEL_JOB);
        const std::string juri =
            "ipp://127.0.0.1:" + std::to_string(c.Port()) + "/jobs/" + std::to_string(id);
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, juri.c_str());
        ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     "bench");
        ippDelete(cupsDoRequest(http, req, "/jobs/"));
        made += 2;
    }
    if (http)
        httpClose(http);
    return made;
}

int Events(int argc, char** argv)
{
    const double pairs = argc > 2 ? std::atof(argv[2]) : 40;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
    const int dirty = argc > 4 ? std::atoi(argv[4]) : 0;
    const int queues = 500;
    std::vector<std::unique_ptr<CTestCupsd>> servers;
    // Without history a cancelled job goes at once, so every phase meets the
    // same number of jobs (cupsd's cost per change grows with them).
    servers.push_back(StartServer(
        0, queues, "DirtyCleanInterval " + std::to_string(dirty) + "\nPreserveJobHistory No\n"));
    Fill(*servers[0], 0, queues, 750);
    const CTestCupsd& c = *servers[0];
    std::printf("events: 1 x %d queues, 750 held jobs, %.0f print+cancel a second for %.0f s, "
                "DirtyCleanInterval %d\n",
                queues, pairs, seconds, dirty);

    auto run = [&](const char* what, int sub) {
        auto cpu = CpuNow(servers);
        const int made = PrintAndCancel(c, queues, pairs, seconds);
        // Gives cupsd a second to finish what the last requests set off, so that this work is
        // charged to the phase that caused it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Read before EventsOf sends its own request, which would otherwise be counted in. 0.8 s
        // of CPU over 800 events is 1 ms per event.
        const double used = CpuSince(servers, cpu);
        std::printf("%s: cupsd %.3f ms per job event (%d events)", what, used / made * 1000, made);
        if (sub)
            std::printf(", the subscription got %d notifications", EventsOf(c, sub));
        std::printf("\n");
        std::fflush(stdout);
        return used / made;
    };
    // The result is dropped. This phase takes the costs of first use, which would otherwise
    // inflate none, the baseline that the later differences are taken from.
    run("warm-up", 0);
    const double none = run("no subscriber", 0);
    struct List {
        const char* name;
        std::vector<const char*> events;
    };
    const List lists[] = {
        {"bare subscription, the backend's ten events",
         {"printer-state-changed", "printer-config-changed", "printer-added", "printer-deleted",
          "printer-modified", "job-created", "job-completed", "job-state-changed",
          "job-config-changed", "job-progress"}},
        {"bare subscription, without job-progress and printer-modified",
         {"printer-state-changed", "printer-config-changed", "printer-added", "printer-deleted",
          "job-created", "job-completed", "job-state-changed", "job-config-changed"}},
        {"bare subscription, job-state-changed and printer-state-changed only",
         {"printer-state-changed", "job-state-changed"}},
    };
    for (const List& l : lists) {
        const int sub = BareSubscription(c, l.events);
        if (!sub) {
            std::printf("%s: refused\n", l.name);
            continue;
        }
        const double with = run(l.name, sub);
        std::printf("  beyond no subscriber: %.3f ms per event\n", (with - none) * 1000);
        CancelSubscription(c, sub);
    }
    // The gap between this figure and the first baseline shows how far the server moved during the
    // run, and so how small a difference above still means something.
    run("no subscriber again (drift over the run)", 0);
    {
        Backend b = Install(servers);
        std::map<std::string, int> serverOf;
        for (int q = 0; q < queues; ++q)
            serverOf[QueueName(0, q)] = 0;
        auto engine = std::make_unique<CEngine>(serverOf);
        engine->WatchAll(Names(servers, 0, queues));
        // The first reading of printers and jobs should be over before run takes its CPU baseline,
        // and 3 s are allowed for it. The request count is read after the wait for the same
        // reason.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int req = b.Requests();
        // sub is 0 because no bare subscription exists here, so no notification count is printed.
        // The CPU includes answering the backend's own requests, so the difference is the whole
        // cost of being watched.
        const double with = run("the console (backend and engine watching every queue)", 0);
        std::printf("  beyond no subscriber: %.3f ms per event, %d backend requests, "
                    "%d subscription(s)\n",
                    (with - none) * 1000, b.Requests() - req, b.servers[0]->SubscriptionsCreated());
        engine.reset();
        ResetActiveBackend();
    }
    return 0;
}

// A line stands for one request as long as the server logs them all, which List asks for with
// AccessLogLevel all. A log that cannot be opened counts as 0.
long AccessLogLines(const CTestCupsd& c)
{
    std::ifstream in(c.Folder() + "/log/access_log");
    long n = 0;
    std::string line;
    while (std::getline(in, line))
        ++n;
    return n;
}

// Runs a command line, its output thrown away; wall seconds.
double Timed(const std::string& command)
{
    const auto t = Clock::now();
    // Going through the shell lets a command begin with a VAR=value setting and use quotes; the
    // shell's own start is part of the time. A command that fails is reported but still timed.
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    if (rc != 0)
        std::printf("  (exit %d: %s)\n", WEXITSTATUS(rc), command.c_str());
    return Ms(Clock::now() - t) / 1000;
}

int List(int argc, char** argv)
{
    if (argc < 3) {
        std::printf("list: the presslet program is needed\n");
        return 2;
    }
    const std::string presslet = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    const int queues = argc > 4 ? std::atoi(argv[4]) : 500;
    const int jobs = argc > 5 ? std::atoi(argv[5]) : 3000;
    auto c = StartServer(0, queues, "AccessLogLevel all\nWebInterface Yes\n");
    Fill(*c, 0, queues, jobs);
    const std::string host = "127.0.0.1:" + std::to_string(c->Port());
    char cfg[] = "/tmp/presslet-bench-list-XXXXXX";
    // mkdtemp fills in the X's in place. The setting goes in front of the command, with a blank to
    // part them, so the presslet program gets a fresh config folder, or /tmp when none could be
    // made.
    const std::string env =
        std::string("PRESSLET_CONFIG_DIR=") + (mkdtemp(cfg) ? cfg : "/tmp") + " ";
    struct Tool {
        const char* name;
        std::string command;
    };
    // curl's -f turns an HTTP error into a failing exit, so Timed reports it and an error page
    // does not pass as a quick answer. The quotes keep the shell from reading the ? as a pattern.
    const Tool tools[] = {
        {"presslet --list", env + presslet + " --list --spooler ipp:" + host},
        {"lpstat -h HOST -p -o", "lpstat -h " + host + " -p -o"},
        {"web interface /jobs/", "curl -sf http://" + host + "/jobs/"},
        {"web interface /jobs/?which_jobs=all",
         "curl -sf 'http://" + host + "/jobs/?which_jobs=all'"},
    };
    std::printf("list: 1 x %d queues, %d held jobs\n", queues, jobs);
    for (const Tool& t : tools) {
        std::vector<double> wall;
        long requests = 0;
        for (int r = 0; r < runs; ++r) {
            // The access log is written as cupsd goes; let it settle.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const long before = AccessLogLines(*c);
            wall.push_back(Timed(t.command));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Holds the last run's count, not a sum, while the times are kept for all runs. The
            // wait before it lets the log catch up.
            requests = AccessLogLines(*c) - before;
        }
        std::printf("%s: median %.3f s (min %.3f, max %.3f), %ld requests\n", t.name,
                    Percentile(wall, 0.5), Percentile(wall, 0), Percentile(wall, 1), requests);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A non-empty text is the reason why no cupsd can be started. The exit code is 0, so such a
    // machine skips the bench and does not fail it.
    if (!CTestCupsd::Unavailable().empty()) {
        std::printf("no private cupsd here: %s\n", CTestCupsd::Unavailable().c_str());
        return 0;
    }
    char tmpl[] = "/tmp/presslet-bench-ipp-XXXXXX";
    // Done before a mode builds a backend or an engine, so that this process runs with a config
    // folder of its own. If mkdtemp fails, the environment stays as it was.
    if (mkdtemp(tmpl))
        setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "quiet")
        return Quiet(argc, argv);
    if (mode == "events")
        return Events(argc, argv);
    if (mode == "list")
        return List(argc, argv);
    std::printf("ipp_rows_bench quiet|events|list ...\n");
    return 2;
}
