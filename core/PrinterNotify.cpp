// The printer's own change notification: creating it, and applying what it
// reports to the cached printer information.
#include "core/NotifyBlock.h"
#include "core/Printer.h"
#include "core/PrinterChangeSink.h"
#include "diag/CoolDebug.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/WinSpool.h"

namespace {

// What a watched printer asks the spooler for. The status line and the job
// count come from here; the other fields only tell the views to redraw.
WORD g_printerFields[] = {
    PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_SHARE_NAME,
    PRINTER_NOTIFY_FIELD_STATUS,       PRINTER_NOTIFY_FIELD_STATUS_STRING,
    PRINTER_NOTIFY_FIELD_CJOBS,        PRINTER_NOTIFY_FIELD_COMMENT,
};
PRINTER_NOTIFY_OPTIONS_TYPE g_printerType = {
    PRINTER_NOTIFY_TYPE, 0, 0, 0, static_cast<DWORD>(sizeof g_printerFields / sizeof(WORD)),
    g_printerFields};
PRINTER_NOTIFY_OPTIONS g_printerOptions = {2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &g_printerType};

} // namespace

HANDLE CPrinter::CreateWaitableHandle()
{
    if (m_hPrinter == nullptr) {
        if (Open(nullptr) && m_hPrinter != nullptr) {
            GetPrinter();
        } else {
            DebugLog("ERROR: CPrinter::CreateWaitableHandle called, but printer could not be "
                     "opened");
        }
    }
    // An earlier notification is closed, not leaked; whoever registered it
    // has taken it from the wait threads first.
    if (m_hWaitableHandle != nullptr && m_hWaitableHandle != INVALID_HANDLE_VALUE)
        FindClosePrinterChangeNotification(m_hWaitableHandle);
    m_hWaitableHandle = INVALID_HANDLE_VALUE;
    if (m_hrStatus != S_OK)
        return INVALID_HANDLE_VALUE;

    HANDLE hChange =
        FirstNotification(m_bIsNT, m_hPrinter, PRINTER_CHANGE_PRINTER, &g_printerOptions,
                          "CPrinter::CreateWaitableHandle() returned from "
                          "FindFirstPrinterChangeNotification()");
    m_hWaitableHandle = hChange;
    return hChange;
}

void CPrinter::OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext)
{
    auto* pSink = reinterpret_cast<IPrinterChangeSink*>(dwContext);

    DWORD dwChange = 0;
    bool bRefreshed = false;
    PPRINTER_NOTIFY_INFO pInfo = ReadNotifyBlock(
        hSignaled, &dwChange,
        "CPrinter::OnWaitableHandleSignaled - dwChange: %08X, pNotifyInfo == NULL;\r\n",
        "CPrinter::OnWaitableHandleSignaled - Error! Notifications dropped for %s", m_sName.c_str(),
        &bRefreshed);
    if (pInfo == nullptr)
        return;

    for (DWORD i = 0; i < pInfo->Count; ++i) {
        const PRINTER_NOTIFY_INFO_DATA& item = pInfo->aData[i];
        {
            CCritSecLock lock(m_cs);
            if (item.Field == PRINTER_NOTIFY_FIELD_STATUS)
                m_pi2.Status = item.NotifyData.adwData[0];
            else if (item.Field == PRINTER_NOTIFY_FIELD_CJOBS)
                m_pi2.cJobs = item.NotifyData.adwData[0];
        }
        // Every item is one record, whatever its field: the views redraw.
        if (pSink != nullptr)
            pSink->SetItemModified(this, 1, 0, 0);
    }
    FreePrinterNotifyInfo(pInfo);
}
