// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <thread>

#include "DemoTestEnv.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::demo::test {
namespace {

// The jobs of one printer as its notifications describe them.
class Mirror
{
public:
    // Replaces whatever was known with a full reading of the queue. The braces fill Job by
    // position, so they must keep the order status, position, printed, total. The count of applied
    // items is left alone, as it measures notifications and not readings.
    void Reset(const std::vector<JobData>& jobs)
    {
        m_jobs.clear();
        for (const auto& j : jobs)
            m_jobs[j.JobId] = {j.Status, j.Position, j.PagesPrinted, j.TotalPages};
    }
    // Each item carries one field of one job. An item for an unknown id creates the job with zeros
    // in the other fields, and a status with either delete bit removes it. Items that are not
    // about jobs are neither applied nor counted.
    void Apply(const NotifyItem& item)
    {
        if (item.Type != JOB_NOTIFY_TYPE)
            return;
        ++m_nApplied;
        if (item.Field == JOB_NOTIFY_FIELD_STATUS &&
            (item.adwData[0] & (JOB_STATUS_DELETED | JOB_STATUS_DELETING))) {
            m_jobs.erase(item.Id);
            return;
        }
        auto& j = m_jobs[item.Id];
        switch (item.Field) {
        case JOB_NOTIFY_FIELD_STATUS:
            j.status = item.adwData[0];
            break;
        case JOB_NOTIFY_FIELD_POSITION:
            j.position = item.adwData[0];
            break;
        case JOB_NOTIFY_FIELD_PAGES_PRINTED:
            j.printed = item.adwData[0];
            break;
        case JOB_NOTIFY_FIELD_TOTAL_PAGES:
            j.total = item.adwData[0];
            break;
        default:
            break;
        }
    }
    struct Job {
        DWORD status = 0, position = 0, printed = 0, total = 0;
        // The final comparison of the two maps rests on this, so a field added to Job must be
        // added here too.
        bool operator==(const Job& o) const
        {
            return status == o.status && position == o.position && printed == o.printed &&
                   total == o.total;
        }
    };
    // Not locked: only the consumer thread touches the map while the threads run, and the main
    // thread only before they start and after they are joined.
    std::map<DWORD, Job> m_jobs;
    // Read by the generator while the consumer applies.
    std::atomic<std::size_t> m_nApplied{0};
};

TEST_F(DemoFixture, ConcurrentUseKeepsModelAndNotificationsInStep)
{
    CScenario s;
    std::string error;
    ASSERT_TRUE(CScenario::FromJson(R"({"servers": [{"name": "BUSY", "printers": [
        {"name": "A"}, {"name": "B"}, {"name": "C"}]}]})",
                                    "busy", s, error))
        << error;
    UseScenario(s);
    const std::string watched = "\\\\BUSY\\A";

    // These are the four fields Mirror keeps. The 4 in the type below must match the length of
    // this array.
    WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_POSITION,
                     JOB_NOTIFY_FIELD_PAGES_PRINTED, JOB_NOTIFY_FIELD_TOTAL_PAGES};
    PRINTER_NOTIFY_OPTIONS_TYPE type{JOB_NOTIFY_TYPE, 0, 0, 0, 4, fields};
    PRINTER_NOTIFY_OPTIONS options{2, 0, 1, &type};
    auto channel = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_JOB, &options);
    CDemoBackend backend(m_net);
    std::shared_ptr<CBackendPrinter> printer;
    ASSERT_EQ(backend.OpenPrinter(watched, nullptr, printer), 0u);
    // Watching starts before the snapshot is read. A change in between may then arrive twice,
    // which does no harm because items carry values and not differences; the other way round it
    // would be lost.
    ASSERT_EQ(printer->WatchChanges(channel), 0u);
    Mirror mirror;
    std::vector<JobData> snapshot;
    ASSERT_EQ(printer->EnumJobs(0, 0xFFFFFFFF, snapshot), 0u);
    mirror.Reset(snapshot);

    auto drain = [&] {
        auto block = channel->Take();
        // A discarded block means that changes were dropped, so its items cannot bring the mirror
        // up to date and the queue is read whole. Taking the block first leaves later changes to a
        // later block.
        if (block.dwFlags & PRINTER_NOTIFY_INFO_DISCARDED) {
            std::vector<JobData> jobs;
            ASSERT_EQ(printer->EnumJobs(0, 0xFFFFFFFF, jobs), 0u);
            mirror.Reset(jobs);
            return;
        }
        for (const auto& item : block.items)
            mirror.Apply(item);
    };

    constexpr std::size_t kEnough = 1000;
    std::atomic<bool> stop{false};
    CDemoTraffic traffic(m_net);
    std::thread generator([&] {
        // Traffic goes on until the consumer has applied enough of the
        // watched printer's changes: how many one fixed run yields depends
        // on how often a busy machine lets the consumer fall behind (a
        // discarded block counts nothing). The deadline only guards a hang.
        const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Each thread has its own generator, since the engine must not be shared without a lock.
        // The seeds fix the numbers drawn, not how the threads interleave.
        std::mt19937_64 rng(5);
        for (int i = 0;
             i < 20000 || (mirror.m_nApplied <= kEnough && std::chrono::steady_clock::now() < hang);
             ++i)
            traffic.Step(rng);
    });
    std::thread controller([&] {
        std::mt19937_64 rng(6);
        CDemoBackend b(m_net);
        for (int i = 0; i < 3000; ++i) {
            std::shared_ptr<CBackendPrinter> p;
            const std::string name = m_net->PrinterByIndex(rng());
            // The printer may have been removed by the churn thread since its name was picked, so
            // a failed open only skips this round.
            if (b.OpenPrinter(name, nullptr, p))
                continue;
            std::vector<JobData> jobs;
            p->EnumJobs(0, 100, jobs);
            // An empty queue would make the modulo below divide by zero.
            if (jobs.empty())
                continue;
            // This is a copy from a moment ago. The job may have finished or been deleted since,
            // so the results of SetJob are not checked.
            const JobData& j = jobs[rng() % jobs.size()];
            switch (rng() % 4) {
            case 0:
                p->SetJob(j.JobId, 0, nullptr, JOB_CONTROL_PAUSE);
                break;
            case 1:
                p->SetJob(j.JobId, 0, nullptr, JOB_CONTROL_RESUME);
                break;
            case 2: {
                JobData change = j;
                // Positions start at 1: with three jobs the remainder is 0 to 2 and the new
                // position 1 to 3.
                change.Position = 1 + static_cast<DWORD>(rng() % jobs.size());
                p->SetJob(j.JobId, 2, &change, 0);
                break;
            }
            default:
                p->SetJob(j.JobId, 0, nullptr, JOB_CONTROL_CANCEL);
            }
        }
    });
    std::thread churn([&] {
        // Printers come and go, and channels watch and stop watching.
        for (int i = 0; i < 300 && !stop; ++i) {
            // The names T0 to T4 are reused. The printer added in round i is removed in round i +
            // 3: T2 comes in round 2 and goes in round 5, where (5 + 2) % 5 is 2.
            PrinterData info;
            info.PrinterName = "T" + std::to_string(i % 5);
            m_net->AddPrinterTo("BUSY", info);
            std::shared_ptr<CBackendPrinter> p;
            if (backend.OpenPrinter("\\\\BUSY\\" + *info.PrinterName, nullptr, p) == 0) {
                auto c = std::make_shared<CNotifyChannel>(PRINTER_CHANGE_ALL, &options);
                p->WatchChanges(c);
                m_net->AddJob("\\\\BUSY\\" + *info.PrinterName, JobData{});
                c->Take();
                // On even rounds the channel is let go while it is still watching, so both ways of
                // ending a watch run under load.
                if (i % 2)
                    p->UnwatchChanges(c);
            }
            m_net->RemovePrinter("\\\\BUSY\\T" + std::to_string((i + 2) % 5));
        }
    });
    std::thread consumer([&] {
        while (!stop)
            drain();
    });
    // The order matters. The generator waits for the consumer's progress, so the consumer may stop
    // only after all threads that make changes have ended. The last drain then takes what arrived
    // after the consumer's final round.
    generator.join();
    controller.join();
    churn.join();
    stop = true;
    consumer.join();
    drain();

    std::vector<JobData> jobs;
    ASSERT_EQ(printer->EnumJobs(0, 0xFFFFFFFF, jobs), 0u);
    // A second Mirror, filled from a fresh reading, puts the real queue into the same form for the
    // comparison.
    Mirror model;
    model.Reset(jobs);
    // Without this the comparison could pass on a mirror that had hardly been fed by
    // notifications.
    EXPECT_GT(mirror.m_nApplied, kEnough); // the watched printer was busy
    EXPECT_EQ(mirror.m_jobs.size(), model.m_jobs.size());
    EXPECT_TRUE(mirror.m_jobs == model.m_jobs);
    printer->UnwatchChanges(channel);
}

} // namespace
} // namespace presslet::spooler::demo::test
