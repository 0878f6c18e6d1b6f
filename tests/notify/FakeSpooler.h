// A spooler of printers and jobs held in memory, for driving the engine's
// notification paths item by item: what a channel receives is exactly what
// the test posts.
#pragma once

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
using spooler::NotifyItem;
using spooler::PrinterData;

class CFakeSpooler : public spooler::CSpoolerBackend
{
public:
    struct Printer {
        std::mutex m;
        PrinterData data;
        std::vector<JobData> jobs;
        std::set<DWORD> failingReads; // GetJob fails for these ids
        std::vector<std::weak_ptr<spooler::CNotifyChannel>> channels;
        int nOpen = 0;
    };

    // Makes a fake the process's backend and returns it (owned there).
    static CFakeSpooler& Install();
    static void Uninstall();

    const char* Name() const override { return "fake"; }
    std::string Description() const override { return "in-memory test spooler"; }
    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<spooler::CBackendPrinter>& out) override;
    DWORD EnumPrinters(DWORD flags, const std::string& name,
                       std::vector<PrinterData>& out) override;
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<spooler::CBackendPrinter>& out) override;
    DWORD AddConnection(const spooler::NetResourceData& resource, const char* password,
                        const char* userName, DWORD flags) override;
    DWORD EnumNetResources(const spooler::NetResourceData* parent, DWORD scope, DWORD type,
                           DWORD usage, std::vector<spooler::NetResourceData>& out) override;

    // ---- control ----
    void AddPrinter(const std::string& name, DWORD status = 0);
    // Adds a job to the queue without telling anyone; returns its id.
    DWORD AddJob(const std::string& printer, DWORD jobId, DWORD status,
                 const std::string& document = "doc");
    void SetJobStatus(const std::string& printer, DWORD jobId, DWORD status);
    void RemoveJob(const std::string& printer, DWORD jobId);
    void SetPrinterStatus(const std::string& printer, DWORD status, DWORD cJobs);
    void FailReads(const std::string& printer, DWORD jobId);
    // Posts into every live channel of the printer.
    void Post(const std::string& printer, DWORD changeBits, const std::vector<NotifyItem>& items);
    void PostDiscarded(const std::string& printer);
    void PostTimeout(const std::string& printer);
    // Live channels of the printer (notifications not closed).
    size_t ChannelCount(const std::string& printer);
    // Printer handles still open.
    int OpenCount(const std::string& printer);
    std::shared_ptr<Printer> Find(const std::string& name);

private:
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Printer>> m_printers;
};

// Items of the kinds the engine meets.
NotifyItem JobStatusItem(DWORD jobId, DWORD status);
NotifyItem JobDocumentItem(DWORD jobId, const std::string& document);
NotifyItem JobNumberItem(WORD field, DWORD jobId, DWORD value);
NotifyItem PrinterNumberItem(WORD field, DWORD value);
NotifyItem PrinterStringItem(WORD field, const std::string& text);

} // namespace presslet::test
