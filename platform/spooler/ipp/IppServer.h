// One CUPS/IPP server: its own thread (libcups keeps the connection, the
// last error, the user and the password callback per thread), its own
// connection, its credentials, and the one server-wide subscription that
// feeds every watching notification channel of its printers.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/spooler/ipp/IppOptions.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

class CIppRecords;

class CIppServer
{
public:
    // host: a host name, an address or a local socket path (port unused).
    // bDefault: bare printer names reach this server.
    CIppServer(const std::string& host, int port, bool bDefault, const CIppOptions& options);
    ~CIppServer();
    // Stops the thread (cancelling the subscription) and lets go of every
    // watching channel. Requests fail afterwards.
    void Shutdown();
    CIppServer(const CIppServer&) = delete;
    CIppServer& operator=(const CIppServer&) = delete;

    bool IsDefaultServer() const { return m_bDefault; }
    // The server part of a printer name ("\\host:port" of "\\host:port\\q"),
    // empty for a bare name.
    static std::string ServerPart(const std::string& openName);
    // Where requests go, for people: "host:port" or the socket path.
    std::string Address() const;
    bool IsLoopback() const { return m_bLoopback; }
    bool IsDown() const;

    // Each call runs on the server's thread within the time limit; they
    // return Win32 error numbers. queue is the CUPS queue name.
    DWORD GetPrinter(const std::string& queue, const std::string& openName, PrinterData& out);
    DWORD PrinterCommand(const std::string& queue, DWORD command);
    DWORD SetPrinterInfo(const std::string& queue, const PrinterData& info);
    DWORD DeletePrinter(const std::string& queue);
    // serverName: what to put before each queue name ("\\host:port"), or
    // empty for bare names.
    DWORD EnumPrinters(const std::string& serverName, std::vector<PrinterData>& out);
    // Copy of the queue whose driver and device the info names, under a
    // new name; fails with ERROR_PRINTER_ALREADY_EXISTS for a taken name.
    DWORD AddPrinterCopy(const PrinterData& info);
    DWORD EnumJobs(const std::string& queue, DWORD firstJob, DWORD noJobs,
                   std::vector<JobData>& out);
    DWORD GetJob(const std::string& queue, DWORD jobId, JobData& out);
    DWORD SetJob(const std::string& queue, DWORD jobId, DWORD level, const JobData* info,
                 DWORD command);
    // Records credentials for this server and checks them (checkQueue: a
    // queue to check against; empty: the last queue that refused us).
    DWORD AddCredentials(const std::string& user, const std::string& password,
                         const std::string& checkQueue);
    // Whether queue is the per-user default destination (default server only).
    bool IsDefaultDestination(const std::string& queue);

    // Change notifications: the channel gets the changes of queue (and its
    // jobs) until removed. The first watch subscribes, the last one gone
    // cancels the subscription.
    void AddWatch(const std::string& queue, const std::string& openName,
                  const std::shared_ptr<CNotifyChannel>& channel);
    void RemoveWatch(const std::string& queue, const std::shared_ptr<CNotifyChannel>& channel);
    size_t WatchCount() const;

    // For tests and the bench: the subscription id (0 while none) and how
    // many subscriptions this server object has created.
    int SubscriptionId() const;
    int SubscriptionsCreated() const;
    int LeaseRenewals() const { return m_nRenewals.load(); }

private:
    struct Task;
    struct Watch {
        std::string openName; // the name the printer was opened by
        std::shared_ptr<CNotifyChannel> channel;
    };
    struct JobEntry {
        std::string queueKey;
        JobData data;
    };

    // Runs fn on the thread; RPC_S_SERVER_UNAVAILABLE when the server is
    // down or the call did not finish in time.
    DWORD Call(std::function<DWORD()> fn);
    std::chrono::milliseconds CallLimit() const;
    // Queues fn on the thread without waiting.
    void Post(std::function<void()> fn);
    void ThreadMain();

    // ---- server thread only ----
    bool Connect();
    void Disconnect();
    // Sends request (and frees it); *response owned by the caller.
    DWORD Request(ipp_t* request, const std::string& resource, ipp_t** response,
                  int* ippStatus = nullptr, const char* file = nullptr);
    ipp_t* NewRequest(ipp_op_t op, const std::string& queue);
    std::string PrinterUri(const std::string& queue) const;
    DWORD ReadPrinterRecord(const std::string& queue, const std::string& openName,
                            PrinterData& out);
    DWORD ReadJobRecord(DWORD jobId, JobData& out, std::string& queueKey, int& ippPriority);
    DWORD Position(const std::string& queueKey, DWORD jobId);
    void NoteJob(const std::string& queueKey, const JobData& job, int ippPriority);
    void ForgetJob(DWORD jobId);
    std::optional<std::string> DefaultDestination();

    void Poll();
    bool Subscribe();
    void CancelSubscription();
    void HandleEvents(ipp_t* response);
    void PostGoneJob(const std::string& queueKey, const JobData& job);
    void PostDiscardedAll();
    void MarkDown();
    void PostPrinter(const std::string& queueKey, const PrinterData& now, DWORD changeBits);
    void PostJob(const std::string& queueKey, const JobData& now, bool isNew, DWORD changeBits);
    std::vector<Watch> WatchesOf(const std::string& queueKey) const;

    static const char* PasswordCallback(const char* prompt, http_t* http, const char* method,
                                        const char* resource, void* self);

    CIppOptions m_options;
    bool m_bDefault;
    std::string m_sHost; // host name or socket path
    int m_nPort;
    bool m_bLoopback;

    // Task queue.
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::shared_ptr<Task>> m_tasks;
    bool m_bStop = false;
    bool m_bDown = false;
    bool m_bWatchChanged = false;
    std::thread m_thread;

    // Watches by lower-case queue name.
    std::map<std::string, std::vector<Watch>> m_watches;
    size_t m_nWatches = 0;

    // ---- server thread only ----
    http_t* m_http = nullptr;
    http_encryption_t m_encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    std::string m_sUser, m_sPassword;
    int m_nAuthTries = 0;
    std::string m_sLastDenied;
    int m_nSubId = 0;
    int m_nNextSeq = 1;
    bool m_bLostEvents = false;
    bool m_bRecovered = false;
    std::chrono::steady_clock::time_point m_tRenew;
    bool m_bInTask = false;
    std::chrono::steady_clock::time_point m_tTaskDeadline;
    std::chrono::steady_clock::time_point m_tNextPoll;
    std::map<std::string, PrinterData> m_printers; // last state per watched queue
    std::map<DWORD, JobEntry> m_jobs;              // last state per known job
    // Queue order of the active jobs of a queue, known once a snapshot read
    // the whole queue: job id -> IPP priority.
    std::map<std::string, std::map<DWORD, int>> m_order;
    // Jobs whose end was already counted off their printer's job count.
    std::set<DWORD> m_finishedCounted;
    std::atomic<int> m_nSubsCreated{0};
    std::atomic<int> m_nRenewals{0};
    std::atomic<int> m_nSubIdShared{0};
    std::chrono::steady_clock::time_point m_tLastAttempt;
    std::optional<std::string> m_serverDefault;
    std::chrono::steady_clock::time_point m_tServerDefault;
};

} // namespace presslet::spooler::ipp
