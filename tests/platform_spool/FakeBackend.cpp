/*
 * Holds an in-memory print spooler that stands behind the active backend during tests. Calls enter
 * through a forwarding backend or a printer handle, and both pass them to one shared CFakeBackend,
 * which answers from its queue and network tables. Most calls also leave their arguments in m_last
 * or raise a counter, so a test can check what reached the backend as well as what came back.
 * Tests steer failures through the fail fields and return to the seeded data with Reset. A global
 * gtest environment seeds the fake and installs the backend before the first test runs.
 */
#include "tests/platform_spool/FakeBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace presslet::spooler::test {

namespace {

// A handle keeps no queue state, just the name, and every call looks the queue up again. A handle
// can therefore outlive its queue: after DeletePrinter, GetPrinter through the same handle returns
// ERROR_INVALID_PRINTER_NAME. The fake is held by reference and must outlive all handles.
class CFakePrinter : public CBackendPrinter
{
public:
    CFakePrinter(CFakeBackend& fake, std::string name) : m_fake(fake), m_name(std::move(name)) {}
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
    DWORD WatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override
    {
        return m_fake.Watch(m_name, channel);
    }
    void UnwatchChanges(const std::shared_ptr<CNotifyChannel>& channel) override
    {
        m_fake.Unwatch(m_name, channel);
    }

private:
    CFakeBackend& m_fake;
    std::string m_name;
};

// The active backend only forwards, so a test may drop it and install a new
// one while the fake and its state stay where the tests can reach them.
class CForwardingBackend : public CSpoolerBackend
{
public:
    explicit CForwardingBackend(CFakeBackend& fake) : m_fake(fake) {}
    const char* Name() const override { return "fake"; }
    std::string Description() const override { return "test network"; }
    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<CBackendPrinter>& out) override
    {
        return m_fake.OpenPrinter(name, defaults, out);
    }
    DWORD EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out) override
    {
        return m_fake.EnumPrinters(flags, name, out);
    }
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<CBackendPrinter>& out) override
    {
        return m_fake.AddPrinter(serverName, info, out);
    }
    DWORD AddConnection(const NetResourceData& resource, const char* password, const char* userName,
                        DWORD flags) override
    {
        return m_fake.AddConnection(resource, password, userName, flags);
    }
    DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type, DWORD usage,
                           std::vector<NetResourceData>& out) override
    {
        return m_fake.EnumNetResources(parent, scope, type, usage, out);
    }

private:
    CFakeBackend& m_fake;
};

// Numeric fields derive from the id so that each job is recognisable: id 7 gives 21 total pages, 7
// printed, size 7000 and a submit time ending in second 7. Ids need to stay below 60 for that time
// to be valid.
JobData MakeJob(DWORD id, const std::string& doc, DWORD status, DWORD position)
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

CFakeBackend g_fake;

class CFakeEnvironment : public ::testing::Environment
{
public:
    // Runs once per test program, not before each test, so a test that changes queues, counters or
    // failure codes has to call Reset itself if later tests rely on the seed.
    void SetUp() override
    {
        g_fake.Reset();
        InstallFake();
    }
    void TearDown() override { ResetActiveBackend(); }
};

// The static initializer registers the environment before main can reach RUN_ALL_TESTS. gtest
// takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const g_env =
    ::testing::AddGlobalTestEnvironment(new CFakeEnvironment);

} // namespace

CFakeBackend& Fake()
{
    return g_fake;
}

// Each call wraps the same g_fake in a new forwarder. Queues, watchers and counters carry over,
// because only Reset restores them.
bool InstallFake()
{
    return SetActiveBackend(std::make_unique<CForwardingBackend>(g_fake));
}

void CFakeBackend::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    failGetPrinter = 0;
    failEnumJobs = 0;
    failWatch = 0;
    nOpen = nGetPrinter = nEnumJobs = nWatch = nUnwatch = nAddConnection = 0;
    m_last = Calls{};
    // Drops the fake's references to the channels without going through Unwatch, so nUnwatch stays
    // at zero.
    m_watchers.clear();
    m_queues.clear();

    Queue alpha;
    PrinterData& p = alpha.printer;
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
    // Minutes after midnight: 60 is 01:00 and 1200 is 20:00.
    p.StartTime = 60;
    p.UntilTime = 1200;
    p.Status = PRINTER_STATUS_PAUSED | PRINTER_STATUS_OFFLINE;
    // Stored by hand and never recomputed, so it has to be kept equal to the length of the job
    // list below.
    p.cJobs = 3;
    p.AveragePPM = 12;
    // List order follows Position, not JobId. EnumJobs indexes into this order while GetJob
    // searches by id, so index 1 is job 3.
    alpha.jobs = {MakeJob(7, "report.pdf", JOB_STATUS_PRINTING, 1),
                  MakeJob(3, "memo.txt", JOB_STATUS_PAUSED, 2),
                  MakeJob(12, "photo.png", JOB_STATUS_PAPEROUT, 3)};
    // These subscripts are list positions: 1 is job 3, with no status text, and 2 is job 12.
    alpha.jobs[1].StatusText = std::nullopt;
    alpha.jobs[2].StatusText = "Paper out";
    m_queues["Alpha"] = alpha;

    // A queue with just a status set and no jobs. Its name exists only as the map key, since
    // PrinterName in the record is not filled in.
    Queue bare;
    bare.printer.Status = PRINTER_STATUS_ERROR;
    m_queues["Bare"] = bare;

    m_net.clear();
    // A null argument becomes an absent optional, which callers can tell apart from an empty
    // string.
    auto node = [](const char* remote, const char* comment, DWORD display) {
        NetResourceData n;
        n.dwScope = RESOURCE_GLOBALNET;
        n.dwType = RESOURCETYPE_PRINT;
        n.dwDisplayType = display;
        n.dwUsage = RESOURCEUSAGE_CONTAINER;
        n.RemoteName = remote ? OptString(remote) : std::nullopt;
        n.Comment = comment ? OptString(comment) : std::nullopt;
        n.Provider = "Presslet Network";
        return n;
    };
    // Lists are keyed by the parent's RemoteName, and this one answers a null parent. Walking down
    // goes from Workgroup to its three servers; the servers have no list of their own, so
    // enumerating below one gives ERROR_BAD_NETPATH.
    m_net[""] = {node("Workgroup", nullptr, RESOURCEDISPLAYTYPE_DOMAIN)};
    m_net["Workgroup"] = {node("\\\\printhost", "main print server", RESOURCEDISPLAYTYPE_SERVER),
                          node("\\\\annex", nullptr, RESOURCEDISPLAYTYPE_SERVER),
                          node("\\\\lab", "lab", RESOURCEDISPLAYTYPE_SERVER)};
}

CFakeBackend::Calls CFakeBackend::Last()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_last;
}

// Returns shared pointers copied under the lock, so the caller can use the channels after the
// mutex is released, even if they are unwatched meanwhile.
std::vector<std::shared_ptr<CNotifyChannel>> CFakeBackend::Watchers(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<CNotifyChannel>> out;
    auto range = m_watchers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

DWORD CFakeBackend::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                                std::shared_ptr<CBackendPrinter>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counting and recording come before the name check, so failed opens are visible to tests too.
    ++nOpen;
    m_last.openHadDefaults = defaults != nullptr;
    m_last.openAccess = defaults ? defaults->DesiredAccess : 0;
    if (m_queues.count(name) == 0)
        return ERROR_INVALID_PRINTER_NAME;
    out = std::make_shared<CFakePrinter>(*this, name);
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::EnumPrinters(DWORD flags, const std::string& name,
                                 std::vector<PrinterData>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.enumFlags = flags;
    m_last.enumName = name;
    // Flags are recorded but do not filter. Any server name other than the seeded one acts as an
    // unreachable host.
    if (!name.empty() && name != "\\\\printhost")
        return RPC_S_SERVER_UNAVAILABLE;
    for (const auto& q : m_queues)
        out.push_back(q.second.printer);
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::AddPrinter(const std::string& serverName, const PrinterData& info,
                               std::shared_ptr<CBackendPrinter>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.addServer = serverName;
    // A missing PrinterName becomes an empty key, so a second nameless add reports
    // ERROR_PRINTER_ALREADY_EXISTS.
    const std::string name = info.PrinterName.value_or("");
    if (m_queues.count(name))
        return ERROR_PRINTER_ALREADY_EXISTS;
    m_queues[name].printer = info;
    out = std::make_shared<CFakePrinter>(*this, name);
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::AddConnection(const NetResourceData& resource, const char* password,
                                  const char* userName, DWORD flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++nAddConnection;
    m_last.connResource = resource;
    // The separate flags keep a null password or user distinguishable from an empty one, as both
    // are stored as an empty string.
    m_last.connHadPassword = password != nullptr;
    m_last.connPassword = password ? password : "";
    m_last.connHadUser = userName != nullptr;
    m_last.connUser = userName ? userName : "";
    m_last.connFlags = flags;
    if (password && std::string(password) == "wrong")
        return ERROR_LOGON_FAILURE;
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type,
                                     DWORD usage, std::vector<NetResourceData>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.netScope = scope;
    m_last.netType = type;
    m_last.netUsage = usage;
    // Doubles as the lookup key, so a parent without a RemoteName gets the same list as a null
    // parent.
    m_last.netParent = parent ? parent->RemoteName.value_or("") : "";
    auto it = m_net.find(m_last.netParent);
    if (it == m_net.end())
        return ERROR_BAD_NETPATH;
    out = it->second;
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::GetPrinter(const std::string& name, PrinterData& out)
{
    ++nGetPrinter;
    // An injected code wins over the name lookup, so even an unknown printer returns it. It stays
    // in force until the test clears it or Reset runs.
    if (DWORD e = failGetPrinter)
        return e;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_queues.find(name);
    if (it == m_queues.end())
        return ERROR_INVALID_PRINTER_NAME;
    out = it->second.printer;
    return ERROR_SUCCESS;
}

// Records the request without changing the queue, so a later GetPrinter still returns the stored
// data. With null info, setPrinterData keeps the value from an earlier call.
DWORD CFakeBackend::SetPrinter(const std::string& name, DWORD level, const PrinterData* info,
                               DWORD command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.setPrinterLevel = level;
    m_last.setPrinterCommand = command;
    if (info)
        m_last.setPrinterData = *info;
    // At level 0 the command is checked before the name, so a command above the limit on an
    // unknown printer yields ERROR_INVALID_PRINTER_COMMAND. Other levels skip this check.
    if (level == 0 && command > PRINTER_CONTROL_SET_STATUS)
        return ERROR_INVALID_PRINTER_COMMAND;
    return m_queues.count(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeBackend::EnumJobs(const std::string& name, DWORD firstJob, DWORD noJobs,
                             std::vector<JobData>& out)
{
    ++nEnumJobs;
    if (DWORD e = failEnumJobs)
        return e;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_queues.find(name);
    if (it == m_queues.end())
        return ERROR_INVALID_PRINTER_NAME;
    const auto& jobs = it->second.jobs;
    // firstJob is a zero-based index and noJobs caps the size of out, so out should arrive empty.
    // On Alpha, firstJob 1 with noJobs 1 yields job 3, and firstJob 3 succeeds with nothing added.
    for (std::size_t i = firstJob; i < jobs.size() && out.size() < noJobs; ++i)
        out.push_back(jobs[i]);
    return ERROR_SUCCESS;
}

DWORD CFakeBackend::GetJob(const std::string& name, DWORD jobId, JobData& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_queues.find(name);
    if (it == m_queues.end())
        return ERROR_INVALID_PRINTER_NAME;
    for (const JobData& j : it->second.jobs) {
        if (j.JobId == jobId) {
            out = j;
            return ERROR_SUCCESS;
        }
    }
    // A known printer without that job gets a different code from an unknown printer.
    return ERROR_INVALID_PARAMETER;
}

// Validates the printer name alone; the job id is recorded, not looked up, and the stored jobs
// stay unchanged.
DWORD CFakeBackend::SetJob(const std::string& name, DWORD jobId, DWORD level, const JobData* info,
                           DWORD command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.setJobId = jobId;
    m_last.setJobLevel = level;
    m_last.setJobCommand = command;
    if (info)
        m_last.setJobData = *info;
    return m_queues.count(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeBackend::DeletePrinter(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last.deleted = name;
    // erase returns the number of entries removed, so deleting the same printer twice fails the
    // second time. Watchers registered under the name remain.
    return m_queues.erase(name) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

DWORD CFakeBackend::Watch(const std::string& name, const std::shared_ptr<CNotifyChannel>& channel)
{
    ++nWatch;
    if (DWORD e = failWatch)
        return e;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps a strong reference to the channel until Unwatch or Reset. The name is not checked
    // against the queues.
    m_watchers.emplace(name, channel);
    return ERROR_SUCCESS;
}

void CFakeBackend::Unwatch(const std::string& name, const std::shared_ptr<CNotifyChannel>& channel)
{
    ++nUnwatch;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto range = m_watchers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == channel) {
            // Erasing invalidates the iterator, so the loop has to end here. One call removes one
            // registration, and an unknown channel changes nothing but the counter.
            m_watchers.erase(it);
            return;
        }
    }
}

} // namespace presslet::spooler::test
