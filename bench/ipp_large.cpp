// SPDX-License-Identifier: Apache-2.0
// A server with one very large queue, through the whole path the console
// takes: a server of our own that answers like cupsd (tests/support), the
// ipp backend and its mirror, the platform's entry points, the printer
// change log watching the printer, and a job change log holding every job,
// as the job list would. Measured: how long until every job is held, the
// requests it took, the largest answer, and the heap each job costs.
//
//   ipp_large_bench [jobs=100000] [unpaged]
//
// "unpaged": the server ignores Get-Jobs "limit" and sends every job in one
// answer (the request limit is raised to 120 s for that run, so that the
// answer's own time can be seen).
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "core/Printer.h"
#include "notify/JobChangeLog.h"
#include "notify/JobChangeLogMgr.h"
#include "notify/PrinterChangeLog.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"
#include "tests/support/ScriptedIppServer.h"

using presslet::spooler::ResetActiveBackend;
using presslet::spooler::SetActiveBackend;
using presslet::spooler::ipp::CIppBackend;
using presslet::spooler::ipp::CIppOptions;
using presslet::test::CScriptedIppServer;
using Clock = std::chrono::steady_clock;

namespace {

size_t HeapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

template <class P> bool WaitUntil(P pred, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 100000;
    const bool unpaged = argc > 2 && !std::strcmp(argv[2], "unpaged");
    CScriptedIppServer server;
    server.AddQueue("big", jobs, 1);
    server.AddQueue("small", 2, jobs + 1);
    server.SetHonoursLimit(!unpaged);

    CIppOptions options;
    if (unpaged)
        options.dwRequestMs = 120000;
    ResetActiveBackend();
    auto owned = std::make_unique<CIppBackend>(server.Address(), options);
    CIppBackend* backend = owned.get();
    SetActiveBackend(std::move(owned));
    const std::string name = server.PrinterName("big");

    const size_t base = HeapInUse();
    const auto start = Clock::now();
    {
        CPrinterChangeLog log;
        CJobChangeLogMgr logs;
        CPrinter* printer = log.EnterPrinter(name);
        if (printer->Open(nullptr))
            printer->GetPrinter();
        log.WatchPrinter(printer);
        // The mirror is filled before the first Get-Notifications goes out.
        const bool live =
            WaitUntil([&] { return server.Count(IPP_OP_GET_NOTIFICATIONS) > 0; }, 600);
        const double tMirror = Seconds(start);
        const size_t withMirror = HeapInUse();
        const auto logStart = Clock::now();
        logs.AddChangeLog(name);
        CJobChangeLog* jobLog = logs.FindChangeLog(name);
        const size_t held = jobLog ? jobLog->m_setItems.size() : 0;
        const double tLog = Seconds(logStart);
        const size_t withLog = HeapInUse();
        auto per = [&](size_t a, size_t b) { return static_cast<double>(b - a) / jobs; };
        std::printf("jobs %d, server %s\n", jobs, unpaged ? "ignores limit" : "pages (limit)");
        std::printf(
            "mirror filled: %s in %.2f s; Get-Jobs requests %d, most jobs in one answer %d, "
            "backend requests %d\n",
            live ? "yes" : "NO", tMirror, server.Count(IPP_OP_GET_JOBS),
            server.MostJobsInOneAnswer(), backend->DefaultServer()->RequestCount());
        std::printf("job log: %zu jobs held, made in %.2f s\n", held, tLog);
        std::printf("heap per job: mirror %.0f B, job log %.0f B, together %.0f B\n",
                    per(base, withMirror), per(withMirror, withLog), per(base, withLog));
        logs.clear();
        log.Shutdown();
    }
    ResetActiveBackend();
    return 0;
}
