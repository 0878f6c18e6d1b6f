// SPDX-License-Identifier: Apache-2.0
// Costs of the demo network's model operations: queue changes with and
// without a watching channel, a printing step, reads through a handle.
// Registrations only; the bench folder's main runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/NotifyChannel.h"

namespace {

using namespace presslet::spooler;
using namespace presslet::spooler::demo;

// A network of one server with `printers` printers of `jobs` jobs each. The
// registry goes to a folder of its own so that runs never touch the user's.
std::shared_ptr<CDemoNetwork> MakeNetwork(int printers, int jobs)
{
    // The initialiser of a function-local static runs on the first call alone, so the variable is
    // set before this function loads its first network, and later calls keep the same folder.
    static const bool once = [] {
        char tmpl[] = "/tmp/presslet-bench-demo-XXXXXX";
        // mkdtemp writes the generated name over the XXXXXX, which is why the template is an array
        // and not a pointer to a literal.
        if (mkdtemp(tmpl))
            setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
        return true;
    }();
    (void)once;
    CScenario s;
    std::string error;
    CScenario::FromJson(R"({"servers": [{"name": "BENCH"}]})", "bench", s, error);
    auto net = std::make_shared<CDemoNetwork>();
    net->Load(s);
    for (int p = 0; p < printers; ++p) {
        PrinterData info;
        info.PrinterName = "P" + std::to_string(p);
        net->AddPrinterTo("BENCH", info);
        for (int j = 0; j < jobs; ++j) {
            JobData job;
            job.Document = "doc";
            job.TotalPages = 1000000;
            // A printer is added under its bare name plus the server, but a job is addressed by
            // the full name, so p = 3 gives \\BENCH\P3.
            net->AddJob("\\\\BENCH\\P" + std::to_string(p), job);
        }
    }
    return net;
}

// Each pass adds a job through the network and cancels it through an open handle. The argument is
// the number of printers, 1 against 5000, so the two results show what the size of the network
// adds.
void BM_DemoAddAndCancelJob(benchmark::State& state)
{
    auto net = MakeNetwork(static_cast<int>(state.range(0)), 20);
    CDemoBackend backend(net);
    std::shared_ptr<CBackendPrinter> printer;
    backend.OpenPrinter("\\\\BENCH\\P0", nullptr, printer);
    for (auto _ : state) {
        DWORD id = 0;
        net->AddJob("\\\\BENCH\\P0", JobData{}, 0, &id);
        printer->SetJob(id, 0, nullptr, JOB_CONTROL_CANCEL);
    }
    // A pass counts as two operations, the add and the cancel.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_DemoAddAndCancelJob)->Arg(1)->Arg(5000);

// One status change of a watched printer, posted to one channel.
void BM_DemoWatchedStatusChange(benchmark::State& state)
{
    auto net = MakeNetwork(1, static_cast<int>(state.range(0)));
    CDemoBackend backend(net);
    std::shared_ptr<CBackendPrinter> printer;
    backend.OpenPrinter("\\\\BENCH\\P0", nullptr, printer);
    // The options point at the type and the type at this array, so all of them stay in scope while
    // the channel is built. The 2 in the type is the number of entries here and must follow the
    // array.
    WORD fields[] = {PRINTER_NOTIFY_FIELD_STATUS, PRINTER_NOTIFY_FIELD_CJOBS};
    PRINTER_NOTIFY_OPTIONS_TYPE type{PRINTER_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
    auto channel = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_PRINTER, &options);
    printer->WatchChanges(channel);
    DWORD n = 0;
    for (auto _ : state) {
        // Odd passes set paper-out and even passes clear it, so two passes in a row never ask for
        // the same status.
        const bool out = (++n & 1) != 0;
        net->SetPrinterStatus("\\\\BENCH\\P0", out ? PRINTER_STATUS_PAPER_OUT : 0,
                              out ? 0 : PRINTER_STATUS_PAPER_OUT);
        // Emptying the channel on every 1024th pass keeps pending changes from piling up for the
        // whole run, while its cost is spread thinly over the passes.
        if ((n & 1023) == 0)
            channel->Take();
    }
    printer->UnwatchChanges(channel);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoWatchedStatusChange)->Arg(20)->Arg(1000);

// A printing step of the first job of a queue, with and without a watcher.
void BM_DemoAdvancePrinting(benchmark::State& state)
{
    auto net = MakeNetwork(1, static_cast<int>(state.range(0)));
    CDemoBackend backend(net);
    std::shared_ptr<CBackendPrinter> printer;
    backend.OpenPrinter("\\\\BENCH\\P0", nullptr, printer);
    WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_PAGES_PRINTED};
    PRINTER_NOTIFY_OPTIONS_TYPE type{JOB_NOTIFY_TYPE, 0, 0, 0, 2, fields};
    PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
    auto channel = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB, &options);
    // Without a watcher the channel still exists and is still drained below, so the two variants
    // differ by the watching alone.
    if (state.range(1))
        printer->WatchChanges(channel);
    DWORD n = 0;
    for (auto _ : state) {
        net->AdvancePrinting("\\\\BENCH\\P0");
        if ((++n & 1023) == 0)
            channel->Take();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DemoAdvancePrinting)->Args({20, 0})->Args({20, 1})->Args({1000, 1});

void BM_DemoGetPrinterAndEnumJobs(benchmark::State& state)
{
    // The argument is the number of jobs in each of the 100 printers, so the handle on P42 reads
    // one queue among many.
    auto net = MakeNetwork(100, static_cast<int>(state.range(0)));
    CDemoBackend backend(net);
    std::shared_ptr<CBackendPrinter> printer;
    backend.OpenPrinter("\\\\BENCH\\P42", nullptr, printer);
    PrinterData info;
    std::vector<JobData> jobs;
    for (auto _ : state) {
        printer->GetPrinter(info);
        // Asks from the first job for up to 65535 jobs, well above the 1000 of the largest run.
        // The vector is reused from pass to pass.
        printer->EnumJobs(0, 0xFFFF, jobs);
        benchmark::DoNotOptimize(jobs.data());
    }
    // One printer record plus its jobs: a queue of 20 counts as 21 items per pass.
    state.SetItemsProcessed(state.iterations() * (1 + state.range(0)));
}
BENCHMARK(BM_DemoGetPrinterAndEnumJobs)->Arg(20)->Arg(1000);

} // namespace
