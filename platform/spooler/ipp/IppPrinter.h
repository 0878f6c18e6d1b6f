// SPDX-License-Identifier: Apache-2.0
// One open printer handle of the ipp backend: a queue of one server.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

class CIppServer;

class CIppPrinter : public CBackendPrinter
{
public:
    // accessDeferred: opened without the access check, which then comes
    // before the first command.
    CIppPrinter(std::shared_ptr<CIppServer> server, std::string queue, std::string openName,
                bool accessDeferred = false);
    ~CIppPrinter() override;

    std::string Name() const override { return m_sOpenName; }
    DWORD GetPrinter(PrinterData& out) override;
    DWORD SetPrinter(DWORD level, const PrinterData* info, DWORD command) override;
    DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) override;
    DWORD GetJob(DWORD jobId, JobData& out) override;
    DWORD SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command) override;
    // Set-Job-Attributes takes the priority and the hold time only.
    DWORD SettableJobFields() const override { return JOB_FIELD_PRIORITY | JOB_FIELD_TIMES; }
    // From the printer's operations-supported.
    bool TakesCommand(bool job, DWORD command, std::string* pWhy) const override;
    // The server's note: polling for lack of a subscription.
    std::string FollowNote() const override;
    // The URI of a printer application's or device's printer.
    std::string OwnUri() const override;
    bool AccessDeferred() const override;
    DWORD DeletePrinter() override;
    DWORD PrintTestPage(DWORD* pJobId) override;
    DWORD MoveJob(DWORD jobId, const std::string& target) override;
    DWORD EnumFinishedJobs(DWORD first, DWORD count, std::vector<FinishedJobData>& out) override;
    DWORD WatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override;
    void UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override;

    const std::string& Queue() const { return m_sQueue; }
    const std::shared_ptr<CIppServer>& Server() const { return m_server; }

private:
    // The deferred access check, once; its error while the queue refuses.
    DWORD EnsureAccess();

    std::shared_ptr<CIppServer> m_server;
    std::string m_sQueue;
    std::string m_sOpenName;
    mutable std::mutex m_mutex;
    bool m_bAccessDeferred; // under m_mutex
    // Weak: the channel holds this printer for its refresh.
    std::vector<std::weak_ptr<CNotifyChannel>> m_watching;
};

} // namespace presslet::spooler::ipp
