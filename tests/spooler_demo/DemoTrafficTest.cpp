// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "DemoTestEnv.h"
#include "platform/spooler/demo/DemoTraffic.h"

namespace presslet::spooler::demo::test {
namespace {

// Every printer's job count matches its queue, positions run 1..n, ids are
// unique, and the network's total is the sum.
void ExpectConsistent(CDemoNetwork& net)
{
    std::size_t total = 0;
    // Declared outside both loops, so an id that turns up again on another printer or server fails
    // the insert below, not only a repeat within one queue.
    std::set<DWORD> ids;
    for (const std::string& server : net.ServerNames()) {
        for (const std::string& printer : net.PrinterNames(server)) {
            PrinterData info;
            std::vector<JobData> jobs;
            // A failed ASSERT leaves only this helper, and the calling test goes on. The count and
            // the job list come from two separate calls, so the network must not change while this
            // runs.
            ASSERT_EQ(net.PrinterInfo(printer, info), 0u);
            ASSERT_EQ(net.Jobs(printer, jobs), 0u);
            EXPECT_EQ(info.cJobs, jobs.size()) << printer;
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                EXPECT_EQ(jobs[i].Position, i + 1) << printer;
                EXPECT_TRUE(ids.insert(jobs[i].JobId).second) << jobs[i].JobId;
                EXPECT_FALSE(jobs[i].Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED));
            }
            total += jobs.size();
        }
    }
    EXPECT_EQ(total, net.JobCount());
}

std::set<DWORD> AllIds(CDemoNetwork& net)
{
    std::set<DWORD> ids;
    for (const std::string& server : net.ServerNames())
        for (const std::string& printer : net.PrinterNames(server)) {
            std::vector<JobData> jobs;
            net.Jobs(printer, jobs);
            for (const auto& j : jobs)
                ids.insert(j.JobId);
        }
    return ids;
}

using DemoTraffic = DemoFixture;

TEST_F(DemoTraffic, StepsKeepTheModelConsistentAndJobsComeAndGo)
{
    // Taken before the first step, as the checks at the end tell old jobs from new ones by id
    // alone.
    const std::set<DWORD> before = AllIds(*m_net);
    CDemoTraffic traffic(m_net);
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i)
        traffic.Step(rng);
    ExpectConsistent(*m_net);
    const std::set<DWORD> after = AllIds(*m_net);
    std::size_t kept = 0, fresh = 0;
    // With {1, 2, 3} before and {2, 9} after, kept is 1 and fresh is 1: jobs 1 and 3 have gone and
    // 9 has arrived.
    for (DWORD id : after)
        (before.count(id) ? kept : fresh) += 1;
    EXPECT_LT(kept, before.size()) << "no job of the scenario finished";
    EXPECT_GT(fresh, 0u) << "no job arrived";
}

TEST_F(DemoTraffic, SameSeedSameSequence)
{
    auto run = [this](std::uint64_t seed) {
        // Replaces m_net, so it has to come before the traffic object is built on it; otherwise
        // the second run would start from what the first left behind.
        UseScenario(CScenario::Builtin());
        CDemoTraffic traffic(m_net);
        std::mt19937_64 rng(seed);
        for (int i = 0; i < 3000; ++i)
            traffic.Step(rng);
        return AllIds(*m_net);
    };
    const auto a = run(11);
    const auto b = run(11);
    EXPECT_EQ(a, b);
}

TEST_F(DemoTraffic, ThreadRunsUntilStopped)
{
    CDemoTraffic traffic(m_net);
    ASSERT_TRUE(traffic.Start(0, 3));
    // A second Start is refused while the first run is still going.
    EXPECT_FALSE(traffic.Start(0, 3));
    // Bounds the wait: if events stall, the loop ends and the count check below fails instead of
    // the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (traffic.Events() < 5000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    traffic.Stop();
    EXPECT_FALSE(traffic.IsRunning());
    EXPECT_GE(traffic.Events(), 5000u);
    // Read after Stop and compared again after the consistency walk, so an event counted in
    // between would show up.
    const auto events = traffic.Events();
    ExpectConsistent(*m_net);
    EXPECT_EQ(traffic.Events(), events);

    // A paced run stops promptly, whatever its rate.
    ASSERT_TRUE(traffic.Start(0.5, 4));
    traffic.Stop();
    EXPECT_FALSE(traffic.IsRunning());
}

} // namespace
} // namespace presslet::spooler::demo::test
