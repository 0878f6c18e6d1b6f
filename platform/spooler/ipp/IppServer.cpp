#include "platform/spooler/ipp/IppServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;

struct CIppServer::Task {
    std::function<DWORD()> fn;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    DWORD result = RPC_S_SERVER_UNAVAILABLE;
    std::condition_variable cv;
};

namespace {

std::string Lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int GiveUp(http_t*, void*)
{
    return 0; // a request past its time limit is abandoned, never extended
}

const char* const kEvents[] = {
    "printer-state-changed", "printer-config-changed", "printer-added",
    "printer-deleted",       "printer-modified",       "job-created",
    "job-completed",         "job-state-changed",      "job-config-changed",
    "job-progress",
};

bool SameItem(const NotifyItem& a, const NotifyItem& b)
{
    return a.bBuffer == b.bBuffer && a.bNullBuffer == b.bNullBuffer &&
           a.adwData[0] == b.adwData[0] && a.adwData[1] == b.adwData[1] && a.buffer == b.buffer;
}

// Posts the channel's fields of one type that differ from before (all of
// them when there is no before).
template <class Data>
void PostChangedFields(CNotifyChannel& ch, WORD type, DWORD changeBits, const Data& now,
                       const Data* before, NotifyItem (*fieldItem)(const Data&, WORD))
{
    std::vector<NotifyItem> items;
    for (WORD f : ch.Fields(type)) {
        NotifyItem item = fieldItem(now, f);
        if (before && SameItem(item, fieldItem(*before, f)))
            continue;
        items.push_back(std::move(item));
    }
    if (!items.empty())
        ch.Post(changeBits, std::move(items));
}

bool IsAccessStatus(int st)
{
    return st == IPP_STATUS_ERROR_FORBIDDEN || st == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
           st == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
           st == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED ||
           st == IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED;
}

void AddRequested(ipp_t* req, const char* const* names, int count)
{
    ippAddStrings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count, nullptr,
                  names);
}

} // namespace

CIppServer::CIppServer(const std::string& host, int port, bool bDefault, const CIppOptions& options)
    : m_options(options), m_bDefault(bDefault), m_sHost(host), m_nPort(port)
{
    if (!m_sHost.empty() && m_sHost[0] == '/')
        m_nPort = 0;
    else if (m_nPort <= 0)
        m_nPort = 631;
    m_bLoopback = CIppName::IsLoopback(m_sHost);
    m_encryption = m_bDefault ? cupsEncryption() : HTTP_ENCRYPTION_IF_REQUESTED;
    if (!m_bLoopback && m_encryption == HTTP_ENCRYPTION_NEVER)
        m_encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    m_thread = std::thread([this] { ThreadMain(); });
}

std::string CIppServer::ServerPart(const std::string& openName)
{
    if (openName.size() < 2 || openName[0] != '\\' || openName[1] != '\\')
        return std::string();
    auto sep = openName.find('\\', 2);
    return sep == std::string::npos ? openName : openName.substr(0, sep);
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
    // Channels still watching hold printers that hold this server.
    std::map<std::string, std::vector<Watch>> watches;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        watches.swap(m_watches);
        m_nWatches = 0;
    }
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
    return m_nSubIdShared.load();
}

int CIppServer::SubscriptionsCreated() const
{
    return m_nSubsCreated.load();
}

// ---------------------------------------------------------------------------
// Thread and calls

std::chrono::milliseconds CIppServer::CallLimit() const
{
    // A request may wait for one in progress (a connection attempt and a
    // request), then take as long itself.
    return std::chrono::milliseconds(2 * (m_options.dwConnectMs + m_options.dwRequestMs) + 1000);
}

DWORD CIppServer::Call(std::function<DWORD()> fn)
{
    auto task = std::make_shared<Task>();
    task->fn = std::move(fn);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bStop)
        return RPC_S_SERVER_UNAVAILABLE;
    // A server that is down is tried again only every dwRetryMs; callers in
    // between learn it at once.
    if (m_bDown && Clock::now() - m_tLastAttempt < std::chrono::milliseconds(m_options.dwRetryMs))
        return RPC_S_SERVER_UNAVAILABLE;
    m_tasks.push_back(task);
    m_cv.notify_all();
    if (!task->cv.wait_for(lock, CallLimit(), [&] { return task->done; })) {
        if (!task->started) {
            task->abandoned = true;
            return RPC_S_SERVER_UNAVAILABLE;
        }
        // It runs, with this caller's variables: wait for its end, which
        // comes soon, as its requests stop at the task's deadline.
        task->cv.wait(lock, [&] { return task->done; });
    }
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
    m_cv.notify_all();
}

void CIppServer::ThreadMain()
{
    // Per-thread state of libcups: this thread's password callback and user.
    cupsSetPasswordCB2(&CIppServer::PasswordCallback, this);
    m_tNextPoll = Clock::now();
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            bool polling = m_nWatches > 0 || m_nSubId != 0;
            auto wake = [&] { return m_bStop || !m_tasks.empty() || m_bWatchChanged; };
            if (polling)
                m_cv.wait_until(lock, m_tNextPoll, wake);
            else
                m_cv.wait(lock, wake);
            if (m_bStop)
                break;
            m_bWatchChanged = false;
            if (!m_tasks.empty()) {
                task = m_tasks.front();
                m_tasks.pop_front();
                if (task->abandoned)
                    continue;
                task->started = true;
            }
        }
        if (task) {
            m_tTaskDeadline = Clock::now() + CallLimit();
            m_bInTask = true;
            DWORD r = task->fn();
            m_bInTask = false;
            std::lock_guard<std::mutex> lock(m_mutex);
            task->result = r;
            task->done = true;
            task->cv.notify_all();
        }
        if (Clock::now() >= m_tNextPoll) {
            Poll();
            m_tNextPoll = Clock::now() + std::chrono::milliseconds(m_options.dwPollMs);
        }
    }
    // Leave no subscription behind on the server.
    if (m_nSubId != 0 && m_http) {
        httpSetTimeout(m_http, 1.0, GiveUp, nullptr);
        CancelSubscription();
    }
    Disconnect();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& t : m_tasks) {
        t->done = true;
        t->cv.notify_all();
    }
    m_tasks.clear();
}

bool CIppServer::Connect()
{
    if (m_http)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tLastAttempt = Clock::now();
    }
    std::string host = m_sHost;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    m_http = httpConnect2(host.c_str(), m_nPort, nullptr, AF_UNSPEC, m_encryption, 1,
                          static_cast<int>(m_options.dwConnectMs), nullptr);
    bool wasDown;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wasDown = m_bDown;
        m_bDown = m_http == nullptr;
    }
    if (!m_http) {
        if (!wasDown)
            MarkDown();
        return false;
    }
    httpSetTimeout(m_http, m_options.dwRequestMs / 1000.0, GiveUp, nullptr);
    if (wasDown)
        m_bRecovered = true;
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
    if (server->m_nAuthTries++ > 0)
        return nullptr;
    return server->m_sPassword.c_str();
}

std::string CIppServer::PrinterUri(const std::string& queue) const
{
    std::string host = (!m_sHost.empty() && m_sHost[0] == '/') ? "localhost" : m_sHost;
    int port = m_nPort > 0 ? m_nPort : 631;
    std::string uri = "ipp://" + host + ":" + std::to_string(port) + "/";
    if (!queue.empty())
        uri += "printers/" + CIppName::Encode(queue);
    return uri;
}

ipp_t* CIppServer::NewRequest(ipp_op_t op, const std::string& queue)
{
    ipp_t* req = ippNewRequest(op);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(queue).c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return req;
}

DWORD CIppServer::Request(ipp_t* request, const std::string& resource, ipp_t** response,
                          int* ippStatus, const char* file)
{
    if (response)
        *response = nullptr;
    if (ippStatus)
        *ippStatus = IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    // A connection kept open from before may have been closed by the server;
    // such a request is sent once more on a new connection.
    bool reused = m_http != nullptr;
    ipp_t* spare = nullptr;
    if (reused) {
        spare = ippNew();
        ippSetOperation(spare, static_cast<ipp_op_t>(ippGetOperation(request)));
        ippSetRequestId(spare, ippGetRequestId(request));
        ippCopyAttributes(spare, request, 1, nullptr, nullptr);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A caller's task that ran out of time sends nothing more.
        if (m_bInTask && Clock::now() > m_tTaskDeadline) {
            ippDelete(request);
            if (spare)
                ippDelete(spare);
            return RPC_S_SERVER_UNAVAILABLE;
        }
        if (!Connect()) {
            ippDelete(request);
            return RPC_S_SERVER_UNAVAILABLE;
        }
        m_nAuthTries = 0;
        ipp_t* resp = file ? cupsDoFileRequest(m_http, request, resource.c_str(), file)
                           : cupsDoRequest(m_http, request, resource.c_str());
        int st = cupsLastError();
        bool transport =
            !resp && (st == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE ||
                      st == IPP_STATUS_ERROR_INTERNAL || st == IPP_STATUS_ERROR_TIMEOUT);
        if (transport) {
            Disconnect();
            if (attempt == 0 && spare) {
                request = spare;
                spare = nullptr;
                continue;
            }
            if (spare)
                ippDelete(spare);
            bool wasDown;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                wasDown = m_bDown;
                m_bDown = true;
            }
            if (!wasDown)
                MarkDown();
            return RPC_S_SERVER_UNAVAILABLE;
        }
        if (spare)
            ippDelete(spare);
        if (ippStatus)
            *ippStatus = st;
        if (response)
            *response = resp;
        else if (resp)
            ippDelete(resp);
        if (st <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return ERROR_SUCCESS;
        if (response && *response) {
            ippDelete(*response);
            *response = nullptr;
        }
        if (IsAccessStatus(st))
            return ERROR_ACCESS_DENIED;
        if (st == IPP_STATUS_ERROR_NOT_FOUND)
            return ERROR_INVALID_PRINTER_NAME;
        if (st == IPP_STATUS_ERROR_NOT_POSSIBLE)
            return ERROR_INVALID_PRINTER_STATE;
        if (st == IPP_STATUS_ERROR_NOT_FETCHABLE || st == IPP_STATUS_ERROR_GONE)
            return ERROR_INVALID_PARAMETER;
        if (st == IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED ||
            st == IPP_STATUS_ERROR_ATTRIBUTES_OR_VALUES)
            return ERROR_NOT_SUPPORTED;
        if (st >= 0x0400 && st < 0x0500)
            return ERROR_INVALID_PARAMETER;
        return RPC_S_CALL_FAILED;
    }
    return RPC_S_SERVER_UNAVAILABLE;
}

// ---------------------------------------------------------------------------
// Reading

std::optional<std::string> CIppServer::DefaultDestination()
{
    // The per-user choice first, as lpoptions -d writes it.
    std::string path = m_options.sLpoptionsPath;
    if (path.empty()) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            path = std::string(home) + "/.cups/lpoptions";
    }
    if (!path.empty()) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.compare(0, 8, "Default ") == 0) {
                std::string name = line.substr(8);
                auto slash = name.find('/');
                if (slash != std::string::npos)
                    name = name.substr(0, slash);
                while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
                    name.pop_back();
                if (!name.empty())
                    return name;
            }
        }
    }
    // Else the server's own default, asked at most every two seconds.
    if (Clock::now() - m_tServerDefault > std::chrono::seconds(2)) {
        ipp_t* req = NewRequest(IPP_OP_CUPS_GET_DEFAULT, std::string());
        const char* names[] = {"printer-name"};
        AddRequested(req, names, 1);
        ipp_t* resp = nullptr;
        m_serverDefault.reset();
        if (Request(req, "/", &resp) == ERROR_SUCCESS) {
            auto groups = CIppRecords::Groups(resp, IPP_TAG_PRINTER);
            if (!groups.empty())
                m_serverDefault = groups[0].String("printer-name");
        }
        if (resp)
            ippDelete(resp);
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

DWORD CIppServer::ReadPrinterRecord(const std::string& queue, const std::string& openName,
                                    PrinterData& out)
{
    ipp_t* req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
    AddRequested(req, kPrinterAttributes, kPrinterAttributeCount);
    ipp_t* resp = nullptr;
    DWORD e = Request(req, CIppName::PrinterResource(queue), &resp);
    if (e == ERROR_ACCESS_DENIED)
        m_sLastDenied = queue;
    if (e != ERROR_SUCCESS)
        return e;
    auto groups = CIppRecords::Groups(resp, IPP_TAG_PRINTER);
    if (groups.empty()) {
        ippDelete(resp);
        return ERROR_INVALID_PRINTER_NAME;
    }
    groups[0].FillPrinter(out, ServerPart(openName), openName);
    ippDelete(resp);
    if (m_bDefault) {
        auto d = DefaultDestination();
        if (d && Lower(*d) == Lower(queue))
            out.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
    }
    return ERROR_SUCCESS;
}

DWORD CIppServer::GetPrinter(const std::string& queue, const std::string& openName,
                             PrinterData& out)
{
    return Call([&] {
        DWORD e = ReadPrinterRecord(queue, openName, out);
        if (e == ERROR_SUCCESS && !WatchesOf(Lower(queue)).empty())
            m_printers[Lower(queue)] = out;
        return e;
    });
}

DWORD CIppServer::EnumPrinters(const std::string& serverName, std::vector<PrinterData>& out)
{
    return Call([&] {
        ipp_t* req = NewRequest(IPP_OP_CUPS_GET_PRINTERS, std::string());
        AddRequested(req, kPrinterAttributes, kPrinterAttributeCount);
        ipp_t* resp = nullptr;
        DWORD e = Request(req, "/", &resp);
        if (e != ERROR_SUCCESS)
            return e;
        std::optional<std::string> def;
        if (m_bDefault)
            def = DefaultDestination();
        for (const CIppRecords& g : CIppRecords::Groups(resp, IPP_TAG_PRINTER)) {
            std::string name = g.String("printer-name");
            if (name.empty())
                continue;
            PrinterData p;
            g.FillPrinter(p, serverName, serverName.empty() ? name : serverName + "\\" + name);
            if (def && Lower(*def) == Lower(name))
                p.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
            out.push_back(std::move(p));
        }
        ippDelete(resp);
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::ReadJobRecord(DWORD jobId, JobData& out, std::string& queueKey, int& ippPriority)
{
    ipp_t* req = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    std::string uri = PrinterUri(std::string()) + "jobs/" + std::to_string(jobId);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    AddRequested(req, kJobAttributes, kJobAttributeCount);
    ipp_t* resp = nullptr;
    DWORD e = Request(req, "/jobs/", &resp);
    if (e == ERROR_INVALID_PRINTER_NAME)
        return ERROR_INVALID_PARAMETER; // no such job
    if (e != ERROR_SUCCESS)
        return e;
    auto groups = CIppRecords::Groups(resp, IPP_TAG_JOB);
    if (groups.empty()) {
        ippDelete(resp);
        return ERROR_INVALID_PARAMETER;
    }
    groups[0].FillJob(out);
    ippPriority = groups[0].Integer("job-priority", 50);
    queueKey = Lower(out.PrinterName.value_or(std::string()));
    ippDelete(resp);
    // A printing job shares its printer's trouble.
    if ((out.Status & JOB_STATUS_PRINTING) && out.PrinterName) {
        PrinterData p;
        if (ReadPrinterRecord(*out.PrinterName, *out.PrinterName, p) == ERROR_SUCCESS)
            out.Status |= CIppStatusMap::JobStatusFromPrinter(p.Status);
    }
    return ERROR_SUCCESS;
}

DWORD CIppServer::Position(const std::string& queueKey, DWORD jobId)
{
    auto q = m_order.find(queueKey);
    if (q == m_order.end())
        return JOB_POSITION_UNSPECIFIED;
    auto me = q->second.find(jobId);
    if (me == q->second.end())
        return JOB_POSITION_UNSPECIFIED;
    DWORD ahead = 0;
    for (const auto& [id, prio] : q->second) {
        if (prio > me->second || (prio == me->second && id < jobId))
            ++ahead;
    }
    return ahead + 1;
}

void CIppServer::NoteJob(const std::string& queueKey, const JobData& job, int ippPriority)
{
    if (WatchesOf(queueKey).empty())
        return;
    m_jobs[job.JobId] = JobEntry{queueKey, job};
    auto q = m_order.find(queueKey);
    if (q != m_order.end())
        q->second[job.JobId] = ippPriority;
}

void CIppServer::ForgetJob(DWORD jobId)
{
    auto it = m_jobs.find(jobId);
    if (it != m_jobs.end()) {
        auto q = m_order.find(it->second.queueKey);
        if (q != m_order.end())
            q->second.erase(jobId);
        m_jobs.erase(it);
    }
    for (auto& [key, order] : m_order)
        order.erase(jobId);
}

DWORD CIppServer::EnumJobs(const std::string& queue, DWORD firstJob, DWORD noJobs,
                           std::vector<JobData>& out)
{
    return Call([&] {
        const std::string key = Lower(queue);
        std::map<DWORD, int> order;
        DWORD index = firstJob;
        DWORD remaining = noJobs;
        bool complete = false;
        std::vector<int> priorities;
        while (remaining > 0) {
            int limit = static_cast<int>(std::min<DWORD>(remaining, m_options.nJobPage));
            ipp_t* req = NewRequest(IPP_OP_GET_JOBS, queue);
            ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-index",
                          static_cast<int>(index + 1));
            ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "limit", limit);
            AddRequested(req, kJobAttributes, kJobAttributeCount);
            ipp_t* resp = nullptr;
            DWORD e = Request(req, CIppName::PrinterResource(queue), &resp);
            if (e == ERROR_ACCESS_DENIED)
                m_sLastDenied = queue;
            if (e != ERROR_SUCCESS)
                return e;
            auto groups = CIppRecords::Groups(resp, IPP_TAG_JOB);
            for (const CIppRecords& g : groups) {
                JobData j;
                g.FillJob(j);
                j.PrinterName = queue;
                j.Position = ++index;
                priorities.push_back(g.Integer("job-priority", 50));
                out.push_back(std::move(j));
            }
            ippDelete(resp);
            if (static_cast<int>(groups.size()) < limit) {
                complete = true;
                break;
            }
            remaining -= static_cast<DWORD>(groups.size());
        }
        bool printing = false;
        for (const JobData& j : out)
            printing = printing || (j.Status & JOB_STATUS_PRINTING);
        if (printing) {
            // A printing job shares its printer's trouble.
            PrinterData p;
            if (ReadPrinterRecord(queue, queue, p) == ERROR_SUCCESS)
                for (JobData& j : out)
                    if (j.Status & JOB_STATUS_PRINTING)
                        j.Status |= CIppStatusMap::JobStatusFromPrinter(p.Status);
        }
        if (!WatchesOf(key).empty()) {
            // A read of the whole queue tells its order.
            if (firstJob == 0 && complete) {
                for (std::size_t i = 0; i < out.size(); ++i)
                    order[out[i].JobId] = priorities[i];
                m_order[key] = std::move(order);
            }
            for (std::size_t i = 0; i < out.size(); ++i)
                NoteJob(key, out[i], priorities[i]);
        }
        return DWORD(ERROR_SUCCESS);
    });
}

DWORD CIppServer::GetJob(const std::string& queue, DWORD jobId, JobData& out)
{
    return Call([&] {
        std::string key;
        int prio = 50;
        DWORD e = ReadJobRecord(jobId, out, key, prio);
        if (e != ERROR_SUCCESS)
            return e;
        if (key != Lower(queue))
            return DWORD(ERROR_INVALID_PARAMETER); // a job of another printer
        out.PrinterName = queue;
        if (!(out.Status & JOB_STATUS_DELETED))
            NoteJob(key, out, prio);
        out.Position = Position(key, jobId);
        return DWORD(ERROR_SUCCESS);
    });
}

// ---------------------------------------------------------------------------
// Commands

DWORD CIppServer::PrinterCommand(const std::string& queue, DWORD command)
{
    ipp_op_t op;
    switch (command) {
    case PRINTER_CONTROL_PAUSE:
        op = IPP_OP_PAUSE_PRINTER;
        break;
    case PRINTER_CONTROL_RESUME:
        op = IPP_OP_RESUME_PRINTER;
        break;
    case PRINTER_CONTROL_PURGE:
        op = IPP_OP_PURGE_JOBS;
        break;
    case PRINTER_CONTROL_SET_STATUS:
        return ERROR_NOT_SUPPORTED; // CUPS keeps the state itself
    default:
        return ERROR_INVALID_PRINTER_COMMAND;
    }
    return Call([&] {
        DWORD e = Request(NewRequest(op, queue), "/admin/", nullptr);
        if (e == ERROR_ACCESS_DENIED)
            m_sLastDenied = queue;
        return e;
    });
}

DWORD CIppServer::SetPrinterInfo(const std::string& queue, const PrinterData& info)
{
    return Call([&] {
        PrinterData cur;
        DWORD e = ReadPrinterRecord(queue, queue, cur);
        if (e != ERROR_SUCCESS)
            return e;
        // The device and the driver are not changed from here.
        if ((info.PortName && info.PortName != cur.PortName) ||
            (info.DriverName && info.DriverName != cur.DriverName))
            return DWORD(ERROR_NOT_SUPPORTED);
        ipp_t* req = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
        bool any = false;
        if (info.Comment != cur.Comment) {
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                         info.Comment.value_or("").c_str());
            any = true;
        }
        if (info.Location != cur.Location) {
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                         info.Location.value_or("").c_str());
            any = true;
        }
        bool shared = (info.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0;
        if (shared != ((cur.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0)) {
            ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-shared", shared ? 1 : 0);
            any = true;
        }
        if (!any) {
            ippDelete(req);
            return DWORD(ERROR_SUCCESS);
        }
        return Request(req, "/admin/", nullptr);
    });
}

DWORD CIppServer::DeletePrinter(const std::string& queue)
{
    return Call(
        [&] { return Request(NewRequest(IPP_OP_CUPS_DELETE_PRINTER, queue), "/admin/", nullptr); });
}

DWORD CIppServer::AddPrinterCopy(const PrinterData& info)
{
    std::string name = info.PrinterName.value_or(std::string());
    auto slash = name.rfind('\\');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (!CIppName::IsValidQueue(name))
        return ERROR_INVALID_PRINTER_NAME;
    return Call([&] {
        // An existing queue is never modified by an add.
        PrinterData existing;
        DWORD e = ReadPrinterRecord(name, name, existing);
        if (e == ERROR_SUCCESS)
            return DWORD(ERROR_PRINTER_ALREADY_EXISTS);
        if (e != ERROR_INVALID_PRINTER_NAME)
            return e;
        // The source: a queue of this server with the same driver and device.
        ipp_t* req = NewRequest(IPP_OP_CUPS_GET_PRINTERS, std::string());
        const char* names[] = {"printer-name", "device-uri", "printer-make-and-model"};
        AddRequested(req, names, 3);
        ipp_t* resp = nullptr;
        e = Request(req, "/", &resp);
        if (e != ERROR_SUCCESS)
            return e;
        std::string source, device;
        for (const CIppRecords& g : CIppRecords::Groups(resp, IPP_TAG_PRINTER)) {
            std::string uri = g.String("device-uri");
            if (g.OptionalString("printer-make-and-model") == info.DriverName &&
                (!info.PortName || CIppRecords::WithoutPassword(uri) == *info.PortName)) {
                source = g.String("printer-name");
                device = uri;
                break;
            }
        }
        ippDelete(resp);
        if (source.empty())
            return DWORD(ERROR_UNKNOWN_PRINTER_DRIVER);
        // Its driver description, when it has one (a raw queue has none).
        char ppd[] = "/tmp/presslet-ppd-XXXXXX";
        int fd = mkstemp(ppd);
        bool havePpd = false;
        if (fd >= 0) {
            std::string resource = CIppName::PrinterResource(source) + ".ppd";
            m_nAuthTries = 0;
            if (Connect())
                havePpd = cupsGetFd(m_http, resource.c_str(), fd) == HTTP_STATUS_OK;
            close(fd);
        }
        req = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
        ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.c_str());
        if (info.Comment)
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                         info.Comment->c_str());
        if (info.Location)
            ippAddString(req, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                         info.Location->c_str());
        bool shared = (info.ShareName && !info.ShareName->empty()) ||
                      (info.Attributes & PRINTER_ATTRIBUTE_SHARED);
        ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-shared", shared ? 1 : 0);
        ippAddBoolean(req, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(req, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        e = Request(req, "/admin/", nullptr, nullptr, havePpd ? ppd : nullptr);
        if (fd >= 0)
            unlink(ppd);
        return e;
    });
}

DWORD CIppServer::SetJob(const std::string& queue, DWORD jobId, DWORD level, const JobData* info,
                         DWORD command)
{
    return Call([&]() -> DWORD {
        JobData cur;
        std::string key;
        int prio = 50;
        DWORD e = ReadJobRecord(jobId, cur, key, prio);
        if (e != ERROR_SUCCESS)
            return e;
        if (key != Lower(queue))
            return ERROR_INVALID_PARAMETER;
        auto jobRequest = [&](ipp_op_t op) {
            ipp_t* req = NewRequest(op, queue);
            ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id",
                          static_cast<int>(jobId));
            return req;
        };
        if (level == 0) {
            ipp_t* req = nullptr;
            switch (command) {
            case JOB_CONTROL_PAUSE:
                req = jobRequest(IPP_OP_HOLD_JOB);
                break;
            case JOB_CONTROL_RESUME:
                req = jobRequest(IPP_OP_RELEASE_JOB);
                break;
            case JOB_CONTROL_CANCEL:
                req = jobRequest(IPP_OP_CANCEL_JOB);
                break;
            case JOB_CONTROL_DELETE:
                req = jobRequest(IPP_OP_CANCEL_JOB);
                ippAddBoolean(req, IPP_TAG_OPERATION, "purge-job", 1);
                break;
            case JOB_CONTROL_RESTART:
                req = jobRequest(IPP_OP_RESTART_JOB);
                break;
            default:
                return ERROR_INVALID_PARAMETER;
            }
            return Request(req, "/jobs/", nullptr);
        }
        if (level != 2 || !info)
            return ERROR_INVALID_LEVEL;
        // Only what changed is sent; what IPP cannot change is refused whole,
        // before anything is applied.
        if (info->NotifyName != cur.NotifyName || info->UserName != cur.UserName ||
            info->MachineName != cur.MachineName || info->Datatype != cur.Datatype ||
            info->PrintProcessor != cur.PrintProcessor || info->Parameters != cur.Parameters ||
            info->DriverName != cur.DriverName)
            return ERROR_NOT_SUPPORTED;
        if (info->Position != JOB_POSITION_UNSPECIFIED) {
            DWORD pos = Position(key, jobId);
            if (info->Position != pos)
                return ERROR_NOT_SUPPORTED;
        }
        if (info->Priority != 0 && (info->Priority < MIN_PRIORITY || info->Priority > MAX_PRIORITY))
            return ERROR_INVALID_PARAMETER;
        if (info->StartTime >= 24 * 60 || info->UntilTime >= 24 * 60)
            return ERROR_INVALID_PARAMETER;
        ipp_t* req = jobRequest(IPP_OP_SET_JOB_ATTRIBUTES);
        bool any = false;
        if (info->Priority != 0 && info->Priority != cur.Priority) {
            ippAddInteger(req, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority",
                          CIppStatusMap::PriorityToIpp(info->Priority));
            any = true;
        }
        if (info->Document && info->Document != cur.Document) {
            ippAddString(req, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                         info->Document->c_str());
            any = true;
        }
        if (info->StartTime != cur.StartTime || info->UntilTime != cur.UntilTime) {
            // IPP knows the start of the window only; an empty window
            // (start equal to until) means no hold.
            // A time of day is a name to IPP, "no-hold" a keyword.
            char when[16] = "no-hold";
            ipp_tag_t tag = IPP_TAG_KEYWORD;
            if (info->StartTime != info->UntilTime) {
                std::snprintf(when, sizeof when, "%02u:%02u", info->StartTime / 60,
                              info->StartTime % 60);
                tag = IPP_TAG_NAME;
            }
            ippAddString(req, IPP_TAG_JOB, tag, "job-hold-until", nullptr, when);
            any = true;
        }
        if (!any) {
            ippDelete(req);
            return ERROR_SUCCESS;
        }
        return Request(req, "/jobs/", nullptr);
    });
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
            PrinterData p;
            e = ReadPrinterRecord(queue, queue, p);
        } else {
            ipp_t* req = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, std::string());
            const char* names[] = {"printer-name"};
            AddRequested(req, names, 1);
            e = Request(req, "/", nullptr);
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
        return ERROR_SUCCESS;
    });
}

// ---------------------------------------------------------------------------
// Watches and the subscription

void CIppServer::AddWatch(const std::string& queue, const std::string& openName,
                          const std::shared_ptr<CNotifyChannel>& channel)
{
    const std::string key = Lower(queue);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_watches[key].push_back(Watch{openName, channel});
        ++m_nWatches;
        m_bWatchChanged = true;
    }
    m_cv.notify_all();
    // No state is read here: the first event of a printer nobody has read
    // through this server reports every field, later ones what changed.
}

void CIppServer::RemoveWatch(const std::string& queue,
                             const std::shared_ptr<CNotifyChannel>& channel)
{
    const std::string key = Lower(queue);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_watches.find(key);
        if (it == m_watches.end())
            return;
        auto& v = it->second;
        for (auto w = v.begin(); w != v.end(); ++w) {
            if (w->channel == channel) {
                v.erase(w);
                --m_nWatches;
                break;
            }
        }
        if (v.empty())
            m_watches.erase(it);
        m_bWatchChanged = true;
    }
    m_cv.notify_all();
    // What was kept for a printer nobody watches any more goes stale.
    Post([this, key] {
        if (!WatchesOf(key).empty())
            return;
        m_printers.erase(key);
        m_order.erase(key);
        for (auto it = m_jobs.begin(); it != m_jobs.end();)
            it = it->second.queueKey == key ? m_jobs.erase(it) : std::next(it);
    });
}

size_t CIppServer::WatchCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWatches;
}

std::vector<CIppServer::Watch> CIppServer::WatchesOf(const std::string& queueKey) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_watches.find(queueKey);
    return it == m_watches.end() ? std::vector<Watch>() : it->second;
}

bool CIppServer::Subscribe()
{
    ipp_t* req = NewRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS, std::string());
    ippAddString(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr,
                 "ippget");
    ippAddStrings(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  static_cast<int>(sizeof kEvents / sizeof kEvents[0]), nullptr, kEvents);
    ippAddInteger(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                  m_options.nLeaseSeconds);
    ipp_t* resp = nullptr;
    if (Request(req, "/", &resp) != ERROR_SUCCESS)
        return false;
    int id = 0;
    for (ipp_attribute_t* a = ippFirstAttribute(resp); a; a = ippNextAttribute(resp)) {
        const char* n = ippGetName(a);
        if (n && !std::strcmp(n, "notify-subscription-id")) {
            id = ippGetInteger(a, 0);
            break;
        }
    }
    ippDelete(resp);
    if (id <= 0)
        return false;
    m_nSubId = id;
    m_nSubIdShared = id;
    m_nNextSeq = 1;
    ++m_nSubsCreated;
    m_tRenew = Clock::now() + std::chrono::seconds(std::max(1, m_options.nLeaseSeconds / 3));
    return true;
}

void CIppServer::CancelSubscription()
{
    if (m_nSubId == 0)
        return;
    ipp_t* req = NewRequest(IPP_OP_CANCEL_SUBSCRIPTION, std::string());
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_nSubId);
    Request(req, "/", nullptr);
    m_nSubId = 0;
    m_nSubIdShared = 0;
    m_printers.clear();
    m_jobs.clear();
    m_order.clear();
}

void CIppServer::Poll()
{
    if (WatchCount() == 0) {
        CancelSubscription();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bDown &&
            Clock::now() - m_tLastAttempt < std::chrono::milliseconds(m_options.dwRetryMs))
            return;
    }
    if (m_bRecovered) {
        // Back after it stopped answering: whether cupsd restarted, kept the
        // subscription or brought an older copy of it back, a fresh one has
        // numbers this side knows. Everyone refreshes.
        m_bRecovered = false;
        CancelSubscription();
        m_bLostEvents = true;
    }
    if (m_nSubId == 0) {
        if (!Subscribe())
            return;
        if (m_bLostEvents) {
            m_bLostEvents = false;
            PostDiscardedAll();
        }
    }
    if (Clock::now() >= m_tRenew) {
        ipp_t* req = NewRequest(IPP_OP_RENEW_SUBSCRIPTION, std::string());
        ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", m_nSubId);
        ippAddInteger(req, IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration",
                      m_options.nLeaseSeconds);
        int st = 0;
        DWORD e = Request(req, "/", nullptr, &st);
        if (st == IPP_STATUS_ERROR_NOT_FOUND) {
            m_nSubId = 0;
            m_nSubIdShared = 0;
            m_bLostEvents = true;
            return;
        }
        if (e == ERROR_SUCCESS)
            ++m_nRenewals;
        if (e == ERROR_SUCCESS)
            m_tRenew =
                Clock::now() + std::chrono::seconds(std::max(1, m_options.nLeaseSeconds / 3));
    }
    ipp_t* req = NewRequest(IPP_OP_GET_NOTIFICATIONS, std::string());
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", m_nSubId);
    ippAddInteger(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", m_nNextSeq);
    ipp_t* resp = nullptr;
    int st = 0;
    DWORD e = Request(req, "/", &resp, &st);
    if (st == IPP_STATUS_ERROR_NOT_FOUND) {
        // The server forgot the subscription (it restarted, or the lease
        // ran out): subscribe again, and everyone refreshes.
        m_nSubId = 0;
        m_nSubIdShared = 0;
        m_bLostEvents = true;
        return;
    }
    if (e == RPC_S_SERVER_UNAVAILABLE) {
        // The subscription is kept: cupsd keeps it (and its numbers) across
        // a restart, or says it is gone once it answers again. Everyone
        // refreshes when it does.
        return;
    }
    if (e != ERROR_SUCCESS || !resp)
        return;
    HandleEvents(resp);
    ippDelete(resp);
}

void CIppServer::HandleEvents(ipp_t* response)
{
    struct JobToRead {
        std::string key;
        DWORD bits;
    };
    std::map<DWORD, JobToRead> jobsToRead;
    std::vector<DWORD> jobOrder;
    std::set<std::string> printersToRead;
    std::map<std::string, int> countDelta;
    bool gap = false;
    auto wants = [&](const std::string& key, WORD type) {
        for (const Watch& w : WatchesOf(key))
            if (w.channel->WantsType(type))
                return true;
        return false;
    };
    for (const CIppRecords& ev : CIppRecords::Groups(response, IPP_TAG_EVENT_NOTIFICATION)) {
        int seq = ev.Integer("notify-sequence-number");
        // Asked from m_nNextSeq on, cupsd never sends older events: a lower
        // number means the numbering started again, a higher one that it
        // dropped events we never saw.
        if (seq != m_nNextSeq)
            gap = true;
        m_nNextSeq = seq + 1;
        if (gap)
            continue;
        std::string event = ev.String("notify-subscribed-event");
        std::string name = ev.String("printer-name");
        if (name.empty())
            name = CIppRecords::QueueFromUri(ev.String("notify-printer-uri"));
        const std::string key = Lower(name);
        bool isJob = event.compare(0, 4, "job-") == 0;
        if (isJob) {
            DWORD id = static_cast<DWORD>(std::max(0, ev.Integer("notify-job-id")));
            int state = ev.Integer("job-state", 3);
            if (id == 0)
                continue;
            if (WatchesOf(key).empty()) {
                if (CIppStatusMap::IsFinished(state))
                    ForgetJob(id);
                continue;
            }
            // The job count follows from the events themselves: a new job
            // adds one, a job seen finished for the first time takes one
            // away, a finished job that comes back (restart) adds one.
            if (wants(key, PRINTER_NOTIFY_TYPE)) {
                bool finished = CIppStatusMap::IsFinished(state);
                if (m_finishedCounted.size() > 20000)
                    m_finishedCounted.clear();
                if (event == "job-created" && !finished)
                    ++countDelta[key];
                else if (finished && m_finishedCounted.insert(id).second)
                    --countDelta[key];
                else if (!finished && m_finishedCounted.erase(id))
                    ++countDelta[key];
            }
            if (!wants(key, JOB_NOTIFY_TYPE))
                continue;
            auto known = m_jobs.find(id);
            if (CIppStatusMap::IsFinished(state)) {
                // Gone from the queue: the event says all there is to say.
                jobsToRead.erase(id);
                JobData j;
                if (known != m_jobs.end()) {
                    j = known->second.data;
                } else {
                    j.JobId = id;
                    j.PrinterName = name;
                }
                j.Status = CIppStatusMap::JobStatus(state, ev.Strings("job-state-reasons"));
                if (known == m_jobs.end())
                    PostGoneJob(key, j);
                else
                    PostJob(key, j, false, PRINTER_CHANGE_DELETE_JOB);
                ForgetJob(id);
                continue;
            }
            if (event == "job-progress" && known != m_jobs.end()) {
                JobData j = known->second.data;
                int done = ev.Integer("job-impressions-completed", -1);
                if (done >= 0)
                    j.PagesPrinted = static_cast<DWORD>(done);
                PostJob(key, j, false, PRINTER_CHANGE_WRITE_JOB);
                continue;
            }
            DWORD bits = event == "job-created" ? PRINTER_CHANGE_ADD_JOB : PRINTER_CHANGE_SET_JOB;
            auto [it, inserted] = jobsToRead.emplace(id, JobToRead{key, bits});
            if (inserted)
                jobOrder.push_back(id);
            else
                it->second.bits |= bits;
        } else if (event.compare(0, 8, "printer-") == 0) {
            // Printer channels want the printer; job channels (an error
            // trap) want what it means for the job it prints.
            if (WatchesOf(key).empty())
                continue;
            // The reasons an event carries can lag behind the state it
            // reports; the printer is read once per tick instead.
            printersToRead.insert(key);
        }
    }
    if (gap) {
        PostDiscardedAll();
        return;
    }
    // Each job an event named is read once, whatever the number of events.
    for (DWORD id : jobOrder) {
        auto wanted = jobsToRead.find(id);
        if (wanted == jobsToRead.end())
            continue; // it ended in the same batch; already told
        const JobToRead& r = wanted->second;
        JobData j;
        std::string key;
        int prio = 50;
        DWORD e = ReadJobRecord(id, j, key, prio);
        if (e == RPC_S_SERVER_UNAVAILABLE)
            return;
        if (e != ERROR_SUCCESS) {
            auto known = m_jobs.find(id);
            if (known != m_jobs.end()) {
                JobData gone = known->second.data;
                gone.Status |= JOB_STATUS_DELETED;
                PostJob(r.key, gone, false, PRINTER_CHANGE_DELETE_JOB);
                ForgetJob(id);
            }
            continue;
        }
        if (key.empty())
            key = r.key;
        bool isNew = m_jobs.find(id) == m_jobs.end();
        if (j.Status & JOB_STATUS_DELETED) {
            if (isNew)
                PostGoneJob(key, j);
            else
                PostJob(key, j, false, PRINTER_CHANGE_DELETE_JOB);
            ForgetJob(id);
            continue;
        }
        if (auto q = m_order.find(key); q != m_order.end())
            q->second[id] = prio;
        j.Position = Position(key, id);
        PostJob(key, j, isNew, r.bits);
        auto known = m_jobs.find(id);
        if (known != m_jobs.end())
            known->second.data = j;
        NoteJob(key, j, prio);
    }
    // Job counts moved by job events alone, with no printer read; a printer
    // nobody has read yet is read once.
    for (const auto& [key, delta] : countDelta) {
        if (delta == 0 || printersToRead.count(key))
            continue;
        auto cached = m_printers.find(key);
        if (cached == m_printers.end()) {
            printersToRead.insert(key);
            continue;
        }
        PrinterData p = cached->second;
        long long n = static_cast<long long>(p.cJobs) + delta;
        p.cJobs = n > 0 ? static_cast<DWORD>(n) : 0;
        PostPrinter(key, p, PRINTER_CHANGE_SET_PRINTER);
    }
    for (const std::string& key : printersToRead) {
        auto watches = WatchesOf(key);
        if (watches.empty())
            continue;
        PrinterData p;
        auto cached = m_printers.find(key);
        std::string openName = watches.front().openName;
        auto sep = openName.rfind('\\');
        DWORD e = ReadPrinterRecord(sep == std::string::npos ? openName : openName.substr(sep + 1),
                                    openName, p);
        if (e == RPC_S_SERVER_UNAVAILABLE)
            return;
        if (e == ERROR_INVALID_PRINTER_NAME && cached != m_printers.end()) {
            p = cached->second;
            p.Status |= PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PENDING_DELETION;
            PostPrinter(key, p, PRINTER_CHANGE_DELETE_PRINTER);
            continue;
        }
        if (e != ERROR_SUCCESS)
            continue;
        if (wants(key, PRINTER_NOTIFY_TYPE))
            PostPrinter(key, p, PRINTER_CHANGE_SET_PRINTER);
        if (!wants(key, JOB_NOTIFY_TYPE))
            continue;
        std::vector<JobData> printing;
        for (const auto& [id, entry] : m_jobs)
            if (entry.queueKey == key && (entry.data.Status & JOB_STATUS_PRINTING))
                printing.push_back(entry.data);
        for (JobData j : printing) {
            j.Status = (j.Status & ~CIppStatusMap::PrinterDerivedJobBits()) |
                       CIppStatusMap::JobStatusFromPrinter(p.Status);
            PostJob(key, j, false, PRINTER_CHANGE_SET_JOB);
        }
    }
}

void CIppServer::PostPrinter(const std::string& queueKey, const PrinterData& now, DWORD changeBits)
{
    auto cached = m_printers.find(queueKey);
    bool had = cached != m_printers.end();
    PrinterData before = had ? cached->second : PrinterData();
    m_printers[queueKey] = now;
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(PRINTER_NOTIFY_TYPE))
            continue;
        PrinterData a = now, b = before;
        a.PrinterName = b.PrinterName = w.openName;
        std::string server = ServerPart(w.openName);
        a.ServerName = b.ServerName = server.empty() ? OptString() : OptString(server);
        PostChangedFields(*ch, PRINTER_NOTIFY_TYPE, changeBits, a, had ? &b : nullptr,
                          PrinterFieldItem);
    }
}

void CIppServer::PostJob(const std::string& queueKey, const JobData& now, bool isNew,
                         DWORD changeBits)
{
    auto known = m_jobs.find(now.JobId);
    bool had = !isNew && known != m_jobs.end();
    JobData before = had ? known->second.data : JobData();
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & changeBits) || !ch->WantsType(JOB_NOTIFY_TYPE))
            continue;
        // A job seen for the first time is reported whole, its status first.
        PostChangedFields(*ch, JOB_NOTIFY_TYPE, changeBits, now, had ? &before : nullptr,
                          JobFieldItem);
    }
    if (known != m_jobs.end())
        known->second.data = now;
}

void CIppServer::PostGoneJob(const std::string& queueKey, const JobData& job)
{
    // A job that ended before anyone here knew it: only its status, which
    // says it is gone, so that no one takes it for a new job.
    for (const Watch& w : WatchesOf(queueKey)) {
        const auto& ch = w.channel;
        if ((ch->Filter() & PRINTER_CHANGE_DELETE_JOB) &&
            ch->Wants(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_STATUS))
            ch->Post(PRINTER_CHANGE_DELETE_JOB, {JobFieldItem(job, JOB_NOTIFY_FIELD_STATUS)});
    }
}

void CIppServer::PostDiscardedAll()
{
    std::vector<std::shared_ptr<CNotifyChannel>> channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, v] : m_watches)
            for (const Watch& w : v)
                channels.push_back(w.channel);
    }
    // What we knew may be stale now; the refresh that follows reads it anew.
    m_printers.clear();
    m_jobs.clear();
    m_order.clear();
    for (const auto& ch : channels)
        ch->PostDiscarded();
}

void CIppServer::MarkDown()
{
    std::vector<std::pair<std::string, Watch>> all;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, v] : m_watches)
            for (const Watch& w : v)
                all.emplace_back(key, w);
    }
    for (const auto& [key, w] : all) {
        const auto& ch = w.channel;
        if (!(ch->Filter() & PRINTER_CHANGE_SET_PRINTER) ||
            !ch->Wants(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS))
            continue;
        DWORD status = PRINTER_STATUS_NOT_AVAILABLE;
        auto cached = m_printers.find(key);
        if (cached != m_printers.end())
            status |= cached->second.Status;
        ch->Post(PRINTER_CHANGE_SET_PRINTER,
                 {NotifyItem::Number(PRINTER_NOTIFY_TYPE, PRINTER_NOTIFY_FIELD_STATUS, 0, status)});
    }
    for (auto& [key, p] : m_printers)
        p.Status |= PRINTER_STATUS_NOT_AVAILABLE;
}

} // namespace presslet::spooler::ipp
