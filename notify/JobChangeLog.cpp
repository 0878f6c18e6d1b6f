// SPDX-License-Identifier: Apache-2.0
#include "notify/JobChangeLog.h"

#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "core/NotifyBlock.h"
#include "diag/CoolDebug.h"
#include "diag/ExceptionInfo.h"
#include "platform/win32/WinSpool.h"

namespace {

// The status first, then every job field in ascending order (so the status
// stands twice).
WORD g_jobFields[] = {
    JOB_NOTIFY_FIELD_STATUS,        JOB_NOTIFY_FIELD_PRINTER_NAME,
    JOB_NOTIFY_FIELD_MACHINE_NAME,  JOB_NOTIFY_FIELD_PORT_NAME,
    JOB_NOTIFY_FIELD_USER_NAME,     JOB_NOTIFY_FIELD_NOTIFY_NAME,
    JOB_NOTIFY_FIELD_DATATYPE,      JOB_NOTIFY_FIELD_PRINT_PROCESSOR,
    JOB_NOTIFY_FIELD_PARAMETERS,    JOB_NOTIFY_FIELD_DRIVER_NAME,
    JOB_NOTIFY_FIELD_DEVMODE,       JOB_NOTIFY_FIELD_STATUS,
    JOB_NOTIFY_FIELD_STATUS_STRING, JOB_NOTIFY_FIELD_SECURITY_DESCRIPTOR,
    JOB_NOTIFY_FIELD_DOCUMENT,      JOB_NOTIFY_FIELD_PRIORITY,
    JOB_NOTIFY_FIELD_POSITION,      JOB_NOTIFY_FIELD_SUBMITTED,
    JOB_NOTIFY_FIELD_START_TIME,    JOB_NOTIFY_FIELD_UNTIL_TIME,
    JOB_NOTIFY_FIELD_TIME,          JOB_NOTIFY_FIELD_TOTAL_PAGES,
    JOB_NOTIFY_FIELD_PAGES_PRINTED, JOB_NOTIFY_FIELD_TOTAL_BYTES,
    JOB_NOTIFY_FIELD_BYTES_PRINTED,
};
// The element count is the byte size divided by the size of a WORD: 50 / 2 = 25. g_jobType derives
// its count the same way.
static_assert(sizeof g_jobFields / sizeof(WORD) == 25, "the job request has 25 fields");
PRINTER_NOTIFY_OPTIONS_TYPE g_jobType = {
    JOB_NOTIFY_TYPE, 0, 0, 0, static_cast<DWORD>(sizeof g_jobFields / sizeof(WORD)), g_jobFields};
PRINTER_NOTIFY_OPTIONS g_jobOptions = {2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &g_jobType};

// Either bit alone ends a job: 0x100 | 0x4 gives 0x104, so a paused job being deleted (0x5)
// matches and a merely paused one (0x1) does not.
constexpr DWORD kGoneMask = JOB_STATUS_DELETED | JOB_STATUS_DELETING;

// For log output only: a 64-bit handle is cut to its low 32 bits to fit the %08x format.
unsigned HandleValue(HANDLE h)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(h));
}

} // namespace

CJobChangeLog::CJobChangeLog(const std::string& sPrinterName) : m_printer(sPrinterName, false)
{
    if (m_printer.Open(nullptr) && m_printer.m_hPrinter != nullptr)
        m_printer.GetPrinter();
    else
        DebugLog("ERROR: CJobChangeLog::CreateWaitableHandle called, but printer could not be "
                 "opened");
    // A failure is not logged: such a log keeps its snapshot and is refused
    // by the wait threads.
    m_hWaitableHandle = CreateJobNotification();
}

CJobChangeLog::~CJobChangeLog()
{
    // Closed while m_printer is still open. The log must be off its wait thread by now, because
    // that thread would otherwise wait on a closed handle; the manager's clear ends the threads
    // before it deletes the logs.
    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    m_hWaitableHandle = INVALID_HANDLE_VALUE;
    // m_printer goes next, then the base destroys the jobs.
}

// Failure has two forms: null when the printer is not marked as NT, INVALID_HANDLE_VALUE when the
// spooler call fails. That is why the callers test for both before closing.
HANDLE CJobChangeLog::CreateJobNotification()
{
    if (!m_printer.m_bIsNT)
        return nullptr;
    return FindFirstPrinterChangeNotification(m_printer.m_hPrinter, PRINTER_CHANGE_JOB, 0,
                                              &g_jobOptions);
}

HANDLE CJobChangeLog::CreateWaitableHandle()
{
    // A second call replaces the notification instead of leaking it.
    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    // A wait thread that already serves this log keeps the old handle in its map until the log is
    // registered with it again.
    m_hWaitableHandle = CreateJobNotification();
    return m_hWaitableHandle;
}

BOOL CJobChangeLog::CloseWaitableHandle(HANDLE hHandle)
{
    return FindClosePrinterChangeNotification(hHandle);
}

// A linear search, as the items are pointers and the key is the job id. The handler calls this
// with m_cs held and keeps the lock while it uses the result, since an erased job may be
// destroyed.
CJob* CJobChangeLog::FindItem(DWORD dwJobId)
{
    return Guarded("CJobChangeLog::FindItem - ERROR: Exception!", [&]() -> CJob* {
        for (CJob* pJob : m_setItems)
            if (pJob->m_dwJobId == dwJobId)
                return pJob;
        return nullptr;
    });
}

HRESULT CJobChangeLog::AddJobsForPrinter(CPrinter& printer)
{
    CPrinterJobs jobs(printer.GetPrinterName());
    const DWORD nJobs = jobs.GetCount();
    {
        CCritSecLock lock(m_cs);
        m_dwSnapshotError = jobs.m_dwLastError;
    }
    for (DWORD i = 0; i < nJobs; ++i) {
        std::unique_ptr<CJob> pJob(new (std::nothrow) CJob(printer, CJob::kNoJob));
        if (!pJob)
            throw CExceptionInfo(__LINE__, "notify/JobChangeLog", 0,
                                 "ERROR: CJobChangeLog::AddJobsForPrinter");
        if (!jobs.GetNextJob(*pJob))
            break;
        insert(pJob.release(), 3);
    }
    return S_OK;
}

DWORD CJobChangeLog::GetSnapshotError()
{
    CCritSecLock lock(m_cs);
    return m_dwSnapshotError;
}

void CJobChangeLog::OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR /*dwContext*/)
{
    DWORD dwChange = 0;
    bool bRefreshed = false;
    // After a loss the spooler reports every field of every job.
    PPRINTER_NOTIFY_INFO pInfo =
        ReadNotifyBlock(hSignaled, &dwChange, nullptr, nullptr, nullptr, &bRefreshed);
    if (pInfo == nullptr)
        return;

    DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Entering (dwChange=%08X)\r\n", dwChange);

    // Each item carries one field of one job, so a new job usually shows up as a run of items with
    // the same id.
    const DWORD nItems = pInfo->Count;
    // Jobs reported ended in this block: their later items would read them
    // back from a spooler that keeps job history.
    std::set<DWORD> ended;
    DWORD i = 0;
    while (i < nItems) {
        const PRINTER_NOTIFY_INFO_DATA& item = pInfo->aData[i];
        const DWORD dwJobId = item.Id;
        // Set before anything can throw, so the loop moves on even when this item fails.
        DWORD next = i + 1;
        if (ended.count(dwJobId) != 0) {
            i = next;
            continue;
        }
        // Locked by hand rather than with CCritSecLock because the lock is given up halfway for an
        // unknown job; the flag tells the catch block whether it is still held.
        bool bLocked = false;
        try {
            // A known job is changed under the lock, so that the user
            // interface never reads it half updated.
            EnterCriticalSection(&m_cs);
            bLocked = true;
            CJob* pJob = FindItem(dwJobId);
            if (pJob == nullptr) {
                bLocked = false;
                LeaveCriticalSection(&m_cs);
            }

            const bool bStatus = item.Field == JOB_NOTIFY_FIELD_STATUS;
            // Meaningful as a status only when bStatus is set; for other fields these are the raw
            // bits of that field's data.
            const DWORD dwStatus = item.NotifyData.adwData[0];
            // A printer name item neither changes a known job nor creates a new one.
            if (item.Field != JOB_NOTIFY_FIELD_PRINTER_NAME) {
                if (bStatus)
                    DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d - Status: "
                             "%08X\r\n",
                             static_cast<int>(dwJobId), dwStatus);
                if (pJob != nullptr) {
                    if (bStatus && (dwStatus & kGoneMask)) {
                        DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d - Erasing "
                                 "from log\r\n",
                                 static_cast<int>(dwJobId));
                        erase(pJob, true);
                        // Uses the local id, as pJob may be gone after the erase.
                        ended.insert(dwJobId);
                    } else {
                        // The old status has to be read before ApplyNotifyData overwrites it;
                        // 0xFFFFFFFF is passed for items that are not a status.
                        const DWORD dwOld = bStatus ? pJob->m_pi2.Status : 0xFFFFFFFF;
                        pJob->ApplyNotifyData(item);
                        SetItemModified(pJob, 1, bStatus ? 1 : 0, dwOld);
                    }
                } else if (bStatus && (dwStatus & kGoneMask)) {
                    ended.insert(dwJobId);
                } else {
                    // (A job that is already going is not created.)
                    DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d = New Job, "
                             "GetPrinterName=%s, Handle=%08x\r\n",
                             static_cast<int>(dwJobId), m_printer.GetPrinterName().c_str(),
                             HandleValue(m_printer.m_hPrinter));
                    // Read without the lock: it is a spooler call.
                    std::unique_ptr<CJob> pNew(new CJob(m_printer.GetPrinterName(), dwJobId));
                    if (pNew->m_hrGetJob != 0) {
                        DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d - Deleting "
                                 "because GetJob Failed",
                                 static_cast<int>(dwJobId));
                        pNew.reset();
                        // Skips the rest of this job's run, so that the failed read is not
                        // repeated for each field. With i = 4 and items 4 to 6 for the same job,
                        // nRun becomes 3 and next 7. Item i itself matches, so nRun is at least 1.
                        DWORD nRun = 0;
                        while (i + nRun < nItems && pInfo->aData[i + nRun].Id == dwJobId)
                            ++nRun;
                        DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d - Skipped "
                                 "%d notifications for this job",
                                 static_cast<int>(dwJobId), static_cast<int>(nRun));
                        next = i + nRun;
                    } else {
                        // Read whole: the following items for it are
                        // modifications.
                        CCritSecLock lock(m_cs);
                        insert(pNew.release(), 2);
                    }
                }
            }
            if (bLocked) {
                bLocked = false;
                LeaveCriticalSection(&m_cs);
            }
        } catch (...) {
            // The exception costs only this item; the loop goes on with the next one.
            if (bLocked)
                LeaveCriticalSection(&m_cs);
            DebugLog("CJobChangeLog::OnWaitableHandleSignaled - ERROR:Exception!");
        }
        i = next;
    }
    // Runs after the loop, when new jobs have been inserted, and before the block is freed,
    // because it reads the ids from it.
    if (bRefreshed)
        EraseJobsMissingFrom(*pInfo);
    FreePrinterNotifyInfo(pInfo);
}

void CJobChangeLog::EraseJobsMissingFrom(const PRINTER_NOTIFY_INFO& refreshed)
{
    // A job that left while notifications were lost is not in the refresh
    // at all; without this it would stay in the log for good.
    std::set<DWORD> present;
    // The many items of one job collapse into one id. With jobs 3, 5 and 8 in the log and 5, 8 and
    // 9 in the block, only 3 is erased; a block without items empties the log.
    for (DWORD i = 0; i < refreshed.Count; ++i)
        present.insert(refreshed.aData[i].Id);
    CCritSecLock lock(m_cs);
    // Collected first and erased in a second pass, since erasing changes m_setItems while it is
    // being walked. The lock spans both passes, so the collected pointers stay valid in between.
    std::vector<CJob*> gone;
    for (CJob* pJob : m_setItems) {
        if (present.find(pJob->m_dwJobId) == present.end())
            gone.push_back(pJob);
    }
    for (CJob* pJob : gone) {
        DebugLog("CJobChangeLog::OnWaitableHandleSignaled - Job: %d - Erasing from log\r\n",
                 static_cast<int>(pJob->m_dwJobId));
        erase(pJob, true);
    }
}
