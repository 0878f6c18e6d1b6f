// SPDX-License-Identifier: Apache-2.0
// The first steps every watcher takes when its change notification is
// signalled: read the block, pass over an empty one or a time-out, and after
// a loss ask the spooler for everything again.
#pragma once

#include <functional>

#include "platform/win32/WinSpool.h"

// Asks the spooler for change notification on hPrinter; null off the NT
// family. failLog is logged with the last error when the spooler refuses.
HANDLE FirstNotification(BOOL bIsNT, HANDLE hPrinter, DWORD dwFilter,
                         PRINTER_NOTIFY_OPTIONS* pOptions, const char* failLog);

// Returns the block to apply and free, or null when there is nothing to apply
// (the read failed, no block came, or the wait timed out). nullBlockLog, when
// given, is logged with the change bits on a missing block; droppedLog, when
// given, is logged with name when notifications were lost. *pRefreshed tells
// whether the block is the full report that follows such a loss.
PPRINTER_NOTIFY_INFO ReadNotifyBlock(HANDLE hSignaled, DWORD* pdwChange, const char* nullBlockLog,
                                     const char* droppedLog, const char* name, bool* pRefreshed);

// What the printer's own handler and its error trap's both do when their
// notification is signalled: read the block as ReadNotifyBlock does, with
// the printer's line for a missing block and droppedLog (with name) for a
// loss, give it to apply with whether it is the refresh after a loss, and
// free it, should apply throw too. apply is not called when there is
// nothing to apply.
void ServePrinterNotifyBlock(
    HANDLE hSignaled, const char* droppedLog, const char* name,
    const std::function<void(const PRINTER_NOTIFY_INFO& info, bool bRefreshed)>& apply);
