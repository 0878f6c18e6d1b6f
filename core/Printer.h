// SPDX-License-Identifier: Apache-2.0
// One printer of the print spooler, known by the name the spooler opens it
// by: the bare name here, "\\server\name" on another computer.
#pragma once

#include <string>

#include "core/Helpers.h"
#include "core/WaitableHandle.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Win32Types.h"
#include "platform/win32/WinSpool.h"

class CPrinter : public CWaitableHandle
{
public:
    CPrinter();
    // Takes the name; with bOpen calls Open(nullptr). Never reads the
    // printer information.
    CPrinter(const std::string& name, BOOL bOpen);
    CPrinter(const CPrinter& other, BOOL bOpen);
    // Uses the already open handle of another printer object, which stays
    // that object's to close.
    CPrinter(const std::string& name, HANDLE hBorrowed);
    ~CPrinter() override;

    // Closes an own handle, takes the other's name (and its handle when that
    // is borrowed), opens, and copies the cached information.
    CPrinter& operator=(const CPrinter& other);

    BOOL Open(PRINTER_DEFAULTSA* pDefaults);
    BOOL Close();
    // Rereads the level-2 information; returns m_hrStatus.
    HRESULT GetPrinter();
    // Fills the cache from information the caller holds; no spooler call.
    void InitFrom(const PRINTER_INFO_2& info);

    std::string GetPrinterName() const { return m_sName; }
    // These read under m_cs: other threads open, refresh and notify.
    DWORD GetStatus() const;
    DWORD GetAttributes() const;
    bool IsValid() const;
    HANDLE GetHandle() const;
    // The error of the last failed open or refresh.
    DWORD GetLastOpenError() const;
    // The cached information; a caller on another thread than the writers
    // holds m_cs while it reads it.
    const PRINTER_INFO_2& GetPrinterInfo() const { return m_pi2; }
    // The status line; fn translates its words (none: English).
    std::string GetStatusText(StatusTextFn fn = nullptr) const;

    BOOL Pause();
    BOOL Resume();
    BOOL Purge();
    // 1 when the printer already is the default printer, else 0.
    int SetAsDefault();
    bool IsRemote();

    LONG AddRef();
    // Destroys the object when the count reaches zero.
    LONG Release();

    // Both defined with the change notification code.
    HANDLE CreateWaitableHandle() override;
    void OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext) override;
    BOOL CloseWaitableHandle(HANDLE hHandle) override;

    BOOL m_bJobError = 0;
    HANDLE m_hPrinter = nullptr;
    LONG m_nRefs = 1;
    BYTE m_bIsNT = 0;
    PRINTER_INFO_2 m_pi2{};
    std::string m_sName;
    HRESULT m_hrStatus = E_PENDING;
    DWORD m_dwLastError = 0;
    LONG m_nIsRemote = -1;
    BOOL m_bBorrowedHandle = 0;
    // Guards every field that another thread writes: the handle, the
    // connection state, the last error, the job-error flag and m_pi2.
    mutable CRITICAL_SECTION m_cs;
    // Counts the status and job-count updates of notifications, so that a
    // refresh that was answered before one does not undo it.
    DWORD m_dwNotified = 0;

private:
    void CopyInfo(const PRINTER_INFO_2& info);
    void FreeStrings();
};
