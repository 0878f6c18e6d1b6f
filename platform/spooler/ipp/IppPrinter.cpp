// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppPrinter.h"

#include "platform/spooler/ipp/IppName.h"

#include <algorithm>

#include "platform/spooler/ipp/IppServer.h"

namespace presslet::spooler::ipp {

CIppPrinter::CIppPrinter(std::shared_ptr<CIppServer> server, std::string queue,
                         std::string openName)
    : m_server(std::move(server)), m_sQueue(std::move(queue)), m_sOpenName(std::move(openName))
{
}

CIppPrinter::~CIppPrinter()
{
    // A handle closed while still watched stops watching.
    std::vector<std::weak_ptr<CNotifyChannel>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(m_watching);
    }
    for (const auto& w : left)
        if (auto ch = w.lock())
            m_server->RemoveWatch(m_sQueue, ch);
}

DWORD CIppPrinter::GetPrinter(PrinterData& out)
{
    return m_server->GetPrinter(m_sQueue, m_sOpenName, out);
}

DWORD CIppPrinter::SetPrinter(DWORD level, const PrinterData* info, DWORD command)
{
    if (level == 0)
        return m_server->PrinterCommand(m_sQueue, command);
    if (level == 2 && info && command == 0)
        return m_server->SetPrinterInfo(m_sQueue, *info);
    return level == 2 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_LEVEL;
}

DWORD CIppPrinter::EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out)
{
    return m_server->EnumJobs(m_sQueue, firstJob, noJobs, out);
}

DWORD CIppPrinter::GetJob(DWORD jobId, JobData& out)
{
    return m_server->GetJob(m_sQueue, jobId, out);
}

DWORD CIppPrinter::SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command)
{
    return m_server->SetJob(m_sQueue, jobId, level, info, command);
}

bool CIppPrinter::TakesCommand(bool job, DWORD command, std::string* pWhy) const
{
    return m_server->TakesCommand(m_sQueue, job, command, pWhy);
}

std::string CIppPrinter::FollowNote() const
{
    return m_server->StatusNote();
}

std::string CIppPrinter::OwnUri() const
{
    return m_server->DirectPrinterUri(m_sQueue);
}

DWORD CIppPrinter::PrintTestPage(DWORD* pJobId)
{
    return m_server->PrintTestPage(m_sQueue, pJobId);
}

DWORD CIppPrinter::MoveJob(DWORD jobId, const std::string& target)
{
    CIppName parsed;
    if (DWORD e = CIppName::Parse(target, parsed))
        return e;
    return m_server->MoveJob(m_sQueue, jobId, parsed.m_sQueue);
}

DWORD CIppPrinter::EnumFinishedJobs(DWORD first, DWORD count, std::vector<FinishedJobData>& out)
{
    return m_server->ReadFinishedJobs(m_sQueue, first, count, out);
}

DWORD CIppPrinter::DeletePrinter()
{
    return m_server->DeletePrinter(m_sQueue);
}

DWORD CIppPrinter::WatchChanges(const std::shared_ptr<CNotifyChannel>& channel)
{
    if (!channel)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& w : m_watching)
            if (w.lock() == channel)
                return ERROR_SUCCESS;
        m_watching.push_back(channel);
    }
    m_server->AddWatch(m_sQueue, m_sOpenName, channel);
    return ERROR_SUCCESS;
}

void CIppPrinter::UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = std::find_if(m_watching.begin(), m_watching.end(),
                               [&](const auto& w) { return w.lock() == channel; });
        if (it == m_watching.end())
            return;
        m_watching.erase(it);
    }
    m_server->RemoveWatch(m_sQueue, channel);
}

} // namespace presslet::spooler::ipp
