// SPDX-License-Identifier: Apache-2.0
// The mirror of one server's printers and active jobs. It sends nothing:
// the server object reads the server and hands it the answers; the mirror
// keeps what they say and posts each difference to the channels that watch
// the queue, so its rules can be tried without a server.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/spooler/ipp/IppWatchers.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

// Server thread only.
class CIppMirror
{
public:
    // A job as the mirror keeps it.
    struct JobEntry {
        std::string queueKey;
        JobData data; // PrinterName is the queue; Position unset
        int ippPriority = 50;
    };

    explicit CIppMirror(const CIppWatchers& watchers) : m_watchers(watchers) {}

    // Live: it follows the server (a subscription, or the polling that
    // stands in for it, and a whole read since).
    bool Live() const { return m_bLive; }
    void SetLive(bool live) { m_bLive = live; }
    // Forgets everything, access answers included; not live.
    void Clear();

    // ---- what it holds ----
    const PrinterData* Printer(const std::string& queueKey) const;
    const std::map<std::string, PrinterData>& Printers() const { return m_printers; }
    const JobEntry* Job(DWORD jobId) const;
    // A queue's jobs in queue order: higher priority first, then the older.
    std::vector<const JobEntry*> QueueJobs(const std::string& queueKey) const;
    // JOB_POSITION_UNSPECIFIED unless live and the job is known.
    DWORD Position(const std::string& queueKey, DWORD jobId) const;
    // A printing job shares its printer's trouble, and only while printing.
    void ServeJob(JobData& j, const std::string& queueKey) const;

    // ---- reads kept before it is live; nobody hears of them ----
    void StorePrinters(std::vector<PrinterData> printers); // every printer of the server
    void StorePrinter(PrinterData p);
    void ForgetPrinter(const std::string& queueKey);
    // One queue's jobs as read, kept so that the first whole read can tell
    // watchers what changed since.
    void StoreQueueJobs(const std::string& queueKey, const std::vector<JobEntry>& jobs);

    // ---- whole answers ----
    // The first whole read under a subscription; live from then on.
    // tellDifferences: watchers of queues whose jobs were kept before hear
    // what changed (not after lost events, when they read everything anew).
    void Fill(std::vector<PrinterData> printers, std::vector<JobEntry> jobs, bool tellDifferences);
    // A whole read compared with the mirror, for a server that gives no
    // events (a mirror not live starts empty); live from then on.
    void Compare(std::vector<PrinterData> printers, std::vector<JobEntry> jobs);
    // Each printer listed is seen, each one the mirror has and the list
    // lacks is gone.
    void TakePrinterList(std::vector<PrinterData> printers);
    // Every job of one queue (empty: of the server): each is seen, the
    // mirror's others of it have left.
    void TakeJobList(const std::string& queueKey, std::vector<JobEntry> jobs);

    // ---- single changes ----
    void PrinterSeen(const std::string& queueKey, PrinterData p);
    // A printer read anew: the mirror counts its jobs itself.
    void PrinterRead(const std::string& queueKey, PrinterData p);
    // By value: callers pass keys that live in the entry it erases.
    void PrinterGone(std::string queueKey);
    void JobSeen(JobEntry e);
    void JobLeft(std::string queueKey, DWORD jobId, DWORD status);
    // A job read anew on its own; read null: the server has no such job.
    void JobRead(DWORD jobId, const JobEntry* read);
    // An event says the job finished: it leaves, or, when it ended before
    // anyone here knew it, watchers of queue hear it once.
    void JobFinished(DWORD jobId, const std::string& queue, DWORD status);
    // The job is active again (a restart): a later end counts anew.
    void JobActive(DWORD jobId) { m_finishedSeen.erase(jobId); }
    // The bits of a kept job id that callers see (a printer application's
    // jobs are kept with their printer's place above them).
    void SetJobIdMask(DWORD mask) { m_dwIdMask = mask; }
    // The server stopped answering: watchers hear its printers unavailable.
    void MarkDown();
    void PostPrinter(const std::string& queueKey, const PrinterData& now, const PrinterData* before,
                     DWORD changeBits) const;

    // ---- queues that let the current identity in ----
    bool KnownAccessible(const std::string& queueKey) const;
    void NoteAccessible(const std::string& queueKey) { m_accessible.insert(queueKey); }
    void ForgetAccess() { m_accessible.clear(); }

private:
    // Jobs of queueKey (empty: every queue) that present lacks have left.
    void EndJobsNotIn(const std::string& queueKey, const std::set<DWORD>& present);
    // Queue positions of every job, from the mirror's order.
    void NumberJobs();
    void AdjustCount(const std::string& queueKey, int delta);
    void PostJob(const std::string& queueKey, const JobData& now, const JobData* before,
                 DWORD changeBits) const;
    void PostGoneJob(const std::string& queueKey, const JobData& job) const;
    void PostPrintingJobs(const std::string& queueKey);

    const CIppWatchers& m_watchers;
    bool m_bLive = false;
    DWORD m_dwIdMask = 0xFFFFFFFFu;
    std::map<std::string, PrinterData> m_printers; // by queue key; PrinterName is the queue
    std::map<DWORD, JobEntry> m_jobs;              // every active job, while live
    std::set<DWORD> m_finishedSeen;     // finished jobs already told, lest they count twice
    std::set<std::string> m_accessible; // queues that let the current identity in
};

} // namespace presslet::spooler::ipp
