// SPDX-License-Identifier: Apache-2.0
// The one spooler backend of the tests below the window: printers and jobs
// held in memory, change channels the tests post into item by item, knobs
// that force the failures callers must handle, and a record of the calls.
//
// Two starting points: Clear() leaves nothing (the tests add what they
// need; EnumPrinters answers m_enumResult, level-2 updates are refused) and
// Reset() makes the standard network of the entry-point tests (printer
// "Alpha" with three jobs, "Bare", the server "\\printhost" and a small
// network tree; EnumPrinters lists the queues, level-2 updates are taken).
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/NotifyChannel.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::test {

using spooler::JobData;
using spooler::NetResourceData;
using spooler::NotifyItem;
using spooler::PrinterData;

struct PrinterCommand {
    std::string printer;
    DWORD command;
};
struct JobCommand {
    std::string printer;
    DWORD jobId;
    DWORD command;
};

class CFakeSpooler
{
public:
    // ---- starting points ----
    void Clear();
    void Reset();
    // Clear(), and a fresh forwarding backend made the active one.
    static CFakeSpooler& Install();
    static void Uninstall();

    // ---- the model; guarded by m_lock ----
    std::recursive_mutex m_lock;
    std::map<std::string, PrinterData> m_printers; // by open name
    std::map<std::string, std::vector<JobData>> m_jobs;
    // Children by the parent's remote name ("" for the top).
    std::map<std::string, std::vector<NetResourceData>> m_net;

    // ---- knobs ----
    std::map<std::string, DWORD> m_openErrors;
    // One entry per coming GetPrinter call: an error to fail with (0 reads
    // normally). Empty: every call reads normally.
    std::deque<DWORD> m_getPrinterErrors;
    std::atomic<DWORD> failGetPrinter{0}; // every GetPrinter fails with it
    std::atomic<DWORD> failEnumJobs{0};
    std::atomic<DWORD> failWatch{0};
    // Runs on every GetPrinter call with the call's number (1, 2, ...).
    std::function<void(int, PrinterData&)> m_onGetPrinter;
    // Runs first on every OpenPrinter call, without the lock, with the name:
    // a test may hold the caller there. Set it before the calls begin.
    std::function<void(const std::string&)> m_onOpen;
    // Runs on every GetJob call; may throw to test the callers' guards.
    std::function<void(DWORD)> m_onGetJob;
    std::map<std::string, std::set<DWORD>> m_failingReads; // GetJob fails
    bool m_bGrowJobOnSecondRead = false;                   // longer document on even reads
    bool m_bGrowQueueOnSecondEnum = false;                 // one job more on even EnumJobs
    // Clear(): EnumPrinters answers these (or m_dwEnumError).
    bool m_bCannedEnum = true;
    DWORD m_dwEnumError = 0;
    std::vector<PrinterData> m_enumResult;
    // Reset(): level-2 SetPrinter and SetJob are taken.
    bool m_bLevelTwo = false;

    // ---- counters and records ----
    std::atomic<int> nOpen{0}, nGetPrinter{0}, nEnumJobs{0}, nGetJob{0}, nWatch{0}, nUnwatch{0},
        nAddConnection{0};
    std::vector<ACCESS_MASK> m_openAccess;
    std::vector<PrinterCommand> m_printerCommands;
    std::vector<JobCommand> m_jobCommands;
    std::vector<std::string> m_enumNames;
    std::vector<DWORD> m_enumFlags;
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

    // ---- the engine's tests ----
    // A printer with a comment and a status; jobs added without telling
    // anyone; changes posted into every live channel of the printer.
    void AddPrinter(const std::string& name, DWORD status = 0);
    DWORD AddJob(const std::string& printer, DWORD jobId, DWORD status,
                 const std::string& document = "doc");
    void SetJobStatus(const std::string& printer, DWORD jobId, DWORD status);
    void RemoveJob(const std::string& printer, DWORD jobId);
    void SetPrinterStatus(const std::string& printer, DWORD status, DWORD cJobs);
    void FailReads(const std::string& printer, DWORD jobId);
    void Post(const std::string& printer, DWORD changeBits, const std::vector<NotifyItem>& items);
    void PostDiscarded(const std::string& printer);
    void PostTimeout(const std::string& printer);
    // Channels watching the printer, and its handles still open.
    std::vector<std::shared_ptr<spooler::CNotifyChannel>> Watchers(const std::string& name);
    size_t ChannelCount(const std::string& printer) { return Watchers(printer).size(); }
    int OpenCount(const std::string& printer);

    // ---- the backend's calls (through the forwarding backend) ----
    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<spooler::CBackendPrinter>& out);
    DWORD EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out);
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<spooler::CBackendPrinter>& out);
    DWORD AddConnection(const NetResourceData& resource, const char* password, const char* userName,
                        DWORD flags);
    DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type, DWORD usage,
                           std::vector<NetResourceData>& out);
    DWORD GetPrinter(const std::string& name, PrinterData& out);
    DWORD SetPrinter(const std::string& name, DWORD level, const PrinterData* info, DWORD command);
    DWORD EnumJobs(const std::string& name, DWORD firstJob, DWORD noJobs,
                   std::vector<JobData>& out);
    DWORD GetJob(const std::string& name, DWORD jobId, JobData& out);
    DWORD SetJob(const std::string& name, DWORD jobId, DWORD level, const JobData* info,
                 DWORD command);
    DWORD DeletePrinter(const std::string& name);
    DWORD Watch(const std::string& name, const std::shared_ptr<spooler::CNotifyChannel>& channel);
    void Unwatch(const std::string& name, const std::shared_ptr<spooler::CNotifyChannel>& channel);
    void HandleOpened(const std::string& name, int delta);

private:
    void ClearLocked();
    std::multimap<std::string, std::weak_ptr<spooler::CNotifyChannel>> m_watchers;
    std::map<std::string, int> m_openHandles;
    std::set<std::string> m_counted; // made by AddPrinter(name, status)
    Calls m_last;
};

// The fake of this test binary; a test environment installs it with a
// registry folder of its own and Reset().
CFakeSpooler& Fake();
// Offers a fresh forwarding backend to the fake as the active one (after a
// test dropped it); false when a backend is already chosen.
bool InstallFake();

PrinterData MakePrinter(const std::string& name, DWORD status = 0, DWORD attributes = 0);
JobData MakeJob(DWORD jobId, const std::string& document, DWORD status = 0, DWORD size = 0);
// Whether a handle still names an open printer.
bool HandleIsOpen(HANDLE h);

// Items of the kinds the engine meets.
NotifyItem JobStatusItem(DWORD jobId, DWORD status);
NotifyItem JobDocumentItem(DWORD jobId, const std::string& document);
NotifyItem JobNumberItem(WORD field, DWORD jobId, DWORD value);
NotifyItem PrinterNumberItem(WORD field, DWORD value);
NotifyItem PrinterStringItem(WORD field, const std::string& text);

} // namespace presslet::test
