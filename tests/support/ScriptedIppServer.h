// SPDX-License-Identifier: Apache-2.0
// An IPP server of the tests' own on a loopback port: every request is
// decoded with libcups and handed to a script, which chooses the answer
// (a reply, bytes of its own, silence). The default script plays a small
// CUPS-like server: queues, held jobs, one subscription whose events the
// test hands out. For tests of how the backend copes with servers that
// answer wrongly.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace presslet::test {

struct IppDeleteMessage {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using IppMessagePtr = std::unique_ptr<ipp_t, IppDeleteMessage>;

// What one request gets.
struct ScriptedReply {
    IppMessagePtr ipp;        // sent whole with HTTP 200 (unless rawBody is set)
    std::string rawBody;      // or these bytes as the body of an HTTP 200
    size_t contentLength = 0; // with rawBody: the length announced (0: its own)
    // In place of "HTTP/1.1 200 OK": another status line and any headers
    // of its own (a refusal, with rawBody as its page).
    std::string statusLine;
    bool silent = false; // no answer at all; the connection stays open
    bool closeAfter = false;
    // The first pauseAfter bytes of the body go with the headers, the rest
    // pauseMs later (0: all at once).
    int pauseMs = 0;
    size_t pauseAfter = 0;
};

class CScriptedIppServer
{
public:
    using Script = std::function<ScriptedReply(ipp_t* request, const std::string& resource)>;

    // An empty script: the CUPS-like default below answers everything.
    explicit CScriptedIppServer(Script script = Script());
    ~CScriptedIppServer();
    CScriptedIppServer(const CScriptedIppServer&) = delete;
    CScriptedIppServer& operator=(const CScriptedIppServer&) = delete;

    int Port() const { return m_nPort; }
    // "127.0.0.1:port", for the backend; "\\127.0.0.1:port\q" for a queue.
    std::string Address() const;
    std::string PrinterName(const std::string& queue) const;
    // Ends every connection; later connections are refused.
    void Stop();

    // Requests seen so far of one operation.
    int Count(ipp_op_t op) const;

    // ---- the CUPS-like default ----
    // A queue with held jobs whose ids are firstId, firstId+1, ...
    void AddQueue(const std::string& name, int jobs, int firstId = 1);
    // Events returned by Get-Notifications: each call of the producer gets
    // the sequence number asked for and fills the event groups it wants
    // (the default: none). It runs on a connection's thread.
    using EventProducer = std::function<void(int askedFrom, ipp_t* response)>;
    void SetEvents(EventProducer producer);
    // Adds one event group ("job-state-changed" of job jobId on queue).
    static void AddJobEvent(ipp_t* response, int sequence, const std::string& queue, int jobId,
                            int jobState = 4);
    // Answers Get-Jobs in pages when asked with "limit"; false: ignores it.
    void SetHonoursLimit(bool honours) { m_bHonoursLimit = honours; }
    // Starts Get-Jobs at "first-index" when asked; false: always at the first.
    void SetHonoursIndex(bool honours) { m_bHonoursIndex = honours; }
    // Sends answers no faster than this (0: as fast as it can).
    void SetBytesPerSecond(size_t n) { m_nBytesPerSecond = n; }
    // The most jobs one answer has held so far.
    int MostJobsInOneAnswer() const { return m_nMostJobs; }
    // The default answer to a request (what the script may fall back to).
    ScriptedReply DefaultReply(ipp_t* request, const std::string& resource);

    // A response to request with its status and the two leading attributes.
    static IppMessagePtr Response(ipp_t* request, ipp_status_t status = IPP_STATUS_OK);
    // The wire form of an IPP message.
    static std::string Encode(ipp_t* message);

private:
    struct Queue {
        std::string name;
        std::vector<int> jobs;
    };
    void AcceptMain();
    void ServeConnection(int fd);
    bool Send(int fd, const std::string& data);
    void AddPrinterGroup(ipp_t* response, const Queue& q) const;
    void AddJobGroup(ipp_t* response, const Queue& q, int jobId) const;
    const Queue* FindQueue(const std::string& resourceOrUri) const;

    Script m_script;
    int m_fd = -1;
    int m_nPort = 0;
    std::thread m_accept;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<int> m_connectionFds;
    std::atomic<bool> m_bStop{false};
    std::map<int, int> m_counts;
    std::vector<Queue> m_queues;
    EventProducer m_events;
    std::atomic<bool> m_bHonoursLimit{true};
    std::atomic<bool> m_bHonoursIndex{true};
    std::atomic<size_t> m_nBytesPerSecond{0};
    std::atomic<int> m_nMostJobs{0};
};

} // namespace presslet::test
