// SPDX-License-Identifier: Apache-2.0
// One print job of one printer, and the job snapshot of a printer's queue.
#pragma once

#include <string>

#include "core/Printer.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/WinSpool.h"

class CJob
{
public:
    static constexpr DWORD kNoJob = 0xFFFFFFFF;

    // The printer is named, not opened; with a job id other than kNoJob the
    // job is read at once. Any failure here is thrown as a CExceptionInfo.
    CJob(const std::string& sPrinter, DWORD jobId);
    // Borrows the open handle of printer (snapshot jobs of a change log).
    CJob(const CPrinter& printer, DWORD jobId);
    CJob(const CJob& other);
    CJob& operator=(const CJob&) = delete;
    virtual ~CJob();

    // True when the job was read.
    bool GetJob();
    void InitFrom(const JOB_INFO_2& info);
    const JOB_INFO_2& GetJobInfo() const { return m_pi2; }
    // Applies one job notification item; always true.
    bool ApplyNotifyData(const PRINTER_NOTIFY_INFO_DATA& data);

    BOOL Pause();
    BOOL Resume();
    BOOL Cancel();
    BOOL Restart();

    // The status line; fn translates its words (none: English). A finished
    // job's is "Completed", "Cancelled" or "Aborted".
    std::string GetStatusText(StatusTextFn fn = nullptr) const;
    // The time it finished, as the submitted time; empty when unknown.
    std::string GetCompletedText() const;
    // Local time as "hh:mm:ss - mm/dd/yy"; empty when the time is unusable.
    std::string GetSubmittedText() const;

    DWORD m_dwJobId = kNoJob;
    JOB_INFO_2 m_pi2{};
    HRESULT m_hrGetJob = 1;
    CPrinter m_printer;
    // A job the server has finished with, read from its history: not in a
    // change log, and printed again only when the server kept its files.
    bool m_bFinished = false;
    bool m_bFilesKept = false;
    SYSTEMTIME m_completed{};

private:
    void FreeStrings();
    // Local time as "hh:mm:ss - mm/dd/yy" of a universal time.
    static std::string TimeText(const SYSTEMTIME& utc);
};

// Writes the size text ("%.1f Bytes", "Kb" or "Mb") into buffer, which must
// hold at least kJobSizeTextChars characters, and returns buffer.
constexpr size_t kJobSizeTextChars = 16;
char* FormatJobSize(DWORD dwSize, char* buffer);
std::string FormatJobSize(DWORD dwSize);

// All jobs of one printer, read in one call and walked once.
class CPrinterJobs
{
public:
    explicit CPrinterJobs(const std::string& sPrinter);
    CPrinterJobs(const CPrinterJobs&) = delete;
    CPrinterJobs& operator=(const CPrinterJobs&) = delete;
    virtual ~CPrinterJobs();

    void Refresh();
    // Refreshes, puts the walk at the first job, returns the job count.
    DWORD GetCount();
    BOOL GetNextJob(CJob& job);
    BOOL GetNextJobInfo(const JOB_INFO_2** ppInfo);

    DWORD m_nJobs = 0;
    DWORD m_nNext = 0;
    // Why the last refresh read no jobs (0: it read them all), so that a
    // queue that could not be read is never taken for an empty one.
    DWORD m_dwLastError = 0;
    std::string m_sPrinter;
    BYTE* m_pJobs = nullptr;
};
