/*
 * Answers the spooler backend's calls from maps held in memory, so tests can script printers, jobs
 * and failures. A gtest environment creates one CFakeSpooler before the tests, hands its ownership
 * to SetActiveBackend and keeps a plain pointer for Spooler(). OpenPrinter gives out CFakePrinter
 * objects that store only a name and look their data up on each call, so edits to the maps show
 * through printers that are already open. Reads are counted and can be altered by knobs, while
 * commands are recorded without changing any printer or job.
 */
#include "tests/core/FakeSpooler.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/win32/Registry.h"

namespace fake {
namespace {

// Holds a reference to the spooler, so it must not outlive it. If the name is removed from
// m_printers after the open, GetPrinter fails with ERROR_INVALID_PRINTER_NAME.
class CFakePrinter final : public presslet::spooler::CBackendPrinter
{
public:
    CFakePrinter(CFakeSpooler& spooler, std::string name)
        : m_spooler(spooler), m_name(std::move(name))
    {
    }

    std::string Name() const override { return m_name; }

    DWORD GetPrinter(PrinterData& out) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_spooler.m_lock);
        const int nCall = ++m_spooler.m_nGetPrinterCalls;
        // Each call uses up one entry, zeros included: with {0, 5} the first call reads normally,
        // the second returns 5 and the third reads normally again. A failing call is counted but
        // never reaches the hook.
        if (!m_spooler.m_getPrinterErrors.empty()) {
            const DWORD e = m_spooler.m_getPrinterErrors.front();
            m_spooler.m_getPrinterErrors.pop_front();
            if (e != 0)
                return e;
        }
        auto it = m_spooler.m_printers.find(m_name);
        if (it == m_spooler.m_printers.end())
            return ERROR_INVALID_PRINTER_NAME;
        out = it->second;
        // The hook gets the caller's copy, so its edits affect this answer and not m_printers. The
        // lock is recursive, so the hook may call back into the spooler on the same thread.
        if (m_spooler.m_onGetPrinter)
            m_spooler.m_onGetPrinter(nCall, out);
        return 0;
    }

    DWORD SetPrinter(DWORD level, const PrinterData*, DWORD command) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_spooler.m_lock);
        if (level != 0)
            return ERROR_NOT_SUPPORTED;
        m_spooler.m_printerCommands.push_back({m_name, command});
        return 0;
    }

    DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_spooler.m_lock);
        const int nCall = ++m_spooler.m_nEnumJobsCalls;
        out.clear();
        // Indexing creates an empty queue for an unknown name, so such a printer reports no jobs
        // and success instead of an error.
        const auto& jobs = m_spooler.m_jobs[m_name];
        // With three jobs, firstJob 1 and noJobs 1, only jobs[1] is returned. A start past the end
        // gives an empty list.
        for (DWORD i = firstJob; i < jobs.size() && out.size() < noJobs; ++i)
            out.push_back(jobs[i]);
        // The count is shared by all printers and runs since the last Clear, so an odd number of
        // earlier calls shifts which call gets the extra job. The job is added after the noJobs
        // limit and is not stored in m_jobs.
        if (m_spooler.m_bGrowQueueOnSecondEnum && nCall % 2 == 0)
            out.push_back(MakeJob(999, "arrived between the two calls"));
        return 0;
    }

    DWORD GetJob(DWORD jobId, JobData& out) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_spooler.m_lock);
        const int nCall = ++m_spooler.m_nGetJobCalls;
        // Runs before the lookup, so the hook can add or remove the very job being read. If it
        // throws, the lock guard still releases the mutex.
        if (m_spooler.m_onGetJob)
            m_spooler.m_onGetJob(jobId);
        for (const auto& job : m_spooler.m_jobs[m_name]) {
            if (job.JobId == jobId) {
                out = job;
                // The 200 extra characters make the second read of a pair need more room than the
                // first one measured. Only the copy grows.
                if (m_spooler.m_bGrowJobOnSecondRead && nCall % 2 == 0)
                    out.Document = *out.Document + std::string(200, '+');
                return 0;
            }
        }
        return ERROR_INVALID_PARAMETER;
    }

    DWORD SetJob(DWORD jobId, DWORD level, const JobData*, DWORD command) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_spooler.m_lock);
        if (level != 0)
            return ERROR_NOT_SUPPORTED;
        m_spooler.m_jobCommands.push_back({m_name, jobId, command});
        return 0;
    }

    DWORD DeletePrinter() override { return ERROR_NOT_SUPPORTED; }
    DWORD WatchChanges(const std::shared_ptr<presslet::spooler::CNotifyChannel>&) override
    {
        return ERROR_NOT_SUPPORTED;
    }
    void UnwatchChanges(const std::shared_ptr<presslet::spooler::CNotifyChannel>&) override {}

private:
    CFakeSpooler& m_spooler;
    std::string m_name;
};

// Borrowed, not owned. It is null until SetUp has run, so Spooler() must not be called from static
// initialisers.
CFakeSpooler* g_pSpooler = nullptr;

// Installs the fake backend and a registry of our own for the whole binary.
class CFakeSpoolerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char dir[] = "/tmp/presslet-core-test-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_configDir = dir;
        ::setenv("PRESSLET_CONFIG_DIR", dir, 1);
        presslet::win32::ResetRegistry();
        auto spooler = std::make_unique<CFakeSpooler>();
        // Taken before the move, which leaves the unique_ptr null.
        g_pSpooler = spooler.get();
        ASSERT_TRUE(presslet::spooler::SetActiveBackend(std::move(spooler)));
    }
    void TearDown() override
    {
        presslet::win32::ResetRegistry();
        // A prefix test: rm -rf runs only on a directory made by SetUp. If mkdtemp failed,
        // m_configDir is still empty and nothing is removed.
        if (m_configDir.rfind("/tmp/presslet-core-test-", 0) == 0) {
            const std::string command = "rm -rf '" + m_configDir + "'";
            (void)!::system(command.c_str());
        }
    }

private:
    std::string m_configDir;
};

// Registers during static initialisation, before the tests run. gtest takes ownership of the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CFakeSpoolerEnvironment);

} // namespace

DWORD CFakeSpooler::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                                std::shared_ptr<presslet::spooler::CBackendPrinter>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++m_nOpenCalls;
    // Recorded before any check, so failed opens are counted too. Null defaults are stored as
    // access 0.
    m_openAccess.push_back(defaults != nullptr ? defaults->DesiredAccess : 0);
    auto e = m_openErrors.find(name);
    if (e != m_openErrors.end())
        return e->second;
    if (m_printers.find(name) == m_printers.end())
        return ERROR_INVALID_PRINTER_NAME;
    out = std::make_shared<CFakePrinter>(*this, name);
    return 0;
}

DWORD CFakeSpooler::EnumPrinters(DWORD flags, const std::string& name,
                                 std::vector<PrinterData>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_enumFlags.push_back(flags);
    m_enumNames.push_back(name);
    // The call is already recorded at this point, and out keeps its old content. Flags and name do
    // not filter m_enumResult.
    if (m_dwEnumError != 0)
        return m_dwEnumError;
    out = m_enumResult;
    return 0;
}

DWORD CFakeSpooler::AddPrinter(const std::string&, const PrinterData&,
                               std::shared_ptr<presslet::spooler::CBackendPrinter>&)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CFakeSpooler::AddConnection(const presslet::spooler::NetResourceData&, const char*,
                                  const char*, DWORD)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CFakeSpooler::EnumNetResources(const presslet::spooler::NetResourceData*, DWORD, DWORD, DWORD,
                                     std::vector<presslet::spooler::NetResourceData>&)
{
    return ERROR_NOT_SUPPORTED;
}

// A new knob or record must be reset here as well, or it leaks into the next test. Zeroing the
// counters also restarts the every-second-call knobs.
void CFakeSpooler::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_printers.clear();
    m_jobs.clear();
    m_openErrors.clear();
    m_getPrinterErrors.clear();
    m_onGetPrinter = nullptr;
    m_nGetPrinterCalls = 0;
    m_nOpenCalls = 0;
    m_openAccess.clear();
    m_onGetJob = nullptr;
    m_bGrowJobOnSecondRead = false;
    m_nGetJobCalls = 0;
    m_bGrowQueueOnSecondEnum = false;
    m_nEnumJobsCalls = 0;
    m_printerCommands.clear();
    m_jobCommands.clear();
    m_dwEnumError = 0;
    m_enumResult.clear();
    m_enumNames.clear();
    m_enumFlags.clear();
}

CFakeSpooler& Spooler()
{
    return *g_pSpooler;
}

// cJobs stays 0 whatever m_jobs holds, so a test that needs a matching count sets it itself.
PrinterData MakePrinter(const std::string& name, DWORD status, DWORD attributes)
{
    PrinterData p;
    p.PrinterName = name;
    p.PortName = "LPT1:";
    p.DriverName = "Generic Text";
    p.Comment = "comment of " + name;
    p.Location = "Room 12";
    p.PrintProcessor = "WinPrint";
    p.Datatype = "RAW";
    p.Status = status;
    p.Attributes = attributes;
    p.Priority = 1;
    p.DefaultPriority = 1;
    p.cJobs = 0;
    p.AveragePPM = 12;
    return p;
}

// Asks for the level 2 size with no buffer. The call fails even for an open printer, so the answer
// is taken from cb, which stays 0 unless a size was reported.
bool HandleIsOpen(HANDLE h)
{
    DWORD cb = 0;
    GetPrinterA(h, 2, nullptr, 0, &cb);
    return cb != 0;
}

// PrinterName is "P" whichever queue the job is put in, since lookups go by the key in m_jobs.
JobData MakeJob(DWORD jobId, const std::string& document, DWORD status, DWORD size)
{
    JobData j;
    j.JobId = jobId;
    j.PrinterName = "P";
    j.MachineName = "\\\\WS01";
    j.UserName = "ann";
    j.Document = document;
    j.Datatype = "RAW";
    j.PrintProcessor = "WinPrint";
    j.DriverName = "Generic Text";
    j.Status = status;
    j.Priority = 1;
    j.Position = 1;
    j.TotalPages = 3;
    j.Size = size;
    j.Submitted = SYSTEMTIME{2024, 3, 0, 5, 14, 30, 15, 0};
    return j;
}

} // namespace fake
