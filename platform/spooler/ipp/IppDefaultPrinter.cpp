// SPDX-License-Identifier: Apache-2.0
// The per-user default printer: one owner, through libcups's destination
// functions, which keep it where the CUPS tools do (the user's lpoptions, or
// the system's for root) and fall back to the server's own default.
#include <cups/cups.h>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppServer.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

std::optional<std::string> CIppServer::DefaultDestination()
{
    // Asked at most every two seconds: without a per-user choice libcups
    // asks the server.
    if (Clock::now() - m_tServerDefault <= std::chrono::seconds(2))
        return m_serverDefault;
    m_tDeadline = Clock::now() + std::chrono::milliseconds(m_options.dwRequestMs);
    if (Connect()) {
        m_serverDefault.reset();
        COnWire wire(*this);
        if (cups_dest_t* d = cupsGetNamedDest(m_http, nullptr, nullptr)) {
            if (d->name && !d->instance)
                m_serverDefault = std::string(d->name);
            cupsFreeDests(1, d);
        }
        m_tServerDefault = Clock::now();
    }
    return m_serverDefault;
}

bool CIppServer::IsDefaultDestination(const std::string& queue)
{
    if (!m_bDefault)
        return false;
    bool is = false;
    Call([&] {
        auto d = DefaultDestination();
        is = d && Lower(*d) == Lower(queue);
        return DWORD(0);
    });
    return is;
}

DWORD CIppServer::SetDefaultDestination(const std::string& queue)
{
    if (!m_bDefault)
        return ERROR_NOT_SUPPORTED;
    if (!CIppName::IsValidQueue(queue))
        return ERROR_INVALID_PRINTER_NAME;
    return Call([&]() -> DWORD {
        m_tDeadline = Clock::now() + std::chrono::milliseconds(m_options.dwRequestMs);
        if (!Connect())
            return RPC_S_SERVER_UNAVAILABLE;
        std::optional<std::string> before = DefaultDestination();
        cups_dest_t* dests = nullptr;
        int n;
        {
            COnWire wire(*this);
            n = cupsGetDests2(m_http, &dests);
        }
        bool found = false;
        for (int i = 0; i < n; ++i) {
            // The old default keeps its options as a plain destination.
            bool is = !dests[i].instance && Lower(dests[i].name) == Lower(queue);
            dests[i].is_default = is ? 1 : 0;
            found = found || is;
        }
        int r = -1;
        if (found) {
            m_tDeadline = Clock::now() + std::chrono::milliseconds(m_options.dwRequestMs);
            COnWire wire(*this);
            r = cupsSetDests2(m_http, n, dests);
        }
        cupsFreeDests(n, dests);
        if (!found)
            return ERROR_INVALID_PRINTER_NAME;
        if (r != 0)
            return ERROR_CANTWRITE;
        m_serverDefault = queue;
        m_tServerDefault = Clock::now();
        // Watchers of both printers learn of the move now.
        for (const std::string& key : {before ? Lower(*before) : std::string(), Lower(queue)}) {
            const PrinterData* p = key.empty() ? nullptr : m_mirror.Printer(key);
            if (!p)
                continue;
            PrinterData was = *p, now = *p;
            bool wasDefault = before && Lower(*before) == key;
            bool isDefault = key == Lower(queue);
            was.Attributes = wasDefault ? was.Attributes | PRINTER_ATTRIBUTE_DEFAULT
                                        : was.Attributes & ~PRINTER_ATTRIBUTE_DEFAULT;
            now.Attributes = isDefault ? now.Attributes | PRINTER_ATTRIBUTE_DEFAULT
                                       : now.Attributes & ~PRINTER_ATTRIBUTE_DEFAULT;
            m_mirror.PostPrinter(key, now, &was, PRINTER_CHANGE_SET_PRINTER);
        }
        return ERROR_SUCCESS;
    });
}

} // namespace presslet::spooler::ipp
