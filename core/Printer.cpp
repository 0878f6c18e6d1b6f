// SPDX-License-Identifier: Apache-2.0
// The printer object: open, read, status line, commands, default printer.
#include "core/Printer.h"

#include <cstring>
#include <memory>

#include "core/Helpers.h"
#include "diag/CoolDebug.h"
#include "platform/win32/Registry.h"

namespace {

// The order is the order of the status line.
const StatusBitText kPrinterStatusTexts[] = {
    {PRINTER_STATUS_PAUSED, PRESSLET_TEXT_NOOP("StatusText", "Paused")},
    {PRINTER_STATUS_PENDING_DELETION, PRESSLET_TEXT_NOOP("StatusText", "Pending Deletion")},
    {PRINTER_STATUS_BUSY, PRESSLET_TEXT_NOOP("StatusText", "Busy")},
    {PRINTER_STATUS_DOOR_OPEN, PRESSLET_TEXT_NOOP("StatusText", "Door open")},
    {PRINTER_STATUS_ERROR, PRESSLET_TEXT_NOOP("StatusText", "Error")},
    {PRINTER_STATUS_INITIALIZING, PRESSLET_TEXT_NOOP("StatusText", "Initializing")},
    {PRINTER_STATUS_IO_ACTIVE, PRESSLET_TEXT_NOOP("StatusText", "IO Active")},
    {PRINTER_STATUS_MANUAL_FEED, PRESSLET_TEXT_NOOP("StatusText", "Manual Feed")},
    {PRINTER_STATUS_NO_TONER, PRESSLET_TEXT_NOOP("StatusText", "No Toner")},
    {PRINTER_STATUS_NOT_AVAILABLE, PRESSLET_TEXT_NOOP("StatusText", "Not Available")},
    {PRINTER_STATUS_OFFLINE, PRESSLET_TEXT_NOOP("StatusText", "Offline")},
    {PRINTER_STATUS_OUT_OF_MEMORY, PRESSLET_TEXT_NOOP("StatusText", "Out of memory")},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, PRESSLET_TEXT_NOOP("StatusText", "Output bin full")},
    {PRINTER_STATUS_PAGE_PUNT, PRESSLET_TEXT_NOOP("StatusText", "Page punt")},
    {PRINTER_STATUS_PAPER_JAM, PRESSLET_TEXT_NOOP("StatusText", "Paper Jam")},
    {PRINTER_STATUS_PAPER_OUT, PRESSLET_TEXT_NOOP("StatusText", "Paper out")},
    {PRINTER_STATUS_PAPER_PROBLEM, PRESSLET_TEXT_NOOP("StatusText", "Paper problem")},
    {PRINTER_STATUS_PRINTING, PRESSLET_TEXT_NOOP("StatusText", "Printing")},
    {PRINTER_STATUS_PROCESSING, PRESSLET_TEXT_NOOP("StatusText", "Processing")},
    {PRINTER_STATUS_TONER_LOW, PRESSLET_TEXT_NOOP("StatusText", "Toner Low")},
    {PRINTER_STATUS_USER_INTERVENTION, PRESSLET_TEXT_NOOP("StatusText", "User Intervention")},
    {PRINTER_STATUS_WAITING, PRESSLET_TEXT_NOOP("StatusText", "Waiting")},
    {PRINTER_STATUS_WARMING_UP, PRESSLET_TEXT_NOOP("StatusText", "Warming up")},
    {PRINTER_STATUS_REDIRECTED, PRESSLET_TEXT_NOOP("StatusText", "Redirected")},
};

const char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
// SetAsDefault looks up the printer's driver and port under the first key and writes the user's
// default printer under this one.
const char kWindowsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

// The strings a printer record owns.
char* PRINTER_INFO_2::*const kPrinterStrings[] = {
    &PRINTER_INFO_2::pServerName, &PRINTER_INFO_2::pPrinterName, &PRINTER_INFO_2::pShareName,
    &PRINTER_INFO_2::pPortName,   &PRINTER_INFO_2::pDriverName,  &PRINTER_INFO_2::pComment,
    &PRINTER_INFO_2::pLocation,   &PRINTER_INFO_2::pSepFile,     &PRINTER_INFO_2::pPrintProcessor,
    &PRINTER_INFO_2::pDatatype,   &PRINTER_INFO_2::pParameters,
};

} // namespace

// The other constructors all delegate here, directly or through one another, so the critical
// section exists before they open or store anything.
CPrinter::CPrinter()
{
    m_bIsNT = IsWindowsNT() ? 1 : 0;
    InitializeCriticalSection(&m_cs);
}

CPrinter::CPrinter(const std::string& name, BOOL bOpen) : CPrinter()
{
    m_sName = name;
    if (bOpen)
        Open(nullptr);
}

// Takes over just the name: the cached information, the reference count and a borrowed handle stay
// with the other object.
CPrinter::CPrinter(const CPrinter& other, BOOL bOpen) : CPrinter(other.m_sName, bOpen) {}

// The status remains E_PENDING, since Open returns early for a borrowed handle without setting it;
// GetPrinter is what settles it.
CPrinter::CPrinter(const std::string& name, HANDLE hBorrowed) : CPrinter()
{
    m_sName = name;
    m_hPrinter = hBorrowed;
    m_bBorrowedHandle = TRUE;
}

CPrinter::~CPrinter()
{
    if (!m_bBorrowedHandle && m_hPrinter != nullptr)
        ClosePrinter(m_hPrinter);
    m_hPrinter = nullptr;
    FreeStrings();
    DeleteCriticalSection(&m_cs);
    // Both null and INVALID_HANDLE_VALUE stand for no notification, matching the two results of
    // FirstNotification.
    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    m_hWaitableHandle = INVALID_HANDLE_VALUE;
    m_hrStatus = E_FAIL;
}

CPrinter& CPrinter::operator=(const CPrinter& other)
{
    if (this == &other)
        return *this;
    // Close goes by the old ownership flag, so it has to run before the flag is overwritten below.
    if (!m_bBorrowedHandle)
        Close();
    m_sName = other.m_sName;
    m_bBorrowedHandle = other.m_bBorrowedHandle;
    if (other.m_bBorrowedHandle)
        m_hPrinter = other.m_hPrinter;
    // The remote test belongs to the old name.
    m_nIsRemote = -1;
    // With a handle just borrowed this returns at once. Otherwise it opens an own handle under the
    // new name, and m_hrStatus tells how that went rather than being copied from the other object.
    Open(nullptr);
    CCritSecLock theirs(other.m_cs);
    CCritSecLock mine(m_cs);
    CopyInfo(other.m_pi2);
    return *this;
}

BOOL CPrinter::Open(PRINTER_DEFAULTSA* pDefaults)
{
    {
        CCritSecLock lock(m_cs);
        if (m_bBorrowedHandle && m_hPrinter != nullptr)
            return TRUE;
        m_bBorrowedHandle = FALSE;
        m_hPrinter = nullptr;
    }
    PRINTER_DEFAULTSA defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (pDefaults == nullptr)
        pDefaults = &defaults;
    // The spooler may take seconds to answer: it is asked without the lock,
    // which the tree takes to draw the printer.
    HANDLE hPrinter = nullptr;
    const BOOL bOpened = OpenPrinterA(const_cast<LPSTR>(m_sName.c_str()), &hPrinter, pDefaults);
    const DWORD dwError = bOpened ? 0 : GetLastError();
    CCritSecLock lock(m_cs);
    if (bOpened) {
        m_hPrinter = hPrinter;
        m_hrStatus = S_OK;
    } else {
        m_hPrinter = nullptr;
        m_hrStatus = E_FAIL;
        m_dwLastError = dwError;
        SetLastError(dwError);
    }
    return bOpened;
}

BOOL CPrinter::Close()
{
    HANDLE hPrinter = nullptr;
    {
        CCritSecLock lock(m_cs);
        if (m_bBorrowedHandle)
            return TRUE;
        if (m_hPrinter == nullptr)
            return FALSE;
        hPrinter = m_hPrinter;
        m_hPrinter = nullptr;
    }
    return ClosePrinter(hPrinter);
}

HRESULT CPrinter::GetPrinter()
{
    // Both calls run without the lock, so that a slow answer never holds up
    // a reader; the result replaces the cache in one step under it.
    HANDLE hPrinter = nullptr;
    DWORD dwNotifiedBefore = 0;
    {
        CCritSecLock lock(m_cs);
        hPrinter = m_hPrinter;
        dwNotifiedBefore = m_dwNotified;
    }
    bool bFailed = true;
    DWORD dwError = 0;
    DWORD cbNeeded = 0;
    std::unique_ptr<BYTE[]> buffer;
    GetPrinterA(hPrinter, 2, nullptr, 0, &cbNeeded);
    if (cbNeeded == 0) {
        dwError = GetLastError();
        DebugLogSysError(dwError, "CPrinter::GetPrinter - Failed first call to GetPrinter");
    } else {
        buffer.reset(new BYTE[cbNeeded]);
        if (GetPrinterA(hPrinter, 2, buffer.get(), cbNeeded, &cbNeeded)) {
            bFailed = false;
        } else {
            dwError = GetLastError();
            DebugLogSysError(dwError, "CPrinter::GetPrinter - Failed second call to GetPrinter");
        }
    }
    CCritSecLock lock(m_cs);
    if (bFailed) {
        m_dwLastError = dwError;
        m_hrStatus = E_FAIL;
    } else {
        // A notification applied while the spooler answered is newer than
        // the answer: its status and job count stay.
        const DWORD dwStatus = m_pi2.Status, cJobs = m_pi2.cJobs;
        CopyInfo(*reinterpret_cast<const PRINTER_INFO_2*>(buffer.get()));
        if (m_dwNotified != dwNotifiedBefore) {
            m_pi2.Status = dwStatus;
            m_pi2.cJobs = cJobs;
        }
        m_hrStatus = S_OK;
    }
    return m_hrStatus;
}

void CPrinter::InitFrom(const PRINTER_INFO_2& info)
{
    CCritSecLock lock(m_cs);
    CopyInfo(info);
}

DWORD CPrinter::GetStatus() const
{
    CCritSecLock lock(m_cs);
    return m_pi2.Status;
}

DWORD CPrinter::GetAttributes() const
{
    CCritSecLock lock(m_cs);
    return m_pi2.Attributes;
}

bool CPrinter::IsValid() const
{
    CCritSecLock lock(m_cs);
    return m_hrStatus == S_OK;
}

HANDLE CPrinter::GetHandle() const
{
    CCritSecLock lock(m_cs);
    return m_hPrinter;
}

DWORD CPrinter::GetLastOpenError() const
{
    CCritSecLock lock(m_cs);
    return m_dwLastError;
}

void CPrinter::CopyInfo(const PRINTER_INFO_2& info)
{
    if (&info == &m_pi2)
        return;
    CopyOwnedStrings(m_pi2, info, kPrinterStrings);
    // These two would point into the caller's memory, which may be gone after the call, so the
    // cache never carries them.
    m_pi2.pDevMode = nullptr;
    m_pi2.pSecurityDescriptor = nullptr;
    m_pi2.Attributes = info.Attributes;
    m_pi2.Priority = info.Priority;
    m_pi2.DefaultPriority = info.DefaultPriority;
    m_pi2.StartTime = info.StartTime;
    m_pi2.UntilTime = info.UntilTime;
    m_pi2.Status = info.Status;
    m_pi2.cJobs = info.cJobs;
    m_pi2.AveragePPM = info.AveragePPM;
}

void CPrinter::FreeStrings()
{
    FreeOwnedStrings(m_pi2, kPrinterStrings);
}

std::string CPrinter::GetStatusText(StatusTextFn fn) const
{
    CCritSecLock lock(m_cs);
    const auto text = [fn](const char* s) { return fn != nullptr ? fn(s) : std::string(s); };
    if (m_hrStatus == E_FAIL)
        return text(PRESSLET_TEXT_NOOP("StatusText", "<Unable to connect>"));
    if (m_hrStatus == E_PENDING)
        return text(PRESSLET_TEXT_NOOP("StatusText", "<Opening>"));
    const DWORD dwStatus = m_pi2.Status;
    std::string line;
    if (m_bJobError != 0)
        AppendStatusText(line, PRESSLET_TEXT_NOOP("StatusText", "Error"), fn);
    AppendStatusTexts(line, dwStatus, kPrinterStatusTexts, fn);
    return line;
}

BOOL CPrinter::Pause()
{
    return SetPrinterA(GetHandle(), 0, nullptr, PRINTER_CONTROL_PAUSE);
}

BOOL CPrinter::Resume()
{
    return SetPrinterA(GetHandle(), 0, nullptr, PRINTER_CONTROL_RESUME);
}

BOOL CPrinter::Purge()
{
    return SetPrinterA(GetHandle(), 0, nullptr, PRINTER_CONTROL_PURGE);
}

bool CPrinter::IsRemote()
{
    CCritSecLock lock(m_cs);
    if (m_pi2.pServerName == nullptr)
        return false;
    if (m_nIsRemote != -1)
        return m_nIsRemote != 0;
    char szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD cch = sizeof szComputer;
    if (!GetComputerNameA(szComputer, &cch)) {
        m_nIsRemote = 1;
        return true;
    }
    const char* server = m_pi2.pServerName;
    if (*server == '\\') {
        ++server;
        if (*server == '\\')
            ++server;
    }
    m_nIsRemote = std::strcmp(server, szComputer) == 0 ? 0 : 1;
    return m_nIsRemote != 0;
}

int CPrinter::SetAsDefault()
{
    std::string printerName;
    {
        CCritSecLock lock(m_cs);
        if (m_hPrinter == nullptr || m_hrStatus != S_OK)
            return 0;
        if (m_pi2.Attributes & PRINTER_ATTRIBUTE_DEFAULT)
            return 1;
        if (m_pi2.pServerName != nullptr && IsRemote())
            return 0;
        // Before the first read the spooler's name is not known; the open
        // name is the same for a printer of this computer.
        printerName = m_pi2.pPrinterName != nullptr ? m_pi2.pPrinterName : m_sName;
    }

    char szDevice[260] = {};
    HKEY hDevices = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDevicesKey, 0, KEY_QUERY_VALUE, &hDevices) ==
        ERROR_SUCCESS) {
        DWORD dwType = 0;
        DWORD cbData = sizeof szDevice - 1;
        if (RegQueryValueExA(hDevices, printerName.c_str(), nullptr, &dwType,
                             reinterpret_cast<LPBYTE>(szDevice), &cbData) != ERROR_SUCCESS)
            szDevice[0] = '\0';
        szDevice[sizeof szDevice - 1] = '\0';
        RegCloseKey(hDevices);
    }

    HKEY hWindows = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &hWindows, nullptr) != ERROR_SUCCESS)
        return 0;
    const std::string device = printerName + "," + szDevice;
    RegSetValueExA(hWindows, "Device", 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                   static_cast<DWORD>(device.size() + 1));
    RegCloseKey(hWindows);

    SendNotifyMessageA(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("Windows"));
    return 0;
}

LONG CPrinter::AddRef()
{
    return ++m_nRefs;
}

// The count starts at 1 for the creator, so the object must come from new and goes with the last
// Release. The result is kept in a local because m_nRefs is gone after the delete.
LONG CPrinter::Release()
{
    const LONG nRefs = --m_nRefs;
    if (nRefs == 0)
        delete this;
    return nRefs;
}

BOOL CPrinter::CloseWaitableHandle(HANDLE hHandle)
{
    return FindClosePrinterChangeNotification(hHandle);
}
