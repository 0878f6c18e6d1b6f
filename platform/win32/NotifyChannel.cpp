// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/NotifyChannel.h"

#include <atomic>
#include <cstring>

namespace presslet::spooler {
namespace {

// What every item starts with: which object and which of its fields.
NotifyItem Head(WORD type, WORD field, DWORD id)
{
    // The struct's initializers clear both buffer flags and both adwData slots, so each factory
    // below sets only what differs for its own kind of item.
    NotifyItem item;
    item.Type = type;
    item.Field = field;
    item.Id = id;
    return item;
}

} // namespace

// Only adwData[0] carries the value. adwData[1] stays 0 and bBuffer stays false, which is how a
// reader tells a number from a buffer.
NotifyItem NotifyItem::Number(WORD type, WORD field, DWORD id, DWORD value)
{
    NotifyItem item = Head(type, field, id);
    item.adwData[0] = value;
    return item;
}

// An absent text and an empty one give different items: an absent one sets bNullBuffer and leaves
// buffer empty, while an empty string gives a buffer holding just the terminator.
NotifyItem NotifyItem::String(WORD type, WORD field, DWORD id, const OptString& text)
{
    NotifyItem item = Head(type, field, id);
    item.bBuffer = true;
    if (text) {
        const auto* p = reinterpret_cast<const BYTE*>(text->c_str());
        // The extra element takes in the zero that c_str() guarantees after the text, so "abc"
        // becomes 4 bytes.
        item.buffer.assign(p, p + text->size() + 1);
    } else {
        item.bNullBuffer = true;
    }
    return item;
}

NotifyItem NotifyItem::Time(WORD type, WORD field, DWORD id, const SYSTEMTIME& st)
{
    NotifyItem item = Head(type, field, id);
    item.bBuffer = true;
    // The buffer must have its full size before the copy, since memcpy writes through data() and
    // does not grow the vector.
    item.buffer.resize(sizeof(SYSTEMTIME));
    std::memcpy(item.buffer.data(), &st, sizeof(SYSTEMTIME));
    return item;
}

namespace {

// Fields that carry data this layer never hands out.
NotifyItem NullBuffer(WORD type, WORD field, DWORD id)
{
    // Passing no text takes the else branch of String, so the item has bBuffer and bNullBuffer
    // both set and still reads as a buffer field, not as the number 0.
    return NotifyItem::String(type, field, id, std::nullopt);
}

} // namespace

// Builds the item from the record as it is at the call. The id is 0 throughout, unlike job items,
// which carry their job's id. An unknown field is not an error: it falls to the default and comes
// back as the number 0.
NotifyItem PrinterFieldItem(const PrinterData& p, WORD field)
{
    constexpr WORD T = PRINTER_NOTIFY_TYPE;
    switch (field) {
    case PRINTER_NOTIFY_FIELD_SERVER_NAME:
        return NotifyItem::String(T, field, 0, p.ServerName);
    case PRINTER_NOTIFY_FIELD_PRINTER_NAME:
        return NotifyItem::String(T, field, 0, p.PrinterName);
    case PRINTER_NOTIFY_FIELD_SHARE_NAME:
        return NotifyItem::String(T, field, 0, p.ShareName);
    case PRINTER_NOTIFY_FIELD_PORT_NAME:
        return NotifyItem::String(T, field, 0, p.PortName);
    case PRINTER_NOTIFY_FIELD_DRIVER_NAME:
        return NotifyItem::String(T, field, 0, p.DriverName);
    case PRINTER_NOTIFY_FIELD_COMMENT:
        return NotifyItem::String(T, field, 0, p.Comment);
    case PRINTER_NOTIFY_FIELD_LOCATION:
        return NotifyItem::String(T, field, 0, p.Location);
    case PRINTER_NOTIFY_FIELD_SEPFILE:
        return NotifyItem::String(T, field, 0, p.SepFile);
    case PRINTER_NOTIFY_FIELD_PRINT_PROCESSOR:
        return NotifyItem::String(T, field, 0, p.PrintProcessor);
    case PRINTER_NOTIFY_FIELD_PARAMETERS:
        return NotifyItem::String(T, field, 0, p.Parameters);
    case PRINTER_NOTIFY_FIELD_DATATYPE:
        return NotifyItem::String(T, field, 0, p.Datatype);
    case PRINTER_NOTIFY_FIELD_DEVMODE:
    case PRINTER_NOTIFY_FIELD_SECURITY_DESCRIPTOR:
    case PRINTER_NOTIFY_FIELD_STATUS_STRING: // the printer record has no status text
        return NullBuffer(T, field, 0);
    case PRINTER_NOTIFY_FIELD_ATTRIBUTES:
        return NotifyItem::Number(T, field, 0, p.Attributes);
    case PRINTER_NOTIFY_FIELD_PRIORITY:
        return NotifyItem::Number(T, field, 0, p.Priority);
    case PRINTER_NOTIFY_FIELD_DEFAULT_PRIORITY:
        return NotifyItem::Number(T, field, 0, p.DefaultPriority);
    case PRINTER_NOTIFY_FIELD_START_TIME:
        return NotifyItem::Number(T, field, 0, p.StartTime);
    case PRINTER_NOTIFY_FIELD_UNTIL_TIME:
        return NotifyItem::Number(T, field, 0, p.UntilTime);
    case PRINTER_NOTIFY_FIELD_STATUS:
        return NotifyItem::Number(T, field, 0, p.Status);
    case PRINTER_NOTIFY_FIELD_CJOBS:
        return NotifyItem::Number(T, field, 0, p.cJobs);
    case PRINTER_NOTIFY_FIELD_AVERAGE_PPM:
        return NotifyItem::Number(T, field, 0, p.AveragePPM);
    default:
        // Page and byte totals of a printer are not kept; they read 0.
        return NotifyItem::Number(T, field, 0, 0);
    }
}

NotifyItem JobFieldItem(const JobData& j, WORD field)
{
    constexpr WORD T = JOB_NOTIFY_TYPE;
    // Items of several jobs can sit in one block, so each carries the id of the job it describes.
    const DWORD id = j.JobId;
    switch (field) {
    case JOB_NOTIFY_FIELD_PRINTER_NAME:
        return NotifyItem::String(T, field, id, j.PrinterName);
    case JOB_NOTIFY_FIELD_MACHINE_NAME:
        return NotifyItem::String(T, field, id, j.MachineName);
    case JOB_NOTIFY_FIELD_USER_NAME:
        return NotifyItem::String(T, field, id, j.UserName);
    case JOB_NOTIFY_FIELD_NOTIFY_NAME:
        return NotifyItem::String(T, field, id, j.NotifyName);
    case JOB_NOTIFY_FIELD_DATATYPE:
        return NotifyItem::String(T, field, id, j.Datatype);
    case JOB_NOTIFY_FIELD_PRINT_PROCESSOR:
        return NotifyItem::String(T, field, id, j.PrintProcessor);
    case JOB_NOTIFY_FIELD_PARAMETERS:
        return NotifyItem::String(T, field, id, j.Parameters);
    case JOB_NOTIFY_FIELD_DRIVER_NAME:
        return NotifyItem::String(T, field, id, j.DriverName);
    case JOB_NOTIFY_FIELD_STATUS_STRING:
        return NotifyItem::String(T, field, id, j.StatusText);
    case JOB_NOTIFY_FIELD_DOCUMENT:
        return NotifyItem::String(T, field, id, j.Document);
    case JOB_NOTIFY_FIELD_PORT_NAME: // the job record has no port
    case JOB_NOTIFY_FIELD_DEVMODE:
    case JOB_NOTIFY_FIELD_SECURITY_DESCRIPTOR:
        return NullBuffer(T, field, id);
    case JOB_NOTIFY_FIELD_STATUS:
        return NotifyItem::Number(T, field, id, j.Status);
    case JOB_NOTIFY_FIELD_PRIORITY:
        return NotifyItem::Number(T, field, id, j.Priority);
    case JOB_NOTIFY_FIELD_POSITION:
        return NotifyItem::Number(T, field, id, j.Position);
    // The one field sent as a SYSTEMTIME buffer; the start, until and elapsed times below go out
    // as plain numbers.
    case JOB_NOTIFY_FIELD_SUBMITTED:
        return NotifyItem::Time(T, field, id, j.Submitted);
    case JOB_NOTIFY_FIELD_START_TIME:
        return NotifyItem::Number(T, field, id, j.StartTime);
    case JOB_NOTIFY_FIELD_UNTIL_TIME:
        return NotifyItem::Number(T, field, id, j.UntilTime);
    case JOB_NOTIFY_FIELD_TIME:
        return NotifyItem::Number(T, field, id, j.Time);
    case JOB_NOTIFY_FIELD_TOTAL_PAGES:
        return NotifyItem::Number(T, field, id, j.TotalPages);
    case JOB_NOTIFY_FIELD_PAGES_PRINTED:
        return NotifyItem::Number(T, field, id, j.PagesPrinted);
    case JOB_NOTIFY_FIELD_TOTAL_BYTES:
        return NotifyItem::Number(T, field, id, j.Size);
    default:
        // Bytes printed are not kept; they read 0.
        return NotifyItem::Number(T, field, id, 0);
    }
}

namespace {

// Shared by all channels, while each channel locks only its own mutex; being atomic lets it be
// changed while other threads post.
std::atomic<std::size_t> g_pendingBound{4096};

} // namespace

// Without options nothing is wanted, so every item posted is dropped and Post wakes the waiter
// only for change bits that pass the filter.
CNotifyChannel::CNotifyChannel(DWORD filter, const PRINTER_NOTIFY_OPTIONS* options)
    : win32::CEventObject(true, false), m_dwFilter(filter)
{
    if (!options || !options->pTypes)
        return;
    for (DWORD t = 0; t < options->Count; ++t) {
        const PRINTER_NOTIFY_OPTIONS_TYPE& type = options->pTypes[t];
        if (!type.pFields)
            continue;
        for (DWORD f = 0; f < type.Count; ++f) {
            const std::pair<WORD, WORD> key(type.Type, type.pFields[f]);
            // The set spots repeats and the vector keeps the order of first request: fields 5, 3,
            // 5 of one type are kept as 5, 3. A type listed twice in the options is merged the
            // same way.
            if (m_wanted.insert(key).second)
                m_order.push_back(key);
        }
    }
}

bool CNotifyChannel::Wants(WORD type, WORD field) const
{
    // No lock is taken here or in the next two methods, because m_wanted and m_order are filled in
    // the constructor and not changed afterwards. Code that alters them later would need the
    // mutex.
    return m_wanted.count({type, field}) != 0;
}

bool CNotifyChannel::WantsType(WORD type) const
{
    for (const auto& key : m_order)
        if (key.first == type)
            return true;
    return false;
}

std::vector<WORD> CNotifyChannel::Fields(WORD type) const
{
    std::vector<WORD> fields;
    // Walks the vector and not the set, whose sorted order would lose the order of the request.
    for (const auto& key : m_order)
        if (key.first == type)
            fields.push_back(key.second);
    return fields;
}

void CNotifyChannel::Post(DWORD changeBits, std::vector<NotifyItem> items)
{
    // Change bits outside the filter are not reported, and a change that
    // brings nothing asked for does not wake the waiter.
    const DWORD bits = changeBits & m_dwFilter;
    // Filtering works on the caller's items and on members that do not change, so it is done
    // before the lock to keep the locked part short.
    std::vector<NotifyItem> kept;
    kept.reserve(items.size());
    for (NotifyItem& item : items)
        if (Wants(item.Type, item.Field))
            kept.push_back(std::move(item));
    // Either one is enough to go on: a wanted item is delivered even when its change bits are all
    // filtered out, and the other way round.
    if (bits == 0 && kept.empty())
        return;

    std::lock_guard<std::mutex> lock(m_mutex);
    // Bits add up over successive posts until Take clears them, and they are still gathered after
    // the items have been discarded.
    m_dwChange |= bits;
    // With the bound at 4096 and 4090 items pending, 6 more still fit, but 7 more drop all 4097,
    // the new ones included. From then on items are ignored until Take clears the flag.
    if (m_bDiscarded) {
        // A refresh will report everything anyway.
    } else if (m_pending.size() + kept.size() > PendingBound()) {
        m_pending.clear();
        // clear() alone keeps the capacity, so this asks for the memory of a large backlog to be
        // given back.
        m_pending.shrink_to_fit();
        m_bDiscarded = true;
    } else {
        for (NotifyItem& item : kept)
            m_pending.push_back(std::move(item));
    }
    // Reached from all three branches, since a discard must wake the waiter too.
    Set();
}

// Leaves m_dwChange alone, so the next block may carry the discarded flag with no change bits at
// all.
void CNotifyChannel::PostDiscarded()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_bDiscarded = true;
    Set();
}

void CNotifyChannel::PostTimeout()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set without regard to m_dwFilter, and pending items stay in place for the same block.
    m_dwChange |= PRINTER_CHANGE_TIMEOUT;
    Set();
}

// Does not wait: with nothing pending it returns a block of zeros and no items.
CNotifyChannel::Block CNotifyChannel::Take()
{
    // Handing over and resetting under one lock: a Post either lands in this
    // block or sets the event again after it.
    std::lock_guard<std::mutex> lock(m_mutex);
    Block block;
    block.dwChange = m_dwChange;
    block.dwFlags = m_bDiscarded ? PRINTER_NOTIFY_INFO_DISCARDED : 0;
    // The swap hands the items over without copying them and leaves m_pending empty for the next
    // Post.
    block.items.swap(m_pending);
    m_dwChange = 0;
    m_bDiscarded = false;
    Reset();
    return block;
}

// Takes effect at the next Post of each channel and trims nothing by itself. If 10 items are
// pending and the bound drops to 5, even a post that brings only change bits discards them. A
// bound of 0 turns every post with a wanted item into a discard.
void CNotifyChannel::SetPendingBound(std::size_t n)
{
    g_pendingBound.store(n);
}

std::size_t CNotifyChannel::PendingBound()
{
    return g_pendingBound.load();
}

} // namespace presslet::spooler
