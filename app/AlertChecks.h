// SPDX-License-Identifier: Apache-2.0
// The alerts' worker: asks every watched server whether it answers, and
// reads the queues of printers that hold jobs to find jobs that have waited
// too long, off the GUI thread (a server that does not answer can hold a
// call for its whole time limit). Its answers go to the callbacks, on the
// worker; the owner posts them on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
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

    explicit CAlertChecks(uint32_t nPeriodMs);
    ~CAlertChecks();
    CAlertChecks(const CAlertChecks&) = delete;
    CAlertChecks& operator=(const CAlertChecks&) = delete;

    void Start();
    // Stops and joins the worker; callbacks are not called afterwards.
    void Stop();
    void SetWork(Work work);
    // Checks at once rather than at the end of the period.
    void Kick();

    // How many of the jobs of a queue wait (not printing, not held, not on
    // their way out) since longer than nWaitSeconds before nNowUtc.
    static DWORD CountWaiting(const std::string& sPrinter, uint32_t nWaitSeconds, int64_t nNowUtc);
    // Whether a server answers, asked through one of its printers.
    static bool ServerAnswers(const std::string& sPrinter);

private:
    void Run();

    uint32_t m_nPeriodMs;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;
    bool m_bKicked = false;
    Work m_work;
    std::thread m_thread;
};
