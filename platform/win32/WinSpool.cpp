// SPDX-License-Identifier: Apache-2.0
// Spooler entry points: argument checks, caller buffers, dispatch to the
// active backend. Every failure leaves its reason in the last error.
#include "platform/win32/WinSpool.h"

#include <string>

#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolBuffers.h"
#include "platform/win32/SpoolerBackend.h"

using presslet::spooler::ActiveBackend;
using presslet::spooler::CBackendPrinter;
using presslet::spooler::CSpoolerBackend;
using presslet::spooler::JobData;
using presslet::spooler::PrinterData;
using presslet::spooler::detail::CPrinterHandleObject;
using presslet::spooler::detail::JobLayout;
using presslet::spooler::detail::Opt;
using presslet::spooler::detail::PackRecords;
using presslet::spooler::detail::PrinterFromHandle;
using presslet::spooler::detail::PrinterLayout;
using presslet::spooler::detail::RecordLayout;

namespace {

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL Fail(DWORD dwError)
{
    SetLastError(dwError);
    return FALSE;
}

// Turns the caller's structure into the backend's own record. Only the fields assigned here reach
// the backend, so a new field must be added here to have an effect in SetPrinterA or AddPrinterA.
PrinterData FromInfo2(const PRINTER_INFO_2A& pi)
{
    PrinterData d;
    d.ServerName = Opt(pi.pServerName);
    d.PrinterName = Opt(pi.pPrinterName);
    d.ShareName = Opt(pi.pShareName);
    d.PortName = Opt(pi.pPortName);
    d.DriverName = Opt(pi.pDriverName);
    d.Comment = Opt(pi.pComment);
    d.Location = Opt(pi.pLocation);
    d.SepFile = Opt(pi.pSepFile);
    d.PrintProcessor = Opt(pi.pPrintProcessor);
    d.Datatype = Opt(pi.pDatatype);
    d.Parameters = Opt(pi.pParameters);
    d.Attributes = pi.Attributes;
    d.Priority = pi.Priority;
    d.DefaultPriority = pi.DefaultPriority;
    d.StartTime = pi.StartTime;
    d.UntilTime = pi.UntilTime;
    d.Status = pi.Status;
    d.cJobs = pi.cJobs;
    d.AveragePPM = pi.AveragePPM;
    return d;
}

// The counterpart of FromInfo2 for SetJobA. JobId is copied as the caller filled it in, but the
// job to change is named by SetJobA's separate argument.
JobData FromJobInfo2(const JOB_INFO_2A& ji)
{
    JobData d;
    d.JobId = ji.JobId;
    d.PrinterName = Opt(ji.pPrinterName);
    d.MachineName = Opt(ji.pMachineName);
    d.UserName = Opt(ji.pUserName);
    d.Document = Opt(ji.pDocument);
    d.NotifyName = Opt(ji.pNotifyName);
    d.Datatype = Opt(ji.pDatatype);
    d.PrintProcessor = Opt(ji.pPrintProcessor);
    d.Parameters = Opt(ji.pParameters);
    d.DriverName = Opt(ji.pDriverName);
    d.StatusText = Opt(ji.pStatus);
    d.Status = ji.Status;
    d.Priority = ji.Priority;
    d.Position = ji.Position;
    d.StartTime = ji.StartTime;
    d.UntilTime = ji.UntilTime;
    d.TotalPages = ji.TotalPages;
    d.Size = ji.Size;
    d.Submitted = ji.Submitted;
    d.Time = ji.Time;
    d.PagesPrinted = ji.PagesPrinted;
    return d;
}

// A new handle for an opened backend printer, or null with the last error set.
HANDLE InsertPrinter(std::shared_ptr<CBackendPrinter> printer)
{
    // Covers a backend that reported success without delivering a printer; the caller then gets an
    // error instead of a handle to nothing.
    if (!printer) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return nullptr;
    }
    // The handle object takes over the reference. If the table refuses it, the object is released
    // here and the printer reference with it.
    HANDLE h =
        presslet::win32::InsertObject(std::make_shared<CPrinterHandleObject>(std::move(printer)));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

// For calls that return no data. Success leaves the last error as it was, so callers should read
// it only after FALSE.
BOOL Finish(DWORD dwError)
{
    return dwError == ERROR_SUCCESS ? TRUE : Fail(dwError);
}

// Packs what the backend answered (dwError) into the caller buffer; a list
// call (pcReturned given) also learns how many records it got.
template <class Data>
BOOL Give(DWORD dwError, const RecordLayout<Data>& layout, const std::vector<Data>& items,
          LPBYTE pBuf, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    // The backend's error wins: nothing is packed then, and the size and count keep the zeros the
    // entry point stored.
    if (dwError == ERROR_SUCCESS)
        dwError = PackRecords(layout, items, pBuf, cbBuf, pcbNeeded);
    if (dwError != ERROR_SUCCESS)
        return Fail(dwError);
    // Written only after packing succeeded, so a buffer that is too small leaves the count at 0.
    // With three records packed it becomes 3; calls for a single record pass null here.
    if (pcReturned)
        *pcReturned = static_cast<DWORD>(items.size());
    return TRUE;
}

} // namespace

// The handle is cleared before anything can fail after the pointer check, so the caller never
// keeps a stale value. A null name reaches the backend as an empty string, and pDefault is handed
// on unchecked.
BOOL OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault)
{
    if (!phPrinter)
        return Fail(ERROR_INVALID_PARAMETER);
    *phPrinter = nullptr;
    CSpoolerBackend* backend = ActiveBackend();
    if (!backend)
        return Fail(ERROR_NOT_SUPPORTED);
    std::shared_ptr<CBackendPrinter> printer;
    const DWORD e = backend->OpenPrinter(pPrinterName ? pPrinterName : "", pDefault, printer);
    if (e != ERROR_SUCCESS)
        return Fail(e);
    // InsertPrinter has already set the last error when it returns null, so the plain FALSE below
    // is enough.
    HANDLE h = InsertPrinter(std::move(printer));
    if (!h)
        return FALSE;
    *phPrinter = h;
    return TRUE;
}

// The type is checked before the removal, so a thread's handle passed here by mistake stays in the
// table. A call still running on another thread holds its own reference to the printer and can
// finish.
BOOL ClosePrinter(HANDLE hPrinter)
{
    // Only the caller that takes the handle out of the table closes it.
    if (!PrinterFromHandle(hPrinter) || !presslet::win32::RemoveObject(hPrinter))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

// Needs pcbNeeded even when the buffer is large enough. Handle and level are checked before the
// backend is asked, so a bad level costs no query.
BOOL GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (!pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    auto printer = PrinterFromHandle(hPrinter);
    // This branch sets no error of its own and relies on PrinterFromHandle having left the reason;
    // the other calls taking a printer handle do the same.
    if (!printer)
        return FALSE;
    const auto* layout = PrinterLayout(Level);
    if (!layout)
        return Fail(ERROR_INVALID_LEVEL);
    // The backend fills this single slot in place. If it fails, Give returns its error and the
    // slot is not looked at.
    std::vector<PrinterData> one(1);
    const DWORD e = printer->GetPrinter(one[0]);
    return Give(e, *layout, one, pPrinter, cbBuf, pcbNeeded, nullptr);
}

// Level 0 sends only the command and ignores pPrinter; level 2 sends the structure together with
// the command. Other levels are refused, even those PrinterLayout can describe for reading.
BOOL SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return FALSE;
    if (Level == 0)
        return Finish(printer->SetPrinter(0, nullptr, Command));
    if (Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pPrinter)
        return Fail(ERROR_INVALID_PARAMETER);
    // The record lives on this stack frame, so a backend must copy what it wants to keep beyond
    // the call.
    const PrinterData d = FromInfo2(*reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter));
    return Finish(printer->SetPrinter(2, &d, Command));
}

// Both outputs are required and zeroed first, so after a later failure the caller does not read an
// old count. A null Name is passed on as an empty string.
BOOL EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                   LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (!pcbNeeded || !pcReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    CSpoolerBackend* backend = ActiveBackend();
    if (!backend)
        return Fail(ERROR_NOT_SUPPORTED);
    const auto* layout = PrinterLayout(Level);
    if (!layout)
        return Fail(ERROR_INVALID_LEVEL);
    std::vector<PrinterData> printers;
    const DWORD e = backend->EnumPrinters(Flags, Name ? Name : "", printers);
    return Give(e, *layout, printers, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

// FirstJob and NoJobs go to the backend unchanged; positions past the end of the queue are its
// concern. The count returned is the number of jobs it delivered, which need not equal NoJobs.
BOOL EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
               LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (!pcbNeeded || !pcReturned)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    *pcReturned = 0;
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return FALSE;
    const auto* layout = JobLayout(Level);
    if (!layout)
        return Fail(ERROR_INVALID_LEVEL);
    std::vector<JobData> jobs;
    const DWORD e = printer->EnumJobs(FirstJob, NoJobs, jobs);
    return Give(e, *layout, jobs, pJob, cbBuf, pcbNeeded, pcReturned);
}

// Works as GetPrinterA does, with one slot and no count. An unknown JobId is not detected here but
// comes back as the backend's error.
BOOL GetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (!pcbNeeded)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcbNeeded = 0;
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return FALSE;
    const auto* layout = JobLayout(Level);
    if (!layout)
        return Fail(ERROR_INVALID_LEVEL);
    std::vector<JobData> one(1);
    const DWORD e = printer->GetJob(JobId, one[0]);
    return Give(e, *layout, one, pJob, cbBuf, pcbNeeded, nullptr);
}

// Follows SetPrinterA: level 0 carries just the command, such as one to pause or cancel, and level
// 2 adds the job's fields. The level is checked before pJob, so a bad level is reported even with
// a null pointer.
BOOL SetJobA(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return FALSE;
    if (Level == 0)
        return Finish(printer->SetJob(JobId, 0, nullptr, Command));
    if (Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    if (!pJob)
        return Fail(ERROR_INVALID_PARAMETER);
    const JobData d = FromJobInfo2(*reinterpret_cast<const JOB_INFO_2A*>(pJob));
    return Finish(printer->SetJob(JobId, 2, &d, Command));
}

// Returns a handle, so failures set the error and return null instead of going through Fail. On
// success the new printer is already open, and the caller must release the handle with
// ClosePrinter.
HANDLE AddPrinterA(LPSTR pName, DWORD Level, LPBYTE pPrinter)
{
    CSpoolerBackend* backend = ActiveBackend();
    if (!backend) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (Level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return nullptr;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter);
    // The name is the one field demanded here; whether the port, driver and the rest will do is
    // left to the backend.
    if (!info || !info->pPrinterName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<CBackendPrinter> printer;
    const DWORD e = backend->AddPrinter(pName ? pName : "", FromInfo2(*info), printer);
    if (e != ERROR_SUCCESS) {
        SetLastError(e);
        return nullptr;
    }
    return InsertPrinter(std::move(printer));
}

// Asks the backend to delete the printer but leaves the handle in the table, so the caller still
// has to call ClosePrinter afterwards.
BOOL DeletePrinter(HANDLE hPrinter)
{
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return FALSE;
    return Finish(printer->DeletePrinter());
}
