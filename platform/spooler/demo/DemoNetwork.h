// SPDX-License-Identifier: Apache-2.0
// The simulated print network: servers, their printers and job queues, the
// access rules of each server, and the control interface that tests and the
// traffic generator drive. Thread-safe throughout.
//
// Locks, outermost first: the network's lock (server table, list of all
// printers), a server's lock (its printer table, credentials), a printer's
// lock (its fields, jobs and watchers), then the printer's post-order lock.
// No lock is held while a call waits out a server's latency, and no data
// lock is held while changes are posted to notification channels.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo {

// One job of a queue, with the generator's wish for more pages to spool.
struct DemoJob {
    JobData data;
    DWORD dwSpoolPages = 0;
    DWORD dwBytesPerPage = 0;
};

struct DemoServer;

// One printer with its queue; held by shared pointer so that open handles
// outlive a deletion (they then report ERROR_PRINTER_DELETED).
struct DemoPrinter {
    DemoServer* pServer = nullptr; // servers live as long as the network
    std::string sBareName;
    std::string sFullName;

    std::mutex m;         // everything below
    std::mutex postOrder; // taken before m is released, so posts keep change order
    bool bDeleted = false;
    PrinterData data;
    std::vector<std::unique_ptr<DemoJob>> jobs; // queue order: Position = index + 1
    std::unordered_map<DWORD, DemoJob*> byId;
    std::vector<std::weak_ptr<CNotifyChannel>> watchers;
    std::size_t nAllIndex = 0; // slot in the network's list, under the network's lock
    // The jobs that left the queue finished, newest first, at most
    // kFinishedKept of them.
    std::deque<FinishedJobData> finished;
    static constexpr std::size_t kFinishedKept = 64;
};

struct DemoServer {
    std::string sName; // without the leading backslashes
    std::string sDomain;
    std::string sNetwork;
    std::string sComment;
    bool bLocal = false;
    std::atomic<bool> bReachable{true};
    std::atomic<DWORD> dwLatencyMs{0};

    std::mutex m;                                                 // everything below
    std::vector<std::pair<std::string, std::string>> credentials; // accepted user/password
    bool bConnected = false;
    std::map<std::string, std::shared_ptr<DemoPrinter>> printers; // by bare name
};

class CDemoNetwork
{
public:
    CDemoNetwork();
    ~CDemoNetwork();
    CDemoNetwork(const CDemoNetwork&) = delete;
    CDemoNetwork& operator=(const CDemoNetwork&) = delete;

    // Call once on a new network. Returns an error text, or an empty one on
    // success.
    std::string Load(const CScenario& scenario);

    const std::string& ComputerName() const { return m_sComputer; }
    const std::string& NetworkName() const { return m_sNetworkName; }

    // ---- what the backend uses ----

    // Finds a printer by the name it is opened with. Checks the server's
    // access rules and waits out its latency first.
    DWORD Resolve(const std::string& name, std::shared_ptr<DemoPrinter>& out);
    // The server a "\\SERVER" (or bare, or empty for this computer) name
    // means, or null.
    DemoServer* FindServer(const std::string& name);
    // ERROR_SUCCESS, RPC_S_SERVER_UNAVAILABLE or ERROR_ACCESS_DENIED; waits
    // out the latency (never under a lock).
    DWORD CheckAccess(DemoServer& server);
    DWORD CheckReachable(DemoServer& server);
    void Delay(const DemoServer& server);

    DWORD EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out);
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<DemoPrinter>* pOut);
    DWORD DeletePrinter(const std::shared_ptr<DemoPrinter>& printer);
    DWORD AddConnection(const NetResourceData& resource, const char* password,
                        const char* userName);
    DWORD EnumNetResources(const NetResourceData* parent, DWORD type,
                           std::vector<NetResourceData>& out);

    DWORD SetPrinterFields(DemoPrinter& printer, const PrinterData& info);
    DWORD PrinterControl(DemoPrinter& printer, DWORD command, const PrinterData* info);
    DWORD JobControl(DemoPrinter& printer, DWORD jobId, DWORD command);
    DWORD SetJobFields(DemoPrinter& printer, DWORD jobId, DWORD level, const JobData& info);
    // A job of printer to the printer named target, which must be on the
    // same server; the job keeps its number.
    DWORD MoveJob(DemoPrinter& printer, DWORD jobId, const std::string& target);
    // A job of one page titled as the server's test page, from this user.
    DWORD PrintTestPage(DemoPrinter& printer, DWORD* pJobId);
    DWORD FinishedJobs(DemoPrinter& printer, DWORD first, DWORD count,
                       std::vector<FinishedJobData>& out);
    // The key of the server that the printer name means ("" for none).
    std::string ServerKeyOf(const std::string& printerName);

    void Watch(DemoPrinter& printer, const std::shared_ptr<CNotifyChannel>& channel);
    void Unwatch(DemoPrinter& printer, const std::shared_ptr<CNotifyChannel>& channel);

    // ---- the one place of change ----

    // An edit of one printer and its queue, under the printer's lock. Every
    // setter compares old and new values and records exactly the fields
    // that changed, in the order they changed.
    class CEdit
    {
    public:
        CEdit(CDemoNetwork& net, DemoPrinter& printer) : m_net(net), m_p(printer) {}

        DemoPrinter& Printer() { return m_p; }
        const PrinterData& Data() const { return m_p.data; }
        DemoJob* Job(DWORD jobId);
        std::size_t JobCount() const { return m_p.jobs.size(); }
        DemoJob* JobAt(std::size_t index) { return m_p.jobs[index].get(); }

        void UpdatePrinter(const std::function<void(PrinterData&)>& change);
        void UpdateJob(DemoJob& job, const std::function<void(JobData&)>& change);
        // Appends to the queue; posts ADD_JOB with every field.
        DemoJob& AddJob(JobData data, DWORD spoolPages, DWORD bytesPerPage);
        // How a job leaves its queue: finished with its files kept (printed
        // or cancelled), finished with its files thrown away, or moved to
        // another queue (not finished at all).
        enum class Leave { Kept, Purged, Moved };
        // Deleting, deleted, then gone; later positions move up. A finished
        // job goes into the printer's history.
        void RemoveJob(DWORD jobId, Leave how = Leave::Kept);
        // Puts a finished job whose files were kept back into the queue,
        // to print from the start with its own number.
        DWORD Reprint(DWORD jobId);
        // 1-based position; the caller checks the range.
        void MoveJob(DWORD jobId, DWORD position);
        void PostDiscarded() { m_bDiscarded = true; }

        struct Post {
            DWORD dwChange = 0;
            std::vector<NotifyItem> items;
        };
        std::vector<Post> m_posts;
        bool m_bDiscarded = false;
        // False while nobody watches: changes are applied, nothing is recorded.
        bool m_bRecord = true;

    private:
        void Add(DWORD change, NotifyItem item);
        void Renumber(std::size_t from);

        CDemoNetwork& m_net;
        DemoPrinter& m_p;
    };

    // Runs edit under the printer's lock, then posts what it recorded to
    // every channel that watches the printer. Returns edit's result, or
    // ERROR_PRINTER_DELETED for a deleted printer.
    DWORD Change(DemoPrinter& printer, const std::function<DWORD(CEdit&)>& edit);

    // ---- control interface (tests, traffic generator) ----
    // Printers by full name ("Name" here, "\\SERVER\Name" elsewhere),
    // servers by name with or without the backslashes. None of these check
    // access or wait.

    DWORD AddJob(const std::string& printer, JobData job, DWORD spoolPages = 0,
                 DWORD* pJobId = nullptr);
    // One step of the printer's work: spool a page, print a page, finish or
    // remove a printed job; stalls on the printer's error states.
    DWORD AdvancePrinting(const std::string& printer, DWORD steps = 1);
    DWORD SetPrinterStatus(const std::string& printer, DWORD setBits, DWORD clearBits);
    DWORD SetJobStatus(const std::string& printer, DWORD jobId, DWORD setBits, DWORD clearBits);
    DWORD SetServerReachable(const std::string& server, bool bReachable);
    DWORD SetLatency(const std::string& server, DWORD ms);
    // Adds an accepted user/password pair; the server then refuses this
    // process until a matching connection is made.
    DWORD RequireCredentials(const std::string& server, const std::string& user,
                             const std::string& password);
    DWORD ClearCredentials(const std::string& server);
    DWORD Disconnect(const std::string& server);
    // PostDiscarded on the channels of one printer, or of all for "".
    DWORD DropNotifications(const std::string& printer);
    DWORD AddPrinterTo(const std::string& server, const PrinterData& info);
    DWORD RemovePrinter(const std::string& printer);
    std::size_t PrinterCount() const;
    std::size_t JobCount() const { return m_nJobs.load(); }
    std::size_t ServerCount() const;
    std::vector<std::string> ServerNames() const; // this computer first
    // Full names of a server's printers, byte order.
    std::vector<std::string> PrinterNames(const std::string& server);
    // The printer in slot (r modulo the count) of the list of all printers.
    std::string PrinterByIndex(std::uint64_t r) const;
    DWORD PrinterInfo(const std::string& printer, PrinterData& out);
    DWORD Jobs(const std::string& printer, std::vector<JobData>& out);
    // The printer's finished jobs, newest first.
    DWORD Finished(const std::string& printer, std::vector<FinishedJobData>& out);

    // Rereads the default printer from the registry (also on the settings
    // broadcast).
    void RefreshDefaultPrinter();
    std::string DefaultPrinterName() const;

private:
    std::shared_ptr<DemoPrinter> Find(const std::string& fullName);
    DemoServer* FindServerLocked(const std::string& name) const;
    DWORD ParseName(const std::string& name, std::string& server, std::string& bare) const;
    std::shared_ptr<DemoPrinter> Insert(DemoServer& server, PrinterData data);
    void WriteDeviceKeys(const PrinterData& data);
    void DeleteDeviceKeys(const std::string& name);
    static void OnBroadcast(UINT msg, WPARAM wParam, LPARAM lParam, void* ctx);
    DWORD NewJobId() { return m_nextJobId.fetch_add(1); }

    std::string m_sComputer;
    std::string m_sNetworkName = "Demo Network";

    mutable std::shared_mutex m_mutex; // servers, all printers
    std::map<std::string, std::unique_ptr<DemoServer>> m_servers;
    DemoServer* m_pLocal = nullptr;
    std::vector<std::shared_ptr<DemoPrinter>> m_all;

    std::atomic<std::size_t> m_nJobs{0};
    std::atomic<DWORD> m_nextJobId{1};

    mutable std::mutex m_defaultMutex;
    std::string m_sDefault;
    int m_nBroadcastCookie = -1;
};

} // namespace presslet::spooler::demo
