// SPDX-License-Identifier: Apache-2.0
// Spooler change notification entry points over CNotifyChannel.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "platform/win32/Kernel.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/SpoolBuffers.h"
#include "platform/win32/WinSpool.h"

using presslet::spooler::CNotifyChannel;
using presslet::spooler::JobData;
using presslet::spooler::JobFieldItem;
using presslet::spooler::NotifyItem;
using presslet::spooler::PrinterData;
using presslet::spooler::PrinterFieldItem;
using presslet::spooler::detail::PrinterFromHandle;

namespace {

// Lets a caller watch a printer through a handle and read what changed.
// FindFirstPrinterChangeNotification ties a channel to the printer and puts it in the handle
// table; FindNextPrinterChangeNotification takes what the channel has gathered, or reads the
// present state on a refresh, and packs it with BuildInfo. The caller gives that block back to
// FreePrinterNotifyInfo and ends the watch with FindClosePrinterChangeNotification.
constexpr DWORD kNotifyInfoVersion = 2;
constexpr std::size_t kBufferAlign = 8;

// Rounds up to the next multiple of kBufferAlign: 13 becomes 20 and, with the low three bits
// cleared, 16, while 16 stays 16. The mask works only while kBufferAlign is a power of two.
std::size_t AlignUp(std::size_t n)
{
    return (n + kBufferAlign - 1) & ~(kBufferAlign - 1);
}

// Null options are valid, and so is a zero count with a null array. Only the pointers are checked
// here, not the type or field numbers.
bool OptionsAreValid(const PRINTER_NOTIFY_OPTIONS* options)
{
    if (!options)
        return true;
    if (options->Count != 0 && !options->pTypes)
        return false;
    for (DWORD t = 0; t < options->Count; ++t)
        if (options->pTypes[t].Count != 0 && !options->pTypes[t].pFields)
            return false;
    return true;
}

// One allocation: the header, the item array, then every item's buffer.
PPRINTER_NOTIFY_INFO BuildInfo(DWORD dwFlags, const std::vector<NotifyItem>& items)
{
    // An empty result still gets room for one whole item, though Count then says 0.
    const std::size_t cSlots = items.empty() ? 1 : items.size();
    const std::size_t cbHead =
        AlignUp(offsetof(PRINTER_NOTIFY_INFO, aData) + cSlots * sizeof(PRINTER_NOTIFY_INFO_DATA));
    // This pass must pick the same items and round the same way as the copying loop below, or the
    // copies would run past the block. Buffers of 5 and 12 bytes add 8 + 16 = 24 bytes to the
    // head.
    std::size_t cbTotal = cbHead;
    for (const NotifyItem& item : items)
        if (item.bBuffer && !item.bNullBuffer)
            cbTotal += AlignUp(item.buffer.size());

    // Zeroed memory, so the gaps that rounding leaves between buffers and the unused slot of an
    // empty result hold no stray bytes.
    auto* base = static_cast<BYTE*>(std::calloc(1, cbTotal));
    if (!base)
        return nullptr;
    auto* info = reinterpret_cast<PPRINTER_NOTIFY_INFO>(base);
    info->Version = kNotifyInfoVersion;
    info->Flags = dwFlags;
    info->Count = static_cast<DWORD>(items.size());
    BYTE* next = base + cbHead;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const NotifyItem& item = items[i];
        PRINTER_NOTIFY_INFO_DATA& data = info->aData[i];
        data.Type = item.Type;
        data.Field = item.Field;
        data.Reserved = 0;
        data.Id = item.Id;
        if (!item.bBuffer) {
            data.NotifyData.adwData[0] = item.adwData[0];
            data.NotifyData.adwData[1] = item.adwData[1];
        } else if (item.bNullBuffer) {
            data.NotifyData.Data.cbBuf = 0;
            data.NotifyData.Data.pBuf = nullptr;
        } else {
            std::memcpy(next, item.buffer.data(), item.buffer.size());
            data.NotifyData.Data.cbBuf = static_cast<DWORD>(item.buffer.size());
            // Points into this same block, so the pointer is good only until the block is freed.
            data.NotifyData.Data.pBuf = next;
            next += AlignUp(item.buffer.size());
        }
    }
    return info;
}

// Every requested field of the watched printer and of each of its jobs, as
// they stand now.
DWORD CollectRefresh(const CNotifyChannel& channel, std::vector<NotifyItem>& out)
{
    // On an error out may already hold some items, so the caller must not use it then.
    if (!channel.m_printer)
        return ERROR_INVALID_HANDLE;
    const std::vector<WORD> printerFields = channel.Fields(PRINTER_NOTIFY_TYPE);
    if (!printerFields.empty()) {
        // Read once for all fields, so that they describe the same moment.
        PrinterData printer;
        if (DWORD e = channel.m_printer->GetPrinter(printer))
            return e;
        for (WORD field : printerFields)
            out.push_back(PrinterFieldItem(printer, field));
    }
    const std::vector<WORD> jobFields = channel.Fields(JOB_NOTIFY_TYPE);
    if (!jobFields.empty()) {
        std::vector<JobData> jobs;
        if (DWORD e = channel.m_printer->EnumJobs(0, 0xFFFFFFFFu, jobs))
            return e;
        // One item per job and field: 3 jobs with 4 fields add 12.
        out.reserve(out.size() + jobs.size() * jobFields.size());
        for (const JobData& job : jobs)
            for (WORD field : jobFields)
                out.push_back(JobFieldItem(job, field));
    }
    return ERROR_SUCCESS;
}

} // namespace

HANDLE FindFirstPrinterChangeNotification(HANDLE hPrinter, DWORD fdwFilter, DWORD /*fdwOptions*/,
                                          LPVOID pPrinterNotifyOptions)
{
    auto printer = PrinterFromHandle(hPrinter);
    if (!printer)
        return INVALID_HANDLE_VALUE;
    const auto* options = static_cast<const PRINTER_NOTIFY_OPTIONS*>(pPrinterNotifyOptions);
    const bool bAsksFields = options && options->Count != 0;
    // A watch needs something to report: a nonzero filter, at least one requested type, or both.
    // The check comes before the channel is built from the options.
    if (!OptionsAreValid(options) || (fdwFilter == 0 && !bAsksFields)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto channel = std::make_shared<CNotifyChannel>(fdwFilter, options);
    if (!channel->IsValid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Set before the handle exists, because a refresh and the close both reach the printer through
    // the channel.
    channel->m_printer = printer;
    if (DWORD e = printer->WatchChanges(channel)) {
        SetLastError(e);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = presslet::win32::InsertObject(channel);
    if (!h) {
        // Without a handle nobody could close this watch, so it is undone here.
        printer->UnwatchChanges(channel);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

BOOL FindNextPrinterChangeNotification(HANDLE hChange, PDWORD pdwChange, LPVOID pvReserved,
                                       LPVOID* ppPrinterNotifyInfo)
{
    // Cleared before the first check, so a failed call leaves no old pointer that the caller might
    // free.
    if (ppPrinterNotifyInfo)
        *ppPrinterNotifyInfo = nullptr;
    if (!pdwChange) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pdwChange = 0;
    auto channel = presslet::win32::ReferenceObjectAs<CNotifyChannel>(hChange);
    if (!channel) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const auto* request = static_cast<const PRINTER_NOTIFY_OPTIONS*>(pvReserved);
    const bool bRefresh = request && (request->Flags & PRINTER_NOTIFY_OPTIONS_REFRESH);

    // Take first: a change that lands while the refresh reads is then
    // reported once more rather than lost.
    CNotifyChannel::Block block = channel->Take();
    *pdwChange = block.dwChange;
    if (bRefresh) {
        // The fresh values replace the gathered items and flags, but dwChange still tells what had
        // changed.
        block.items.clear();
        block.dwFlags = 0;
        if (DWORD e = CollectRefresh(*channel, block.items)) {
            SetLastError(e);
            return FALSE;
        }
    }
    if (!ppPrinterNotifyInfo)
        return TRUE;
    // A timeout counts as something to report even without items, so it still yields a block.
    const bool bEmpty =
        block.items.empty() && block.dwFlags == 0 && (block.dwChange & PRINTER_CHANGE_TIMEOUT) == 0;
    // A refresh gets a block even with Count 0, for example when the watch asked for no fields.
    if (bEmpty && !bRefresh)
        return TRUE;
    PPRINTER_NOTIFY_INFO info = BuildInfo(block.dwFlags, block.items);
    if (!info) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *ppPrinterNotifyInfo = info;
    return TRUE;
}

BOOL FreePrinterNotifyInfo(PPRINTER_NOTIFY_INFO pPrinterNotifyInfo)
{
    if (!pPrinterNotifyInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // BuildInfo makes a single allocation, so this one call also releases each item's buffer.
    std::free(pPrinterNotifyInfo);
    return TRUE;
}

BOOL FindClosePrinterChangeNotification(HANDLE hChange)
{
    auto channel = presslet::win32::ReferenceObjectAs<CNotifyChannel>(hChange);
    // Only the caller that takes the handle out of the table unwatches.
    if (!channel || !presslet::win32::RemoveObject(hChange)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The local reference keeps the channel alive after its handle has left the table.
    if (channel->m_printer)
        channel->m_printer->UnwatchChanges(channel);
    return TRUE;
}
