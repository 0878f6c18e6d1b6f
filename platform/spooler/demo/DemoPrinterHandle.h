// SPDX-License-Identifier: Apache-2.0
// One open printer of the demo network. Every call first waits out the
// server's latency and fails while the server is unreachable, as a call to
// a real print server would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo {

class CDemoPrinterHandle : public CBackendPrinter
{
public:
    CDemoPrinterHandle(std::shared_ptr<CDemoNetwork> network, std::shared_ptr<DemoPrinter> printer,
                       std::string name);

    std::string Name() const override { return m_sName; }
    DWORD GetPrinter(PrinterData& out) override;
    DWORD SetPrinter(DWORD level, const PrinterData* info, DWORD command) override;
    DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) override;
    DWORD GetJob(DWORD jobId, JobData& out) override;
    DWORD SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command) override;
    DWORD SettableJobFields() const override { return JOB_FIELDS_ALL; }
    DWORD DeletePrinter() override;
    DWORD PrintTestPage(DWORD* pJobId) override;
    DWORD MoveJob(DWORD jobId, const std::string& target) override;
    DWORD EnumFinishedJobs(DWORD first, DWORD count, std::vector<FinishedJobData>& out) override;
    DWORD WatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override;
    void UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override;

private:
    DWORD Check();

    std::shared_ptr<CDemoNetwork> m_net;
    std::shared_ptr<DemoPrinter> m_p;
    std::string m_sName;
};

} // namespace presslet::spooler::demo
