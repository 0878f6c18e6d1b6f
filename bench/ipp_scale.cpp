// SPDX-License-Identifier: Apache-2.0
// The ipp backend at the scale it is for, through the whole path a change
// takes: private cupsd servers, the backend, the change engine (printer
// change log, job change logs, their wait threads) and the two change queues
// the views drain. Beside it, in the same run and against the same servers, a
// plain poller that reads every printer and every job of each server once a
// second.
//
//   ipp_scale_bench [servers=4] [queues=500] [jobs=750] [rate=200] [seconds=20]
//                   [solo_jobs=3000]
//
// servers 0: the one-server cold start alone; seconds 0: the cold starts alone.
//
// Phases: filling; the changes alone (what they cost cupsd by themselves);
// cold start of one server with solo_jobs jobs, then of all servers; idle;
// the backend alone under the changes; the backend and the poller side by
// side under the changes. A change is Hold-Job or Release-Job of a held job
// on a stopped queue (the job stays in the queue either way), made over IPP
// by one client per server; its time runs from just before the request to
// the job record that shows it in the engine's job queue, or to the end of
// the poller's pass that shows it.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/ipp/IppBench.h"

using namespace presslet::bench::ippbench;

int main(int argc, char** argv)
{
    const int nServers = argc > 1 ? std::atoi(argv[1]) : 4;
    const int queues = argc > 2 ? std::atoi(argv[2]) : 500;
    const int jobs = argc > 3 ? std::atoi(argv[3]) : 750;
    const double rate = argc > 4 ? std::atof(argv[4]) : 200;
    const double seconds = argc > 5 ? std::atof(argv[5]) : 20;
    const int soloJobs = argc > 6 ? std::atoi(argv[6]) : 3000;
    if (!CTestCupsd::Unavailable().empty()) {
        std::printf("no private cupsd here: %s\n", CTestCupsd::Unavailable().c_str());
        return 0;
    }
    char tmpl[] = "/tmp/presslet-bench-ipp-XXXXXX";
    if (mkdtemp(tmpl))
        setenv("PRESSLET_CONFIG_DIR", tmpl, 1);

    auto start = [&](int index, std::vector<std::unique_ptr<CTestCupsd>>& into) {
        auto c = std::make_unique<CTestCupsd>();
        std::vector<std::string> names;
        for (int q = 0; q < queues; ++q)
            names.push_back(QueueName(index, q));
        c->SetPresetQueues(names, true);
        c->SetExtraConfig("MaxEvents 1000\n");
        if (!c->Start()) {
            std::printf("cupsd %d: %s\n", index, c->Error().c_str());
            std::exit(1);
        }
        into.push_back(std::move(c));
    };

    // Cold start of one server with soloJobs jobs (none: left out).
    if (soloJobs > 0) {
        std::vector<std::unique_ptr<CTestCupsd>> solo;
        start(nServers, solo);
        auto t = Clock::now();
        Fill(*solo[0], nServers, queues, soloJobs);
        std::printf("filled 1 x %d queues with %d jobs in %.1f s\n", queues, soloJobs,
                    Ms(Clock::now() - t) / 1000);
        ColdStart("1 server", solo, nServers, queues, static_cast<size_t>(soloJobs), nullptr,
                  nullptr);
    }

    if (nServers == 0)
        return 0; // the one-server cold start alone

    std::vector<std::unique_ptr<CTestCupsd>> servers;
    for (int s = 0; s < nServers; ++s)
        start(s, servers);
    std::vector<std::vector<int>> ids(static_cast<size_t>(nServers));
    {
        auto t = Clock::now();
        std::vector<std::thread> fill;
        for (int s = 0; s < nServers; ++s)
            fill.emplace_back([&, s] {
                ids[static_cast<size_t>(s)] =
                    Fill(*servers[static_cast<size_t>(s)], s, queues, jobs);
            });
        for (auto& f : fill)
            f.join();
        std::printf("filled %d x %d queues with %d jobs each in %.1f s\n", nServers, queues, jobs,
                    Ms(Clock::now() - t) / 1000);
    }
    std::vector<size_t> cursor(static_cast<size_t>(nServers), 0);
    std::vector<std::vector<bool>> paused;
    for (const auto& v : ids)
        paused.emplace_back(v.size(), true);
    const double nChanges = rate * seconds;

    if (seconds <= 0) {
        // The cold starts alone.
        ColdStart("all servers", servers, 0, queues, static_cast<size_t>(nServers * jobs), nullptr,
                  nullptr);
        return 0;
    }

    // The changes alone.
    auto cpu = CpuNow(servers);
    MakeChanges(servers, ids, rate, seconds / 2, cursor, paused);
    const double baseCpu = CpuSince(servers, cpu) / (nChanges / 2);
    g_changes.Take();
    std::printf("the changes alone: cupsd CPU %.3f ms per change\n", baseCpu * 1000);

    std::unique_ptr<CEngine> engine;
    Backend b;
    char what[64];
    std::snprintf(what, sizeof what, "%d servers", nServers);
    ColdStart(what, servers, 0, queues, static_cast<size_t>(nServers * jobs), &engine, &b);

    // Idle. The console is this process but for the bench's own threads,
    // none of which run while idle.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu = CpuNow(servers);
    int req = b.Requests();
    double self = CupsdCpu(getpid());
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::printf("idle, backend watching: cupsd CPU %.3f %% of a core per server, %.1f requests/s "
                "per server; the console %.2f %% of a core, %ld threads, RSS %ld MiB\n",
                CpuSince(servers, cpu) / 10 / nServers * 100,
                double(b.Requests() - req) / 10 / nServers, (CupsdCpu(getpid()) - self) / 10 * 100,
                StatusField(getpid(), "Threads:"), StatusField(getpid(), "VmRSS:") / 1024);

    // The backend alone under the changes.
    cpu = CpuNow(servers);
    req = b.Requests();
    self = CupsdCpu(getpid());
    double clients = g_benchThreadsCpu.load();
    MakeChanges(servers, ids, rate, seconds, cursor, paused);
    const long threadsUnder = StatusField(getpid(), "Threads:");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double backendCpu = CpuSince(servers, cpu);
    const double whole = CupsdCpu(getpid()) - self;
    clients = g_benchThreadsCpu.load() - clients;
    std::printf("backend under changes: this process %.1f %% of a core, of which the bench's %d "
                "change clients %.1f %%: the console %.1f %% of a core (%.2f %% per 100 "
                "changes/s); %ld threads, RSS %ld MiB\n",
                whole / (seconds + 3) * 100, nServers, clients / (seconds + 3) * 100,
                (whole - clients) / (seconds + 3) * 100,
                (whole - clients) / (seconds + 3) * 100 / (rate / 100), threadsUnder,
                StatusField(getpid(), "VmRSS:") / 1024);
    std::printf("backend under changes: cupsd CPU %.3f ms per change beyond the change itself, "
                "%d backend requests\n",
                (backendCpu - baseCpu * nChanges) / nChanges * 1000, b.Requests() - req);
    Report("backend alone", g_changes.Take(), true, false);

    // Side by side.
    CPoller poller(servers);
    poller.Start();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu = CpuNow(servers);
    req = b.Requests();
    MakeChanges(servers, ids, rate, seconds, cursor, paused);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double bothCpu = CpuSince(servers, cpu);
    poller.Stop();
    std::printf("side by side: cupsd CPU of the poller %.3f ms per change beyond the backend's "
                "(%.1f %% of a core per server), poller requests %ld\n",
                (bothCpu - backendCpu) / nChanges * 1000,
                (bothCpu - backendCpu) / (seconds + 3) / nServers * 100, poller.m_nRequests.load());
    Report("side by side", g_changes.Take(), true, true);
    for (size_t s = 0; s < b.servers.size(); ++s)
        std::printf("server %zu: %d subscription(s) made\n", s,
                    b.servers[s]->SubscriptionsCreated());
    engine.reset();
    ResetActiveBackend();
    return 0;
}
