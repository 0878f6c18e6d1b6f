// SPDX-License-Identifier: Apache-2.0
// Private helpers of the spooler and network entry points: the kernel object
// behind an open printer handle, and the packing of caller buffers (fixed
// records first, the strings they point to right after them).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/win32/KernelObject.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::detail {

// An open printer. It cannot be waited on; its handle only names the
// backend's printer.
class CPrinterHandleObject : public win32::CKernelObject
{
public:
    explicit CPrinterHandleObject(std::shared_ptr<CBackendPrinter> printer)
        : m_printer(std::move(printer))
    {
    }
    ~CPrinterHandleObject() override;

    const std::shared_ptr<CBackendPrinter> m_printer;
};

// The backend printer of an open printer handle, or null (last error set to
// ERROR_INVALID_HANDLE) for a null, closed or foreign handle.
std::shared_ptr<CBackendPrinter> PrinterFromHandle(HANDLE hPrinter);

// A caller's string, or none for a null pointer.
inline OptString Opt(LPCSTR s)
{
    return s ? OptString(s) : std::nullopt;
}

inline std::size_t StringBytes(const OptString& s)
{
    return s ? s->size() + 1 : 0;
}

// Hands out consecutive string slots of a caller buffer.
class CStringPacker
{
public:
    explicit CStringPacker(BYTE* area) : m_next(reinterpret_cast<char*>(area)) {}
    // A copy of s with its terminating zero, or null for a missing string.
    LPSTR Put(const OptString& s);

private:
    char* m_next;
};

// Stands in for a packer to learn how many bytes the strings would take.
class CStringCounter
{
public:
    LPSTR Put(const OptString& s)
    {
        m_bytes += StringBytes(s);
        return nullptr;
    }
    std::size_t Bytes() const { return m_bytes; }

private:
    std::size_t m_bytes = 0;
};

// How one kind of record is laid out: its fixed size, the bytes its strings
// take, and how to write it.
template <class Data> struct RecordLayout {
    std::size_t cbRecord;
    std::size_t (*strings)(const Data&);
    void (*write)(const Data&, BYTE* record, CStringPacker& strings);
};

// Packs all items into the caller buffer. *pcbNeeded always receives the size
// the whole array needs. Returns ERROR_INSUFFICIENT_BUFFER when the buffer is
// missing or too small, ERROR_NOT_ENOUGH_MEMORY when the size does not fit a
// DWORD.
template <class Data>
DWORD PackRecords(const RecordLayout<Data>& layout, const std::vector<Data>& items, LPBYTE pBuf,
                  DWORD cbBuf, LPDWORD pcbNeeded)
{
    std::size_t cbStrings = 0;
    for (const Data& d : items)
        cbStrings += layout.strings(d);
    const std::size_t cbRecords = layout.cbRecord * items.size();
    const std::size_t cbTotal = cbRecords + cbStrings;
    if (cbTotal > 0xFFFFFFFFu) {
        *pcbNeeded = 0;
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    *pcbNeeded = static_cast<DWORD>(cbTotal);
    if (cbTotal == 0)
        return ERROR_SUCCESS;
    if (!pBuf || cbBuf < cbTotal)
        return ERROR_INSUFFICIENT_BUFFER;
    CStringPacker packer(pBuf + cbRecords);
    for (std::size_t i = 0; i < items.size(); ++i)
        layout.write(items[i], pBuf + i * layout.cbRecord, packer);
    return ERROR_SUCCESS;
}

// Layouts of the spooler records; null for a level the layer does not serve.
const RecordLayout<PrinterData>* PrinterLayout(DWORD level);
const RecordLayout<JobData>* JobLayout(DWORD level);

} // namespace presslet::spooler::detail
