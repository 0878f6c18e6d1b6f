// SPDX-License-Identifier: Apache-2.0
// A thread that keeps a demo network busy: jobs arrive, spool, print page
// by page, complete and leave; now and then a printer runs out of paper,
// jams, runs low on toner, goes offline or is paused, and later recovers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "platform/spooler/demo/DemoNetwork.h"

namespace presslet::spooler::demo {

class CDemoTraffic
{
public:
    explicit CDemoTraffic(std::shared_ptr<CDemoNetwork> network);
    ~CDemoTraffic(); // stops the thread
    CDemoTraffic(const CDemoTraffic&) = delete;
    CDemoTraffic& operator=(const CDemoTraffic&) = delete;

    // eventsPerSecond 0 runs as fast as the network takes it. The same seed
    // gives the same sequence of choices. Returns false when already running.
    bool Start(double eventsPerSecond, std::uint64_t seed);
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }
    std::uint64_t Events() const { return m_nEvents.load(); }

    // One event, on the caller's thread (tests drive the generator this way).
    void Step(std::mt19937_64& rng);
    // Jobs above this count make the generator stop adding (0, the default:
    // 12 per printer, at least 200).
    void SetJobCap(std::size_t cap) { m_nJobCap = cap; }

private:
    void Run(double eventsPerSecond, std::uint64_t seed);
    void AddRandomJob(const std::string& printer, std::mt19937_64& rng);
    void ToggleFault(const std::string& printer, std::mt19937_64& rng);

    std::shared_ptr<CDemoNetwork> m_net;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;
    std::atomic<std::uint64_t> m_nEvents{0};
    std::atomic<std::size_t> m_nJobCap{0};
};

} // namespace presslet::spooler::demo
