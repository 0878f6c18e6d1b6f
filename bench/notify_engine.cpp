// SPDX-License-Identifier: Apache-2.0
// The change engine end to end over the demo network: from a change in the
// network to the record in the consumer's queue. Throughput for 1 to 5 000
// watched printers, latency at a steady rate, and memory per watched
// printer and per job. Registrations only; the bench folder's main runs them.
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "notify/JobChangeLogMgr.h"
#include "notify/PrinterChangeLog.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/SpoolerBackend.h"

namespace {

using namespace presslet::spooler;
using namespace presslet::spooler::demo;
using Clock = std::chrono::steady_clock;

std::string Name(int i)
{
    return "\\\\BENCH\\P" + std::to_string(i);
}

void UseOwnRegistry()
{
    static const bool once = [] {
        char tmpl[] = "/tmp/presslet-bench-notify-XXXXXX";
        if (mkdtemp(tmpl))
            setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
        return true;
    }();
    (void)once;
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// A network of n printers (with jobsEach jobs), the demo backend over it,
// and a printer change log watching every printer with its error trap. The
// queue's callback counts records and, when asked, times them.
class CEngine
{
public:
    CEngine(int n, int jobsEach = 0) : m_n(n)
    {
        UseOwnRegistry();
        m_net = std::make_shared<CDemoNetwork>();
        CScenario scenario;
        std::string error;
        CScenario::FromJson(R"({"servers": [{"name": "BENCH"}]})", "bench", scenario, error);
        m_net->Load(scenario);
        for (int i = 0; i < n; ++i) {
            PrinterData info;
            info.PrinterName = "P" + std::to_string(i);
            m_net->AddPrinterTo("BENCH", info);
            for (int j = 0; j < jobsEach; ++j) {
                JobData job;
                job.Document = "Quarterly report " + std::to_string(j) + ".pdf";
                job.UserName = "bench";
                job.MachineName = "\\\\WS" + std::to_string(j % 50);
                m_net->AddJob(Name(i), job);
            }
        }
        ResetActiveBackend();
        SetActiveBackend(std::make_unique<CDemoBackend>(m_net));
        // Room for a whole batch: what is measured is the path, not the
        // loss and refresh that an overflowing channel would take instead.
        CNotifyChannel::SetPendingBound(1u << 20);
        m_fifo = std::vector<Fifo>(n);
        m_on.assign(n, false);
        m_queue.m_pfnNotify = &CEngine::OnRecord;
        m_queue.m_dwNotifyContext = reinterpret_cast<DWORD_PTR>(this);
    }

    ~CEngine()
    {
        StopConsumer();
        m_jobs.clear();
        m_log.RemoveChangeQueue(&m_queue);
        m_log.Shutdown();
        while (m_queue.Pop(nullptr)) {
        }
        while (m_jobQueue.Pop(nullptr)) {
        }
        ResetActiveBackend();
    }

    void WatchAll()
    {
        m_log.AddChangeQueue(&m_queue);
        for (int i = 0; i < m_n; ++i) {
            CPrinter* p = m_log.EnterPrinter(Name(i));
            if (p->Open(nullptr))
                p->GetPrinter();
            m_log.WatchPrinter(p);
            m_index[p] = i;
        }
        // The ADDED records are not part of any measurement.
        while (m_queue.Pop(nullptr)) {
        }
        m_nRecords = 0;
    }

    // One status item: a bit that flips on every call.
    void Change(int i)
    {
        m_on[i] = !m_on[i];
        m_net->SetPrinterStatus(Name(i), m_on[i] ? PRINTER_STATUS_BUSY : 0,
                                m_on[i] ? 0 : PRINTER_STATUS_BUSY);
    }

    void TimedChange(int i)
    {
        {
            std::lock_guard<std::mutex> lock(m_fifo[i].m);
            m_fifo[i].posted.push_back(Clock::now());
        }
        Change(i);
    }

    // What the user-interface thread does: drain what arrives.
    void StartConsumer()
    {
        m_bStop = false;
        m_consumer = std::thread([this] {
            while (!m_bStop.load(std::memory_order_relaxed)) {
                if (!m_queue.Pop(nullptr))
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    void StopConsumer()
    {
        m_bStop = true;
        if (m_consumer.joinable())
            m_consumer.join();
    }

    bool WaitForRecords(uint64_t n, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const auto end = Clock::now() + bound;
        while (m_nRecords.load(std::memory_order_acquire) < n) {
            if (Clock::now() > end)
                return false;
            // Sleeping, not yielding: the wait threads run at the lowest
            // priority and must get the core when there is only one.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }

    void StartTiming(size_t capacity)
    {
        m_latencies.assign(capacity, 0.0);
        m_nLatencies = 0;
        m_bTiming = true;
    }

    std::vector<double> TakeLatencies()
    {
        m_bTiming = false;
        std::vector<double> v(m_latencies.begin(),
                              m_latencies.begin() +
                                  std::min(m_nLatencies.load(), m_latencies.size()));
        return v;
    }

    int m_n;
    std::shared_ptr<CDemoNetwork> m_net;
    CPrinterChangeLog m_log;
    CChangeQueue<CPrinter> m_queue;
    CJobChangeLogMgr m_jobs;
    CChangeQueue<CJob> m_jobQueue;
    std::atomic<uint64_t> m_nRecords{0};

private:
    static void OnRecord(CObjectChange<CPrinter> change, DWORD_PTR dwContext)
    {
        auto* pThis = reinterpret_cast<CEngine*>(dwContext);
        if (pThis->m_bTiming.load(std::memory_order_relaxed) &&
            change.m_dwChange == CHANGE_MODIFIED) {
            const auto now = Clock::now();
            Fifo& fifo = pThis->m_fifo[pThis->m_index.at(change.m_pItem)];
            Clock::time_point posted;
            bool bHave = false;
            {
                std::lock_guard<std::mutex> lock(fifo.m);
                if (!fifo.posted.empty()) {
                    posted = fifo.posted.front();
                    fifo.posted.erase(fifo.posted.begin());
                    bHave = true;
                }
            }
            if (bHave) {
                const size_t k = pThis->m_nLatencies.fetch_add(1);
                if (k < pThis->m_latencies.size())
                    pThis->m_latencies[k] =
                        std::chrono::duration<double, std::micro>(now - posted).count();
            }
        }
        pThis->m_nRecords.fetch_add(1, std::memory_order_release);
    }

    struct Fifo {
        std::mutex m;
        std::vector<Clock::time_point> posted;
    };
    std::vector<Fifo> m_fifo;
    std::vector<bool> m_on;
    std::unordered_map<CPrinter*, int> m_index;
    std::thread m_consumer;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bTiming{false};
    std::vector<double> m_latencies;
    std::atomic<size_t> m_nLatencies{0};
};

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[k];
}

// Data items per second from the network's change to the consumer's queue,
// with one producer making changes round the printers as fast as it can.
void BM_ItemsToQueue(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CEngine engine(n);
    engine.WatchAll();
    engine.StartConsumer();
    constexpr int kBatch = 5000;
    int cursor = 0;
    uint64_t target = 0;
    for (auto _ : state) {
        for (int k = 0; k < kBatch; ++k) {
            engine.Change(cursor);
            cursor = cursor + 1 == n ? 0 : cursor + 1;
        }
        target += kBatch;
        if (!engine.WaitForRecords(target)) {
            state.SkipWithError("records did not arrive");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    state.counters["wait_threads"] = static_cast<double>(engine.m_log.m_waitMgr.GetThreadCount());
}
BENCHMARK(BM_ItemsToQueue)
    ->Arg(1)
    ->Arg(62)
    ->Arg(1000)
    ->Arg(5000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Latency of that path at a steady rate over 1 000 printers: median and
// 99th percentile, in microseconds.
void BM_LatencyAtRate(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    constexpr int kPrinters = 1000;
    constexpr double kSeconds = 3.0;
    CEngine engine(kPrinters);
    engine.WatchAll();
    engine.StartConsumer();
    std::vector<double> latencies;
    for (auto _ : state) {
        const size_t nChanges = static_cast<size_t>(rate * kSeconds);
        engine.StartTiming(nChanges);
        const uint64_t before = engine.m_nRecords.load();
        const auto start = Clock::now();
        for (size_t k = 0; k < nChanges; ++k) {
            const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(k / rate));
            if (due - Clock::now() > std::chrono::microseconds(200))
                std::this_thread::sleep_until(due - std::chrono::microseconds(100));
            while (Clock::now() < due) {
            }
            engine.TimedChange(static_cast<int>(k % kPrinters));
        }
        engine.WaitForRecords(before + nChanges);
        latencies = engine.TakeLatencies();
    }
    state.counters["rate_per_s"] = rate;
    state.counters["p50_us"] = Percentile(latencies, 0.50);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    state.counters["max_us"] = Percentile(latencies, 1.0);
    state.counters["samples"] = static_cast<double>(latencies.size());
}
BENCHMARK(BM_LatencyAtRate)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Heap for watching printers: the printer object, its trap, both
// notifications, their places in the maps and the wait threads' tables.
void BM_MemoryPerWatchedPrinter(benchmark::State& state)
{
    constexpr int kPrinters = 1000;
    double perPrinter = 0;
    for (auto _ : state) {
        CEngine engine(kPrinters);
        malloc_trim(0);
        const size_t before = HeapInUse();
        engine.WatchAll();
        const size_t after = HeapInUse();
        perPrinter = static_cast<double>(after - before) / kPrinters;
    }
    state.counters["bytes_per_printer"] = perPrinter;
}
BENCHMARK(BM_MemoryPerWatchedPrinter)->Iterations(1)->Unit(benchmark::kMillisecond);

// Heap for the jobs of a job change log, with and without what their
// strings take.
void BM_MemoryPerJob(benchmark::State& state)
{
    constexpr int kJobs = 20000;
    double perJob = 0, stringsPerJob = 0;
    for (auto _ : state) {
        CEngine engine(1, kJobs);
        malloc_trim(0);
        const size_t before = HeapInUse();
        engine.m_jobs.AddChangeLog(Name(0));
        const size_t after = HeapInUse();
        perJob = static_cast<double>(after - before) / kJobs;
        // What the owned copies of the strings take, at their lengths.
        size_t strings = 0;
        CJobChangeLog* pLog = engine.m_jobs.FindChangeLog(Name(0));
        CCritSecLock lock(pLog->m_cs);
        for (CJob* pJob : pLog->m_setItems) {
            const JOB_INFO_2& ji = pJob->m_pi2;
            for (const char* s :
                 {ji.pPrinterName, ji.pMachineName, ji.pUserName, ji.pDocument, ji.pNotifyName,
                  ji.pDatatype, ji.pPrintProcessor, ji.pParameters, ji.pDriverName, ji.pStatus})
                if (s != nullptr)
                    strings += malloc_usable_size(const_cast<char*>(s));
        }
        stringsPerJob = static_cast<double>(strings) / kJobs;
    }
    state.counters["bytes_per_job"] = perJob;
    state.counters["string_bytes_per_job"] = stringsPerJob;
    state.counters["bytes_per_job_beyond_strings"] = perJob - stringsPerJob;
}
BENCHMARK(BM_MemoryPerJob)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
