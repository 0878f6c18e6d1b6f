// SPDX-License-Identifier: Apache-2.0
// Watches the jobs of one printer and keeps the set of those in an error
// state; the watched printer's job-error flag follows whether it is empty.
#pragma once

#include <set>

#include "core/Printer.h"
#include "core/WaitableHandle.h"
#include "platform/win32/Kernel.h"

class CPrinterErrorTrap : public CWaitableHandle
{
public:
    explicit CPrinterErrorTrap(CPrinter* pWatched);
    ~CPrinterErrorTrap() override;

    // Seeds the set from a job snapshot, then creates the job notification.
    HANDLE CreateWaitableHandle() override;
    // dwContext: the printer change sink the trap was registered with.
    void OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext) override;

    bool IsJobInError(DWORD dwJobId);
    size_t GetJobsInErrorCount();

    std::set<DWORD> m_setJobsInError;
    CPrinter m_printer;
    CPrinter* m_pWatched;
    CRITICAL_SECTION m_cs;
    DWORD m_dwErrorMask;

private:
    // Applies one job status to the set and the watched printer's flag.
    void ApplyStatus(DWORD dwJobId, DWORD dwStatus);
    // After a loss: drops from the set every job the refresh does not name.
    void KeepOnlyJobsIn(const PRINTER_NOTIFY_INFO& refreshed);
    // The watched printer's flag from the set; called under m_cs.
    void SetWatchedFlag();
};
