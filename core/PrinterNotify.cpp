// SPDX-License-Identifier: Apache-2.0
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
// count come from here; a change of another field has the printer read
// again. Location and attributes (default, shared) are asked for too, or
// their changes would never be seen.
WORD g_printerFields[] = {
    PRINTER_NOTIFY_FIELD_PRINTER_NAME, PRINTER_NOTIFY_FIELD_SHARE_NAME,
    PRINTER_NOTIFY_FIELD_STATUS,       PRINTER_NOTIFY_FIELD_STATUS_STRING,
    PRINTER_NOTIFY_FIELD_CJOBS,        PRINTER_NOTIFY_FIELD_COMMENT,
    PRINTER_NOTIFY_FIELD_LOCATION,     PRINTER_NOTIFY_FIELD_ATTRIBUTES,
};
PRINTER_NOTIFY_OPTIONS_TYPE g_printerType = {
    PRINTER_NOTIFY_TYPE, 0, 0, 0, static_cast<DWORD>(sizeof g_printerFields / sizeof(WORD)),
    g_printerFields};
PRINTER_NOTIFY_OPTIONS g_printerOptions = {2, PRINTER_NOTIFY_OPTIONS_REFRESH, 1, &g_printerType};

} // namespace

HANDLE CPrinter::CreateWaitableHandle()
{
    if (GetHandle() == nullptr) {
        if (Open(nullptr) && GetHandle() != nullptr) {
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
    if (!IsValid())
        return INVALID_HANDLE_VALUE;

    HANDLE hChange =
        FirstNotification(m_bIsNT, GetHandle(), PRINTER_CHANGE_PRINTER, &g_printerOptions,
                          "CPrinter::CreateWaitableHandle() returned from "
                          "FindFirstPrinterChangeNotification()");
    m_hWaitableHandle = hChange;
    return hChange;
}

void CPrinter::OnWaitableHandleSignaled(HANDLE hSignaled, DWORD_PTR dwContext)
{
    auto* pSink = reinterpret_cast<IPrinterChangeSink*>(dwContext);
    ServePrinterNotifyBlock(
        hSignaled, "CPrinter::OnWaitableHandleSignaled - Error! Notifications dropped for %s",
        m_sName.c_str(), [&](const PRINTER_NOTIFY_INFO& info, bool) {
            // A change of the description, location, share name or
            // attributes has the cache read again before the views are told,
            // so that they draw the new values. The items' status and job
            // count are applied after it.
            for (DWORD i = 0; i < info.Count; ++i) {
                const WORD field = info.aData[i].Field;
                if (field != PRINTER_NOTIFY_FIELD_STATUS && field != PRINTER_NOTIFY_FIELD_CJOBS &&
                    field != PRINTER_NOTIFY_FIELD_STATUS_STRING) {
                    GetPrinter();
                    break;
                }
            }
            for (DWORD i = 0; i < info.Count; ++i) {
                const PRINTER_NOTIFY_INFO_DATA& item = info.aData[i];
                CCritSecLock lock(m_cs);
                if (item.Field == PRINTER_NOTIFY_FIELD_STATUS) {
                    m_pi2.Status = item.NotifyData.adwData[0];
                    ++m_dwNotified;
                } else if (item.Field == PRINTER_NOTIFY_FIELD_CJOBS) {
                    m_pi2.cJobs = item.NotifyData.adwData[0];
                    ++m_dwNotified;
                }
            }
            // Every item is one record, whatever its field: the views redraw.
            for (DWORD i = 0; i < info.Count; ++i)
                if (pSink != nullptr)
                    pSink->SetItemModified(this, 1, 0, 0);
        });
}
