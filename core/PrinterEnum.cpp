// SPDX-License-Identifier: Apache-2.0
// The printers of one computer, enumerated at level 2.
#include "core/PrinterEnum.h"

#include <memory>

#include "platform/win32/WinSpool.h"

// Reads the local printers' names from the spooler into a sorted set and hands them out one by
// one. Enumerate refills the set and rewinds the walk that GetNext advances; before the first
// Enumerate the walk stands at the end, so GetNext returns FALSE.
CPrinterEnum::CPrinterEnum() : m_itNext(m_setNames.end()) {}

BOOL CPrinterEnum::Enumerate(const char* serverName)
{
    // Clearing invalidates m_itNext, which is unusable until it is set again below.
    m_setNames.clear();
    std::string server = serverName != nullptr ? serverName : "";
    DWORD cbNeeded = 0;
    DWORD nReturned = 0;
    // Called without a buffer just to learn the size in cbNeeded.
    EnumPrintersA(PRINTER_ENUM_LOCAL, &server[0], 2, nullptr, 0, &cbNeeded, &nReturned);
    if (cbNeeded != 0) {
        std::unique_ptr<BYTE[]> buffer(new BYTE[cbNeeded]);
        nReturned = 0;
        if (EnumPrintersA(PRINTER_ENUM_LOCAL, &server[0], 2, buffer.get(), cbNeeded, &cbNeeded,
                          &nReturned)) {
            const auto* entries = reinterpret_cast<const PRINTER_INFO_2*>(buffer.get());
            for (DWORD i = 0; i < nReturned; ++i)
                if (entries[i].pPrinterName != nullptr)
                    m_setNames.insert(entries[i].pPrinterName);
        }
    }
    m_itNext = m_setNames.begin();
    return m_setNames.empty() ? FALSE : TRUE;
}

BOOL CPrinterEnum::GetNext(std::string& name)
{
    if (m_itNext == m_setNames.end())
        return FALSE;
    name = *m_itNext;
    ++m_itNext;
    return TRUE;
}
