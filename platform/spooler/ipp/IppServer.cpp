// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppServer.h"
#include "platform/spooler/ipp/IppWire.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

namespace {
// No call for this long: the caller has gone on to other work.
constexpr auto kRoundPause = std::chrono::milliseconds(2);
// A burst of calls (opening many printers) comes one right after the other:
// both sides look for the next step this long before they sleep, which
// saves the wake-ups that would cost more than the calls themselves.
constexpr auto kSpin = std::chrono::microseconds(50);

template <class F> bool SpinFor(F ready)
{
    const auto end = std::chrono::steady_clock::now() + kSpin;
    while (!ready())
        if (std::chrono::steady_clock::now() >= end)
            return false;
    return true;
}
} // namespace

struct CIppServer::Task {
    std::function<DWORD()> fn;
    DWORD requestMs = 0;
    std::string message; // the server's words for a refusal
    bool started = false;
    bool done = false;
    bool abandoned = false;
    DWORD result = RPC_S_SERVER_UNAVAILABLE;
    std::atomic<bool> finished{false}; // done, for a caller that has not slept yet
    std::condition_variable cv;
};

CIppServer::CIppServer(const std::string& host, int port, bool bDefault, const CIppOptions& options)
    : m_options(options), m_bDefault(bDefault), m_sHost(host), m_nPort(port), m_feed(options)
{
    if (!m_sHost.empty() && m_sHost[0] == '/')
        m_nPort = 0;
    else if (m_nPort <= 0)
        m_nPort = 631;
    m_bLoopback = CIppName::IsLoopback(m_sHost);
    m_encryption = m_bDefault ? cupsEncryption() : HTTP_ENCRYPTION_IF_REQUESTED;
    if (!m_bLoopback && m_encryption == HTTP_ENCRYPTION_NEVER)
        m_encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    m_watchdog = std::thread([this] { WatchdogMain(); });
    m_thread = std::thread([this] { ThreadMain(); });
}

CIppServer::~CIppServer()
{
    Shutdown();
}

void CIppServer::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_wireMutex);
        m_bWireStop = true;
    }
    m_wireCv.notify_all();
    if (m_watchdog.joinable() && m_watchdog.get_id() != std::this_thread::get_id())
        m_watchdog.join();
    // Channels still watching hold printers that hold this server: they
    // are let go of here, outside every lock.
    m_watchers.TakeAll();
}

std::string CIppServer::Address() const
{
    if (!m_sHost.empty() && m_sHost[0] == '/')
        return m_sHost;
    return m_sHost + ":" + std::to_string(m_nPort);
}

bool CIppServer::IsDown() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bDown;
}

int CIppServer::SubscriptionId() const
{
    // A copy for other threads; the server thread reads m_nSubId without a lock.
    return m_nSubIdShared.load();
}

int CIppServer::SubscriptionsCreated() const
{
    return m_nSubsCreated.load();
}

std::string CIppServer::StatusNote() const
{
    if (m_bFallbackShared.load())
        return !OffersSubscriptions()
                   ? "Live updates by polling: " + Address() + " offers no subscription"
                   : "Live updates by polling: " + Address() + " refused a subscription";
    return std::string();
}

// ---------------------------------------------------------------------------
// Thread and calls

std::chrono::milliseconds CIppServer::CallLimit(DWORD requestMs) const
{
    // A request may wait for one in progress (a connection attempt and a
    // request), then take as long itself.
    const DWORD request = requestMs != 0 ? requestMs : m_options.dwRequestMs;
    return std::chrono::milliseconds(2 * (m_options.dwConnectMs + request) + 1000);
}

DWORD CIppServer::Call(std::function<DWORD()> fn, DWORD requestMs)
{
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    task->requestMs = requestMs;
    SetLastServerMessage(std::string());
    std::unique_lock<std::mutex> lock(m_mutex);
    // A server seen dead is tried again by its own thread only, with a
    // back-off; callers in between learn it at once.
    if (m_bStop || m_bDown)
        return RPC_S_SERVER_UNAVAILABLE;
    m_tasks.push_back(task);
    m_nPushed.fetch_add(1, std::memory_order_release);
    m_cv.notify_all();
    lock.unlock();
    SpinFor([&] { return task->finished.load(std::memory_order_acquire); });
    lock.lock();
    if (!task->cv.wait_for(lock, CallLimit(requestMs), [&] { return task->done; })) {
        if (!task->started) {
            task->abandoned = true;
            return RPC_S_SERVER_UNAVAILABLE;
        }
        // It runs, with this caller's variables: wait for its end, which
        // comes soon, as its requests stop at the task's deadline.
        task->cv.wait(lock, [&] { return task->done; });
    }
    // The caller's thread learns the server's words as it learns the error.
    if (task->result != ERROR_SUCCESS)
        SetLastServerMessage(task->message);
    return task->result;
}

void CIppServer::Post(std::function<void()> fn)
{
    auto task = std::make_shared<Task>();
    task->fn = [f = std::move(fn)] {
        f();
        return DWORD(0);
    };
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bStop)
        return;
    m_tasks.push_back(task);
    m_nPushed.fetch_add(1, std::memory_order_release);
    m_cv.notify_all();
}

void CIppServer::ThreadMain()
{
    // Per-thread state of libcups: this thread's password callback and user.
    cupsSetPasswordCB2(&CIppServer::PasswordCallback, this);
    m_tNextPoll = Clock::now();
    unsigned pushedSeen = 0;
    bool justRan = false;
    for (;;) {
        std::shared_ptr<Task> task;
        bool down = false;
        if (justRan)
            SpinFor([&] { return m_nPushed.load(std::memory_order_acquire) != pushedSeen; });
        justRan = false;
        if (m_bRoundWanted) {
            // A burst's round of access checks waits for a pause in the
            // calls: the open that wanted it goes on meanwhile, and so do
            // the caller's opens on other servers, whose rounds run beside.
            bool pause;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                pause = !m_cv.wait_for(lock, kRoundPause,
                                       [&] { return m_bStop || m_bDown || !m_tasks.empty(); });
            }
            if (pause) {
                RunWantedRound();
                continue;
            }
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            bool polling = m_watchers.Count() > 0 || m_nSubId != 0;
            auto wake = [&] { return m_bStop || !m_tasks.empty() || m_bWatchChanged; };
            if (m_bDown)
                m_cv.wait_until(lock, m_tNextProbe, [&] { return m_bStop; });
            else if (polling)
                m_cv.wait_until(lock, m_tNextPoll, wake);
            else
                m_cv.wait(lock, wake);
            if (m_bStop)
                break;
            down = m_bDown;
            if (m_bWatchChanged && m_nSubId == 0)
                m_tNextPoll = Clock::now(); // a first watch subscribes at once
            m_bWatchChanged = false;
            if (!down && !m_tasks.empty()) {
                task = m_tasks.front();
                m_tasks.pop_front();
                pushedSeen = m_nPushed.load(std::memory_order_relaxed) - unsigned(m_tasks.size());
                if (task->abandoned)
                    continue;
                task->started = true;
            }
        }
        if (down) {
            ProbeWhileDown();
            continue;
        }
        if (task) {
            m_tTaskDeadline = Clock::now() + CallLimit(task->requestMs);
            m_dwTaskRequestMs = task->requestMs;
            m_bInTask = true;
            m_sLastMessage.clear();
            DWORD r = task->fn();
            m_bInTask = false;
            m_dwTaskRequestMs = 0;
            std::lock_guard<std::mutex> lock(m_mutex);
            task->result = r;
            task->message = m_sLastMessage;
            task->done = true;
            task->finished.store(true, std::memory_order_release);
            task->cv.notify_all();
            justRan = true;
        }
        if (Clock::now() >= m_tNextPoll && (WatchCount() > 0 || m_nSubId != 0))
            Poll(); // sets m_tNextPoll
    }
    // Leave no subscription behind on the server.
    if (m_nSubId != 0 && m_http) {
        m_tDeadline = Clock::now() + std::chrono::seconds(1);
        CancelSubscription();
    }
    Disconnect();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& t : m_tasks) {
        t->done = true;
        t->finished.store(true, std::memory_order_release);
        t->cv.notify_all();
    }
    m_tasks.clear();
}

void CIppServer::NoteDown()
{
    bool wasDown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasDown = m_bDown || m_bProbing;
        m_bDown = true;
        auto first = std::chrono::milliseconds(m_options.dwRetryMs);
        m_backoff = wasDown ? std::min(m_backoff * 2, std::chrono::milliseconds(30000)) : first;
        m_tNextProbe = Clock::now() + m_backoff;
        // Calls waiting for this thread learn it now, not at their limit.
        for (auto& t : m_tasks) {
            t->abandoned = true;
            t->done = true;
            t->result = RPC_S_SERVER_UNAVAILABLE;
            t->finished.store(true, std::memory_order_release);
            t->cv.notify_all();
        }
        m_tasks.clear();
    }
    Disconnect();
    if (!wasDown)
        m_mirror.MarkDown();
    m_mirror.SetLive(false); // read anew once it answers
}

// Asks a small question to see whether the server is back. Calls that arrive while m_bDown is
// lifted are queued; if the probe fails, NoteDown fails them too. An IPP error such as refused
// access still proves that the server answers.
void CIppServer::ProbeWhileDown()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDown = false; // let the probe itself through
        m_bProbing = true;
    }
    // Any IPP answer will do; the printer "" is the server itself.
    CIppMessage req = NewRequest(IPP_OP_CUPS_GET_DEFAULT, std::string());
    m_tDeadline = Clock::now() + std::chrono::milliseconds(m_options.dwRequestMs);
    DWORD e = Request(std::move(req), "/", nullptr);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bProbing = false;
    if (e == RPC_S_SERVER_UNAVAILABLE)
        return; // NoteDown set the next probe
    m_backoff = std::chrono::milliseconds(0);
    m_tNextPoll = Clock::now();
    m_bRecovered = true;
}

// The whole request, reply included, has one deadline; libcups asks after
// each silent wait whether to go on.
int CIppServer::UntilDeadline(http_t*, void* deadline)
{
    return Clock::now() < *static_cast<Clock::time_point*>(deadline) ? 1 : 0;
}

CIppServer::COnWire::COnWire(CIppServer& s, const std::vector<http_t*>& others) : m_s(s)
{
    std::lock_guard<std::mutex> lock(m_s.m_wireMutex);
    m_s.m_bOnWire = true;
    m_s.m_wireFds.clear();
    if (others.empty() && m_s.m_http)
        m_s.m_wireFds.push_back(httpGetFd(m_s.m_http));
    for (http_t* http : others)
        m_s.m_wireFds.push_back(httpGetFd(http));
    m_s.m_tWireDeadline = m_s.m_tDeadline;
    // libcups gives up on an answer after one timeout of silence, whatever
    // the callback says: a slow server may pause that long between the
    // headers and the body, so the timeout is the whole time left.
    if (m_s.m_http) {
        const auto left = std::chrono::duration<double>(m_s.m_tDeadline - Clock::now()).count();
        httpSetTimeout(m_s.m_http, std::max(left, 0.01), UntilDeadline, &m_s.m_tDeadline);
    }
    m_s.m_wireCv.notify_all();
}

CIppServer::COnWire::~COnWire()
{
    std::lock_guard<std::mutex> lock(m_s.m_wireMutex);
    m_s.m_bOnWire = false;
    m_s.m_wireFds.clear();
    m_s.m_wireCv.notify_all();
}

void CIppServer::WatchdogMain()
{
    std::unique_lock<std::mutex> lock(m_wireMutex);
    for (;;) {
        m_wireCv.wait(lock, [&] { return m_bWireStop || m_bOnWire; });
        if (m_bWireStop)
            return;
        auto deadline = m_tWireDeadline;
        if (m_wireCv.wait_until(lock, deadline, [&] { return m_bWireStop || !m_bOnWire; }))
            continue;
        // Past its deadline: the reads of the request fail from here on.
        for (int fd : m_wireFds)
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR);
        m_wireCv.wait(lock, [&] { return m_bWireStop || !m_bOnWire; });
    }
}

bool CIppServer::Connect()
{
    if (m_http)
        return true;
    std::string host = m_sHost;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_tDeadline - Clock::now());
    int ms = static_cast<int>(std::min<long long>(m_options.dwConnectMs, left.count()));
    if (ms <= 0)
        return false;
    m_http = httpConnect2(host.c_str(), m_nPort, nullptr, AF_UNSPEC, m_encryption, 1, ms, nullptr);
    if (!m_http)
        return false;
    return true;
}

void CIppServer::Disconnect()
{
    if (m_http) {
        httpClose(m_http);
        m_http = nullptr;
    }
}

const char* CIppServer::PasswordCallback(const char*, http_t* http, const char*, const char*,
                                         void* self)
{
    auto* server = static_cast<CIppServer*>(self);
    // Only this server's own connection gets this server's password, only
    // once per request (a refusal is final), and off loopback only when the
    // connection is encrypted.
    if (!server || http != server->m_http || server->m_sPassword.empty())
        return nullptr;
    if (!server->m_bLoopback && !httpIsEncrypted(http))
        return nullptr;
    // Request zeroes the counter before each attempt. The first question gets the password; a
    // repeat means it was refused, and null makes libcups give up.
    if (server->m_nAuthTries++ > 0)
        return nullptr;
    return server->m_sPassword.c_str();
}

std::string CIppServer::PrinterUri(const std::string& queue) const
{
    if (!queue.empty() && m_kind.Direct()) {
        const std::string resource = m_kind.Resource(queue);
        if (!resource.empty())
            return BaseUri() + resource;
    }
    std::string host = (!m_sHost.empty() && m_sHost[0] == '/') ? "localhost" : m_sHost;
    int port = m_nPort > 0 ? m_nPort : 631;
    std::string uri = "ipp://" + host + ":" + std::to_string(port) + "/";
    if (!queue.empty())
        uri += "printers/" + CIppName::Encode(queue);
    return uri;
}

CIppMessage CIppServer::NewRequest(ipp_op_t op, const std::string& queue)
{
    // A printer's URI depends on what the server is.
    if (!queue.empty())
        EnsureKind();
    CIppMessage req(ippNewRequest(op));
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(queue).c_str());
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return req;
}

void CIppServer::StartDeadline()
{
    const DWORD ms = m_dwTaskRequestMs != 0 ? m_dwTaskRequestMs : m_options.dwRequestMs;
    auto limit = Clock::now() + std::chrono::milliseconds(ms);
    // A caller's task never runs past its own limit.
    m_tDeadline = m_bInTask ? std::min(limit, m_tTaskDeadline) : limit;
}

DWORD CIppServer::Request(CIppMessage request, const std::string& resource, CIppMessage* response,
                          int* ippStatus, const char* file, CIppMessage* refused)
{
    if (response)
        response->reset();
    if (ippStatus)
        *ippStatus = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bDown)
            return RPC_S_SERVER_UNAVAILABLE;
    }
    StartDeadline();
    // A connection kept open from before may have been closed by the server;
    // such a request is sent once more on a new connection.
    CIppMessage spare;
    if (m_http) {
        spare.reset(ippNew());
        ippSetOperation(spare.get(), static_cast<ipp_op_t>(ippGetOperation(request.get())));
        ippSetRequestId(spare.get(), ippGetRequestId(request.get()));
        ippCopyAttributes(spare.get(), request.get(), 1, nullptr, nullptr);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Clock::now() >= m_tDeadline || !Connect()) {
            Disconnect();
            NoteDown();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        m_nAuthTries = 0;
        ++m_nRequests;
        CIppMessage resp;
        WireAnswer a;
        {
            COnWire wire(*this);
            // libcups frees the request it sends.
            resp.reset(file ? cupsDoFileRequest(m_http, request.release(), resource.c_str(), file)
                            : DoRequestWhole(m_http, request.release(), resource.c_str(), a));
        }
        int st = a.bNoAnswer ? IPP_STATUS_ERROR_INTERNAL : a.bOwnRead ? a.nStatus : cupsLastError();
        bool transport = !resp && CIppStatusMap::IsTransportStatus(st);
        // libcups marks a reply it could not decode with EINVAL; one cut off
        // by the watchdog at the deadline is silence, not a bad answer.
        const bool unreadable = a.bUnreadable || (m_http && httpError(m_http) == EINVAL);
        if (transport && unreadable && Clock::now() < m_tDeadline) {
            // Answered, but nothing of it is usable: the connection is in
            // an unknown state, the server itself is not down.
            Disconnect();
            m_sLastMessage.clear();
            return ERROR_BAD_NET_RESP;
        }
        if (transport) {
            Disconnect();
            if (attempt == 0 && spare && Clock::now() < m_tDeadline) {
                request = std::move(spare);
                continue;
            }
            NoteDown();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        if (ippStatus)
            *ippStatus = st;
        const DWORD e = CIppStatusMap::Error(st);
        if (e == ERROR_SUCCESS) {
            if (response)
                *response = std::move(resp);
        } else {
            const char* words = a.bOwnRead ? a.sMessage.c_str() : cupsLastErrorString();
            m_sLastMessage = words ? words : "";
            if (refused)
                *refused = std::move(resp);
        }
        return e;
    }
    return RPC_S_SERVER_UNAVAILABLE;
}

DWORD CIppServer::RequestFor(const std::string& queue, CIppMessage request,
                             const std::string& resource, CIppMessage* response)
{
    const DWORD e = Request(std::move(request), resource, response);
    if (e == ERROR_ACCESS_DENIED && !queue.empty())
        m_sLastDenied = queue;
    return e;
}

DWORD CIppServer::OnConnection(const std::function<bool(http_t*)>& fn)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bDown)
            return RPC_S_SERVER_UNAVAILABLE;
    }
    StartDeadline();
    // As with a request: a connection kept from before may have been closed
    // by the server, and the call is made once more on a new one.
    const bool kept = m_http != nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Clock::now() >= m_tDeadline || !Connect()) {
            Disconnect();
            NoteDown();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        m_nAuthTries = 0;
        ++m_nRequests;
        bool ok;
        {
            COnWire wire(*this);
            ok = fn(m_http);
        }
        if (ok)
            return ERROR_SUCCESS;
        const int st = cupsLastError();
        if (CIppStatusMap::IsTransportStatus(st)) {
            Disconnect();
            if (attempt == 0 && kept && Clock::now() < m_tDeadline)
                continue;
            NoteDown();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        const char* words = cupsLastErrorString();
        m_sLastMessage = words ? words : "";
        const DWORD e = CIppStatusMap::Error(st);
        return e != ERROR_SUCCESS ? e : DWORD(RPC_S_CALL_FAILED);
    }
    return RPC_S_SERVER_UNAVAILABLE;
}

DWORD CIppServer::Exchange(const std::function<DWORD(CExchange&)>& fn, DWORD requestMs)
{
    return Call(
        [&] {
            CExchange x(*this);
            return fn(x);
        },
        requestMs);
}

CIppMessage CIppServer::CExchange::NewRequest(ipp_op_t op, const std::string& queue)
{
    return m_s.NewRequest(op, queue);
}

DWORD CIppServer::CExchange::Send(CIppMessage request, const std::string& resource,
                                  CIppMessage* response, const char* file)
{
    m_s.m_sLastMessage.clear();
    const DWORD e = m_s.Request(std::move(request), resource, response, nullptr, file);
    m_sMessage = e != ERROR_SUCCESS ? m_s.m_sLastMessage : std::string();
    return e;
}

DWORD CIppServer::CExchange::OnConnection(const std::function<bool(http_t*)>& fn)
{
    m_s.m_sLastMessage.clear();
    const DWORD e = m_s.OnConnection(fn);
    m_sMessage = e != ERROR_SUCCESS ? m_s.m_sLastMessage : std::string();
    return e;
}

CIppMessage CIppServer::CExchange::NewClassRequest(ipp_op_t op, const std::string& cls)
{
    CIppMessage req(ippNewRequest(op));
    const std::string uri = m_s.PrinterUri(std::string()) + "classes/" + CIppName::Encode(cls);
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    return req;
}

void CIppServer::CExchange::AfterQueuesChanged()
{
    // Not live, the mirror is read anew when next asked.
    if (!m_s.m_mirror.Live())
        return;
    std::vector<PrinterData> read;
    if (m_s.FetchPrinters(std::string(), read) == ERROR_SUCCESS)
        m_s.m_mirror.TakePrinterList(std::move(read));
}

DWORD CIppServer::AddCredentials(const std::string& user, const std::string& password,
                                 const std::string& checkQueue)
{
    return Call([&]() -> DWORD {
        std::string oldUser = m_sUser, oldPassword = m_sPassword;
        m_sUser = user;
        m_sPassword = password;
        cupsSetUser(user.empty() ? nullptr : user.c_str());
        // Off loopback a password travels only inside TLS.
        if (!m_bLoopback && m_encryption != HTTP_ENCRYPTION_REQUIRED &&
            m_encryption != HTTP_ENCRYPTION_ALWAYS) {
            m_encryption = HTTP_ENCRYPTION_REQUIRED;
            Disconnect();
        }
        auto restore = [&] {
            m_sUser = oldUser;
            m_sPassword = oldPassword;
            cupsSetUser(oldUser.empty() ? nullptr : oldUser.c_str());
        };
        // Checked against what refused us: the named queue, else the last
        // queue of this server that asked for credentials.
        std::string queue = checkQueue.empty() ? m_sLastDenied : checkQueue;
        DWORD e;
        if (!queue.empty()) {
            e = ReadOnePrinter(queue);
        } else {
            CIppMessage req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, std::string());
            const char* names[] = {"printer-name"};
            AddRequested(req.get(), names, 1);
            e = Request(std::move(req), "/", nullptr);
            if (e == ERROR_INVALID_PRINTER_NAME || e == ERROR_NOT_SUPPORTED ||
                e == ERROR_INVALID_PARAMETER)
                e = ERROR_SUCCESS; // answered: reachable, and nothing refused us
        }
        if (e == ERROR_ACCESS_DENIED) {
            restore();
            return ERROR_LOGON_FAILURE;
        }
        if (e == RPC_S_SERVER_UNAVAILABLE) {
            restore();
            return ERROR_BAD_NETPATH;
        }
        if (e == ERROR_INVALID_PRINTER_NAME) {
            restore();
            return ERROR_BAD_NET_NAME;
        }
        if (e != ERROR_SUCCESS) {
            restore();
            return e;
        }
        if (queue == m_sLastDenied)
            m_sLastDenied.clear();
        m_mirror.ForgetAccess();
        m_burstAccess.clear();
        // Get-Notifications must come from the subscription's owner: one
        // made under the old identity is replaced by one under the new.
        if (m_nSubId != 0 && m_sSubUser != cupsUser()) {
            std::string now = cupsUser();
            cupsSetUser(m_sSubUser.c_str());
            CancelSubscription();
            cupsSetUser(now.c_str());
            m_bLostEvents = true;
            m_tNextPoll = Clock::now();
        }
        return ERROR_SUCCESS;
    });
}

// ---------------------------------------------------------------------------
// Watches and the subscription

void CIppServer::AddWatch(const std::string& queue, const std::string& openName,
                          const std::shared_ptr<CNotifyChannel>& channel)
{
    m_watchers.Add(Lower(queue), CIppWatchers::Watch{openName, channel});
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWatchChanged = true;
    }
    m_cv.notify_all();
}

void CIppServer::RemoveWatch(const std::string& queue,
                             const std::shared_ptr<CNotifyChannel>& channel)
{
    if (!m_watchers.Remove(Lower(queue), channel))
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWatchChanged = true;
    }
    m_cv.notify_all();
}

size_t CIppServer::WatchCount() const
{
    return m_watchers.Count();
}

} // namespace presslet::spooler::ipp
