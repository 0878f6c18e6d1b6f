// SPDX-License-Identifier: Apache-2.0
// The alerts' worker: asks every watched server whether it answers, and
// reads the queues of printers that hold jobs to find jobs that have waited
// too long, off the GUI thread (a server that does not answer can hold a
// call for its whole time limit). Its answers go to the callbacks, on the
// worker; the owner posts them on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/Win32Types.h"

class CAlertChecks
{
public:
    struct Work {
        // Server (empty: this computer) to a printer of it to ask through.
        std::map<std::string, std::string> servers;
        // Printers that hold jobs.
        std::vector<std::string> printersWithJobs;
        // Jobs older than this (seconds) that do not print count; 0 for no
        // job checks.
        uint32_t nWaitSeconds = 0;
    };

    std::function<void(const std::string& sServer, bool bAnswers)> m_fnServer;
    std::function<void(const std::string& sPrinter, DWORD nWaiting)> m_fnJobs;

    CAlertChecks() = default;
    ~CAlertChecks();
    CAlertChecks(const CAlertChecks&) = delete;
    CAlertChecks& operator=(const CAlertChecks&) = delete;

    // Starts one round over the work on a thread of its own, unless the
    // last round still runs (false then). Each round has its own copy of
    // the work, so nothing is shared with the caller while it runs.
    bool Round(Work work);
    bool IsRunning() const { return m_thread.joinable() && !m_bDone; }
    // Ends the round that runs (at its next server or queue) and joins it;
    // callbacks are not called afterwards.
    void Stop();

    // How many of the jobs of a queue wait (not printing, not held, not on
    // their way out) since longer than nWaitSeconds before nNowUtc.
    static DWORD CountWaiting(const std::string& sPrinter, uint32_t nWaitSeconds, int64_t nNowUtc);
    // Whether a server answers, asked through one of its printers.
    static bool ServerAnswers(const std::string& sPrinter);

private:
    void Run(const Work& work);

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bDone{true};
    std::thread m_thread;
};
