// SPDX-License-Identifier: Apache-2.0
// The job object: reading, display texts, commands and notifications.
#include "Shared/include/Job.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <memory>

#include "core/Helpers.h"
#include "diag/CoolDebug.h"
#include "diag/ExceptionInfo.h"
#include "platform/win32/Kernel.h"

namespace {

// The order is the order of the status line.
const StatusBitText kJobStatusTexts[] = {
    {JOB_STATUS_PAUSED, PRESSLET_TEXT_NOOP("StatusText", "Paused")},
    {JOB_STATUS_DELETING, PRESSLET_TEXT_NOOP("StatusText", "Deleting")},
    {JOB_STATUS_DELETED, PRESSLET_TEXT_NOOP("StatusText", "Deleted")},
    {JOB_STATUS_USER_INTERVENTION, PRESSLET_TEXT_NOOP("StatusText", "User Intervention Required")},
    {JOB_STATUS_SPOOLING, PRESSLET_TEXT_NOOP("StatusText", "Spooling")},
    {JOB_STATUS_PRINTING, PRESSLET_TEXT_NOOP("StatusText", "Printing")},
    {JOB_STATUS_PRINTED, PRESSLET_TEXT_NOOP("StatusText", "Printed")},
    {JOB_STATUS_PAPEROUT, PRESSLET_TEXT_NOOP("StatusText", "Paper Out")},
    {JOB_STATUS_OFFLINE, PRESSLET_TEXT_NOOP("StatusText", "Offline")},
    {JOB_STATUS_ERROR, PRESSLET_TEXT_NOOP("StatusText", "Error")},
    {JOB_STATUS_RESTART, PRESSLET_TEXT_NOOP("StatusText", "Restarting")},
};

// The strings a job record owns.
char* JOB_INFO_2::*const kJobStrings[] = {
    &JOB_INFO_2::pPrinterName,    &JOB_INFO_2::pMachineName, &JOB_INFO_2::pUserName,
    &JOB_INFO_2::pDocument,       &JOB_INFO_2::pNotifyName,  &JOB_INFO_2::pDatatype,
    &JOB_INFO_2::pPrintProcessor, &JOB_INFO_2::pParameters,  &JOB_INFO_2::pDriverName,
    &JOB_INFO_2::pStatus,
};

// Only the ranges are checked, not the calendar, so 31 February passes while an all-zero time
// fails at the day. The floors of 1 for the month and 1900 for the year keep the subtractions in
// TimeText from going negative.
bool IsUsable(const SYSTEMTIME& st)
{
    return st.wDay >= 1 && st.wDay <= 31 && st.wMonth >= 1 && st.wMonth <= 12 && st.wYear >= 1900;
}

// The texts keep the runtime's default ("C") conventions even after the
// user interface has switched the process to the user's locale.
locale_t ClassicLocale()
{
    // Made once, at the first call, and kept for the life of the process. newlocale can fail and
    // give null, which TimeText has to expect.
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

// A string item of a notification: at most cbBuf bytes, up to the first zero.
void ReplaceFromItem(char** owned, const PRINTER_NOTIFY_INFO_DATA& data)
{
    const auto* text = static_cast<const char*>(data.NotifyData.Data.pBuf);
    // strnlen must not see a null pointer, and a missing text is handed on as null rather than as
    // an empty string.
    if (text == nullptr) {
        ReplaceString(owned, nullptr);
        return;
    }
    // cbBuf bounds the scan, so a text that fills its buffer without a zero is not read past the
    // end. The std::string then supplies the zero that c_str promises: 6 bytes holding "Laser" and
    // its zero give a length of 5.
    const size_t length = strnlen(text, data.NotifyData.Data.cbBuf);
    ReplaceString(owned, std::string(text, length).c_str());
}

} // namespace

// The function try block also covers the construction of m_printer, which a try in the body
// cannot. The strings have to be freed in the inner handler, because the members are already
// destroyed when the outer one runs.
CJob::CJob(const std::string& sPrinter, DWORD jobId)
try : m_printer(sPrinter, FALSE) {
    try {
        m_dwJobId = jobId;
        // With kNoJob nothing is read and m_hrGetJob keeps its initial 1. The result of GetJob is
        // not looked at here; it stays in m_hrGetJob.
        if (jobId != kNoJob)
            GetJob();
    } catch (...) {
        // The destructor will not run: let go of what was copied so far.
        FreeStrings();
        throw CExceptionInfo(30, "Shared/include/Job", 0,
                             FormatText("CJob::CJob(sPrinter,%u)", jobId));
    }
} catch (const CExceptionInfo&) {
    // Goes on unchanged, so what the inner handler threw is not wrapped a second time.
    throw;
} catch (...) {
    throw CExceptionInfo(30, "Shared/include/Job", 0, FormatText("CJob::CJob(sPrinter,%u)", jobId));
}

CJob::CJob(const CPrinter& printer, DWORD jobId) : m_printer(printer.m_sName, printer.GetHandle())
{
    // Has to be set before GetJob, which asks the spooler for the job by this number.
    m_dwJobId = jobId;
    if (jobId != kNoJob)
        GetJob();
}

CJob::CJob(const CJob& other) : m_printer()
{
    m_printer = other.m_printer;
    // Each job frees its strings in its destructor, so the copy needs strings of its own and must
    // not share the pointers of other.
    InitFrom(other.m_pi2);
}

CJob::~CJob()
{
    FreeStrings();
    m_hrGetJob = E_FAIL;
}

void CJob::FreeStrings()
{
    FreeOwnedStrings(m_pi2, kJobStrings);
}

bool CJob::GetJob()
{
    // Failure is assumed first, so an early return leaves it standing. Only InitFrom sets the
    // result to 0.
    m_hrGetJob = E_FAIL;
    // A job built from a printer name is opened here, at its first read. When that fails the read
    // is still tried, and its failure is what the caller gets.
    if (m_printer.m_hPrinter == nullptr) {
        if (m_printer.Open(nullptr) && m_printer.m_hPrinter != nullptr)
            m_printer.GetPrinter();
        else
            DebugLog("ERROR: CJobChangeLog::CreateWaitableHandle called, but printer could not be "
                     "opened");
    }

    DWORD cbNeeded = 0;
    // Without a buffer the call only reports the size it needs. It is expected to fail while
    // setting cbNeeded, so bFirst is no verdict by itself; a size of 0 is what ends the read.
    const BOOL bFirst = GetJobA(m_printer.m_hPrinter, m_dwJobId, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        if (!bFirst)
            DebugLog("CJob::GetJob() - ERROR: m_dwJobId=%d, GetLastError=%u, dwBytesNeeded=%d\r\n",
                     static_cast<int>(m_dwJobId), GetLastError(), static_cast<int>(cbNeeded));
        return false;
    }

    // The block holds the record and, behind it, the texts its pointers lead to. It is freed on
    // return, so InitFrom must not keep a pointer into it.
    std::unique_ptr<BYTE[]> buffer(new BYTE[cbNeeded]);
    if (GetJobA(m_printer.m_hPrinter, m_dwJobId, 2, buffer.get(), cbNeeded, &cbNeeded)) {
        InitFrom(*reinterpret_cast<const JOB_INFO_2*>(buffer.get()));
    } else {
        // Read straight after the failed call, before another call can replace it. A job that grew
        // or left the queue between the two calls ends up here.
        const DWORD dwError = GetLastError();
        // A failure must never read as success.
        m_hrGetJob = dwError != 0 ? static_cast<HRESULT>(dwError) : E_FAIL;
    }
    // Win32 error codes are stored as they are and are positive: 87 would pass the SUCCEEDED
    // macro, so only a comparison with 0 tells success.
    return m_hrGetJob == 0;
}

void CJob::InitFrom(const JOB_INFO_2& info)
{
    // Given its own record, the job skips the copying, which would have the same strings as source
    // and target, and only takes over the id and the result.
    if (&info != &m_pi2) {
        CopyOwnedStrings(m_pi2, info, kJobStrings);
        // These two point into the caller's buffer, which GetJob frees right after this call. They
        // are not copied, so they are cleared rather than left dangling.
        m_pi2.pDevMode = nullptr;
        m_pi2.pSecurityDescriptor = nullptr;
        m_pi2.JobId = info.JobId;
        m_pi2.Status = info.Status;
        m_pi2.Priority = info.Priority;
        m_pi2.Position = info.Position;
        m_pi2.StartTime = info.StartTime;
        m_pi2.UntilTime = info.UntilTime;
        m_pi2.TotalPages = info.TotalPages;
        m_pi2.Size = info.Size;
        m_pi2.Submitted = info.Submitted;
        m_pi2.Time = info.Time;
        m_pi2.PagesPrinted = info.PagesPrinted;
    }
    // The id follows the record, so a job filled by GetNextJob sends its commands to that job.
    // m_printer is not touched: the record must come from a queue of the same printer.
    m_dwJobId = info.JobId;
    m_hrGetJob = 0;
}

bool CJob::ApplyNotifyData(const PRINTER_NOTIFY_INFO_DATA& data)
{
    // The item's data is a union. For texts and times these bytes hold the buffer's length, so
    // dwValue means something only in the numeric cases below.
    const DWORD dwValue = data.NotifyData.adwData[0];
    switch (data.Field) {
    case JOB_NOTIFY_FIELD_PRINTER_NAME:
        ReplaceFromItem(&m_pi2.pPrinterName, data);
        break;
    case JOB_NOTIFY_FIELD_MACHINE_NAME:
        ReplaceFromItem(&m_pi2.pMachineName, data);
        break;
    case JOB_NOTIFY_FIELD_USER_NAME:
        ReplaceFromItem(&m_pi2.pUserName, data);
        break;
    case JOB_NOTIFY_FIELD_NOTIFY_NAME:
        ReplaceFromItem(&m_pi2.pNotifyName, data);
        break;
    case JOB_NOTIFY_FIELD_DATATYPE:
        ReplaceFromItem(&m_pi2.pDatatype, data);
        break;
    case JOB_NOTIFY_FIELD_PRINT_PROCESSOR:
        ReplaceFromItem(&m_pi2.pPrintProcessor, data);
        break;
    case JOB_NOTIFY_FIELD_PARAMETERS:
        ReplaceFromItem(&m_pi2.pParameters, data);
        break;
    case JOB_NOTIFY_FIELD_DRIVER_NAME:
        ReplaceFromItem(&m_pi2.pDriverName, data);
        break;
    case JOB_NOTIFY_FIELD_STATUS:
        m_pi2.Status = dwValue;
        break;
    case JOB_NOTIFY_FIELD_STATUS_STRING:
        ReplaceFromItem(&m_pi2.pStatus, data);
        break;
    case JOB_NOTIFY_FIELD_DOCUMENT:
        ReplaceFromItem(&m_pi2.pDocument, data);
        break;
    case JOB_NOTIFY_FIELD_PRIORITY:
        m_pi2.Priority = dwValue;
        break;
    case JOB_NOTIFY_FIELD_POSITION:
        m_pi2.Position = dwValue;
        break;
    case JOB_NOTIFY_FIELD_SUBMITTED:
        if (data.NotifyData.Data.pBuf != nullptr) {
            // The copy is cut to the 16 bytes of a SYSTEMTIME, so a buffer of 20 bytes writes 16.
            // A shorter one replaces only the leading fields and the rest keep their old values.
            size_t cb = data.NotifyData.Data.cbBuf;
            if (cb > sizeof m_pi2.Submitted)
                cb = sizeof m_pi2.Submitted;
            std::memcpy(&m_pi2.Submitted, data.NotifyData.Data.pBuf, cb);
        }
        break;
    case JOB_NOTIFY_FIELD_START_TIME:
        m_pi2.StartTime = dwValue;
        break;
    case JOB_NOTIFY_FIELD_UNTIL_TIME:
        m_pi2.UntilTime = dwValue;
        break;
    case JOB_NOTIFY_FIELD_TIME:
        m_pi2.Time = dwValue;
        break;
    case JOB_NOTIFY_FIELD_TOTAL_PAGES:
        m_pi2.TotalPages = dwValue;
        break;
    case JOB_NOTIFY_FIELD_PAGES_PRINTED:
        m_pi2.PagesPrinted = dwValue;
        break;
    case JOB_NOTIFY_FIELD_TOTAL_BYTES:
        m_pi2.Size = dwValue;
        break;
    default: // port name, device mode, security descriptor, bytes printed
        break;
    }
    return true;
}

BOOL CJob::Pause()
{
    // Level 0 with no record sends the command alone and leaves the job's settings as they are.
    // Unlike GetJob, none of the four commands opens the printer, so its handle must be open by
    // now.
    return SetJobA(m_printer.m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_PAUSE);
}

BOOL CJob::Resume()
{
    return SetJobA(m_printer.m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_RESUME);
}

BOOL CJob::Cancel()
{
    return SetJobA(m_printer.m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_CANCEL);
}

BOOL CJob::Restart()
{
    return SetJobA(m_printer.m_hPrinter, m_dwJobId, 0, nullptr, JOB_CONTROL_RESTART);
}

std::string CJob::GetStatusText(StatusTextFn fn) const
{
    if (m_bFinished) {
        // The error bit is tested first, so a job with both the error and the printed bit reads
        // "Aborted". With neither bit it counts as cancelled.
        const char* word = (m_pi2.Status & JOB_STATUS_ERROR)     ? "Aborted"
                           : (m_pi2.Status & JOB_STATUS_PRINTED) ? "Completed"
                                                                 : "Cancelled";
        return fn != nullptr ? fn(word) : std::string(word);
    }
    std::string line;
    // Only bits listed in the table can give a word; JOB_STATUS_COMPLETE, for one, is not among
    // them.
    AppendStatusTexts(line, m_pi2.Status, kJobStatusTexts, fn);
    return line;
}

std::string CJob::GetCompletedText() const
{
    // m_completed starts zeroed, so year 0 means unknown. Testing it here keeps this ordinary case
    // out of the error log that TimeText writes to.
    if (m_completed.wYear == 0)
        return std::string();
    return TimeText(m_completed);
}

std::string CJob::GetSubmittedText() const
{
    return TimeText(m_pi2.Submitted);
}

std::string CJob::TimeText(const SYSTEMTIME& utc)
{
    SYSTEMTIME local{};
    // The null zone means the computer's current one. If the conversion fails, the zeroed result
    // is rejected by IsUsable and the universal time is shown unconverted instead.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        local = SYSTEMTIME{};
    const SYSTEMTIME* chosen = nullptr;
    if (IsUsable(local))
        chosen = &local;
    else if (IsUsable(utc))
        chosen = &utc;
    if (chosen == nullptr) {
        DebugLog("ERROR: wDay(%u), wMonth(%u), wYear(%u)", utc.wDay, utc.wMonth, utc.wYear);
        return {};
    }

    // The converted time is already local: formatted as it stands. A pass
    // through mktime with a fixed daylight flag would move every time
    // outside the saving period by an hour.
    tm when{};
    when.tm_sec = chosen->wSecond;
    when.tm_min = chosen->wMinute;
    when.tm_hour = chosen->wHour;
    when.tm_mday = chosen->wDay;
    // tm counts months from 0 and years from 1900: March 2024 becomes 2 and 124.
    when.tm_mon = chosen->wMonth - 1;
    when.tm_year = chosen->wYear - 1900;
    // The format below prints no weekday; the value is only kept within the range that tm allows.
    when.tm_wday = chosen->wDayOfWeek <= 6 ? chosen->wDayOfWeek : 0;
    when.tm_isdst = -1;

    char text[128];
    const locale_t classic = ClassicLocale();
    // In the "C" locale %X is hh:mm:ss, so 14:05:09 on 7 March 2024 gives "14:05:09 - 03/07/24".
    // Without that locale %X follows the process. The returned length is used because a result of
    // 0 leaves the buffer's content undefined.
    const size_t length = classic != static_cast<locale_t>(nullptr)
                              ? strftime_l(text, sizeof text, "%X - %m/%d/%y", &when, classic)
                              : std::strftime(text, sizeof text, "%X - %m/%d/%y", &when);
    return std::string(text, length);
}

char* FormatJobSize(DWORD dwSize, char* buffer)
{
    // The unit is chosen before rounding: 1536 gives "1.5 Kb", and 1048575 still gives "1024.0
    // Kb". The longest text, such as "1023.0 Bytes", takes 13 characters with its zero, and the
    // largest DWORD gives "4096.0 Mb", so all fit into kJobSizeTextChars.
    if (dwSize < 1024)
        std::snprintf(buffer, kJobSizeTextChars, "%.1f Bytes", static_cast<double>(dwSize));
    else if (dwSize < 1048576)
        std::snprintf(buffer, kJobSizeTextChars, "%.1f Kb", std::ldexp(double(dwSize), -10));
    else
        std::snprintf(buffer, kJobSizeTextChars, "%.1f Mb", std::ldexp(double(dwSize), -20));
    return buffer;
}

std::string FormatJobSize(DWORD dwSize)
{
    char buffer[kJobSizeTextChars];
    // The pointer returned leads into the local buffer; the std::string is built from it before
    // the buffer goes.
    return FormatJobSize(dwSize, buffer);
}

CPrinterJobs::CPrinterJobs(const std::string& sPrinter) : m_sPrinter(sPrinter) {}

CPrinterJobs::~CPrinterJobs()
{
    delete[] m_pJobs;
}

void CPrinterJobs::Refresh()
{
    // Cleared before anything can fail, so a walk after a failed refresh finds no jobs even if the
    // old block is still there. The walk's position is reset by GetCount, not here.
    m_nJobs = 0;
    m_dwLastError = 0;
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    HANDLE hPrinter = nullptr;
    OpenPrinterA(const_cast<LPSTR>(m_sPrinter.c_str()), &hPrinter, &defaults);
    // The handle tells whether the opening worked: it stays null on failure.
    if (hPrinter == nullptr) {
        m_dwLastError = GetLastError();
        return;
    }
    // Records handed out by GetNextJobInfo point into this block and end with it. The pointer is
    // cleared at once, so that a failing allocation below does not leave the destructor a block to
    // free twice.
    delete[] m_pJobs;
    m_pJobs = nullptr;

    // Every job: a queue longer than 65535 jobs is read whole, not cut.
    constexpr DWORD kAllJobs = 0xFFFFFFFF;
    DWORD cbNeeded = 0;
    DWORD nReturned = 0;
    // For a queue with jobs this sizing call fails with ERROR_INSUFFICIENT_BUFFER, which is the
    // expected course. An empty queue succeeds with cbNeeded 0, leaving no jobs and no error.
    if (!EnumJobsA(hPrinter, 0, kAllJobs, 2, nullptr, 0, &cbNeeded, &nReturned) &&
        GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        m_dwLastError = GetLastError();
    if (cbNeeded != 0) {
        m_pJobs = new BYTE[cbNeeded];
        nReturned = 0;
        // If the queue grew after the sizing call, this one fails: the count stays 0 and the error
        // is kept, so part of a queue is not passed off as the whole.
        if (EnumJobsA(hPrinter, 0, kAllJobs, 2, m_pJobs, cbNeeded, &cbNeeded, &nReturned))
            m_nJobs = nReturned;
        else
            m_dwLastError = GetLastError();
    }
    ClosePrinter(hPrinter);
}

DWORD CPrinterJobs::GetCount()
{
    Refresh();
    m_nNext = 0;
    return m_nJobs;
}

BOOL CPrinterJobs::GetNextJob(CJob& job)
{
    const JOB_INFO_2* pInfo = nullptr;
    if (!GetNextJobInfo(&pInfo))
        return FALSE;
    // Copies the record, so job stays valid after the next refresh.
    job.InitFrom(*pInfo);
    return TRUE;
}

// The record belongs to the snapshot and is valid until the next refresh or the end of this
// object. On FALSE *ppInfo is left as it was.
BOOL CPrinterJobs::GetNextJobInfo(const JOB_INFO_2** ppInfo)
{
    if (ppInfo == nullptr || m_pJobs == nullptr || m_nNext >= m_nJobs)
        return FALSE;
    *ppInfo = reinterpret_cast<const JOB_INFO_2*>(m_pJobs) + m_nNext;
    ++m_nNext;
    return TRUE;
}
