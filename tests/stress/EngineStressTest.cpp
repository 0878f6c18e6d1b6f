// SPDX-License-Identifier: Apache-2.0
// The change engine under load: hundreds of printers over several wait
// threads while the demo network's traffic runs at full speed, job logs are
// rebuilt as filter changes rebuild them, printers are removed and added
// again, and notifications are lost now and then. Afterwards every job log
// must hold exactly its printer's queue, every watched printer its status
// and job count, the consumer's view what the logs hold, and nothing may
// still watch the network.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notify/JobChangeLogMgr.h"
#include "notify/PrinterChangeLog.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/Registry.h"

using namespace presslet::spooler;
using namespace presslet::spooler::demo;

namespace {

// Runs the change engine from the test thread while a traffic generator alters the demo network,
// then compares three copies of the same state: the network's own queues, the engine's logs, and a
// view rebuilt from change records. The main loop drains a printer queue and a job queue, and
// between drains picks random removals, re-adds, second folder entries, lost notifications and
// timed filter changes. The order at the end matters: traffic stops, pending notifications settle,
// both queues are drained, and only then are the copies compared.
constexpr int kPrinters = 240;
constexpr int kFilterSize = 40;
constexpr int kJobsEach = 3;

// Text that atof cannot read gives 0, so the main loop's end time is already reached and it makes
// no round.
double Seconds()
{
    const char* p = std::getenv("PRESSLET_STRESS_SECONDS");
    return p != nullptr ? std::atof(p) : 20.0;
}

// PrinterName(3) is \\STRESS\P3. The network is given the bare P3 when the printer is added and
// this full form in the lookups afterwards.
std::string PrinterName(int i)
{
    return "\\\\STRESS\\P" + std::to_string(i);
}

// The registry stand-in lives in a folder of its own for the run.
class TempConfig
{
public:
    TempConfig()
    {
        // mkdtemp writes the folder's real name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/presslet-stress-XXXXXX";
        m_dir = mkdtemp(tmpl) != nullptr ? tmpl : "";
        setenv("PRESSLET_CONFIG_DIR", m_dir.c_str(), 1);
        presslet::win32::ResetRegistry();
    }
    ~TempConfig()
    {
        presslet::win32::ResetRegistry();
        std::error_code ec;
        // The error_code form reports a file system failure in ec; an exception leaving a
        // destructor would end the program.
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

// What the user interface would show, built only from the records.
class CConsumer
{
public:
    explicit CConsumer(CJobChangeLogMgr& jobs) : m_jobs(jobs) {}

    // After a filter change: the reload from the logs themselves.
    void Reload()
    {
        // Starts from nothing, so printers that left the filter leave no pointers to jobs of logs
        // that are gone.
        m_view.clear();
        m_jobs.ForEachLog([this](const std::string& sName, CJobChangeLog& log) {
            // The wait threads may change the set while it is copied, hence the log's own lock.
            CCritSecLock lock(log.m_cs);
            m_view[sName] = log.m_setItems;
        });
    }

    void DrainJobs(CChangeQueue<CJob>& queue)
    {
        CObjectChange<CJob> change;
        // Front leaves the record in the queue while it is handled. The pop at the end of the
        // round may free an erased job, so pJob must not be used after it.
        while (queue.Front(&change)) {
            CJob* pJob = change.m_pItem;
            switch (change.m_dwChange) {
            case CHANGE_ADDED:
            case CHANGE_MODIFIED: {
                const std::string name = pJob->m_printer.m_sName;
                CJobChangeLog* pLog = m_jobs.FindChangeLog(name);
                ASSERT_NE(pLog, nullptr) << name;
                CCritSecLock lock(pLog->m_cs);
                m_nStatusSum += pJob->m_pi2.Status; // read as the job list would
                // Reload may already have copied a job whose added record is still queued. The
                // view is a set, so the second insert changes nothing.
                m_view[name].insert(pJob);
                break;
            }
            case CHANGE_ERASED:
                // Out of its log, still alive until popped.
                m_view[pJob->m_printer.m_sName].erase(pJob);
                m_nStatusSum += pJob->m_pi2.Status;
                break;
            // changeFilter clears the logs and then empties the queue itself, so such a record
            // should not get as far as this drain.
            case CHANGE_CLEARED:
                ADD_FAILURE() << "logs are only cleared by a filter change";
                break;
            default:
                ADD_FAILURE() << "unknown record " << change.m_dwChange;
            }
            queue.Pop(&change);
            ++m_nJobRecords;
        }
    }

    // Unlike DrainJobs, this pops first. The record's pointer is then only looked up in live, and
    // followed only if found there, because the printer may already be gone.
    void DrainPrinters(CChangeQueue<CPrinter>& queue, const std::set<CPrinter*>& live)
    {
        CObjectChange<CPrinter> change;
        while (queue.Pop(&change)) {
            ++m_nPrinterRecords;
            // A record may outlive its printer's removal; the tree only
            // touches printers it still shows.
            if (change.m_dwChange != CHANGE_ERASED && live.count(change.m_pItem)) {
                CPrinter* pPrinter = change.m_pItem;
                CCritSecLock lock(pPrinter->m_cs);
                m_nStatusSum += pPrinter->m_pi2.Status + pPrinter->m_bJobError;
            }
        }
    }

    CJobChangeLogMgr& m_jobs;
    std::map<std::string, std::set<CJob*>> m_view;
    size_t m_nJobRecords = 0;
    size_t m_nPrinterRecords = 0;
    unsigned long m_nStatusSum = 0;
};

// Waits until no notification is pending and no handler runs.
void Quiesce(CPrinterChangeLog& log, CJobChangeLogMgr& jobs)
{
    // The handles are collected under the locks but polled without them, so handlers that need a
    // log's lock can finish their work.
    std::vector<HANDLE> handles;
    {
        CCritSecLock lock(log.m_cs);
        for (CPrinter* p : log.m_setItems)
            handles.push_back(p->m_hWaitableHandle);
        log.ForEachPrinter([&](const std::string& sName, CPrinter&) {
            if (CPrinterErrorTrap* pTrap = log.FindErrorTrap(sName))
                handles.push_back(pTrap->m_hWaitableHandle);
        });
    }
    jobs.ForEachLog([&handles](const std::string&, CJobChangeLog& jobLog) {
        handles.push_back(jobLog.m_hWaitableHandle);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        bool bQuiet = true;
        // A timeout of 0 only polls. A result of 0 means the handle is signalled, so a
        // notification still waits and another round is needed.
        for (HANDLE h : handles)
            if (h != nullptr && h != INVALID_HANDLE_VALUE && WaitForSingleObject(h, 0) == 0)
                bQuiet = false;
        if (bQuiet)
            break;
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "notifications never settled";
        Sleep(5);
    }
    // Unsignalled handles do not prove that the last handler has returned. Taking each wait
    // thread's lock once waits for a handler that still holds it.
    for (CMultiHandleWaitThreadMgr* pMgr : {&log.m_waitMgr, &jobs.m_waitMgr}) {
        CCritSecLock managerLock(pMgr->m_cs);
        for (auto& pThread : pMgr->m_listThreads)
            CCritSecLock threadLock(pThread->m_cs);
    }
}

// A set, so that the comparison with a log's ids does not depend on queue order.
std::set<DWORD> Ids(const std::vector<JobData>& jobs)
{
    std::set<DWORD> ids;
    for (const auto& j : jobs)
        ids.insert(j.JobId);
    return ids;
}

TEST(EngineStress, ManyPrintersUnderFullTraffic)
{
    TempConfig config;
    auto net = std::make_shared<CDemoNetwork>();
    CScenario scenario;
    std::string error;
    ASSERT_TRUE(
        CScenario::FromJson(R"({"servers": [{"name": "STRESS"}]})", "stress", scenario, error))
        << error;
    ASSERT_EQ(net->Load(scenario), "");
    // The scenario brings only the server. Printers and jobs are added here, 240 * 3 = 720 jobs
    // before traffic starts.
    for (int i = 0; i < kPrinters; ++i) {
        PrinterData info;
        info.PrinterName = "P" + std::to_string(i);
        info.ShareName = "p" + std::to_string(i);
        ASSERT_EQ(net->AddPrinterTo("STRESS", info), 0u);
        for (int j = 0; j < kJobsEach; ++j) {
            JobData job;
            job.Document = "seed";
            job.UserName = "stress";
            ASSERT_EQ(net->AddJob(PrinterName(i), job, 2), 0u);
        }
    }
    ResetActiveBackend();
    ASSERT_TRUE(SetActiveBackend(std::make_unique<CDemoBackend>(net)));
    // A small bound, so that overflowing channels lose items on their own.
    CNotifyChannel::SetPendingBound(128);

    // Both queues are declared before the logs that point to them, so they are destroyed after
    // them, also when a failed ASSERT leaves the test early.
    CChangeQueue<CPrinter> printerQueue;
    CChangeQueue<CJob> jobQueue;
    auto pLog = std::make_unique<CPrinterChangeLog>();
    pLog->AddChangeQueue(&printerQueue);
    CJobChangeLogMgr jobs;
    CConsumer consumer(jobs);

    std::set<CPrinter*> live;
    std::map<std::string, int> refs; // printer name -> folder entries
    // Only the first entry of a name opens, reads and watches the printer; later ones just raise
    // the count. After two enters and one remove, refs holds 1 and the printer stays in live.
    auto enter = [&](const std::string& name) {
        CPrinter* p = pLog->EnterPrinter(name);
        if (++refs[name] == 1) {
            if (p->Open(nullptr))
                p->GetPrinter();
            EXPECT_EQ(pLog->WatchPrinter(p), S_OK) << name;
            live.insert(p);
        }
    };
    auto remove = [&](const std::string& name) {
        // The pointer is fetched before the removal, which may destroy the printer. Afterwards it
        // serves only as a key to erase from live.
        CPrinter* p = pLog->FindPrinter(name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(pLog->RemovePrinter(name), 0);
        if (--refs[name] == 0) {
            live.erase(p);
            refs.erase(name);
        }
    };
    for (int i = 0; i < kPrinters; ++i)
        enter(PrinterName(i));
    // 2 * 240 / 62 is 7 in integer division. The factor 2 matches the two handles Quiesce collects
    // per printer, its own and its error trap's.
    EXPECT_GE(pLog->m_waitMgr.GetThreadCount(), static_cast<size_t>(2 * kPrinters / 62));

    // The seed is fixed, but runs still differ, since the clock decides how many draws are made.
    std::mt19937_64 rng(20261220);
    // The list must not be empty, or size() - 1 wraps around. The name is returned as a copy, so
    // remove can erase the map entry while the caller still uses it.
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
    };
    auto names = [&] {
        std::vector<std::string> v;
        for (auto& entry : refs)
            v.push_back(entry.first);
        return v;
    };
    auto changeFilter = [&] {
        // What the document does on a filter change.
        jobs.clear();
        // What is left in the queue concerns jobs of the logs just cleared, so it is thrown away
        // unread.
        while (jobQueue.Pop(nullptr)) {
        }
        // The manager has no queue while the new logs are built. Their first contents reach the
        // consumer through Reload instead.
        jobs.m_pQueue = nullptr;
        std::vector<std::string> all = names();
        std::shuffle(all.begin(), all.end(), rng);
        // The minimum keeps resize from growing the list with empty names when fewer than 40
        // printers are left.
        all.resize(std::min<size_t>(all.size(), kFilterSize));
        for (const auto& name : all)
            EXPECT_EQ(jobs.AddChangeLog(name), S_OK);
        jobs.m_pQueue = &jobQueue;
        jobs.ForEachLog(
            [&](const std::string&, CJobChangeLog& log) { log.AddChangeQueue(&jobQueue); });
        // Reload has to follow the attaching of the queue. A change made before that is in the
        // copy, and one made after it also has a record, which does no harm when applied twice.
        // The other way round, a change in between would be lost.
        consumer.Reload();
    };
    changeFilter();

    CDemoTraffic traffic(net);
    // The cap is 240 * 6 = 1440 jobs, twice the number seeded.
    traffic.SetJobCap(kPrinters * 6);
    ASSERT_TRUE(traffic.Start(0, 7));

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(Seconds());
    // Due at once, so the first round already rebuilds the logs; after that at least 400 ms pass
    // between rebuilds.
    auto nextFilter = Clock::now();
    int nFilters = 0, nRemoved = 0, nAdded = 0, nDrops = 0;
    std::vector<std::string> removed;
    while (Clock::now() < end) {
        consumer.DrainPrinters(printerQueue, live);
        consumer.DrainJobs(jobQueue);
        if (Clock::now() >= nextFilter) {
            changeFilter();
            ++nFilters;
            nextFilter = Clock::now() + std::chrono::milliseconds(400);
        }
        // Values 0 to 3 act and 4 to 9 do nothing, so about four rounds in ten disturb the
        // printers.
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0: {
            // A folder drops a printer: with a second folder entry it stays.
            const std::string name = pick(names());
            // Checked before remove, which erases the entry at zero. Only a printer that really
            // leaves is noted for re-adding.
            if (refs[name] == 1)
                removed.push_back(name);
            remove(name);
            ++nRemoved;
            break;
        }
        case 1:
            if (!removed.empty()) {
                enter(removed.back());
                // Popped only after enter, which reads the name through a reference into this
                // vector.
                removed.pop_back();
                ++nAdded;
            }
            break;
        case 2:
            // A second folder lists a printer.
            enter(pick(names()));
            break;
        case 3:
            net->DropNotifications(pick(names()));
            ++nDrops;
            break;
        default:
            break;
        }
        Sleep(2);
    }

    // Traffic has to stop first, or new notifications could keep Quiesce from ever finding a quiet
    // round.
    traffic.Stop();
    Quiesce(*pLog, jobs);
    consumer.DrainPrinters(printerQueue, live);
    consumer.DrainJobs(jobQueue);
    std::printf("stress: %llu traffic events, %d filter changes, %d removals, %d re-adds, "
                "%d drops, %zu printer records, %zu job records\n",
                static_cast<unsigned long long>(traffic.Events()), nFilters, nRemoved, nAdded,
                nDrops, consumer.m_nPrinterRecords, consumer.m_nJobRecords);
    // Without events or records the comparisons below would prove nothing about load.
    EXPECT_GT(traffic.Events(), 0u);
    EXPECT_GT(consumer.m_nJobRecords, 0u);

    // Every job log holds exactly its printer's queue, and the view built
    // from the records holds exactly what the log holds.
    std::vector<std::pair<std::string, CJobChangeLog*>> logs;
    jobs.ForEachLog(
        [&logs](const std::string& sName, CJobChangeLog& log) { logs.emplace_back(sName, &log); });
    for (auto& entry : logs) {
        std::vector<JobData> queueNow;
        ASSERT_EQ(net->Jobs(entry.first, queueNow), 0u);
        std::set<DWORD> logIds;
        {
            CCritSecLock lock(entry.second->m_cs);
            for (CJob* pJob : entry.second->m_setItems) {
                logIds.insert(pJob->m_dwJobId);
                const auto it =
                    std::find_if(queueNow.begin(), queueNow.end(),
                                 [&](const JobData& j) { return j.JobId == pJob->m_dwJobId; });
                // A job missing from the queue is passed over here, because the comparison of id
                // sets below reports differences in both directions.
                if (it != queueNow.end()) {
                    EXPECT_EQ(pJob->m_pi2.Status, it->Status)
                        << entry.first << " job " << pJob->m_dwJobId;
                }
            }
            // The sets hold pointers, so the view must name the very same job objects. A printer
            // without a view entry gets an empty set, which matches an empty log.
            EXPECT_EQ(consumer.m_view[entry.first], entry.second->m_setItems) << entry.first;
        }
        EXPECT_EQ(logIds, Ids(queueNow)) << entry.first;
    }

    // Every watched printer shows the network's status and job count, and
    // its trap knows every job now in error.
    {
        CCritSecLock lock(pLog->m_cs);
        std::vector<std::pair<std::string, CPrinter*>> printers;
        pLog->ForEachPrinter([&printers](const std::string& sName, CPrinter& printer) {
            printers.emplace_back(sName, &printer);
        });
        for (auto& entry : printers) {
            PrinterData info;
            ASSERT_EQ(net->PrinterInfo(entry.first, info), 0u);
            EXPECT_EQ(entry.second->m_pi2.Status, info.Status) << entry.first;
            EXPECT_EQ(entry.second->m_pi2.cJobs, info.cJobs) << entry.first;
            std::vector<JobData> queueNow;
            ASSERT_EQ(net->Jobs(entry.first, queueNow), 0u);
            CPrinterErrorTrap* pTrap = pLog->FindErrorTrap(entry.first);
            ASSERT_NE(pTrap, nullptr);
            std::set<DWORD> inError;
            // A job being deleted does not count, even with an error bit set, so the trap must not
            // list it either.
            for (const auto& j : queueNow)
                if ((j.Status & pTrap->m_dwErrorMask) && !(j.Status & JOB_STATUS_DELETING))
                    inError.insert(j.JobId);
            // The trap's lock is taken while the log's lock is held; other code that needs both
            // should keep this order.
            CCritSecLock trapLock(pTrap->m_cs);
            EXPECT_EQ(pTrap->m_setJobsInError, inError) << entry.first;
            EXPECT_EQ(entry.second->m_bJobError != 0, !inError.empty()) << entry.first;
        }
    }

    // Shut down as the document does; then nothing may watch the network.
    jobs.clear();
    while (jobQueue.Pop(nullptr)) {
    }
    // The queue is detached before the shutdown and emptied before the log is destroyed, so no
    // record is left that refers to its printers.
    pLog->RemoveChangeQueue(&printerQueue);
    pLog->Shutdown();
    while (printerQueue.Pop(nullptr)) {
    }
    pLog.reset();
    for (int i = 0; i < kPrinters; ++i) {
        std::shared_ptr<DemoPrinter> printer;
        ASSERT_EQ(net->Resolve(PrinterName(i), printer), 0u);
        std::lock_guard<std::mutex> lock(printer->m);
        size_t nWatching = 0;
        // Watchers are weak references. An expired one means the channel is gone, so only channels
        // still alive count as watching.
        for (const auto& w : printer->watchers)
            nWatching += w.expired() ? 0 : 1;
        EXPECT_EQ(nWatching, 0u) << PrinterName(i);
    }
    EXPECT_EQ(jobs.m_waitMgr.GetThreadCount(), 0u);
    ResetActiveBackend();
}

} // namespace
