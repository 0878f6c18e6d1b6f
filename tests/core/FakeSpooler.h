// A spooler backend for the object-model tests: printers and jobs held in
// memory, with knobs that force the failures the objects must handle.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/SpoolerBackend.h"

namespace fake {

using presslet::spooler::JobData;
using presslet::spooler::PrinterData;

struct PrinterCommand {
    std::string printer;
    DWORD command;
};
struct JobCommand {
    std::string printer;
    DWORD jobId;
    DWORD command;
};

class CFakeSpooler final : public presslet::spooler::CSpoolerBackend
{
public:
    const char* Name() const override { return "fake"; }
    std::string Description() const override { return "test spooler"; }

    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<presslet::spooler::CBackendPrinter>& out) override;
    DWORD EnumPrinters(DWORD flags, const std::string& name,
                       std::vector<PrinterData>& out) override;
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<presslet::spooler::CBackendPrinter>& out) override;
    DWORD AddConnection(const presslet::spooler::NetResourceData& resource, const char* password,
                        const char* userName, DWORD flags) override;
    DWORD EnumNetResources(const presslet::spooler::NetResourceData* parent, DWORD scope,
                           DWORD type, DWORD usage,
                           std::vector<presslet::spooler::NetResourceData>& out) override;

    // Forgets every printer, job, knob and record.
    void Clear();

    // Everything below is guarded by m_lock; tests run on one thread.
    std::recursive_mutex m_lock;
    std::map<std::string, PrinterData> m_printers; // by open name
    std::map<std::string, std::vector<JobData>> m_jobs;
    std::map<std::string, DWORD> m_openErrors;
    // One entry per coming GetPrinter call: an error to fail with (0 reads
    // normally). Empty: every call reads normally.
    std::deque<DWORD> m_getPrinterErrors;
    // Runs on every GetPrinter call with the call's number (1, 2, ...).
    std::function<void(int, PrinterData&)> m_onGetPrinter;
    int m_nGetPrinterCalls = 0;
    int m_nOpenCalls = 0;
    std::vector<ACCESS_MASK> m_openAccess;
    // Runs on every GetJob call; may throw to test the callers' guards.
    std::function<void(DWORD)> m_onGetJob;
    // Grows the job between the size call and the read.
    bool m_bGrowJobOnSecondRead = false;
    int m_nGetJobCalls = 0;
    // Every second EnumJobs call reports one job more than the first.
    bool m_bGrowQueueOnSecondEnum = false;
    int m_nEnumJobsCalls = 0;
    std::vector<PrinterCommand> m_printerCommands;
    std::vector<JobCommand> m_jobCommands;
    DWORD m_dwEnumError = 0;
    std::vector<PrinterData> m_enumResult;
    std::vector<std::string> m_enumNames;
    std::vector<DWORD> m_enumFlags;
};

// The backend of this test binary, installed once by a test environment.
CFakeSpooler& Spooler();

PrinterData MakePrinter(const std::string& name, DWORD status = 0, DWORD attributes = 0);
JobData MakeJob(DWORD jobId, const std::string& document, DWORD status = 0, DWORD size = 0);

// Whether a handle still names an open printer.
bool HandleIsOpen(HANDLE h);

} // namespace fake
