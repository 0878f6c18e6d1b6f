// SPDX-License-Identifier: Apache-2.0
#include "tests/support/FakeSpooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/win32/Registry.h"
#include "platform/win32/WinSpool.h"

namespace presslet::test {
namespace {

// Plays the print spooler for tests: one object for the whole program holds printers, jobs,
// network nodes and watchers, and the active backend forwards its calls there. Opening a printer
// yields a handle that stores only the name and passes it along, so each call looks the printer up
// afresh. Tests change state, plant errors and set hooks directly, then read back recorded
// arguments and counts. Changing state notifies nobody; a test posts notifications itself. A
// recursive mutex guards the maps, while some counters, failure switches and hooks are used before
// it is taken.
CFakeSpooler g_fake;

class CFakePrinter final : public spooler::CBackendPrinter
{
public:
    CFakePrinter(CFakeSpooler& fake, std::string name) : m_fake(fake), m_name(std::move(name))
    {
        // Paired with the destructor's -1, so OpenCount tells how many handles to a printer are
        // still held, whoever holds them.
        m_fake.HandleOpened(m_name, 1);
    }
    ~CFakePrinter() override { m_fake.HandleOpened(m_name, -1); }
    std::string Name() const override { return m_name; }
    DWORD GetPrinter(PrinterData& out) override { return m_fake.GetPrinter(m_name, out); }
    DWORD SetPrinter(DWORD level, const PrinterData* info, DWORD command) override
    {
        return m_fake.SetPrinter(m_name, level, info, command);
    }
    DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) override
    {
        return m_fake.EnumJobs(m_name, firstJob, noJobs, out);
    }
    DWORD GetJob(DWORD jobId, JobData& out) override { return m_fake.GetJob(m_name, jobId, out); }
    DWORD SetJob(DWORD jobId, DWORD level, const JobData* info, DWORD command) override
    {
        return m_fake.SetJob(m_name, jobId, level, info, command);
    }
    DWORD DeletePrinter() override { return m_fake.DeletePrinter(m_name); }
    DWORD WatchChanges(const std::shared_ptr<spooler::CNotifyChannel>& channel) override
    {
        return m_fake.Watch(m_name, channel);
    }
    void UnwatchChanges(const std::shared_ptr<spooler::CNotifyChannel>& channel) override
    {
        m_fake.Unwatch(m_name, channel);
    }

private:
    // The fake must outlive its handles, because the destructor still calls it.
    CFakeSpooler& m_fake;
    std::string m_name;
};

// The active backend only forwards, so a test may drop it and install a new
// one while the fake and its state stay where the tests reach them.
class CForwardingBackend final : public spooler::CSpoolerBackend
{
public:
    const char* Name() const override { return "fake"; }
    std::string Description() const override { return "in-memory test spooler"; }
    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<spooler::CBackendPrinter>& out) override
    {
        return g_fake.OpenPrinter(name, defaults, out);
    }
    DWORD EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out) override
    {
        return g_fake.EnumPrinters(flags, name, out);
    }
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<spooler::CBackendPrinter>& out) override
    {
        return g_fake.AddPrinter(serverName, info, out);
    }
    DWORD AddConnection(const NetResourceData& resource, const char* password, const char* userName,
                        DWORD flags) override
    {
        return g_fake.AddConnection(resource, password, userName, flags);
    }
    DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type, DWORD usage,
                           std::vector<NetResourceData>& out) override
    {
        return g_fake.EnumNetResources(parent, scope, type, usage, out);
    }
};

// A private registry folder and the fake for the whole test binary.
class CFakeEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the folder's real name into it.
        char dir[] = "/tmp/presslet-fake-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        m_sDir = dir;
        ::setenv("PRESSLET_CONFIG_DIR", dir, 1);
        presslet::win32::ResetRegistry();
        // The fake is filled before the backend is installed, so the first call through it already
        // finds the standard printers.
        g_fake.Reset();
        spooler::ResetActiveBackend();
        InstallFake();
    }
    void TearDown() override
    {
        // The backend goes first, then the registry state, and last the folder on disk.
        spooler::ResetActiveBackend();
        presslet::win32::ResetRegistry();
        std::error_code ec;
        std::filesystem::remove_all(m_sDir, ec);
    }

private:
    std::string m_sDir;
};

// The initialiser registers the environment before the tests run; the variable itself is not
// needed again. googletest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new CFakeEnvironment);

// Several numbers follow from the id, so a mixed-up job shows in its values: id 7 gives 21 total
// pages, size 7000, 7 pages printed and second 7 in the submit time. Ids therefore have to stay
// below 60 for that time to be valid.
JobData StandardJob(DWORD id, const std::string& doc, DWORD status, DWORD position)
{
    JobData j;
    j.JobId = id;
    j.PrinterName = "Alpha";
    j.MachineName = "\\\\ws01";
    j.UserName = "marta";
    j.Document = doc;
    j.NotifyName = "marta";
    j.Datatype = "RAW";
    j.PrintProcessor = "winprint";
    j.Parameters = "";
    j.DriverName = "Generic Laser";
    j.Status = status;
    j.Priority = 1;
    j.Position = position;
    j.TotalPages = 3 * id;
    j.Size = 1000 * id;
    j.PagesPrinted = id;
    j.Submitted = SYSTEMTIME{2026, 12, 0, 20, 6, 30, static_cast<WORD>(id), 0};
    return j;
}

} // namespace

CFakeSpooler& Fake()
{
    return g_fake;
}

// Installs a fresh forwarding backend and returns whether it was accepted. The fake's printers,
// jobs and counters are not touched.
bool InstallFake()
{
    return spooler::SetActiveBackend(std::make_unique<CForwardingBackend>());
}

// Starts a test from an empty fake, with no printers and canned enumeration, whereas Reset fills
// in the standard ones.
CFakeSpooler& CFakeSpooler::Install()
{
    g_fake.Clear();
    spooler::ResetActiveBackend();
    InstallFake();
    return g_fake;
}

// Only the backend is dropped; the fake keeps its state, so counts and recorded calls can still be
// read afterwards.
void CFakeSpooler::Uninstall()
{
    spooler::ResetActiveBackend();
}

// The caller must hold m_lock. The open handle counts are left as they are, because handles still
// held will subtract from them when they close.
void CFakeSpooler::ClearLocked()
{
    m_printers.clear();
    m_jobs.clear();
    m_net.clear();
    m_openErrors.clear();
    m_getPrinterErrors.clear();
    failGetPrinter = 0;
    failEnumJobs = 0;
    failWatch = 0;
    m_onGetPrinter = nullptr;
    m_onOpen = nullptr;
    m_onGetJob = nullptr;
    m_failingReads.clear();
    m_bGrowJobOnSecondRead = false;
    m_bGrowQueueOnSecondEnum = false;
    // Until Reset turns this off, EnumPrinters answers with m_enumResult and ignores m_printers.
    m_bCannedEnum = true;
    m_dwEnumError = 0;
    m_enumResult.clear();
    m_bLevelTwo = false;
    // The two grow switches act on even call numbers, so zeroing the counters also makes the next
    // call the first of a pair again.
    nOpen = nGetPrinter = nEnumJobs = nGetJob = nWatch = nUnwatch = nAddConnection = 0;
    m_openAccess.clear();
    m_printerCommands.clear();
    m_jobCommands.clear();
    m_enumNames.clear();
    m_enumFlags.clear();
    m_last = Calls{};
    m_watchers.clear();
    m_counted.clear();
}

void CFakeSpooler::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ClearLocked();
}

void CFakeSpooler::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ClearLocked();
    // Leaves the cleared defaults: enumeration now reads m_printers, and SetPrinter and SetJob
    // accept levels other than 0.
    m_bCannedEnum = false;
    m_bLevelTwo = true;

    PrinterData p;
    p.ServerName = "\\\\printhost";
    p.PrinterName = "Alpha";
    p.ShareName = "alpha";
    p.PortName = "LPT1:";
    p.DriverName = "Generic Laser";
    p.Comment = "second floor";
    p.Location = "room 204";
    p.SepFile = "";
    p.PrintProcessor = "winprint";
    p.Datatype = "RAW";
    p.Parameters = "duplex";
    p.Attributes = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_QUEUED;
    p.Priority = 5;
    p.DefaultPriority = 1;
    // Both times are minutes after midnight UTC, so 60 is 01:00 and 1200 is 20:00.
    p.StartTime = 60;
    p.UntilTime = 1200;
    p.Status = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE;
    // Matches the three jobs below but is a fixed number. Alpha is not in m_counted, so adding or
    // removing jobs does not change it.
    p.cJobs = 3;
    p.AveragePPM = 12;
    m_printers["Alpha"] = p;
    auto& jobs = m_jobs["Alpha"];
    // The ids 7, 3 and 12 are out of order while the positions run 1, 2, 3, so sorting by id and
    // by queue position give different results.
    jobs = {StandardJob(7, "report.pdf", JOB_STATUS_PRINTING, 1),
            StandardJob(3, "memo.txt", JOB_STATUS_PAUSED, 2),
            StandardJob(12, "photo.png", JOB_STATUS_PAPEROUT, 3)};
    // One job without a status text and one with it, to cover both cases of the optional field.
    jobs[1].StatusText = std::nullopt;
    jobs[2].StatusText = "Paper out";

    // Only the status is set. Even PrinterName keeps its default, although the printer is found
    // under the key Bare.
    PrinterData bare;
    bare.Status = PRINTER_STATUS_ERROR;
    m_printers["Bare"] = bare;

    // A null remote name or comment becomes an absent value, not an empty string.
    auto node = [](const char* remote, const char* comment, DWORD display) {
        NetResourceData n;
        n.dwScope = RESOURCE_GLOBALNET;
        n.dwType = RESOURCETYPE_PRINT;
        n.dwDisplayType = display;
        n.dwUsage = RESOURCEUSAGE_CONTAINER;
        n.RemoteName = remote ? spooler::OptString(remote) : std::nullopt;
        n.Comment = comment ? spooler::OptString(comment) : std::nullopt;
        n.Provider = "Presslet Network";
        return n;
    };
    // Each key is the remote name of a parent, and the empty key is the root. Walking down gives
    // Workgroup, then its three servers; asking below \\printhost finds no key and ends in
    // ERROR_BAD_NETPATH.
    m_net[""] = {node("Workgroup", nullptr, RESOURCEDISPLAYTYPE_DOMAIN)};
    m_net["Workgroup"] = {node("\\\\printhost", "main print server", RESOURCEDISPLAYTYPE_SERVER),
                          node("\\\\annex", nullptr, RESOURCEDISPLAYTYPE_SERVER),
                          node("\\\\lab", "lab", RESOURCEDISPLAYTYPE_SERVER)};
}

// Returns a copy made under the lock, so later calls do not change what the test is looking at.
CFakeSpooler::Calls CFakeSpooler::Last()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_last;
}

// ---- the engine's tests ----

void CFakeSpooler::AddPrinter(const std::string& name, DWORD status)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    PrinterData p;
    p.PrinterName = name;
    p.Comment = "comment of " + name;
    p.Status = status;
    m_printers[name] = p;
    // Creates an empty queue if there is none; jobs already stored under the name are kept.
    m_jobs[name];
    // Such a printer reports the length of its queue as its job count.
    m_counted.insert(name);
}

// Neither the printer nor the id is checked. Jobs for a name that is not in m_printers are stored,
// but the backend's calls still answer ERROR_INVALID_PRINTER_NAME.
DWORD CFakeSpooler::AddJob(const std::string& printer, DWORD jobId, DWORD status,
                           const std::string& document)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    JobData job;
    job.JobId = jobId;
    job.PrinterName = printer;
    job.UserName = "user";
    job.Document = document;
    job.Status = status;
    job.Priority = 1;
    job.Submitted = SYSTEMTIME{2026, 12, 0, 20, 6, 0, 0, 0};
    auto& jobs = m_jobs[printer];
    // Positions count from 1, so the third job in a queue gets 3.
    job.Position = static_cast<DWORD>(jobs.size() + 1);
    jobs.push_back(job);
    return jobId;
}

// Replaces the whole status instead of adding bits, and an unknown id changes nothing. Watchers
// learn of it only if the test also calls Post.
void CFakeSpooler::SetJobStatus(const std::string& printer, DWORD jobId, DWORD status)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (JobData& job : m_jobs[printer])
        if (job.JobId == jobId)
            job.Status = status;
}

// The remaining jobs keep the Position they had.
void CFakeSpooler::RemoveJob(const std::string& printer, DWORD jobId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto& jobs = m_jobs[printer];
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [&](const JobData& j) { return j.JobId == jobId; }),
               jobs.end());
}

// Creates the printer if the name is new. For printers added by the test's AddPrinter, GetPrinter
// replaces cJobs with the queue's length, so the number given here shows only for others.
void CFakeSpooler::SetPrinterStatus(const std::string& printer, DWORD status, DWORD cJobs)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    PrinterData& p = m_printers[printer];
    p.Status = status;
    p.cJobs = cJobs;
}

// GetJob then fails for this id just as for a missing job, while EnumJobs still lists it.
void CFakeSpooler::FailReads(const std::string& printer, DWORD jobId)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_failingReads[printer].insert(jobId);
}

// Turns the weak references into shared ones, so the channels stay alive while the caller posts to
// them without the lock. Channels already gone are skipped here and dropped from the map by a
// later Unwatch.
std::vector<std::shared_ptr<spooler::CNotifyChannel>>
CFakeSpooler::Watchers(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::vector<std::shared_ptr<spooler::CNotifyChannel>> live;
    auto range = m_watchers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (auto channel = it->second.lock())
            live.push_back(std::move(channel));
    return live;
}

void CFakeSpooler::Post(const std::string& printer, DWORD changeBits,
                        const std::vector<NotifyItem>& items)
{
    // Outside the lock: the channels' readers call back into the fake.
    for (auto& channel : Watchers(printer))
        channel->Post(changeBits, items);
}

// Posts without holding the lock, for the same reason as Post.
void CFakeSpooler::PostDiscarded(const std::string& printer)
{
    for (auto& channel : Watchers(printer))
        channel->PostDiscarded();
}

void CFakeSpooler::PostTimeout(const std::string& printer)
{
    for (auto& channel : Watchers(printer))
        channel->PostTimeout();
}

int CFakeSpooler::OpenCount(const std::string& printer)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Looks the name up with find, so asking about a printer that was never opened gives 0 and
    // adds no entry.
    const auto it = m_openHandles.find(printer);
    return it != m_openHandles.end() ? it->second : 0;
}

void CFakeSpooler::HandleOpened(const std::string& name, int delta)
{
    // OpenPrinter and AddPrinter create the handle with this lock already held, which is one
    // reason the mutex has to be recursive.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_openHandles[name] += delta;
}

// ---- the backend's calls ----

DWORD CFakeSpooler::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                                std::shared_ptr<spooler::CBackendPrinter>& out)
{
    // Called before the lock is taken, so a hook that waits does not keep other threads out of the
    // fake.
    if (m_onOpen)
        m_onOpen(name);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Failed attempts count too, since the name is checked only afterwards.
    ++nOpen;
    m_openAccess.push_back(defaults != nullptr ? defaults->DesiredAccess : 0);
    // An access of 0 can mean no defaults or defaults that ask for nothing; this flag tells the
    // two apart.
    m_last.openHadDefaults = defaults != nullptr;
    m_last.openAccess = defaults ? defaults->DesiredAccess : 0;
    // A planted error wins even when the printer exists.
    const auto e = m_openErrors.find(name);
    if (e != m_openErrors.end())
        return e->second;
    if (m_printers.count(name) == 0)
        return ERROR_INVALID_PRINTER_NAME;
    out = std::make_shared<CFakePrinter>(*this, name);
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::EnumPrinters(DWORD flags, const std::string& name,
                                 std::vector<PrinterData>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The arguments are recorded before any failure, so a test can check calls that were refused.
    m_enumFlags.push_back(flags);
    m_enumNames.push_back(name);
    m_last.enumFlags = flags;
    m_last.enumName = name;
    if (m_dwEnumError != 0)
        return m_dwEnumError;
    if (m_bCannedEnum) {
        out = m_enumResult;
        return ERROR_SUCCESS;
    }
    // Only the local machine, given as an empty name, and \\printhost answer; other servers count
    // as unreachable.
    if (!name.empty() && name != "\\\\printhost")
        return RPC_S_SERVER_UNAVAILABLE;
    for (const auto& entry : m_printers)
        out.push_back(entry.second);
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::AddPrinter(const std::string& serverName, const PrinterData& info,
                               std::shared_ptr<spooler::CBackendPrinter>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_last.addServer = serverName;
    // The printer is stored under its bare name; the server's name is recorded but not joined to
    // it. An existing printer is left unchanged and the call fails.
    const std::string name = info.PrinterName.value_or("");
    if (m_printers.count(name))
        return ERROR_PRINTER_ALREADY_EXISTS;
    m_printers[name] = info;
    out = std::make_shared<CFakePrinter>(*this, name);
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::AddConnection(const NetResourceData& resource, const char* password,
                                  const char* userName, DWORD flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ++nAddConnection;
    m_last.connResource = resource;
    // Null and empty text look the same once stored as strings, so separate flags keep whether a
    // password or user name was passed at all.
    m_last.connHadPassword = password != nullptr;
    m_last.connPassword = password ? password : "";
    m_last.connHadUser = userName != nullptr;
    m_last.connUser = userName ? userName : "";
    m_last.connFlags = flags;
    // Just this one password is refused. Others, and none at all, succeed, and no connection is
    // stored.
    if (password && std::string(password) == "wrong")
        return ERROR_LOGON_FAILURE;
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type,
                                     DWORD usage, std::vector<NetResourceData>& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_last.netScope = scope;
    m_last.netType = type;
    m_last.netUsage = usage;
    // No parent, or a parent without a remote name, means the root of the network.
    m_last.netParent = parent ? parent->RemoteName.value_or("") : "";
    const auto it = m_net.find(m_last.netParent);
    if (it == m_net.end())
        return ERROR_BAD_NETPATH;
    out = it->second;
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::GetPrinter(const std::string& name, PrinterData& out)
{
    // Counted before any failure, so the number includes calls that return an error.
    const int nCall = ++nGetPrinter;
    if (const DWORD e = failGetPrinter)
        return e;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Planted errors are used up one per call, and a 0 lets its call through: with 0 and 5 queued,
    // the first call succeeds and the second returns 5.
    if (!m_getPrinterErrors.empty()) {
        const DWORD e = m_getPrinterErrors.front();
        m_getPrinterErrors.pop_front();
        if (e != 0)
            return e;
    }
    const auto it = m_printers.find(name);
    if (it == m_printers.end())
        return ERROR_INVALID_PRINTER_NAME;
    out = it->second;
    // Only the caller's copy gets the queue's length; the stored printer keeps its own number.
    if (m_counted.count(name))
        out.cJobs = static_cast<DWORD>(m_jobs[name].size());
    // Runs last, so the hook can still alter the result, knowing from nCall which read it is. The
    // lock is held, but the same thread may call the fake again.
    if (m_onGetPrinter)
        m_onGetPrinter(nCall, out);
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::SetPrinter(const std::string& name, DWORD level, const PrinterData* info,
                               DWORD command)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The request is only recorded; the stored printer does not change. A test that wants a pause
    // to take effect has to call SetPrinterStatus.
    m_last.setPrinterLevel = level;
    m_last.setPrinterCommand = command;
    if (info)
        m_last.setPrinterData = *info;
    if (level != 0 && !m_bLevelTwo)
        return ERROR_NOT_SUPPORTED;
    // At level 0 the control codes end with PRINTER_CONTROL_SET_STATUS, which is 4, so 5 is
    // refused and does not reach the list of commands.
    if (level == 0 && command > PRINTER_CONTROL_SET_STATUS)
        return ERROR_INVALID_PRINTER_COMMAND;
    if (level == 0)
        m_printerCommands.push_back({name, command});
    return m_printers.count(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeSpooler::EnumJobs(const std::string& name, DWORD firstJob, DWORD noJobs,
                             std::vector<JobData>& out)
{
    const int nCall = ++nEnumJobs;
    if (const DWORD e = failEnumJobs)
        return e;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_printers.count(name) == 0)
        return ERROR_INVALID_PRINTER_NAME;
    out.clear();
    const auto& jobs = m_jobs[name];
    // firstJob counts from 0 and noJobs limits the result: with three jobs, firstJob 1 and noJobs
    // 5, the second and third are returned. A start past the end gives an empty list and still
    // succeeds.
    for (std::size_t i = firstJob; i < jobs.size() && out.size() < noJobs; ++i)
        out.push_back(jobs[i]);
    // Callers ask for the size first and then for the data. The extra job on every even call makes
    // the second answer larger than the size just reported. Failed calls count as well, so they
    // shift the pairing.
    if (m_bGrowQueueOnSecondEnum && nCall % 2 == 0)
        out.push_back(MakeJob(999, "arrived between the two calls"));
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::GetJob(const std::string& name, DWORD jobId, JobData& out)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const int nCall = ++nGetJob;
    // Runs before the lookup and under the recursive lock, so a hook can change or remove the very
    // job this call is about to read.
    if (m_onGetJob)
        m_onGetJob(jobId);
    if (m_printers.count(name) == 0)
        return ERROR_INVALID_PRINTER_NAME;
    // The same error as for an unknown job, so the caller cannot tell the two apart.
    if (m_failingReads[name].count(jobId))
        return ERROR_INVALID_PARAMETER;
    for (const JobData& job : m_jobs[name]) {
        if (job.JobId == jobId) {
            out = job;
            // On even calls the copy's document name grows by 200 characters, memo.txt from 8 to
            // 208, so a buffer sized by the first read is too small for the second. The stored job
            // keeps its name.
            if (m_bGrowJobOnSecondRead && nCall % 2 == 0)
                out.Document = out.Document.value_or("") + std::string(200, '+');
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

DWORD CFakeSpooler::SetJob(const std::string& name, DWORD jobId, DWORD level, const JobData* info,
                           DWORD command)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_last.setJobId = jobId;
    m_last.setJobLevel = level;
    m_last.setJobCommand = command;
    if (info)
        m_last.setJobData = *info;
    if (level != 0 && !m_bLevelTwo)
        return ERROR_NOT_SUPPORTED;
    if (level == 0)
        m_jobCommands.push_back({name, jobId, command});
    // Only the printer is looked up. An unknown job id still succeeds, and the stored job is not
    // changed by the command.
    return m_printers.count(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeSpooler::DeletePrinter(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_last.deleted = name;
    // Only the printer's entry goes; its jobs and watchers stay in their maps. Handles still open
    // get ERROR_INVALID_PRINTER_NAME from their next GetPrinter or EnumJobs.
    return m_printers.erase(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeSpooler::Watch(const std::string& name,
                          const std::shared_ptr<spooler::CNotifyChannel>& channel)
{
    ++nWatch;
    if (const DWORD e = failWatch)
        return e;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // The fake keeps only a weak reference, so a watch does not keep its channel alive. The
    // printer's name is not checked.
    m_watchers.emplace(name, channel);
    return ERROR_SUCCESS;
}

void CFakeSpooler::Unwatch(const std::string& name,
                           const std::shared_ptr<spooler::CNotifyChannel>& channel)
{
    ++nUnwatch;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto range = m_watchers.equal_range(name);
    for (auto it = range.first; it != range.second;) {
        auto live = it->second.lock();
        // Entries whose channel is gone are removed along with the one asked for. erase returns
        // the next entry, so the loop steps forward itself only when it keeps one.
        if (!live || live == channel)
            it = m_watchers.erase(it);
        else
            ++it;
    }
}

// ---- helpers ----

PrinterData MakePrinter(const std::string& name, DWORD status, DWORD attributes)
{
    // Only builds the data; a test has to store it in the fake or the canned result before a call
    // can return it.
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

JobData MakeJob(DWORD jobId, const std::string& document, DWORD status, DWORD size)
{
    JobData j;
    j.JobId = jobId;
    // The printer's name and the position are fixed, whichever queue the job is put in.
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

bool HandleIsOpen(HANDLE h)
{
    // The call passes no buffer. For an open handle it fails but reports the size it needs in cb;
    // for a closed one cb stays 0, and that is the answer.
    DWORD cb = 0;
    GetPrinterA(h, 2, nullptr, 0, &cb);
    return cb != 0;
}

NotifyItem JobStatusItem(DWORD jobId, DWORD status)
{
    return NotifyItem::Number(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_STATUS, jobId, status);
}

NotifyItem JobDocumentItem(DWORD jobId, const std::string& document)
{
    return NotifyItem::String(JOB_NOTIFY_TYPE, JOB_NOTIFY_FIELD_DOCUMENT, jobId, document);
}

NotifyItem JobNumberItem(WORD field, DWORD jobId, DWORD value)
{
    return NotifyItem::Number(JOB_NOTIFY_TYPE, field, jobId, value);
}

NotifyItem PrinterNumberItem(WORD field, DWORD value)
{
    // The id is 0 because the item concerns the printer itself and not one of its jobs.
    return NotifyItem::Number(PRINTER_NOTIFY_TYPE, field, 0, value);
}

NotifyItem PrinterStringItem(WORD field, const std::string& text)
{
    return NotifyItem::String(PRINTER_NOTIFY_TYPE, field, 0, text);
}

} // namespace presslet::test
