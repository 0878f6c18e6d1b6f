// SPDX-License-Identifier: Apache-2.0
#include "tests/support/ScriptedIppServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <strings.h>

namespace presslet::test {

namespace {

// Read position over a body held in memory, for ReadFromString. The string is only pointed to, so
// it must outlive the ippReadIO call that uses it.
struct ReadBuffer {
    const std::string* data;
    size_t at = 0;
};

// Read callback for ippReadIO. It hands out at most what is left and returns 0 once the body is
// used up, so a message cut short ends the decoding instead of blocking.
ssize_t ReadFromString(void* src, ipp_uchar_t* buffer, size_t bytes)
{
    auto* b = static_cast<ReadBuffer*>(src);
    size_t n = std::min(bytes, b->data->size() - b->at);
    std::memcpy(buffer, b->data->data() + b->at, n);
    b->at += n;
    return static_cast<ssize_t>(n);
}

ssize_t WriteToString(void* dst, ipp_uchar_t* buffer, size_t bytes)
{
    static_cast<std::string*>(dst)->append(reinterpret_cast<const char*>(buffer), bytes);
    return static_cast<ssize_t>(bytes);
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a write to a closed connection into an error return; otherwise SIGPIPE would end the whole
// test process.
bool SendAll(int fd, const std::string& s)
{
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Reads from the connection into buf until it holds at least want bytes.
bool Fill(int fd, std::string& buf, size_t want)
{
    char chunk[65536];
    while (buf.size() < want) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        // buf may end up holding more than want. The surplus belongs to what follows, so callers
        // erase only what they have used and pass the same buf on.
        buf.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// Takes one CRLF-ended line out of buf, without its ending. False means the connection ended
// first, which callers must tell apart from an empty line.
bool ReadLine(int fd, std::string& buf, std::string& line)
{
    for (;;) {
        auto eol = buf.find("\r\n");
        if (eol != std::string::npos) {
            line = buf.substr(0, eol);
            buf.erase(0, eol + 2);
            return true;
        }
        // Asks for at least one more byte than is there. The search then starts over from the
        // front, so a CR and LF that arrive in two reads are still found as a pair.
        if (!Fill(fd, buf, buf.size() + 1))
            return false;
    }
}

std::string QueueOf(const std::string& resourceOrUri)
{
    auto at = resourceOrUri.find("/printers/");
    if (at == std::string::npos)
        return std::string();
    return resourceOrUri.substr(at + 10);
}

// IPP_TAG_ZERO matches the attribute whatever its value type, so a name, keyword or URI will do.
// The pointer belongs to the message and is valid only while that lives; null means the attribute
// is absent.
const char* AttrString(ipp_t* m, const char* name)
{
    ipp_attribute_t* a = ippFindAttribute(m, name, IPP_TAG_ZERO);
    return a ? ippGetString(a, 0, nullptr) : nullptr;
}

int AttrInteger(ipp_t* m, const char* name, int def)
{
    ipp_attribute_t* a = ippFindAttribute(m, name, IPP_TAG_INTEGER);
    return a ? ippGetInteger(a, 0) : def;
}

} // namespace

CScriptedIppServer::CScriptedIppServer(Script script) : m_script(std::move(script))
{
    // The port is left at 0, so the system picks a free one and getsockname reads it back;
    // parallel test runs do not collide. If a step fails, m_nPort stays 0. Listening begins before
    // the constructor returns, so a client may connect at once.
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_fd, 64) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        m_nPort = ntohs(a.sin_port);
    m_accept = std::thread([this] { AcceptMain(); });
}

CScriptedIppServer::~CScriptedIppServer()
{
    Stop();
}

std::string CScriptedIppServer::Address() const
{
    return "127.0.0.1:" + std::to_string(m_nPort);
}

std::string CScriptedIppServer::PrinterName(const std::string& queue) const
{
    return "\\\\" + Address() + "\\" + queue;
}

void CScriptedIppServer::Stop()
{
    // Only the first call does the work, so the destructor may follow an explicit Stop. The flag
    // is set before any socket is shut down, because AcceptMain and Send check it.
    if (m_bStop.exchange(true))
        return;
    shutdown(m_fd, SHUT_RDWR); // wakes the accepting thread
    // The accepting thread is joined before the connections are collected, so no new one can be
    // added after the swap below.
    if (m_accept.joinable())
        m_accept.join();
    close(m_fd);
    std::vector<std::thread> threads;
    {
        // Shutting the sockets down wakes threads blocked in recv or send. The threads are moved
        // out and joined after the lock is released, because each one takes m_mutex on its way out
        // and would deadlock against a join made under it. A thread sleeping for pauseMs is waited
        // for.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_connectionFds)
            shutdown(fd, SHUT_RDWR);
        threads.swap(m_connections);
    }
    for (auto& t : threads)
        t.join();
}

int CScriptedIppServer::Count(ipp_op_t op) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_counts.find(op);
    return it == m_counts.end() ? 0 : it->second;
}

void CScriptedIppServer::AddQueue(const std::string& name, int jobs, int firstId)
{
    Queue q;
    q.name = name;
    // Ids run upward without gaps: 3 jobs from firstId 5 are 5, 6 and 7.
    for (int i = 0; i < jobs; ++i)
        q.jobs.push_back(firstId + i);
    std::lock_guard<std::mutex> lock(m_mutex);
    // May move the existing queues in memory, so pointers from FindQueue hold only while m_mutex
    // stays locked.
    m_queues.push_back(std::move(q));
}

void CScriptedIppServer::SetEvents(EventProducer producer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events = std::move(producer);
}

void CScriptedIppServer::AcceptMain()
{
    for (;;) {
        int c = accept(m_fd, nullptr, nullptr);
        if (c < 0)
            return;
        // The flag check and the registration happen under one lock. The thread object of a
        // finished connection stays in m_connections until Stop joins it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStop) {
            close(c);
            return;
        }
        m_connectionFds.push_back(c);
        m_connections.emplace_back([this, c] { ServeConnection(c); });
    }
}

bool CScriptedIppServer::Send(int fd, const std::string& data)
{
    // Read once per call, so a new rate applies from the next piece sent, not in the middle of
    // one.
    const size_t rate = m_nBytesPerSecond;
    if (rate == 0)
        return SendAll(fd, data);
    // A twentieth of a second's worth at a time.
    const size_t step = std::max<size_t>(1, rate / 20);
    // At 1000 bytes per second step is 50, sent every 50 ms. The lower bound of 1 matters because
    // a step of 0 would never advance. Checking m_bStop at each step lets Stop end a slow answer
    // early.
    for (size_t at = 0; at < data.size(); at += step) {
        if (m_bStop || !SendAll(fd, data.substr(at, step)))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Serves one connection on its own thread, one request per round: request line, headers, body,
// decoding, script, answer. buf lives across the rounds, so bytes of the next request that came in
// early are kept.
void CScriptedIppServer::ServeConnection(int fd)
{
    std::string buf;
    for (;;) {
        std::string line;
        if (!ReadLine(fd, buf, line))
            break;
        std::string resource;
        {
            // The resource is the middle word: "POST /printers/q HTTP/1.1" gives "/printers/q". A
            // line without two spaces leaves it empty.
            auto sp = line.find(' ');
            auto sp2 = line.find(' ', sp + 1);
            if (sp != std::string::npos && sp2 != std::string::npos)
                resource = line.substr(sp + 1, sp2 - sp - 1);
        }
        size_t length = 0;
        bool chunked = false, expect = false, ok = true;
        // An empty line ends the headers, while ok turns false only when the connection ends.
        while ((ok = ReadLine(fd, buf, line)) && !line.empty()) {
            auto colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (!strcasecmp(name.c_str(), "Content-Length"))
                length = std::strtoul(value.c_str(), nullptr, 10);
            else if (!strcasecmp(name.c_str(), "Transfer-Encoding") &&
                     !strcasecmp(value.c_str(), "chunked"))
                chunked = true;
            else if (!strcasecmp(name.c_str(), "Expect"))
                expect = true;
        }
        if (!ok)
            break;
        // A client that sends Expect may hold its body back until it sees this interim answer, so
        // it has to go out before the body is read.
        if (expect && !SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            break;
        std::string body;
        if (chunked) {
            for (;;) {
                if (!ReadLine(fd, buf, line))
                    return;
                // Chunk sizes are hexadecimal: "1a" means 26 bytes of data, so 28 are awaited with
                // the CRLF behind them. The last chunk has size 0, and its two bytes are the blank
                // line that ends the body.
                size_t n = std::strtoul(line.c_str(), nullptr, 16);
                if (!Fill(fd, buf, n + 2))
                    return;
                body.append(buf, 0, n);
                buf.erase(0, n + 2);
                if (n == 0)
                    break;
            }
        } else {
            if (!Fill(fd, buf, length))
                break;
            body = buf.substr(0, length);
            buf.erase(0, length);
        }
        IppMessagePtr request(ippNew());
        ReadBuffer rb{&body};
        // IPP_STATE_DATA means the attributes were read to their end; document data behind them is
        // ignored. Anything else drops the connection without an answer, and the request is not
        // counted.
        if (ippReadIO(&rb, ReadFromString, 1, nullptr, request.get()) != IPP_STATE_DATA)
            break;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[ippGetOperation(request.get())];
        }
        // The script runs without m_mutex, so it may itself call DefaultReply or Count, which take
        // it. Several connections can be in the script at once, so state it shares needs its own
        // guard.
        ScriptedReply reply =
            m_script ? m_script(request.get(), resource) : DefaultReply(request.get(), resource);
        if (reply.silent) {
            // Keep the connection open and unanswered until the client or
            // Stop ends it.
            char c;
            while (recv(fd, &c, 1, 0) > 0) {
            }
            break;
        }
        // rawBody wins over ipp when both are set; with neither, the body is empty.
        std::string payload =
            reply.rawBody.empty() && reply.ipp ? Encode(reply.ipp.get()) : reply.rawBody;
        // The announced length may differ from what is sent. Announcing 100 for a body of 40
        // leaves the client waiting for 60 bytes, or seeing a cut-off answer when closeAfter is
        // set.
        size_t announced = reply.contentLength ? reply.contentLength : payload.size();
        std::string head = reply.statusLine.empty()
                               ? "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                               : reply.statusLine + "\r\nContent-Type: text/html\r\n";
        head += "Content-Length: " + std::to_string(announced) + "\r\n";
        if (reply.closeAfter)
            head += "Connection: close\r\n";
        head += "\r\n";
        if (reply.pauseMs > 0) {
            // Clamped, so a pauseAfter beyond the body sends all of it before the pause. With
            // pauseAfter 8 and a body of 200, the headers and 8 bytes go first and 192 follow;
            // clearing head keeps the headers from going out twice.
            const size_t first = std::min(reply.pauseAfter, payload.size());
            if (!Send(fd, head + payload.substr(0, first)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
            head.clear();
            payload.erase(0, first);
        }
        if (!Send(fd, head + payload) || reply.closeAfter)
            break;
    }
    shutdown(fd, SHUT_RDWR);
    // The descriptor leaves the list and is closed under one lock. Otherwise Stop could shut down
    // a number the system had already given to another socket.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectionFds.erase(std::remove(m_connectionFds.begin(), m_connectionFds.end(), fd),
                          m_connectionFds.end());
    close(fd);
}

IppMessagePtr CScriptedIppServer::Response(ipp_t* request, ipp_status_t status)
{
    // ippNewResponse takes the request id over from the request, which is how the client matches
    // the answer to its question.
    IppMessagePtr r(ippNewResponse(request));
    ippSetStatusCode(r.get(), status);
    return r;
}

std::string CScriptedIppServer::Encode(ipp_t* message)
{
    std::string out;
    // ippWriteIO continues from the message's state, so it is set back to idle to have the header
    // and all attributes written, even if the message was written before.
    ippSetState(message, IPP_STATE_IDLE);
    ippWriteIO(&out, WriteToString, 1, nullptr, message);
    return out;
}

// Compares names without regard to case and returns null when none fits. The caller must hold
// m_mutex for as long as it uses the pointer.
const CScriptedIppServer::Queue* CScriptedIppServer::FindQueue(const std::string& s) const
{
    std::string name = QueueOf(s);
    for (const Queue& q : m_queues)
        if (!strcasecmp(q.name.c_str(), name.c_str()))
            return &q;
    return nullptr;
}

void CScriptedIppServer::AddPrinterGroup(ipp_t* r, const Queue& q) const
{
    // The separator starts a new group. Without it, the attributes of several printers in one
    // answer would run together into a single group.
    ippAddSeparator(r);
    std::string uri = "ipp://" + Address() + "/printers/" + q.name;
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, q.name.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr, uri.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, q.name.c_str());
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr, "test bench");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Scripted");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "queued-job-count",
                  static_cast<int>(q.jobs.size()));
    ippAddBoolean(r, IPP_TAG_PRINTER, "printer-is-shared", 0);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", 0);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "job-priority-default", 50);
}

void CScriptedIppServer::AddJobGroup(ipp_t* r, const Queue& q, int id) const
{
    ippAddSeparator(r);
    std::string uri = "ipp://" + Address() + "/printers/" + q.name;
    std::string name = "document " + std::to_string(id) + ".txt";
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-user-name", nullptr, "tester");
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_NAME, "job-originating-host-name", nullptr, "localhost");
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-state-reasons", nullptr,
                 "job-hold-until-specified");
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority", 50);
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-k-octets", 1);
    // Grows with the id, so jobs have distinct creation times in id order: job 5 gets 1700000005.
    ippAddInteger(r, IPP_TAG_JOB, IPP_TAG_INTEGER, "time-at-creation", 1700000000 + id);
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_URI, "job-printer-uri", nullptr, uri.c_str());
    ippAddString(r, IPP_TAG_JOB, IPP_TAG_MIMETYPE, "document-format", nullptr, "text/plain");
}

void CScriptedIppServer::AddJobEvent(ipp_t* r, int sequence, const std::string& queue, int jobId,
                                     int jobState)
{
    ippAddSeparator(r);
    // The same id that DefaultReply hands out for a new subscription, so a client can match the
    // event to its own.
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-subscription-id", 1);
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-sequence-number",
                  sequence);
    ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "notify-subscribed-event", nullptr,
                 "job-state-changed");
    ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_NAME, "printer-name", nullptr,
                 queue.c_str());
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_INTEGER, "notify-job-id", jobId);
    ippAddInteger(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_ENUM, "job-state", jobState);
    ippAddString(r, IPP_TAG_EVENT_NOTIFICATION, IPP_TAG_KEYWORD, "job-state-reasons", nullptr,
                 "none");
}

ScriptedReply CScriptedIppServer::DefaultReply(ipp_t* request, const std::string& resource)
{
    ScriptedReply reply;
    const char* uri = AttrString(request, "printer-uri");
    // The printer-uri of the message takes precedence; the HTTP resource counts only when that is
    // missing.
    std::string where = uri ? std::string(uri) : resource;
    // Held for the whole answer, which keeps Queue pointers valid. The event producer therefore
    // runs under it and must not call Count, AddQueue, SetEvents or DefaultReply, as the mutex is
    // not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (ippGetOperation(request)) {
    case IPP_OP_CUPS_GET_PRINTERS:
        reply.ipp = Response(request);
        for (const Queue& q : m_queues)
            AddPrinterGroup(reply.ipp.get(), q);
        break;
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
    case IPP_OP_CUPS_GET_DEFAULT: {
        const Queue* q = FindQueue(where);
        // Without a queue named, the default printer is the one added first; with no queues at all
        // the answer is not-found.
        if (!q && ippGetOperation(request) == IPP_OP_CUPS_GET_DEFAULT && !m_queues.empty())
            q = &m_queues.front();
        // A target such as "/" names no queue and gets a plain success without a printer group,
        // while "/printers/none" names an unknown one and gets not-found.
        if (!q && QueueOf(where).empty() && ippGetOperation(request) != IPP_OP_CUPS_GET_DEFAULT) {
            reply.ipp = Response(request); // the server itself
            break;
        }
        reply.ipp = Response(request, q ? IPP_STATUS_OK : IPP_STATUS_ERROR_NOT_FOUND);
        if (q)
            AddPrinterGroup(reply.ipp.get(), *q);
        break;
    }
    case IPP_OP_GET_JOBS: {
        reply.ipp = Response(request);
        // Null when the target names no known queue; jobs of all queues then pass.
        const Queue* only = FindQueue(where);
        std::set<int> ids;
        if (ipp_attribute_t* a = ippFindAttribute(request, "job-ids", IPP_TAG_INTEGER))
            for (int i = 0; i < ippGetCount(a); ++i)
                ids.insert(ippGetInteger(a, i));
        // As cupsd does: first-index counts every active job of the server,
        // before the queue is picked, and first-job-id is read without it.
        const int firstIndex = m_bHonoursIndex ? AttrInteger(request, "first-index", 1) : 1;
        // Looks at the request itself, not at m_bHonoursIndex. When that is off, a request with
        // first-index therefore has both starting points ignored and is answered from the first
        // job.
        const int firstId = ippFindAttribute(request, "first-index", IPP_TAG_INTEGER)
                                ? 1
                                : AttrInteger(request, "first-job-id", 1);
        // 0 stands for no limit, whether it was not asked for or is being ignored.
        const int limit = m_bHonoursLimit ? AttrInteger(request, "limit", 0) : 0;
        int count = 0, index = 0;
        for (const Queue& q : m_queues) {
            for (int id : q.jobs) {
                // index is raised first, so jobs of other queues count too. With A holding 1 to 3
                // and B holding 4 to 6, asking for B with first-index 5 skips four jobs and starts
                // at job 5; with limit 1 the answer is job 5 alone.
                if (++index < firstIndex || (only && only != &q))
                    continue;
                if (id < firstId || (!ids.empty() && !ids.count(id)))
                    continue;
                // Leaves only the inner loop, but count stays at the limit, so later queues add
                // nothing either.
                if (limit > 0 && count >= limit)
                    break;
                AddJobGroup(reply.ipp.get(), q, id);
                ++count;
            }
        }
        // Updated under m_mutex, so parallel answers cannot overwrite a higher value; the atomic
        // lets the test read it without the lock.
        if (count > m_nMostJobs)
            m_nMostJobs = count;
        break;
    }
    case IPP_OP_GET_JOB_ATTRIBUTES: {
        const char* juri = AttrString(request, "job-uri");
        // A job-uri ending in "/jobs/12" gives 12. Without one, job-id is used, or 0 if that is
        // missing too.
        int id = juri ? std::atoi(std::strrchr(juri, '/') + 1) : AttrInteger(request, "job-id", 0);
        // The search covers all queues, whatever printer the request names. It does not stop at a
        // match, so if two queues hold the same id, the one added later is reported.
        for (const Queue& q : m_queues)
            if (std::find(q.jobs.begin(), q.jobs.end(), id) != q.jobs.end()) {
                reply.ipp = Response(request);
                AddJobGroup(reply.ipp.get(), q, id);
            }
        if (!reply.ipp)
            reply.ipp = Response(request, IPP_STATUS_ERROR_NOT_FOUND);
        break;
    }
    case IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS:
        reply.ipp = Response(request);
        ippAddSeparator(reply.ipp.get());
        ippAddInteger(reply.ipp.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER,
                      "notify-subscription-id", 1);
        break;
    case IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES:
        reply.ipp = Response(request);
        ippAddSeparator(reply.ipp.get());
        ippAddInteger(reply.ipp.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER,
                      "notify-lease-duration", 600);
        break;
    case IPP_OP_RENEW_SUBSCRIPTION:
    case IPP_OP_CANCEL_SUBSCRIPTION:
        // Accepted for any subscription id, as no state is kept about subscriptions.
        reply.ipp = Response(request);
        break;
    case IPP_OP_GET_NOTIFICATIONS:
        reply.ipp = Response(request);
        // Without a producer the answer is a success holding no events. A request without a
        // sequence number asks from 1.
        if (m_events)
            m_events(AttrInteger(request, "notify-sequence-numbers", 1), reply.ipp.get());
        break;
    default:
        reply.ipp = Response(request, IPP_STATUS_ERROR_OPERATION_NOT_SUPPORTED);
        break;
    }
    return reply;
}

} // namespace presslet::test
