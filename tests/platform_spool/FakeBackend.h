// A small in-memory spooler backend for the entry-point tests: a few
// printers with jobs, network nodes, counters of the calls it served and
// knobs that make calls fail.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/NotifyChannel.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::test {

class CFakeBackend
{
public:
    struct Queue {
        PrinterData printer;
        std::vector<JobData> jobs;
    };

    // Back to the standard network: printer "Alpha" (every string set, three
    // jobs), printer "Bare" (no strings, no jobs) and a small network tree.
    void Reset();

    // Knobs: a nonzero value makes the call fail with that error.
    std::atomic<DWORD> failGetPrinter{0};
    std::atomic<DWORD> failEnumJobs{0};
    std::atomic<DWORD> failWatch{0};

    // Counters.
    std::atomic<int> nOpen{0}, nGetPrinter{0}, nEnumJobs{0}, nWatch{0}, nUnwatch{0},
        nAddConnection{0};

    // What the last calls were given.
    struct Calls {
        ACCESS_MASK openAccess = 0;
        bool openHadDefaults = false;
        DWORD setPrinterLevel = 0xFFFF, setPrinterCommand = 0;
        PrinterData setPrinterData;
        DWORD setJobId = 0, setJobLevel = 0xFFFF, setJobCommand = 0;
        JobData setJobData;
        DWORD enumFlags = 0;
        std::string enumName;
        std::string addServer;
        NetResourceData connResource;
        std::string connPassword, connUser;
        bool connHadPassword = false, connHadUser = false;
        DWORD connFlags = 0;
        std::string deleted;
        DWORD netScope = 0, netType = 0, netUsage = 0;
        std::string netParent;
    };
    Calls Last();

    // Direct access to the model, under the lock.
    template <class F> void Edit(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_queues, m_net);
    }

    // The channels the printer of that name is being watched by.
    std::vector<std::shared_ptr<CNotifyChannel>> Watchers(const std::string& name);

    // Backend side, called through the forwarding backend.
    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<CBackendPrinter>& out);
    DWORD EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out);
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<CBackendPrinter>& out);
    DWORD AddConnection(const NetResourceData& resource, const char* password, const char* userName,
                        DWORD flags);
    DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type, DWORD usage,
                           std::vector<NetResourceData>& out);

    // Printer side.
    DWORD GetPrinter(const std::string& name, PrinterData& out);
    DWORD SetPrinter(const std::string& name, DWORD level, const PrinterData* info, DWORD command);
    DWORD EnumJobs(const std::string& name, DWORD firstJob, DWORD noJobs,
                   std::vector<JobData>& out);
    DWORD GetJob(const std::string& name, DWORD jobId, JobData& out);
    DWORD SetJob(const std::string& name, DWORD jobId, DWORD level, const JobData* info,
                 DWORD command);
    DWORD DeletePrinter(const std::string& name);
    DWORD Watch(const std::string& name, const std::shared_ptr<CNotifyChannel>& channel);
    void Unwatch(const std::string& name, const std::shared_ptr<CNotifyChannel>& channel);

private:
    std::mutex m_mutex;
    std::map<std::string, Queue> m_queues;
    // Children by the parent's remote name ("" for the top).
    std::map<std::string, std::vector<NetResourceData>> m_net;
    std::multimap<std::string, std::shared_ptr<CNotifyChannel>> m_watchers;
    Calls m_last;
};

// The one fake of this test binary, installed by the test environment.
CFakeBackend& Fake();
// Offers a fresh forwarding backend to the fake as the active one (after a
// test dropped it); false when a backend is already chosen.
bool InstallFake();

} // namespace presslet::spooler::test
