// SPDX-License-Identifier: Apache-2.0
// The jobs of one printer's queue, filled from a snapshot and then kept
// current from the printer's job change notification.
#pragma once

#include <string>

#include "Shared/include/Job.h"
#include "core/Printer.h"
#include "core/WaitableHandle.h"
#include "notify/ObjectChangeLog.h"

class CJobChangeLog : public CObjectChangeLog<CJob>, public CWaitableHandle
{
public:
    explicit CJobChangeLog(const std::string& sPrinterName);
    ~CJobChangeLog() override;

    HANDLE CreateWaitableHandle() override;
    BOOL CloseWaitableHandle(HANDLE hHandle) override;
    // dwContext (the manager) is not used.
    void OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext) override;

    // The job with that id, or null.
    CJob* FindItem(DWORD dwJobId);
    // Fills the log from a job snapshot of the printer; each job borrows the
    // printer's handle and reaches every queue as CHANGE_ADDED (3, 0).
    HRESULT AddJobsForPrinter(CPrinter& printer);
    // Why the last snapshot read no jobs (0: it read them), so that a queue
    // that could not be read is told apart from an empty one.
    DWORD GetSnapshotError();

    CPrinter m_printer;

private:
    DWORD m_dwSnapshotError = 0;
    HANDLE CreateJobNotification();
    // After a refresh: erases the jobs the refreshed block no longer names.
    void EraseJobsMissingFrom(const PRINTER_NOTIFY_INFO& refreshed);
};
