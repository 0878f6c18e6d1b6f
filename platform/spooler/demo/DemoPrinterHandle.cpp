// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/demo/DemoPrinterHandle.h"

#include <utility>

namespace presslet::spooler::demo {

// Serves calls on one opened printer by testing the server first and then either copying state out
// of the shared DemoPrinter or handing the request to the network. GetPrinter, EnumJobs and GetJob
// read the printer directly, so they take its mutex and turn away a deleted printer themselves;
// the changing methods pass on whatever result the network gives. Both objects are held by
// shared_ptr, so they stay alive as long as this handle does.
CDemoPrinterHandle::CDemoPrinterHandle(std::shared_ptr<CDemoNetwork> network,
                                       std::shared_ptr<DemoPrinter> printer, std::string name)
    : m_net(std::move(network)), m_p(std::move(printer)), m_sName(std::move(name))
{
}

DWORD CDemoPrinterHandle::Check()
{
    return m_net->CheckReachable(*m_p->pServer);
}

DWORD CDemoPrinterHandle::GetPrinter(PrinterData& out)
{
    // The check comes before the lock, so the printer's mutex is not held while a slow server is
    // waited for.
    if (DWORD e = Check())
        return e;
    std::lock_guard<std::mutex> lock(m_p->m);
    if (m_p->bDeleted)
        return ERROR_PRINTER_DELETED;
    out = m_p->data;
    return ERROR_SUCCESS;
}

// Level 2 writes the fields first and then runs command unless it is 0; if the command fails, the
// fields are not put back here. Level 0 runs command alone and passes info on unchecked.
DWORD CDemoPrinterHandle::SetPrinter(DWORD level, const PrinterData* info, DWORD command)
{
    if (DWORD e = Check())
        return e;
    if (level == 2) {
        if (!info)
            return ERROR_INVALID_PARAMETER;
        if (DWORD e = m_net->SetPrinterFields(*m_p, *info))
            return e;
        return command ? m_net->PrinterControl(*m_p, command, info) : ERROR_SUCCESS;
    }
    if (level != 0)
        return ERROR_INVALID_LEVEL;
    return m_net->PrinterControl(*m_p, command, info);
}

// Pages by position, not by job id: with 5 jobs, firstJob 3 and noJobs 10 give the last 2. A start
// past the end gives an empty list and success.
DWORD CDemoPrinterHandle::EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out)
{
    out.clear();
    if (DWORD e = Check())
        return e;
    std::lock_guard<std::mutex> lock(m_p->m);
    if (m_p->bDeleted)
        return ERROR_PRINTER_DELETED;
    const std::size_t n = m_p->jobs.size();
    for (std::size_t i = firstJob; i < n && out.size() < noJobs; ++i)
        out.push_back(m_p->jobs[i]->data);
    return ERROR_SUCCESS;
}

DWORD CDemoPrinterHandle::GetJob(DWORD jobId, JobData& out)
{
    if (DWORD e = Check())
        return e;
    std::lock_guard<std::mutex> lock(m_p->m);
    if (m_p->bDeleted)
        return ERROR_PRINTER_DELETED;
    auto it = m_p->byId.find(jobId);
    if (it == m_p->byId.end())
        return ERROR_INVALID_PARAMETER;
    out = it->second->data;
    return ERROR_SUCCESS;
}

// Any level but 0 needs info and writes the fields before the command; command 0 then ends the
// call with success. At level 0 the command goes to JobControl even when it is 0.
DWORD CDemoPrinterHandle::SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command)
{
    if (DWORD e = Check())
        return e;
    if (level != 0) {
        if (!info)
            return ERROR_INVALID_PARAMETER;
        if (DWORD e = m_net->SetJobFields(*m_p, jobId, level, *info))
            return e;
        if (!command)
            return ERROR_SUCCESS;
    }
    return m_net->JobControl(*m_p, jobId, command);
}

DWORD CDemoPrinterHandle::PrintTestPage(DWORD* pJobId)
{
    if (DWORD e = Check())
        return e;
    return m_net->PrintTestPage(*m_p, pJobId);
}

DWORD CDemoPrinterHandle::MoveJob(DWORD jobId, const std::string& target)
{
    if (DWORD e = Check())
        return e;
    return m_net->MoveJob(*m_p, jobId, target);
}

DWORD CDemoPrinterHandle::EnumFinishedJobs(DWORD first, DWORD count,
                                           std::vector<FinishedJobData>& out)
{
    out.clear();
    if (DWORD e = Check())
        return e;
    return m_net->FinishedJobs(*m_p, first, count, out);
}

DWORD CDemoPrinterHandle::DeletePrinter()
{
    if (DWORD e = Check())
        return e;
    return m_net->DeletePrinter(m_p);
}

DWORD CDemoPrinterHandle::WatchChanges(const std::shared_ptr<CNotifyChannel>& channel)
{
    if (!channel)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        if (m_p->bDeleted)
            return ERROR_PRINTER_DELETED;
    }
    m_net->Watch(*m_p, channel);
    return ERROR_SUCCESS;
}

void CDemoPrinterHandle::UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel)
{
    m_net->Unwatch(*m_p, channel);
}

} // namespace presslet::spooler::demo
