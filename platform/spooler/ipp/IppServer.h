// SPDX-License-Identifier: Apache-2.0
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

#include "platform/spooler/ipp/IppFeedState.h"
#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppMirror.h"
#include "platform/spooler/ipp/IppOptions.h"
#include "platform/spooler/ipp/IppServerKind.h"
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
    // Where requests go, for people: "host:port" or the socket path.
    std::string Address() const;
    bool IsLoopback() const { return m_bLoopback; }
    bool IsDown() const;

    // Each call runs on the server's thread within the time limit; they
    // return Win32 error numbers. queue is the CUPS queue name.
    DWORD GetPrinter(const std::string& queue, const std::string& openName, PrinterData& out);
    // Whether the caller may open queue: its own resource answers.
    DWORD CheckAccess(const std::string& queue);
    // The same for an open that only reads what the server lists: on cupsd
    // a listed queue that asks for no login is let in without a request and
    // *pDeferred set; CheckAccess then comes before its first command.
    DWORD CheckListedAccess(const std::string& queue, bool* pDeferred);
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
    // CUPS-Move-Job of a job of queue to targetQueue of this server
    // (IppJobActions.cpp, as the next two).
    DWORD MoveJob(const std::string& queue, DWORD jobId, const std::string& targetQueue);
    // The server's own test page: Print-Job of the banner "testprint".
    DWORD PrintTestPage(const std::string& queue, DWORD* pJobId);
    // Get-Jobs which-jobs=completed, a page at a time; the jobs of queue,
    // newest first, from the index first, at most count.
    DWORD ReadFinishedJobs(const std::string& queue, DWORD first, DWORD count,
                           std::vector<FinishedJobData>& out);
    // Records credentials for this server and checks them (checkQueue: a
    // queue to check against; empty: the last queue that refused us).
    DWORD AddCredentials(const std::string& user, const std::string& password,
                         const std::string& checkQueue);
    // Whether queue is the per-user default destination (default server only).
    bool IsDefaultDestination(const std::string& queue);
    // Makes queue the per-user default destination (default server only).
    DWORD SetDefaultDestination(const std::string& queue);

    // Requests of the administration pages take the same road as the
    // spooler's own: fn runs on the server's thread and sends through the
    // exchange, with this server's connection, time limit, watchdog and
    // credentials. requestMs: the limit of each request (0: the usual one).
    class CExchange
    {
    public:
        // A request for queue (empty: the server), from the current user.
        CIppMessage NewRequest(ipp_op_t op, const std::string& queue);
        // Sends request; *response is set on success only.
        DWORD Send(CIppMessage request, const std::string& resource,
                   CIppMessage* response = nullptr, const char* file = nullptr);
        // For libcups calls that work on a connection themselves: fn gets
        // the connection and says whether it succeeded; a failure is read
        // from libcups's last error.
        DWORD OnConnection(const std::function<bool(http_t*)>& fn);
        // The server's own words for the last refusal (may be empty).
        const std::string& Message() const { return m_sMessage; }
        // The TCP port requests go to (0 for a local socket).
        int Port() const { return m_s.m_nPort; }
        // A request about the printer class cls (its URI under /classes/).
        CIppMessage NewClassRequest(ipp_op_t op, const std::string& cls);
        // The URI of a queue of this server.
        std::string QueueUri(const std::string& queue) const { return m_s.PrinterUri(queue); }
        // After a change of the server's queues (a new default, a class, a
        // queue added or deleted): the mirror and the watchers learn it now.
        void AfterQueuesChanged();
        // After a change of one queue or of its jobs (jobs moved to or from
        // it): the same, for that queue and its jobs.
        void AfterPrinterChanged(const std::string& queue) { m_s.AfterPrinterCommand(queue); }

    private:
        friend class CIppServer;
        explicit CExchange(CIppServer& s) : m_s(s) {}
        CIppServer& m_s;
        std::string m_sMessage;
    };
    DWORD Exchange(const std::function<DWORD(CExchange&)>& fn, DWORD requestMs = 0);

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
    // Requests sent so far, and whether live updates come from polling
    // because the server refused a subscription.
    int RequestCount() const { return m_nRequests.load(); }
    // Access checks answered by requests sent several at a time.
    int AccessChecksInFlight() const { return m_nAccessInFlight.load(); }
    bool PollingForLackOfSubscription() const { return m_bFallbackShared.load(); }
    // A line for people about how this server is followed (empty when all
    // is well).
    std::string StatusNote() const;
    // Whether queue's printer takes a printer command (job false) or a job
    // command; when not, *why says so for people. True until the server
    // has said what it offers. Any thread.
    bool TakesCommand(const std::string& queue, bool job, DWORD command, std::string* why) const;
    // What kind of server this is, as far as it has answered.
    CIppServerKind::Kind ServerKind() const { return m_kind.Get(); }
    // The URI of queue on a server that is not cupsd; empty on cupsd. Any
    // thread.
    std::string DirectPrinterUri(const std::string& queue) const
    {
        return m_kind.Direct() ? PrinterUri(queue) : std::string();
    }

private:
    using JobEntry = CIppMirror::JobEntry;
    struct Task;
    // One event of a Get-Notifications response, as far as it is used.
    struct Event {
        std::string name; // notify-subscribed-event
        std::string queue, queueKey;
        DWORD jobId = 0;
        int jobState = 3;
        std::vector<std::string> jobReasons;
        int impressions = -1;
        bool hasPrinterState = false;
        int printerState = 3;
        std::vector<std::string> printerReasons;
    };

    // Runs fn on the thread; RPC_S_SERVER_UNAVAILABLE when the server is
    // down or the call did not finish in time. requestMs: the limit of each
    // of its requests (0: the usual one).
    DWORD Call(std::function<DWORD()> fn, DWORD requestMs = 0);
    std::chrono::milliseconds CallLimit(DWORD requestMs = 0) const;
    // Queues fn on the thread without waiting.
    void Post(std::function<void()> fn);
    void ThreadMain();

    // ---- server thread only: connection (IppServer.cpp) ----
    bool Connect();
    void Disconnect();
    void NoteDown();
    void ProbeWhileDown();
    // Sends request; *response is set on success only, m_sLastMessage on a
    // refusal.
    // refused: where a refusal's answer is kept (some servers put events
    // in one).
    DWORD Request(CIppMessage request, const std::string& resource, CIppMessage* response,
                  int* ippStatus = nullptr, const char* file = nullptr,
                  CIppMessage* refused = nullptr);
    // Request on behalf of queue (empty: the server as a whole); a queue
    // that refuses us is kept, for credentials to be checked against it.
    DWORD RequestFor(const std::string& queue, CIppMessage request, const std::string& resource,
                     CIppMessage* response);
    // A libcups call on the connection, under the same deadline and watchdog.
    DWORD OnConnection(const std::function<bool(http_t*)>& fn);
    // The deadline of the next request, within the task's own.
    void StartDeadline();
    CIppMessage NewRequest(ipp_op_t op, const std::string& queue);
    std::string PrinterUri(const std::string& queue) const;

    // ---- what the server is (IppDiscovery.cpp) ----
    // "ipp://host:port", without a path.
    std::string BaseUri() const;
    // Asks the server what it is: its printer list, else its one printer;
    // ERROR_BAD_DEV_TYPE when it answered and has neither.
    DWORD LearnKind();
    // LearnKind when not known yet (a server without a list: now and then).
    DWORD EnsureKind();
    // Where requests for queue go: cupsd's /printers/ path, or the path the
    // printer's own URI names.
    std::string QueueResource(const std::string& queue);
    // Where job requests go: /jobs/ on cupsd, the printer elsewhere.
    std::string JobsResource(const std::string& queue);
    // The queue a job was last seen on (a direct server's ids are the
    // printer's own).
    std::string QueueOfJob(DWORD jobId) const;
    // A subscription request for the whole server: cupsd's root, a printer
    // application's system object, a single printer's own URI.
    CIppMessage SubscriptionRequest(ipp_op_t op, std::string& resource);
    bool OffersSubscriptions() const;
    // A printer application numbers jobs per printer: the mirror keys them
    // by the printer's place in the top byte beside the number (cupsd's and
    // a single printer's numbers are kept as they are). RealId undoes it.
    DWORD MirrorId(const std::string& queue, DWORD jobId);
    DWORD RealId(DWORD mirrorId) const;
    // The queue an event or a job's printer URI names.
    std::string QueueOfEvent(const std::string& printerName, const std::string& printerUri) const;

    // ---- reads into the mirror, and the calls it answers (IppReads.cpp) ----
    // Every printer of the server in one CUPS-Get-Printers.
    DWORD ReadAllPrinters();
    DWORD ReadOnePrinter(const std::string& queue);
    // Every active job of the server in one Get-Jobs; or those from
    // firstJobId on.
    DWORD ReadJobs(const std::string& queue, DWORD firstJobId, std::vector<JobEntry>& out);
    // One Get-Jobs of at most a page of jobs, from firstIndex (1: the first)
    // or else firstJobId on; groups: how many jobs it brought.
    DWORD ReadJobPage(const std::string& queue, DWORD firstJobId, int firstIndex,
                      std::vector<JobEntry>& out, int& groups);
    // One queue's jobs; within a burst, from one read of the server's jobs.
    DWORD ReadQueueJobs(const std::string& queue, std::vector<JobEntry>& out);
    void ReadOnePrinterIfPrinting(const std::string& queue, const std::vector<JobEntry>& jobs);
    // queue: where the job is, for a server whose job ids are per printer
    // (empty: where it was last seen).
    DWORD ReadOneJob(DWORD jobId, JobEntry& out, const std::string& queue = std::string());
    // One job read anew into the mirror; false when the answer said nothing
    // about it (no answer, or one nobody can use).
    bool RereadJob(DWORD jobId);
    // Several jobs read anew: from cupsd in one Get-Jobs of their ids, the
    // rest one by one; stops at the first read that said nothing.
    void RereadJobs(const std::set<DWORD>& ids);
    // Every printer and job into the mirror, which goes live;
    // tellDifferences: see CIppMirror::Fill.
    bool FillMirror(bool tellDifferences);
    // What a caller gets for a printer: its names, the default mark, the
    // job count the mirror knows.
    PrinterData ServePrinter(const PrinterData& p, const std::string& openName);
    std::optional<std::string> DefaultDestination();

    // ---- access at open (IppAccess.cpp) ----
    // CheckAccess on the server's thread.
    DWORD AccessAtOpen(const std::string& queue);
    // The queue's own resource asked whether we may open it.
    DWORD AskAccess(const std::string& queue);
    // In a burst of opens: the server's queues not answered yet, asked with
    // several requests in flight. Only a queue that lets us in is kept; any
    // other answer is left to AskAccess at its own open.
    void AskAccessInFlight();
    // The round a burst's second open asked for, at a pause in the calls.
    void RunWantedRound();
    // Up to n more connections to the server, within the deadline.
    std::vector<http_t*> ConnectMore(std::size_t n);
    // Each queue asked at its resource, one request in flight on each
    // connection; those that let us in are kept for the burst.
    void AskOver(const std::vector<http_t*>& open,
                 const std::vector<std::pair<std::string, std::string>>& queues);

    // ---- event feed (IppEventFeed.cpp) ----
    // One turn of the feed; sets m_tNextPoll.
    void Poll();
    // Steps of a turn. The last watch gone: no subscription, no mirror.
    void StopFollowing();
    void ForgetSubscriptionAfterOutage();
    // While polling for lack of a subscription: asks for one again now and then.
    void RetrySubscriptionIfDue();
    // False when there is no subscription (a refusal turns polling on).
    bool SubscribeOrFallBack();
    // The mirror read whole; watchers refresh after lost events.
    bool ReadMirrorWhole();
    // False when there is nothing to take (no answer, or the subscription is lost).
    bool GetNotifications(CIppMessage& response);
    void TakeNotifications(ipp_t* response);
    bool Subscribe(int* ippStatus);
    void CancelSubscription();
    void RenewIfDue();
    void ReadEvents(ipp_t* response, std::vector<Event>& out, bool& gap);
    void ApplyEvents(const std::vector<Event>& events);
    void ApplyJobEvent(const Event& ev, std::set<DWORD>& toRead, std::set<DWORD>& reread);
    void LoseSubscription();
    // The printers of the server (queue empty) or one, not yet stored.
    DWORD FetchPrinters(const std::string& queue, std::vector<PrinterData>& out);
    void ApplyPrinterEvent(const Event& ev, std::set<std::string>& toRead);
    void ReadNewJobs(const std::set<DWORD>& ids, const std::set<DWORD>& reread);
    void ReadChangedPrinters(const std::set<std::string>& keys);
    void PollWithoutSubscription();

    // ---- commands (IppCommands.cpp) ----
    CIppMessage JobRequest(ipp_op_t op, const std::string& queue, DWORD jobId);
    // Pause, resume, cancel, delete, restart of a job just read (cur) from queue.
    DWORD ControlJob(const std::string& queue, DWORD jobId, const JobData& cur, DWORD command);
    // The level-2 fields that IPP can change: priority, name, hold window.
    DWORD ChangeJob(const std::string& queue, DWORD jobId, const JobEntry& read,
                    const JobData& info);
    // Refuses, before anything is sent, a change IPP cannot make.
    DWORD CheckJobChange(const std::string& queue, DWORD jobId, const JobEntry& read,
                         const JobData& info);
    DWORD SetJobWindow(const std::string& queue, DWORD jobId, DWORD startTime, DWORD untilTime);
    // After a command: the mirror and the watchers learn its effect now.
    void AfterPrinterCommand(const std::string& queue);
    void AfterJobCommand(DWORD jobId);

    // While a request is on the wire a watchdog ends it at its deadline,
    // even when the server keeps sending a byte now and then.
    class COnWire
    {
    public:
        // others: the connections on the wire in place of the server's own.
        explicit COnWire(CIppServer& s, const std::vector<http_t*>& others = {});
        ~COnWire();
        COnWire(const COnWire&) = delete;
        COnWire& operator=(const COnWire&) = delete;

    private:
        CIppServer& m_s;
    };
    void WatchdogMain();
    static int UntilDeadline(http_t* http, void* deadline);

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
    std::atomic<unsigned> m_nPushed{0}; // tasks queued so far, read without the lock
    bool m_bStop = false;
    bool m_bDown = false;
    bool m_bWatchChanged = false;
    std::chrono::steady_clock::time_point m_tNextProbe; // while down
    std::chrono::milliseconds m_backoff{0};
    bool m_bProbing = false;
    std::thread m_thread;

    // The watchdog of the request on the wire.
    std::mutex m_wireMutex;
    std::condition_variable m_wireCv;
    bool m_bOnWire = false;
    bool m_bWireStop = false;
    std::vector<int> m_wireFds;
    std::chrono::steady_clock::time_point m_tWireDeadline;
    std::thread m_watchdog;

    CIppWatchers m_watchers;

    // ---- server thread only ----
    http_t* m_http = nullptr;
    http_encryption_t m_encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    std::string m_sUser, m_sPassword;
    int m_nAuthTries = 0;
    std::string m_sLastDenied;
    std::string m_sLastMessage;  // the server's words for the last refusal
    DWORD m_dwTaskRequestMs = 0; // the running task's limit per request (0: the usual)
    std::chrono::steady_clock::time_point m_tDeadline; // of the request on the wire
    bool m_bInTask = false;
    std::chrono::steady_clock::time_point m_tTaskDeadline;
    std::chrono::steady_clock::time_point m_tNextPoll;

    // Subscription.
    int m_nSubId = 0;
    std::string m_sSubUser; // who made it; Get-Notifications must come from them
    CIppFeedState m_feed;   // event numbers, poll interval, lease
    bool m_bLostEvents = false;
    bool m_bRecovered = false;
    bool m_bPollingFallback = false; // the server refused a subscription
    std::chrono::steady_clock::time_point m_tRetrySubscribe;

    CIppMirror m_mirror{m_watchers};
    CIppServerKind m_kind;
    std::chrono::steady_clock::time_point m_tKindLearned;
    std::map<DWORD, std::string> m_jobQueues; // direct servers: job id -> queue of its last event
    std::map<std::string, DWORD> m_jobSlots;  // printer application: queue key -> top byte
    // Access within a burst of opens (the mirror keeps it once live).
    std::chrono::steady_clock::time_point m_tLastAccessCheck;
    std::set<std::string> m_burstAccess; // queue keys that let us in
    // Queue keys whose last printer record said they ask for a login (CUPS'
    // "authenticated" printer type).
    std::set<std::string> m_askLogin;
    bool m_bBurstAsked = false;  // the in-flight round ran in this burst
    bool m_bRoundWanted = false; // ... and is to run at the next pause in the calls
    // When printers were last read whole, and last asked for and not held,
    // while the mirror is not live.
    std::chrono::steady_clock::time_point m_tPrintersRead, m_tLastMiss;
    // The same for jobs: every job of the server, read whole for a burst of
    // queues' job lists.
    std::vector<JobEntry> m_serverJobs;
    std::chrono::steady_clock::time_point m_tJobsRead, m_tLastJobsMiss;
    std::optional<std::string> m_serverDefault;
    std::chrono::steady_clock::time_point m_tServerDefault;

    std::atomic<int> m_nSubsCreated{0};
    std::atomic<int> m_nRenewals{0};
    std::atomic<int> m_nSubIdShared{0};
    std::atomic<int> m_nRequests{0};
    std::atomic<int> m_nAccessInFlight{0};
    std::atomic<bool> m_bFallbackShared{false};
};

} // namespace presslet::spooler::ipp
