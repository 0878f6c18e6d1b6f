// SPDX-License-Identifier: Apache-2.0
#include "core/NotifyBlock.h"

#include <memory>

#include "diag/CoolDebug.h"
#include "platform/win32/Kernel.h"

namespace {

// After a loss the spooler reports every requested field again.
PRINTER_NOTIFY_OPTIONS g_refreshOptions = {2, PRINTER_NOTIFY_OPTIONS_REFRESH, 0, nullptr};

} // namespace

HANDLE FirstNotification(BOOL bIsNT, HANDLE hPrinter, DWORD dwFilter,
                         PRINTER_NOTIFY_OPTIONS* pOptions, const char* failLog)
{
    if (!bIsNT)
        return nullptr;
    HANDLE hChange = FindFirstPrinterChangeNotification(hPrinter, dwFilter, 0, pOptions);
    // A refusal still returns INVALID_HANDLE_VALUE, so callers meet two values that are not a
    // usable handle.
    if (hChange == INVALID_HANDLE_VALUE)
        DebugLogSysError(GetLastError(), "%s", failLog);
    return hChange;
}

PPRINTER_NOTIFY_INFO ReadNotifyBlock(HANDLE hSignaled, DWORD* pdwChange, const char* nullBlockLog,
                                     const char* droppedLog, const char* name, bool* pRefreshed)
{
    *pRefreshed = false;
    PPRINTER_NOTIFY_INFO pInfo = nullptr;
    if (!FindNextPrinterChangeNotification(hSignaled, pdwChange, nullptr,
                                           reinterpret_cast<LPVOID*>(&pInfo)))
        return nullptr;
    if (pInfo == nullptr) {
        if (nullBlockLog != nullptr)
            DebugLog(nullBlockLog, *pdwChange);
        return nullptr;
    }
    if (*pdwChange & PRINTER_CHANGE_TIMEOUT) {
        FreePrinterNotifyInfo(pInfo);
        return nullptr;
    }
    // After this flag the spooler sends nothing more until a read asks for a refresh. *pRefreshed
    // stays true even if that read fails and null is returned.
    if (pInfo->Flags & PRINTER_NOTIFY_INFO_DISCARDED) {
        *pRefreshed = true;
        if (droppedLog != nullptr)
            DebugLog(droppedLog, name);
        FreePrinterNotifyInfo(pInfo);
        pInfo = nullptr;
        if (!FindNextPrinterChangeNotification(hSignaled, pdwChange, &g_refreshOptions,
                                               reinterpret_cast<LPVOID*>(&pInfo)))
            return nullptr;
    }
    return pInfo;
}

void ServePrinterNotifyBlock(
    HANDLE hSignaled, const char* droppedLog, const char* name,
    const std::function<void(const PRINTER_NOTIFY_INFO& info, bool bRefreshed)>& apply)
{
    DWORD dwChange = 0;
    bool bRefreshed = false;
    PPRINTER_NOTIFY_INFO pInfo = ReadNotifyBlock(
        hSignaled, &dwChange,
        "CPrinter::OnWaitableHandleSignaled - dwChange: %08X, pNotifyInfo == NULL;\r\n", droppedLog,
        name, &bRefreshed);
    if (pInfo == nullptr)
        return;
    const std::unique_ptr<PRINTER_NOTIFY_INFO, BOOL (*)(PPRINTER_NOTIFY_INFO)> pOwned(
        pInfo, &FreePrinterNotifyInfo);
    apply(*pInfo, bRefreshed);
}
