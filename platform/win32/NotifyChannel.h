// SPDX-License-Identifier: Apache-2.0
// A spooler change notification as a kernel object: a manual-reset event that
// is set while data items are pending, with the fields it asked for.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/win32/KernelObject.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler {

// One data item: a number in adwData, or a buffer (a string with its
// terminating zero, or a SYSTEMTIME). A string field the spooler gives no
// value for has a null buffer.
struct NotifyItem {
    WORD Type = 0;
    WORD Field = 0;
    DWORD Id = 0;
    bool bBuffer = false;
    bool bNullBuffer = false;
    DWORD adwData[2] = {0, 0};
    std::vector<BYTE> buffer;

    static NotifyItem Number(WORD type, WORD field, DWORD id, DWORD value);
    static NotifyItem String(WORD type, WORD field, DWORD id, const OptString& text);
    static NotifyItem Time(WORD type, WORD field, DWORD id, const SYSTEMTIME& st);
};

// The item of one field of a printer or a job, with its current value.
NotifyItem PrinterFieldItem(const PrinterData& printer, WORD field);
NotifyItem JobFieldItem(const JobData& job, WORD field);

class CNotifyChannel : public win32::CEventObject
{
public:
    // Copies the filter and the requested types and fields.
    CNotifyChannel(DWORD filter, const PRINTER_NOTIFY_OPTIONS* options);

    DWORD Filter() const { return m_dwFilter; }
    bool Wants(WORD type, WORD field) const;
    bool WantsType(WORD type) const;
    // Requested fields of one type, in request order without repeats.
    std::vector<WORD> Fields(WORD type) const;

    // Producer side, any thread. Items the channel did not ask for are
    // dropped; when the pending items would pass the bound they are all
    // dropped and the next block is flagged PRINTER_NOTIFY_INFO_DISCARDED.
    void Post(DWORD changeBits, std::vector<NotifyItem> items);
    void PostDiscarded();
    // The next block carries PRINTER_CHANGE_TIMEOUT (for tests).
    void PostTimeout();

    struct Block {
        DWORD dwChange = 0;
        DWORD dwFlags = 0;
        std::vector<NotifyItem> items;
    };
    // Hands over everything pending and resets the event.
    Block Take();

    // The printer the channel watches; FindNextPrinterChangeNotification
    // reads it for a refresh.
    std::shared_ptr<CBackendPrinter> m_printer;

    // Bound of pending items per channel (default 4096).
    static void SetPendingBound(std::size_t n);
    static std::size_t PendingBound();

private:
    DWORD m_dwFilter;
    std::set<std::pair<WORD, WORD>> m_wanted;
    std::vector<std::pair<WORD, WORD>> m_order;
    std::mutex m_mutex;
    DWORD m_dwChange = 0;
    bool m_bDiscarded = false;
    std::vector<NotifyItem> m_pending;
};

} // namespace presslet::spooler
