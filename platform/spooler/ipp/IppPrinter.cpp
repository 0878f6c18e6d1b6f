// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppPrinter.h"

#include "platform/spooler/ipp/IppName.h"

#include <algorithm>

#include "platform/spooler/ipp/IppServer.h"

namespace presslet::spooler::ipp {

// Ties one open handle to a queue of a shared server and forwards its calls there under the
// queue's name. Calls that change a printer or a job pass EnsureAccess first, while reads go
// straight through. m_watching records the channels this handle has registered, so that the
// destructor can withdraw those still left. m_mutex guards that list and the deferred-access flag,
// and is released before the server is called.
CIppPrinter::CIppPrinter(std::shared_ptr<CIppServer> server, std::string queue,
                         std::string openName, bool accessDeferred)
    : m_server(std::move(server)), m_sQueue(std::move(queue)), m_sOpenName(std::move(openName)),
      m_bAccessDeferred(accessDeferred)
{
}

// Asks the server only while the check is still deferred. A refusal leaves the flag set, so the
// next command asks again; a success clears it for the life of the handle. Two threads may both
// find it set and both ask, which merely repeats the check.
DWORD CIppPrinter::EnsureAccess()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bAccessDeferred)
            return ERROR_SUCCESS;
    }
    const DWORD e = m_server->CheckAccess(m_sQueue);
    if (e == ERROR_SUCCESS) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bAccessDeferred = false;
    }
    return e;
}

CIppPrinter::~CIppPrinter()
{
    // A handle closed while still watched stops watching.
    std::vector<std::weak_ptr<CNotifyChannel>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the whole list out lets RemoveWatch run without the lock. Channels that are
        // already gone fail to lock below and are skipped.
        left.swap(m_watching);
    }
    for (const auto& w : left)
        if (auto ch = w.lock())
            m_server->RemoveWatch(m_sQueue, ch);
}

bool CIppPrinter::AccessDeferred() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bAccessDeferred;
}

DWORD CIppPrinter::GetPrinter(PrinterData& out)
{
    // The open name goes along because the record is returned under the name the caller used, not
    // the bare queue name.
    return m_server->GetPrinter(m_sQueue, m_sOpenName, out);
}

DWORD CIppPrinter::SetPrinter(DWORD level, const PrinterData* info, DWORD command)
{
    if (DWORD e = EnsureAccess())
        return e;
    if (level == 0)
        return m_server->PrinterCommand(m_sQueue, command);
    // Level 2 carries settings and no command, level 0 a command and no settings. A level 2 call
    // that gets past this line lacks info or has a command as well, hence the invalid parameter.
    if (level == 2 && info && command == 0)
        return m_server->SetPrinterInfo(m_sQueue, *info);
    return level == 2 ? ERROR_INVALID_PARAMETER : ERROR_INVALID_LEVEL;
}

DWORD CIppPrinter::EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out)
{
    // firstJob is a zero-based place in the queue, not a job id; noJobs caps the number of
    // records.
    return m_server->EnumJobs(m_sQueue, firstJob, noJobs, out);
}

DWORD CIppPrinter::GetJob(DWORD jobId, JobData& out)
{
    return m_server->GetJob(m_sQueue, jobId, out);
}

DWORD CIppPrinter::SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command)
{
    if (DWORD e = EnsureAccess())
        return e;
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
    if (DWORD e = EnsureAccess())
        return e;
    return m_server->PrintTestPage(m_sQueue, pJobId);
}

DWORD CIppPrinter::MoveJob(DWORD jobId, const std::string& target)
{
    if (DWORD e = EnsureAccess())
        return e;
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
    if (DWORD e = EnsureAccess())
        return e;
    return m_server->DeletePrinter(m_sQueue);
}

DWORD CIppPrinter::WatchChanges(const std::shared_ptr<CNotifyChannel>& channel)
{
    if (!channel)
        return ERROR_INVALID_PARAMETER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A channel already watched succeeds without a second AddWatch, so that a single
        // RemoveWatch undoes it. Expired entries lock to null and cannot match, as channel was
        // checked above.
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
        // Whoever erases the entry makes the RemoveWatch call; a repeated call finds no entry and
        // returns.
        auto it = std::find_if(m_watching.begin(), m_watching.end(),
                               [&](const auto& w) { return w.lock() == channel; });
        if (it == m_watching.end())
            return;
        m_watching.erase(it);
    }
    m_server->RemoveWatch(m_sQueue, channel);
}

} // namespace presslet::spooler::ipp
