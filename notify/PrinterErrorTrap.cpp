// SPDX-License-Identifier: Apache-2.0
#include "notify/PrinterErrorTrap.h"

#include "Shared/include/Job.h"
#include "core/NotifyBlock.h"
#include "core/PrinterChangeSink.h"
#include "diag/CoolDebug.h"
#include "platform/win32/WinSpool.h"

namespace {

// Keeps the ids of one printer's jobs that are in an error state and mirrors whether there are any
// into the watched printer's m_bJobError. CreateWaitableHandle seeds the set from a job snapshot
// and then registers for job changes. Each signal goes through ServePrinterNotifyBlock, whose
// callback applies the statuses one by one, reports to the sink and, after a refresh, prunes jobs
// that are gone. The set changes under the trap's m_cs, and SetWatchedFlag takes the watched
// printer's lock inside it, so the order is trap first, printer second.
WORD g_trapFields[] = {JOB_NOTIFY_FIELD_STATUS};
PRINTER_NOTIFY_OPTIONS_TYPE g_trapType = {JOB_NOTIFY_TYPE, 0, 0, 0, 1, g_trapFields};
PRINTER_NOTIFY_OPTIONS g_trapOptions = {2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &g_trapType};

} // namespace

// The trap opens a second CPrinter of the same name for its own handle. pWatched is only pointed
// to, so it must outlive every handler that may still run here.
CPrinterErrorTrap::CPrinterErrorTrap(CPrinter* pWatched)
    : m_printer(pWatched->GetPrinterName(), false), m_pWatched(pWatched),
      m_dwErrorMask(JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
                    JOB_STATUS_USER_INTERVENTION)
{
    InitializeCriticalSection(&m_cs);
}

CPrinterErrorTrap::~CPrinterErrorTrap()
{
    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    m_hWaitableHandle = INVALID_HANDLE_VALUE;
    DeleteCriticalSection(&m_cs);
    // m_printer closes its own handle as it goes.
}

void CPrinterErrorTrap::ApplyStatus(DWORD dwJobId, DWORD dwStatus)
{
    CCritSecLock lock(m_cs);
    // Deleting wins over an error bit: JOB_STATUS_PAPEROUT alone inserts the id,
    // JOB_STATUS_PAPEROUT with JOB_STATUS_DELETING erases it. Repeating either for the same job
    // changes nothing.
    if (!(dwStatus & m_dwErrorMask) || (dwStatus & JOB_STATUS_DELETING))
        m_setJobsInError.erase(dwJobId);
    else
        m_setJobsInError.insert(dwJobId);
    SetWatchedFlag();
}

HANDLE CPrinterErrorTrap::CreateWaitableHandle()
{
    if (m_printer.GetHandle() == nullptr && !m_printer.Open(nullptr))
        DebugLog("ERROR: CPrinterErrorTrap::CreateWaitableHandle called, but printer could not "
                 "be opened");

    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    m_hWaitableHandle = INVALID_HANDLE_VALUE;

    // The snapshot opens a handle of its own, so it may work even when ours
    // could not be opened. It replaces whatever an earlier one found.
    {
        CPrinterJobs jobs(m_printer.GetPrinterName());
        const DWORD nJobs = jobs.GetCount();
        CCritSecLock lock(m_cs);
        m_setJobsInError.clear();
        const JOB_INFO_2* pJob = nullptr;
        for (DWORD i = 0; i < nJobs && jobs.GetNextJobInfo(&pJob); ++i) {
            if ((pJob->Status & m_dwErrorMask) && !(pJob->Status & JOB_STATUS_DELETING))
                m_setJobsInError.insert(pJob->JobId);
        }
        SetWatchedFlag();
    }

    HANDLE hChange = FirstNotification(m_printer.m_bIsNT, m_printer.GetHandle(), PRINTER_CHANGE_JOB,
                                       &g_trapOptions,
                                       "CPrinter::CreateWaitableHandleJobs() returned from "
                                       "FindFirstPrinterChangeNotification()");
    // Kept even when registration failed, which is why the destructor and the next call test for
    // null and INVALID_HANDLE_VALUE before closing.
    m_hWaitableHandle = hChange;
    return hChange;
}

void CPrinterErrorTrap::OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext)
{
    // The context must hold an IPrinterChangeSink pointer, not one to the deriving class, whose
    // address may differ; GetSinkContext converts to that base first.
    auto* pSink = reinterpret_cast<IPrinterChangeSink*>(dwContext);
    ServePrinterNotifyBlock(
        hSignaled,
        "CPrinterErrorTrap::OnWaitableHandleSignaled - Error! Notifications dropped for %s",
        m_printer.m_sName.c_str(), [&](const PRINTER_NOTIFY_INFO& info, bool bRefreshed) {
            for (DWORD i = 0; i < info.Count; ++i) {
                const PRINTER_NOTIFY_INFO_DATA& item = info.aData[i];
                if (item.Field == JOB_NOTIFY_FIELD_STATUS)
                    ApplyStatus(item.Id, item.NotifyData.adwData[0]);
                if (pSink != nullptr)
                    pSink->SetItemModified(m_pWatched, 1, 0, 0);
            }
            // Pruning comes after the statuses are applied. With 3 and 7 in the set and a refresh
            // naming only 7, job 3 is dropped and 7 stays if its new status is still an error.
            if (bRefreshed)
                KeepOnlyJobsIn(info);
        });
}

void CPrinterErrorTrap::KeepOnlyJobsIn(const PRINTER_NOTIFY_INFO& refreshed)
{
    // A job that left while notifications were lost is not in the refresh;
    // its id would otherwise keep the printer in error.
    std::set<DWORD> present;
    for (DWORD i = 0; i < refreshed.Count; ++i)
        present.insert(refreshed.aData[i].Id);
    CCritSecLock lock(m_cs);
    for (auto it = m_setJobsInError.begin(); it != m_setJobsInError.end();) {
        if (present.find(*it) == present.end())
            it = m_setJobsInError.erase(it);
        else
            ++it;
    }
    SetWatchedFlag();
}

void CPrinterErrorTrap::SetWatchedFlag()
{
    // Written under the printer's lock as well, so that a reader that holds
    // it sees the flag and the status of one moment.
    CCritSecLock lock(m_pWatched->m_cs);
    m_pWatched->m_bJobError = !m_setJobsInError.empty();
}

bool CPrinterErrorTrap::IsJobInError(DWORD dwJobId)
{
    CCritSecLock lock(m_cs);
    return m_setJobsInError.count(dwJobId) != 0;
}

size_t CPrinterErrorTrap::GetJobsInErrorCount()
{
    CCritSecLock lock(m_cs);
    return m_setJobsInError.size();
}
