// SPDX-License-Identifier: Apache-2.0
// Whether the caller may open a queue: the queue's own resource answers, so
// that its access rules apply. A burst of opens (a start-up opening every
// printer) asks the server's queues several at a time instead of one round
// trip after another. A listing asks only the queues that ask for a login.
#include <strings.h>

#include <algorithm>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppServer.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

namespace {

// Opens this close together are one burst.
constexpr auto kAccessBurst = std::chrono::milliseconds(1000);
// Connections of the round, each with one request in flight.
constexpr std::size_t kInFlight = 4;

// One connection of the round: the request it has in flight.
struct Slot {
    http_t* http = nullptr;
    std::string queue; // empty: nothing in flight
};

// Sends request without waiting for the server to agree to the body first
// (libcups's own send waits for that, one round trip per request).
bool Send(http_t* http, ipp_t* request, const std::string& resource)
{
    httpClearFields(http);
    httpSetExpect(http, static_cast<http_status_t>(0));
    httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http, ippLength(request));
    if (httpPost(http, resource.c_str()) != 0)
        return false;
    for (;;) {
        const ipp_state_t state = ippWrite(http, request);
        if (state == IPP_STATE_DATA)
            break;
        if (state == IPP_STATE_ERROR)
            return false;
    }
    return httpFlushWrite(http) >= 0;
}

enum class Answer { Allowed, Other, Broken };

// Allowed: a successful IPP answer. Other: any other answer, after which the
// connection is not used again. Broken: no answer.
Answer Receive(http_t* http)
{
    http_status_t status;
    while ((status = httpUpdate(http)) == HTTP_STATUS_CONTINUE) {
    }
    if (status != HTTP_STATUS_OK) {
        httpFlush(http);
        return status == HTTP_STATUS_ERROR ? Answer::Broken : Answer::Other;
    }
    CIppMessage response(ippNew());
    for (;;) {
        const ipp_state_t state = ippRead(http, response.get());
        if (state == IPP_STATE_DATA)
            break;
        if (state == IPP_STATE_ERROR)
            return Answer::Broken;
    }
    if (ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE)
        return Answer::Other;
    const char* connection = httpGetField(http, HTTP_FIELD_CONNECTION);
    if (connection && !strcasecmp(connection, "close"))
        return Answer::Other; // allowed, but the connection ends here
    return Answer::Allowed;
}

} // namespace

DWORD CIppServer::CheckAccess(const std::string& queue)
{
    return Call([&] { return AccessAtOpen(queue); });
}

DWORD CIppServer::CheckListedAccess(const std::string& queue, bool* pDeferred)
{
    *pDeferred = false;
    return Call([&] {
        // Only cupsd says of each queue whether it asks for a login.
        if (EnsureKind() != ERROR_SUCCESS || m_kind.Get() != CIppServerKind::Kind::Cupsd)
            return AccessAtOpen(queue);
        const std::string key = Lower(queue);
        if (m_mirror.KnownAccessible(key))
            return DWORD(ERROR_SUCCESS);
        // The queues as the server lists them, read once for a burst.
        if (!m_mirror.Live() && Clock::now() - m_tPrintersRead >= kAccessBurst)
            if (DWORD e = ReadAllPrinters())
                return e;
        if (!m_mirror.Printer(key))
            return DWORD(ERROR_INVALID_PRINTER_NAME); // as its own resource says
        // One that asks for a login is asked now, so that a listing says
        // which queues need credentials; the rest are asked at their first
        // command.
        if (m_askLogin.count(key))
            return AskAccess(queue);
        *pDeferred = true;
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::AccessAtOpen(const std::string& queue)
{
    const std::string key = Lower(queue);
    const auto now = Clock::now();
    const bool burst = now - m_tLastAccessCheck < kAccessBurst;
    m_tLastAccessCheck = now;
    if (!burst) {
        // A new burst asks anew: rules may have changed since the last.
        m_burstAccess.clear();
        m_bBurstAsked = false;
        m_bRoundWanted = false;
    }
    // One answer per queue and identity: a second handle on the same
    // queue (the job list's, the error trap's) asks nothing more. Within
    // a burst the queue must be among the printers last read, too.
    const auto kept = [&] { return m_burstAccess.count(key) && m_mirror.Printer(key); };
    if (m_mirror.KnownAccessible(key) || kept())
        return DWORD(ERROR_SUCCESS);
    if (burst && !m_bBurstAsked) {
        if (!m_bRoundWanted) {
            // The round runs at the thread's next pause (RunWantedRound);
            // this open asks for its own queue and its caller goes on.
            m_bRoundWanted = true;
            return AskAccess(queue);
        }
        // No pause came since: the round runs now.
        m_bRoundWanted = false;
        m_bBurstAsked = true;
        AskAccessInFlight();
        if (kept())
            return DWORD(ERROR_SUCCESS);
    }
    return AskAccess(queue);
}

void CIppServer::RunWantedRound()
{
    m_bRoundWanted = false;
    // Once, and only within the burst that wanted it.
    if (m_bBurstAsked || Clock::now() - m_tLastAccessCheck >= kAccessBurst)
        return;
    m_bBurstAsked = true;
    AskAccessInFlight();
}

DWORD CIppServer::AskAccess(const std::string& queue)
{
    // The record itself may come from the mirror.
    CIppMessage req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    const char* names[] = {"printer-name"};
    AddRequested(req.get(), names, 1);
    DWORD e = RequestFor(queue, std::move(req), QueueResource(queue), nullptr);
    if (e == ERROR_SUCCESS) {
        m_mirror.NoteAccessible(Lower(queue));
        m_burstAccess.insert(Lower(queue));
    }
    return e;
}

void CIppServer::AskAccessInFlight()
{
    // The queues: those the burst's printer reads already brought, else one
    // CUPS-Get-Printers, which the burst's reads of printers use as well.
    if (!m_mirror.Live() && Clock::now() - m_tPrintersRead >= kAccessBurst &&
        ReadAllPrinters() != ERROR_SUCCESS)
        return;
    // Where each is asked, found before anything goes on the wire.
    std::vector<std::pair<std::string, std::string>> queues;
    for (const auto& [key, p] : m_mirror.Printers())
        if (!m_mirror.KnownAccessible(key) && !m_burstAccess.count(key))
            queues.emplace_back(*p.PrinterName, QueueResource(*p.PrinterName));
    if (queues.size() < 2)
        return;
    // The same road as every request: this server's address and encryption,
    // the request's deadline with the watchdog; no password is sent, so a
    // queue that asks for one is left to AskAccess.
    StartDeadline();
    const std::vector<http_t*> open = ConnectMore(std::min(kInFlight, queues.size()));
    {
        COnWire wire(*this, open);
        AskOver(open, queues);
    }
    for (http_t* http : open)
        httpClose(http);
}

std::vector<http_t*> CIppServer::ConnectMore(std::size_t n)
{
    std::string host = m_sHost;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::vector<http_t*> open;
    while (open.size() < n) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(m_tDeadline - Clock::now());
        const int ms = static_cast<int>(std::min<long long>(m_options.dwConnectMs, left.count()));
        http_t* http = ms > 0 ? httpConnect2(host.c_str(), m_nPort, nullptr, AF_UNSPEC,
                                             m_encryption, 1, ms, nullptr)
                              : nullptr;
        if (!http)
            break;
        httpSetTimeout(http, 0.1, &CIppServer::UntilDeadline, &m_tDeadline);
        open.push_back(http);
    }
    return open;
}

void CIppServer::AskOver(const std::vector<http_t*>& open,
                         const std::vector<std::pair<std::string, std::string>>& queues)
{
    std::vector<Slot> slots;
    for (http_t* http : open)
        slots.push_back(Slot{http, std::string()});
    std::size_t next = 0;
    // The next queue on a connection whose answer came; none once the
    // connection is done (its queue is asked at its own open).
    const auto sendNext = [&](Slot& s) {
        s.queue.clear();
        while (s.http && next < queues.size() && Clock::now() < m_tDeadline) {
            const auto& [q, resource] = queues[next++];
            CIppMessage req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, q);
            const char* names[] = {"printer-name"};
            AddRequested(req.get(), names, 1);
            ++m_nRequests;
            if (Send(s.http, req.get(), resource)) {
                s.queue = q;
                return;
            }
            s.http = nullptr;
        }
    };
    for (Slot& s : slots)
        sendNext(s);
    for (bool busy = true; busy;) {
        busy = false;
        for (Slot& s : slots) {
            if (s.queue.empty())
                continue;
            busy = true;
            if (Receive(s.http) == Answer::Allowed) {
                ++m_nAccessInFlight;
                m_burstAccess.insert(Lower(s.queue));
            } else {
                s.http = nullptr;
            }
            sendNext(s);
        }
    }
}

} // namespace presslet::spooler::ipp
