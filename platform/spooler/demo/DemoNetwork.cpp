// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/demo/DemoNetwork.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <type_traits>

#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/TextMark.h"

namespace presslet::spooler::demo {
namespace {

// Simulates a print network in memory: servers hold printers, printers hold job queues, and
// registry values carry the default printer and the device entries. A change to a printer or its
// jobs is passed as an edit to Change, which runs it under the printer's lock, collects the
// altered fields in a CEdit and posts them to the watching channels after that lock is released.
// Load comes first, as it makes the local server that names without a server part refer to. Where
// locks nest, m_mutex comes before a server's m; a printer's m is taken with neither of them held.
const char kWindowsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
const char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const char kPrinterPortsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts";

// Notification field of a record member: a string or a number (a job's
// Submitted, neither, is compared on its own).
template <class Data> struct Field {
    WORD field;
    // At most one of s and n is set, and FieldDiffers tests s first. A member without a table
    // entry can change without its watchers being told, so a new record member that matters to
    // them needs a row here.
    OptString Data::*s;
    DWORD Data::*n;
};
using PrinterField = Field<PrinterData>;
using JobField = Field<JobData>;

// Each PRINTER_INFO_2 member, in field order.
const PrinterField kPrinterFields[] = {
    {PRINTER_NOTIFY_FIELD_SERVER_NAME, &PrinterData::ServerName, nullptr},
    {PRINTER_NOTIFY_FIELD_PRINTER_NAME, &PrinterData::PrinterName, nullptr},
    {PRINTER_NOTIFY_FIELD_SHARE_NAME, &PrinterData::ShareName, nullptr},
    {PRINTER_NOTIFY_FIELD_PORT_NAME, &PrinterData::PortName, nullptr},
    {PRINTER_NOTIFY_FIELD_DRIVER_NAME, &PrinterData::DriverName, nullptr},
    {PRINTER_NOTIFY_FIELD_COMMENT, &PrinterData::Comment, nullptr},
    {PRINTER_NOTIFY_FIELD_LOCATION, &PrinterData::Location, nullptr},
    {PRINTER_NOTIFY_FIELD_SEPFILE, &PrinterData::SepFile, nullptr},
    {PRINTER_NOTIFY_FIELD_PRINT_PROCESSOR, &PrinterData::PrintProcessor, nullptr},
    {PRINTER_NOTIFY_FIELD_PARAMETERS, &PrinterData::Parameters, nullptr},
    {PRINTER_NOTIFY_FIELD_DATATYPE, &PrinterData::Datatype, nullptr},
    {PRINTER_NOTIFY_FIELD_ATTRIBUTES, nullptr, &PrinterData::Attributes},
    {PRINTER_NOTIFY_FIELD_PRIORITY, nullptr, &PrinterData::Priority},
    {PRINTER_NOTIFY_FIELD_DEFAULT_PRIORITY, nullptr, &PrinterData::DefaultPriority},
    {PRINTER_NOTIFY_FIELD_START_TIME, nullptr, &PrinterData::StartTime},
    {PRINTER_NOTIFY_FIELD_UNTIL_TIME, nullptr, &PrinterData::UntilTime},
    {PRINTER_NOTIFY_FIELD_STATUS, nullptr, &PrinterData::Status},
    {PRINTER_NOTIFY_FIELD_CJOBS, nullptr, &PrinterData::cJobs},
    {PRINTER_NOTIFY_FIELD_AVERAGE_PPM, nullptr, &PrinterData::AveragePPM},
};

// The same for JOB_INFO_2.
const JobField kJobFields[] = {
    {JOB_NOTIFY_FIELD_PRINTER_NAME, &JobData::PrinterName, nullptr},
    {JOB_NOTIFY_FIELD_MACHINE_NAME, &JobData::MachineName, nullptr},
    {JOB_NOTIFY_FIELD_USER_NAME, &JobData::UserName, nullptr},
    {JOB_NOTIFY_FIELD_NOTIFY_NAME, &JobData::NotifyName, nullptr},
    {JOB_NOTIFY_FIELD_DATATYPE, &JobData::Datatype, nullptr},
    {JOB_NOTIFY_FIELD_PRINT_PROCESSOR, &JobData::PrintProcessor, nullptr},
    {JOB_NOTIFY_FIELD_PARAMETERS, &JobData::Parameters, nullptr},
    {JOB_NOTIFY_FIELD_DRIVER_NAME, &JobData::DriverName, nullptr},
    {JOB_NOTIFY_FIELD_STATUS, nullptr, &JobData::Status},
    {JOB_NOTIFY_FIELD_STATUS_STRING, &JobData::StatusText, nullptr},
    {JOB_NOTIFY_FIELD_DOCUMENT, &JobData::Document, nullptr},
    {JOB_NOTIFY_FIELD_PRIORITY, nullptr, &JobData::Priority},
    {JOB_NOTIFY_FIELD_POSITION, nullptr, &JobData::Position},
    {JOB_NOTIFY_FIELD_SUBMITTED, nullptr, nullptr},
    {JOB_NOTIFY_FIELD_START_TIME, nullptr, &JobData::StartTime},
    {JOB_NOTIFY_FIELD_UNTIL_TIME, nullptr, &JobData::UntilTime},
    {JOB_NOTIFY_FIELD_TIME, nullptr, &JobData::Time},
    {JOB_NOTIFY_FIELD_TOTAL_PAGES, nullptr, &JobData::TotalPages},
    {JOB_NOTIFY_FIELD_PAGES_PRINTED, nullptr, &JobData::PagesPrinted},
    {JOB_NOTIFY_FIELD_TOTAL_BYTES, nullptr, &JobData::Size},
};

// SYSTEMTIME has no comparison operator, so the members are compared one by one.
bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek &&
           a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
           a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

// Picks the comparison from whichever member pointer the entry carries. Both null means the job's
// Submitted time; a printer entry with both null counts as unchanged.
template <class Data> bool FieldDiffers(const Field<Data>& f, const Data& a, const Data& b)
{
    if (f.s)
        return a.*(f.s) != b.*(f.s);
    if (f.n)
        return a.*(f.n) != b.*(f.n);
    // The test has to be made at compile time, because PrinterData need not have a Submitted
    // member for the branch to name.
    if constexpr (std::is_same_v<Data, JobData>)
        return !SameTime(a.Submitted, b.Submitted);
    else
        return false;
}

// Applies change to data; when changes are recorded, hands report each field
// it altered, in field order.
template <class Data, std::size_t N, class Report>
void ApplyChange(bool bRecord, Data& data, const std::function<void(Data&)>& change,
                 const Field<Data> (&fields)[N], Report report)
{
    if (!bRecord) {
        change(data);
        return;
    }
    // The whole record is copied so that the edit can alter it freely and the differences are
    // found afterwards. Setting a field to the value it already has therefore reports nothing. The
    // copy is skipped when nobody watches.
    const Data before = data;
    change(data);
    for (const Field<Data>& f : fields)
        if (FieldDiffers(f, before, data))
            report(f.field);
}

// Applies change to a server found by name; ERROR_BAD_NETPATH when none was.
template <class Change> DWORD ChangeServer(DemoServer* s, Change change)
{
    // Callers pass the result of FindServer straight in, so the null test for them sits here.
    if (!s)
        return ERROR_BAD_NETPATH;
    change(*s);
    return ERROR_SUCCESS;
}

// Drops up to two leading backslashes: "\\SRV" and "SRV" both give "SRV". A third one stays in the
// result, and FindServerLocked then refuses the name because of it.
std::string StripServer(const std::string& name)
{
    std::size_t i = 0;
    while (i < name.size() && i < 2 && name[i] == '\\')
        ++i;
    return name.substr(i);
}

// A backslash would be read as a server separator. A comma would cut the name short in
// RefreshDefaultPrinter, which takes the text before the first comma of the Device value as the
// printer name.
bool ValidBareName(const std::string& name)
{
    return !name.empty() && name.find('\\') == std::string::npos &&
           name.find(',') == std::string::npos;
}

// Printer states in which the device prints nothing.
constexpr DWORD kPrinterBlocked =
    PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_PAPER_OUT |
    PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_OFFLINE | PRINTER_STATUS_OUTPUT_BIN_FULL |
    PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_NO_TONER | PRINTER_STATUS_USER_INTERVENTION |
    PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_OUT_OF_MEMORY;
// The job states that come from the device and not from a user. Each value TroubleFor returns is
// in this set, so clearing the set before adding a new one leaves no stale trouble on the job.
constexpr DWORD kJobTrouble =
    JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT | JOB_STATUS_USER_INTERVENTION;

// The job status a blocked printer gives its printing job.
DWORD TroubleFor(DWORD printerStatus)
{
    // The order decides when several bits are set: a printer both out of paper and offline gives
    // its job JOB_STATUS_PAPEROUT, not JOB_STATUS_OFFLINE.
    if (printerStatus & PRINTER_STATUS_PAPER_OUT)
        return JOB_STATUS_PAPEROUT;
    if (printerStatus & (PRINTER_STATUS_OFFLINE | PRINTER_STATUS_NOT_AVAILABLE))
        return JOB_STATUS_OFFLINE;
    if (printerStatus &
        (PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_USER_INTERVENTION |
         PRINTER_STATUS_PAPER_PROBLEM | PRINTER_STATUS_OUTPUT_BIN_FULL))
        return JOB_STATUS_USER_INTERVENTION;
    // Reached for the blocked states not named above, such as no toner or out of memory, as well
    // as for a plain printer error.
    return JOB_STATUS_ERROR;
}

// Creates the key when it is missing. A failure is dropped silently, so callers cannot tell
// whether the value was written.
void SetString(HKEY root, const char* key, const std::string& name, const std::string& value)
{
    HKEY h = nullptr;
    if (RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size of a REG_SZ value includes its terminating null, hence the extra byte.
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
}

// What a printer added without them gets for port, driver, processor,
// data type and priority.
void FillNewPrinterDefaults(PrinterData& data)
{
    // Tests for an unset value, not an empty one: a port name given as an empty string is kept.
    if (!data.PortName)
        data.PortName = "LPT1:";
    if (!data.DriverName)
        data.DriverName = "Generic / Text Only";
    if (!data.PrintProcessor)
        data.PrintProcessor = "WinPrint";
    if (!data.Datatype)
        data.Datatype = "RAW";
    // Zero counts as "not given" here, which is why AddPrinter lets a priority of 0 through while
    // SetPrinterFields rejects it.
    if (data.Priority == 0)
        data.Priority = 1;
}

} // namespace

// ---------------------------------------------------------------- CEdit

DemoJob* CDemoNetwork::CEdit::Job(DWORD jobId)
{
    // Looks among the queued jobs; finished ones are in m_p.finished and give null here. The
    // pointer is good until RemoveJob destroys the record.
    auto it = m_p.byId.find(jobId);
    return it == m_p.byId.end() ? nullptr : it->second;
}

void CDemoNetwork::CEdit::Add(DWORD change, NotifyItem item)
{
    // Merges with the last post only, so the order of events survives: items for add job, set
    // printer, add job become three posts, while twenty items of one added job share a single
    // post.
    if (!m_posts.empty() && m_posts.back().dwChange == change) {
        m_posts.back().items.push_back(std::move(item));
        return;
    }
    Post post;
    post.dwChange = change;
    post.items.push_back(std::move(item));
    m_posts.push_back(std::move(post));
}

void CDemoNetwork::CEdit::UpdatePrinter(const std::function<void(PrinterData&)>& change)
{
    // The items are built from m_p.data after the change, so watchers receive the new values.
    ApplyChange(m_bRecord, m_p.data, change, kPrinterFields, [this](WORD field) {
        Add(PRINTER_CHANGE_SET_PRINTER, PrinterFieldItem(m_p.data, field));
    });
}

void CDemoNetwork::CEdit::UpdateJob(DemoJob& job, const std::function<void(JobData&)>& change)
{
    ApplyChange(m_bRecord, job.data, change, kJobFields, [this, &job](WORD field) {
        Add(PRINTER_CHANGE_SET_JOB, JobFieldItem(job.data, field));
    });
}

// Appends a job to the queue and returns the stored record. The job id is kept when it is free on
// this printer; printer name and position are overwritten, and a missing driver or a priority out
// of range is filled in. Sent to watchers as one add-job post, followed by the new job count.
DemoJob& CDemoNetwork::CEdit::AddJob(JobData data, DWORD spoolPages, DWORD bytesPerPage)
{
    auto job = std::make_unique<DemoJob>();
    // Ids index byId, so a duplicate would hide the job already there. Zero stands for "no id
    // yet".
    if (data.JobId == 0 || m_p.byId.count(data.JobId))
        data.JobId = m_net.NewJobId();
    data.PrinterName = m_p.sBareName;
    if (!data.DriverName)
        data.DriverName = m_p.data.DriverName;
    if (data.Priority < MIN_PRIORITY || data.Priority > MAX_PRIORITY)
        data.Priority = DEF_PRIORITY;
    // Positions start at 1: with two jobs queued the new one gets 3. RemoveJob and MoveJob take
    // Position - 1 as the index into jobs, so the two must agree at all times.
    data.Position = static_cast<DWORD>(m_p.jobs.size() + 1);
    job->data = std::move(data);
    job->dwSpoolPages = spoolPages;
    job->dwBytesPerPage = bytesPerPage ? bytesPerPage : 24576;
    // Taken before the pointer is moved into the queue. The record itself stays where it is on the
    // heap, so this reference and the pointer in byId remain good when the container shifts its
    // elements.
    DemoJob& ref = *job;
    m_p.byId[ref.data.JobId] = &ref;
    m_p.jobs.push_back(std::move(job));
    m_net.m_nJobs.fetch_add(1);
    // A new job has no earlier state to compare with, so the whole field table is sent instead of
    // the differences.
    if (m_bRecord)
        for (const JobField& f : kJobFields)
            Add(PRINTER_CHANGE_ADD_JOB, JobFieldItem(ref.data, f.field));
    const DWORD n = static_cast<DWORD>(m_p.jobs.size());
    UpdatePrinter([n](PrinterData& d) { d.cJobs = n; });
    return ref;
}

// Takes a job out of the queue, filing a copy in the history unless it is moving to another
// printer. An unknown id is ignored. Watchers see the job marked as deleting, then its deletion,
// then the new positions and the job count.
void CDemoNetwork::CEdit::RemoveJob(DWORD jobId, Leave how)
{
    DemoJob* job = Job(jobId);
    if (!job)
        return;
    if (how != Leave::Moved) {
        FinishedJobData f;
        f.data = job->data;
        // Of the old status only "printed" survives, so the history can tell a job that was
        // printed from one removed before that.
        f.data.Status = (job->data.Status & JOB_STATUS_PRINTED) | JOB_STATUS_DELETED;
        f.data.Position = 0;
        GetSystemTime(&f.Completed);
        f.bFilesKept = how == Leave::Kept;
        // Newest first, and the oldest drops off the end once the limit is passed. FinishedJobs
        // counts from this front.
        m_p.finished.push_front(std::move(f));
        if (m_p.finished.size() > DemoPrinter::kFinishedKept)
            m_p.finished.pop_back();
    }
    const bool wasPrinting = (job->data.Status & JOB_STATUS_PRINTING) != 0;
    // Goes through UpdateJob so that it is posted as a job change. The deleted bit that follows is
    // set directly, because it is reported as a deletion instead.
    UpdateJob(*job, [](JobData& d) { d.Status |= JOB_STATUS_DELETING; });
    job->data.Status |= JOB_STATUS_DELETED;
    if (m_bRecord)
        Add(PRINTER_CHANGE_DELETE_JOB, JobFieldItem(job->data, JOB_NOTIFY_FIELD_STATUS));
    // Read before the erase below, which destroys the record that job points to. The byId entry
    // goes too, or it would be left dangling.
    const std::size_t index = job->data.Position - 1;
    m_p.byId.erase(jobId);
    m_p.jobs.erase(m_p.jobs.begin() + static_cast<std::ptrdiff_t>(index));
    m_net.m_nJobs.fetch_sub(1);
    // Jobs from this index on have moved up by one: removing position 2 of 4 turns positions 3 and
    // 4 into 2 and 3. Removing the last job changes none, which is why a purge works from the end.
    Renumber(index);
    const DWORD n = static_cast<DWORD>(m_p.jobs.size());
    bool printing = false;
    // The printer keeps its printing status if another job is still marked as printing, so the
    // remaining queue is searched before the bit is cleared.
    if (wasPrinting)
        for (const auto& j : m_p.jobs)
            printing = printing || (j->data.Status & JOB_STATUS_PRINTING);
    UpdatePrinter([n, wasPrinting, printing](PrinterData& d) {
        d.cJobs = n;
        if (wasPrinting && !printing)
            d.Status &= ~PRINTER_STATUS_PRINTING;
    });
}

// Puts a finished job back at the end of the queue. It needs a history entry whose files were
// kept; one without them stays in the history and leaves a message for the caller.
DWORD CDemoNetwork::CEdit::Reprint(DWORD jobId)
{
    const auto it =
        std::find_if(m_p.finished.begin(), m_p.finished.end(),
                     [jobId](const FinishedJobData& f) { return f.data.JobId == jobId; });
    if (it == m_p.finished.end())
        return ERROR_INVALID_PARAMETER;
    if (!it->bFilesKept) {
        SetLastServerMessage("The server did not keep the files of job " + std::to_string(jobId) +
                             ".");
        return ERROR_FILE_NOT_FOUND;
    }
    // Copied out first, since the erase destroys the entry. AddJob then keeps the old id unless a
    // queued job has taken it in the meantime.
    JobData data = it->data;
    m_p.finished.erase(it);
    data.Status = JOB_STATUS_RESTART;
    data.PagesPrinted = 0;
    data.Time = 0;
    AddJob(std::move(data), 0, 0);
    return ERROR_SUCCESS;
}

// Moves a job to a position counted from 1 and shifts the jobs in between by one place. An unknown
// id or a position outside the queue is ignored, so callers who want an error must check first, as
// SetJobFields does.
void CDemoNetwork::CEdit::MoveJob(DWORD jobId, DWORD position)
{
    DemoJob* job = Job(jobId);
    if (!job || position < 1 || position > m_p.jobs.size())
        return;
    const std::size_t from = job->data.Position - 1, to = position - 1;
    if (from == to)
        return;
    auto first = m_p.jobs.begin();
    // With jobs A B C D, moving A to position 3 rotates the first three left by one and gives B C
    // A D. Moving C to position 1 takes the other branch and gives C A B D.
    if (from < to)
        std::rotate(first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from + 1),
                    first + static_cast<std::ptrdiff_t>(to + 1));
    else
        std::rotate(first + static_cast<std::ptrdiff_t>(to),
                    first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from + 1));
    // Jobs before the lower of the two indexes have not moved.
    Renumber(std::min(from, to));
}

// Restores Position == index + 1 from the given index on. Jobs already numbered correctly are
// skipped, so they cause no posts.
void CDemoNetwork::CEdit::Renumber(std::size_t from)
{
    for (std::size_t i = from; i < m_p.jobs.size(); ++i) {
        const DWORD pos = static_cast<DWORD>(i + 1);
        if (m_p.jobs[i]->data.Position != pos)
            UpdateJob(*m_p.jobs[i], [pos](JobData& d) { d.Position = pos; });
    }
}

// The single path for altering a printer or its queue. Runs edit under the printer's lock and
// returns its result; on a deleted printer edit is not run at all. What edit recorded is posted
// even when it returns an error, so an edit should do its checks before it changes anything.
DWORD CDemoNetwork::Change(DemoPrinter& printer, const std::function<DWORD(CEdit&)>& edit)
{
    // Declared first so that the channels are released after both locks.
    std::vector<std::shared_ptr<CNotifyChannel>> channels;
    std::unique_lock<std::mutex> order;
    std::unique_lock<std::mutex> lock(printer.m);
    if (printer.bDeleted)
        return ERROR_PRINTER_DELETED;
    auto& w = printer.watchers;
    // Turns the weak watchers into owning pointers, so that a channel cannot vanish before its
    // posts are delivered, and drops those already gone.
    for (auto it = w.begin(); it != w.end();) {
        if (auto c = it->lock()) {
            channels.push_back(std::move(c));
            ++it;
        } else {
            it = w.erase(it);
        }
    }
    CEdit e(*this, printer);
    // Without a watcher no field copies or items are made, which keeps edits on unwatched printers
    // cheap.
    e.m_bRecord = !channels.empty();
    const DWORD result = edit(e);
    if (channels.empty() || (e.m_posts.empty() && !e.m_bDiscarded))
        return result;
    // The post-order lock keeps two changes' posts in the order of the
    // changes, without holding the data lock that readers take.
    order = std::unique_lock<std::mutex>(printer.postOrder);
    // Released only after postOrder is held. The other way round, a second change could slip in
    // between and post its newer values ahead of these.
    lock.unlock();
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const bool last = c + 1 == channels.size();
        // The posts are shared by the channels, so the items are copied for all but the last
        // channel, which may take them over.
        for (auto& post : e.m_posts)
            channels[c]->Post(post.dwChange, last ? std::move(post.items) : post.items);
        if (e.m_bDiscarded)
            channels[c]->PostDiscarded();
    }
    return result;
}

// ---------------------------------------------------------------- set-up

CDemoNetwork::CDemoNetwork() = default;

// The listener was registered with this object as its context, so it has to go before the object
// does. A negative cookie means none was registered.
CDemoNetwork::~CDemoNetwork()
{
    if (m_nBroadcastCookie >= 0)
        RemoveBroadcastListener(m_nBroadcastCookie);
}

// Builds the network from a scenario and returns an empty string, or a message saying what is
// wrong with it. The order matters: servers, then the default printer, then the printers with
// their jobs, as Insert needs both the server record and the name of the default printer.
std::string CDemoNetwork::Load(const CScenario& scenario)
{
    char buf[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof buf;
    if (GetComputerNameA(buf, &size) && buf[0])
        m_sComputer = buf;
    else
        m_sComputer = "LOCALHOST";
    m_sNetworkName = scenario.m_sNetwork;
    // Every printer of this computer writes its device keys: one commit for
    // them all, not two each.
    presslet::win32::CRegistryBatch batch;

    DWORD maxId = 0;
    for (const auto& s : scenario.m_servers)
        for (const auto& p : s.printers)
            for (const auto& j : p.jobs)
                maxId = std::max(maxId, j.data.JobId);
    // New ids start above the highest one in the scenario: with jobs 7 and 12 the next is 13.
    // Scenario jobs with id 0 are numbered from there too, so they cannot take an id that a later
    // printer of the scenario brings along.
    m_nextJobId = maxId + 1;

    // Servers first, so that the default printer is known before printers
    // are made.
    const CScenario::Server* local = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        for (const auto& s : scenario.m_servers) {
            // Servers are keyed by name, so a remote one called like this computer would take the
            // same entry as the local server.
            if (!s.bLocal && s.sName == m_sComputer)
                return "the server \"" + s.sName + "\" has the name of this computer";
            auto srv = std::make_unique<DemoServer>();
            srv->sName = s.bLocal ? m_sComputer : s.sName;
            srv->bLocal = s.bLocal;
            srv->sDomain = s.sDomain;
            srv->sNetwork = s.sNetwork.empty() ? m_sNetworkName : s.sNetwork;
            srv->sComment = s.sComment;
            // The local server is reachable, has no latency and takes no credentials, whatever the
            // scenario says, so access checks on it pass.
            srv->bReachable = s.bLocal ? true : s.bReachable;
            srv->dwLatencyMs = s.bLocal ? 0 : s.dwLatencyMs;
            if (!s.bLocal)
                srv->credentials = s.credentials;
            if (s.bLocal) {
                m_pLocal = srv.get();
                local = &s;
            }
            m_servers[srv->sName] = std::move(srv);
        }
        // A scenario may leave out the local server. An empty one is made, because an empty server
        // name resolves to m_pLocal.
        if (!m_pLocal) {
            auto srv = std::make_unique<DemoServer>();
            srv->sName = m_sComputer;
            srv->bLocal = true;
            srv->sDomain = "WORKGROUP";
            srv->sNetwork = m_sNetworkName;
            m_pLocal = srv.get();
            m_servers[srv->sName] = std::move(srv);
        }
    }

    // No printer exists yet, so this just loads the name; Insert sets the default attribute when
    // the printer of that name is made.
    RefreshDefaultPrinter();
    if (local && DefaultPrinterName().empty()) {
        // Like the platform, a computer without a default printer takes the
        // one its installation names.
        for (const auto& p : local->printers) {
            if (!p.bDefault)
                continue;
            // Has the form "name,winspool,port", which RefreshDefaultPrinter can read back. Should
            // several printers be flagged, the last one stays the default.
            SetString(HKEY_CURRENT_USER, kWindowsKey, "Device",
                      *p.data.PrinterName + ",winspool," + p.data.PortName.value_or(""));
            std::lock_guard<std::mutex> lock(m_defaultMutex);
            m_sDefault = *p.data.PrinterName;
        }
    }
    // The test keeps a second Load from registering the listener again.
    if (m_nBroadcastCookie < 0)
        m_nBroadcastCookie = AddBroadcastListener(&CDemoNetwork::OnBroadcast, this);

    for (const auto& s : scenario.m_servers) {
        DemoServer* srv = s.bLocal ? m_pLocal : FindServer(s.sName);
        for (const auto& p : s.printers) {
            // Called without m_mutex held, since Insert locks it itself and the mutex is not
            // recursive.
            auto rec = Insert(*srv, p.data);
            if (!rec)
                return "the printer \"" + *p.data.PrinterName + "\" exists twice";
            Change(*rec, [&](CEdit& e) {
                for (const auto& j : p.jobs)
                    e.AddJob(j.data, j.dwSpoolPages, 0);
                return DWORD{0};
            });
            if (srv->bLocal)
                WriteDeviceKeys(p.data);
        }
    }
    return {};
}

// A static callback, so the object arrives through ctx. WM_WININICHANGE is how a program announces
// a changed setting such as the default printer; rereading the value costs little if something
// else changed.
void CDemoNetwork::OnBroadcast(UINT msg, WPARAM, LPARAM, void* ctx)
{
    if (msg == WM_WININICHANGE)
        static_cast<CDemoNetwork*>(ctx)->RefreshDefaultPrinter();
}

// Reads the default printer from the registry and moves the default attribute from the old printer
// to the new one. A missing or unreadable value counts as no default.
void CDemoNetwork::RefreshDefaultPrinter()
{
    std::string name;
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_READ, &h) == ERROR_SUCCESS) {
        DWORD type = 0, cb = 0;
        if (RegQueryValueExA(h, "Device", nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && cb > 0) {
            // One byte more than reported and filled with nulls, because a registry string may be
            // stored without its terminator.
            std::vector<char> buf(cb + 1, '\0');
            if (RegQueryValueExA(h, "Device", nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()),
                                 &cb) == ERROR_SUCCESS) {
                name.assign(buf.data());
                // "Office,winspool,LPT1:" gives "Office". Without a comma the whole value is the
                // name.
                name = name.substr(0, name.find(','));
            }
        }
        RegCloseKey(h);
    }
    std::string old;
    {
        std::lock_guard<std::mutex> lock(m_defaultMutex);
        // Stops here when the name is the same, so repeated broadcasts cause no printer changes.
        // The lock ends with this block, as marking the printers below takes other locks.
        if (name == m_sDefault)
            return;
        old = m_sDefault;
        m_sDefault = name;
    }
    auto mark = [this](const std::string& printer, bool on) {
        // A name with a backslash belongs to a remote printer, and Insert does not give those the
        // default attribute either.
        if (printer.empty() || printer.find('\\') != std::string::npos)
            return;
        if (auto p = Find(printer))
            Change(*p, [on](CEdit& e) {
                e.UpdatePrinter([on](PrinterData& d) {
                    if (on)
                        d.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
                    else
                        d.Attributes &= ~PRINTER_ATTRIBUTE_DEFAULT;
                });
                return DWORD{0};
            });
    };
    // Old before new, so watchers do not see two default printers at once.
    mark(old, false);
    mark(name, true);
}

std::string CDemoNetwork::DefaultPrinterName() const
{
    std::lock_guard<std::mutex> lock(m_defaultMutex);
    return m_sDefault;
}

// For a printer on LPT1: this writes "winspool,LPT1:" under Devices and "winspool,LPT1:,15,45"
// under PrinterPorts. PrinterName must be set.
void CDemoNetwork::WriteDeviceKeys(const PrinterData& data)
{
    const std::string port = data.PortName.value_or("");
    SetString(HKEY_CURRENT_USER, kDevicesKey, *data.PrinterName, "winspool," + port);
    SetString(HKEY_CURRENT_USER, kPrinterPortsKey, *data.PrinterName,
              "winspool," + port + ",15,45");
}

void CDemoNetwork::DeleteDeviceKeys(const std::string& name)
{
    for (const char* key : {kDevicesKey, kPrinterPortsKey}) {
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
            RegDeleteValueA(h, name.c_str());
            RegCloseKey(h);
        }
    }
}

// Makes the record for a printer and enters it in its server's map and in m_all. Returns null if
// the server already has the name. PrinterName must be set; it may carry a server part, which is
// replaced by the name of the given server.
std::shared_ptr<DemoPrinter> CDemoNetwork::Insert(DemoServer& server, PrinterData data)
{
    std::string bare = StripServer(*data.PrinterName);
    // "\\SRV\Office" has become "SRV\Office" by now, and this leaves "Office".
    if (bare.find('\\') != std::string::npos)
        bare = bare.substr(bare.find('\\') + 1);
    auto p = std::make_shared<DemoPrinter>();
    p->pServer = &server;
    p->sBareName = bare;
    if (server.bLocal) {
        p->sFullName = bare;
        data.ServerName.reset();
        // Location, default and shared bits are worked out here and override what the caller
        // passed, so they agree with the server and the share name.
        data.Attributes = (data.Attributes | PRINTER_ATTRIBUTE_LOCAL) & ~PRINTER_ATTRIBUTE_NETWORK;
        if (bare == DefaultPrinterName())
            data.Attributes |= PRINTER_ATTRIBUTE_DEFAULT;
        else
            data.Attributes &= ~PRINTER_ATTRIBUTE_DEFAULT;
    } else {
        p->sFullName = "\\\\" + server.sName + "\\" + bare;
        data.ServerName = "\\\\" + server.sName;
        data.Attributes = (data.Attributes | PRINTER_ATTRIBUTE_NETWORK) &
                          ~(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_DEFAULT);
    }
    data.PrinterName = p->sFullName;
    if (data.ShareName && !data.ShareName->empty())
        data.Attributes |= PRINTER_ATTRIBUTE_SHARED;
    else
        data.Attributes &= ~PRINTER_ATTRIBUTE_SHARED;
    // The queue starts empty; AddJob raises the count as jobs come in.
    data.cJobs = 0;
    p->data = std::move(data);

    // Both locks are held, so the map and m_all change together for readers that take m_mutex. The
    // data was prepared beforehand to keep this short.
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    std::lock_guard<std::mutex> slock(server.m);
    if (!server.printers.emplace(bare, p).second)
        return nullptr;
    // Remembers the slot in m_all, so that DeletePrinter can remove the printer without a search.
    p->nAllIndex = m_all.size();
    m_all.push_back(p);
    return p;
}

// ---------------------------------------------------------------- lookup

DWORD CDemoNetwork::ParseName(const std::string& name, std::string& server, std::string& bare) const
{
    if (name.size() > 2 && name[0] == '\\' && name[1] == '\\') {
        // In "\\SRV\Office" the search from index 2 stops at 5, giving "SRV" and "Office". No
        // separator, or one at index 2 with nothing before it, makes the name invalid. A further
        // backslash in the rest is caught by ValidBareName.
        std::size_t sep = name.find('\\', 2);
        if (sep == std::string::npos || sep == 2)
            return ERROR_INVALID_PRINTER_NAME;
        server = name.substr(2, sep - 2);
        bare = name.substr(sep + 1);
    } else {
        server.clear();
        bare = name;
    }
    return ValidBareName(bare) ? ERROR_SUCCESS : ERROR_INVALID_PRINTER_NAME;
}

// The caller holds m_mutex. Accepts the name with or without leading backslashes; an empty one
// means the local server.
DemoServer* CDemoNetwork::FindServerLocked(const std::string& name) const
{
    std::string s = StripServer(name);
    if (s.empty())
        return m_pLocal;
    if (s.find('\\') != std::string::npos)
        return nullptr;
    auto it = m_servers.find(s);
    return it == m_servers.end() ? nullptr : it->second.get();
}

// The returned pointer is used after the lock is released, so a server record must stay alive
// while calls are running.
DemoServer* CDemoNetwork::FindServer(const std::string& name)
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return FindServerLocked(name);
}

// Looks a printer up without latency, reachability or credential checks, unlike Resolve. The
// shared pointer keeps the record alive if it is deleted meanwhile; Change then refuses it because
// of bDeleted.
std::shared_ptr<DemoPrinter> CDemoNetwork::Find(const std::string& fullName)
{
    std::string server, bare;
    if (ParseName(fullName, server, bare) != ERROR_SUCCESS)
        return nullptr;
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    DemoServer* srv = FindServerLocked(server);
    if (!srv)
        return nullptr;
    std::lock_guard<std::mutex> slock(srv->m);
    auto it = srv->printers.find(bare);
    return it == srv->printers.end() ? nullptr : it->second;
}

// Sleeps in the calling thread to imitate a slow link. Call it with no lock held, or other threads
// would wait as well.
void CDemoNetwork::Delay(const DemoServer& server)
{
    const DWORD ms = server.dwLatencyMs.load();
    if (ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

DWORD CDemoNetwork::CheckReachable(DemoServer& server)
{
    Delay(server);
    return server.bReachable ? ERROR_SUCCESS : RPC_S_SERVER_UNAVAILABLE;
}

// A server without credentials is open; one that has them needs an earlier successful
// AddConnection. Takes the server's lock itself, so the caller must not hold it.
DWORD CDemoNetwork::CheckAccess(DemoServer& server)
{
    if (DWORD e = CheckReachable(server))
        return e;
    std::lock_guard<std::mutex> lock(server.m);
    if (!server.credentials.empty() && !server.bConnected)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

// The lookup of the backend side: it waits for the server's latency and fails if the server is
// down or not logged on to. out is set on success only.
DWORD CDemoNetwork::Resolve(const std::string& name, std::shared_ptr<DemoPrinter>& out)
{
    std::string server, bare;
    if (DWORD e = ParseName(name, server, bare))
        return e;
    DemoServer* srv = FindServer(server);
    if (!srv)
        return ERROR_INVALID_PRINTER_NAME;
    if (DWORD e = CheckAccess(*srv))
        return e;
    // The lookup comes after the delay, so a printer added or removed during the wait is seen in
    // its current state.
    std::lock_guard<std::mutex> lock(srv->m);
    auto it = srv->printers.find(bare);
    if (it == srv->printers.end())
        return ERROR_INVALID_PRINTER_NAME;
    out = it->second;
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------- backend calls

DWORD CDemoNetwork::EnumPrinters(DWORD flags, const std::string& name,
                                 std::vector<PrinterData>& out)
{
    out.clear();
    DemoServer* srv = nullptr;
    const std::string s = StripServer(name);
    // The flags are tested in a fixed order: with both name and local set, the name decides. An
    // empty name finds the local server.
    if (flags & PRINTER_ENUM_NAME) {
        if (s.find('\\') != std::string::npos)
            return ERROR_INVALID_NAME;
        srv = FindServer(name);
        if (!srv)
            return RPC_S_SERVER_UNAVAILABLE;
    } else if (flags & PRINTER_ENUM_LOCAL) {
        srv = FindServer(name);
        if (!srv || !srv->bLocal)
            return ERROR_INVALID_NAME;
    } else if (flags & PRINTER_ENUM_DEFAULT) {
        const std::string def = DefaultPrinterName();
        if (auto p = def.empty() ? nullptr : Find(def)) {
            std::lock_guard<std::mutex> lock(p->m);
            out.push_back(p->data);
        }
        return ERROR_SUCCESS;
    } else {
        return ERROR_SUCCESS; // connections, network and remote lists are empty here
    }
    if (DWORD e = CheckAccess(*srv))
        return e;
    // The printers are copied out so that their own locks are taken after the server's is
    // released. One deleted in between is recognised by bDeleted and left out.
    std::vector<std::shared_ptr<DemoPrinter>> list;
    {
        std::lock_guard<std::mutex> lock(srv->m);
        list.reserve(srv->printers.size());
        for (const auto& kv : srv->printers)
            list.push_back(kv.second);
    }
    out.reserve(list.size());
    for (const auto& p : list) {
        std::lock_guard<std::mutex> lock(p->m);
        if (!p->bDeleted)
            out.push_back(p->data);
    }
    return ERROR_SUCCESS;
}

DWORD CDemoNetwork::AddPrinter(const std::string& serverName, const PrinterData& info,
                               std::shared_ptr<DemoPrinter>* pOut)
{
    DemoServer* srv = FindServer(serverName);
    // Tells a malformed server name, one with a backslash inside, from a well-formed name that is
    // not on the network.
    if (!srv)
        return StripServer(serverName).find('\\') != std::string::npos ? ERROR_INVALID_NAME
                                                                       : RPC_S_SERVER_UNAVAILABLE;
    if (DWORD e = CheckAccess(*srv))
        return e;
    if (!info.PrinterName)
        return ERROR_INVALID_PARAMETER;
    std::string server, bare;
    if (ParseName(*info.PrinterName, server, bare) != ERROR_SUCCESS)
        return ERROR_INVALID_PRINTER_NAME;
    // A server part in the printer name is accepted if it leads to the same server as serverName.
    if (!server.empty() && FindServer(server) != srv)
        return ERROR_INVALID_PRINTER_NAME;
    // StartTime and UntilTime are minutes of the day, so 1439 (23:59) is the last valid value.
    // Priority 0 passes, as the defaults below replace it.
    if (info.Priority > MAX_PRIORITY || info.DefaultPriority > MAX_PRIORITY ||
        info.StartTime >= 1440 || info.UntilTime >= 1440)
        return ERROR_INVALID_PARAMETER;
    PrinterData data = info;
    data.PrinterName = bare;
    FillNewPrinterDefaults(data);
    data.Status = 0;
    // Insert gets a copy, so data still holds the bare name that the device keys are written
    // under.
    auto p = Insert(*srv, data);
    if (!p)
        return ERROR_PRINTER_ALREADY_EXISTS;
    if (srv->bLocal)
        WriteDeviceKeys(data);
    if (pOut)
        *pOut = p;
    return ERROR_SUCCESS;
}

// Empties the queue and marks the printer deleted in one edit, then takes it out of the maps. A
// second call for the same printer stops at the edit with ERROR_PRINTER_DELETED.
DWORD CDemoNetwork::DeletePrinter(const std::shared_ptr<DemoPrinter>& printer)
{
    DWORD e = Change(*printer, [](CEdit& ed) {
        while (ed.JobCount()) // from the end, so that no position moves
            ed.RemoveJob(ed.JobAt(ed.JobCount() - 1)->data.JobId);
        // Added directly, because Add needs an item and this event has none.
        ed.m_posts.push_back(CEdit::Post{PRINTER_CHANGE_DELETE_PRINTER, {}});
        ed.Printer().bDeleted = true;
        return DWORD{0};
    });
    if (e)
        return e;
    {
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        DemoServer& srv = *printer->pServer;
        std::lock_guard<std::mutex> slock(srv.m);
        auto it = srv.printers.find(printer->sBareName);
        if (it != srv.printers.end() && it->second == printer)
            srv.printers.erase(it);
        const std::size_t i = printer->nAllIndex;
        if (i < m_all.size() && m_all[i] == printer) {
            // The last printer fills the gap: with five printers and slot 1 deleted, the one from
            // slot 4 moves to 1 and its index is corrected. This avoids shifting the rest but
            // changes the order PrinterByIndex sees.
            m_all[i] = m_all.back();
            m_all[i]->nAllIndex = i;
            m_all.pop_back();
        }
    }
    if (printer->pServer->bLocal)
        DeleteDeviceKeys(printer->sBareName);
    return ERROR_SUCCESS;
}

// Logs on to a server named as "\\SRV" or "\\SRV\share". The connection is kept per server, so one
// success opens all its printers. A failed attempt leaves an existing connection as it was.
DWORD CDemoNetwork::AddConnection(const NetResourceData& resource, const char* password,
                                  const char* userName)
{
    const std::string remote = resource.RemoteName.value_or("");
    if (remote.size() < 3 || remote[0] != '\\' || remote[1] != '\\')
        return ERROR_BAD_NET_NAME;
    std::size_t sep = remote.find('\\', 2);
    // Without a separator npos is passed as the length, which takes the rest of the string.
    const std::string serverName = remote.substr(2, sep == std::string::npos ? sep : sep - 2);
    const std::string share = sep == std::string::npos ? std::string() : remote.substr(sep + 1);
    DemoServer* srv = serverName.empty() ? nullptr : FindServer(serverName);
    if (!srv)
        return ERROR_BAD_NETPATH;
    if (CheckReachable(*srv))
        return ERROR_BAD_NETPATH;
    if (sep != std::string::npos) {
        std::vector<std::shared_ptr<DemoPrinter>> list;
        {
            std::lock_guard<std::mutex> lock(srv->m);
            for (const auto& kv : srv->printers)
                list.push_back(kv.second);
        }
        bool found = false;
        for (const auto& p : list) {
            std::lock_guard<std::mutex> plock(p->m);
            // The share may be given by the printer's own name as well as by its share name.
            found = found || p->sBareName == share || p->data.ShareName == share;
        }
        if (!found)
            return ERROR_BAD_NET_NAME;
    }
    std::lock_guard<std::mutex> lock(srv->m);
    if (srv->credentials.empty()) {
        srv->bConnected = true;
        return ERROR_SUCCESS;
    }
    if (!userName || !password)
        return ERROR_LOGON_FAILURE;
    for (const auto& c : srv->credentials) {
        if (c.first == userName && c.second == password) {
            srv->bConnected = true;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_LOGON_FAILURE;
}

// Lists one level of the tree below parent: networks for null, then domains, servers and shared
// printers. The kind of parent is told from its display type and from whether its name starts with
// two backslashes; anything else is taken as a domain.
DWORD CDemoNetwork::EnumNetResources(const NetResourceData* parent, DWORD type,
                                     std::vector<NetResourceData>& out)
{
    out.clear();
    if (!parent) {
        // The scenario's network first, then any other a server names.
        std::vector<std::string> networks{m_sNetworkName};
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        for (const auto& kv : m_servers)
            if (std::find(networks.begin(), networks.end(), kv.second->sNetwork) == networks.end())
                networks.push_back(kv.second->sNetwork);
        for (const auto& n : networks)
            out.push_back(
                ContainerResource(RESOURCEDISPLAYTYPE_NETWORK, n,
                                  PRESSLET_TEXT_NOOP("NetResource", "Simulated print network"), n));
        return ERROR_SUCCESS;
    }
    const std::string remote = parent->RemoteName.value_or("");
    if (remote.empty() || parent->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK) {
        const std::string network = remote.empty() ? m_sNetworkName : remote;
        // A set, as several servers may share a domain; it also returns them sorted.
        std::set<std::string> domains;
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        for (const auto& kv : m_servers)
            if (kv.second->sNetwork == network)
                domains.insert(kv.second->sDomain);
        // The scenario's own network may be empty, while an unknown name is an error.
        if (domains.empty() && network != m_sNetworkName)
            return ERROR_BAD_NETPATH;
        for (const auto& d : domains)
            out.push_back(ContainerResource(RESOURCEDISPLAYTYPE_DOMAIN, d, std::string(), network));
        return ERROR_SUCCESS;
    }
    if (remote.size() > 2 && remote[0] == '\\' && remote[1] == '\\') {
        if (remote.find('\\', 2) != std::string::npos)
            return ERROR_INVALID_PARAMETER; // a share holds nothing
        DemoServer* srv = FindServer(remote);
        if (!srv)
            return ERROR_BAD_NETPATH;
        // A server that does not answer fails as it does for its printers.
        if (DWORD e = CheckReachable(*srv))
            return e;
        std::vector<std::shared_ptr<DemoPrinter>> list;
        {
            std::lock_guard<std::mutex> lock(srv->m);
            if (!srv->credentials.empty() && !srv->bConnected)
                return ERROR_ACCESS_DENIED;
            for (const auto& kv : srv->printers)
                list.push_back(kv.second);
        }
        // Printers are the sole kind of share here, so a request for another type succeeds with an
        // empty list.
        if (type != RESOURCETYPE_ANY && type != RESOURCETYPE_PRINT)
            return ERROR_SUCCESS;
        for (const auto& p : list) {
            std::lock_guard<std::mutex> plock(p->m);
            const PrinterData& d = p->data;
            if (p->bDeleted || !d.ShareName || d.ShareName->empty())
                continue;
            NetResourceData r;
            r.dwScope = RESOURCE_GLOBALNET;
            r.dwType = RESOURCETYPE_PRINT;
            r.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
            r.dwUsage = RESOURCEUSAGE_CONNECTABLE |
                        (d.Attributes & PRINTER_ATTRIBUTE_CLASS ? RESOURCEUSAGE_PRINTER_CLASS : 0);
            r.RemoteName = "\\\\" + srv->sName + "\\" + *d.ShareName;
            r.Comment = d.Comment;
            r.Provider = srv->sNetwork;
            out.push_back(std::move(r));
        }
        return ERROR_SUCCESS;
    }
    // A domain: of the parent's network when it names one.
    const std::string network = parent->Provider.value_or(std::string());
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    bool known = false;
    for (const auto& kv : m_servers) {
        if (kv.second->sDomain != remote || (!network.empty() && kv.second->sNetwork != network))
            continue;
        known = true;
        out.push_back(ContainerResource(RESOURCEDISPLAYTYPE_SERVER, "\\\\" + kv.first,
                                        kv.second->sComment, kv.second->sNetwork));
    }
    return known ? ERROR_SUCCESS : ERROR_BAD_NETPATH;
}

// Applies new settings to a printer. Unset strings leave the old value, while an empty one
// replaces it, so an empty share name ends the sharing. Printer name, status and job count are not
// taken from info.
DWORD CDemoNetwork::SetPrinterFields(DemoPrinter& printer, const PrinterData& info)
{
    if (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY ||
        info.DefaultPriority > MAX_PRIORITY || info.StartTime >= 1440 || info.UntilTime >= 1440)
        return ERROR_INVALID_PARAMETER;
    return Change(printer, [&info](CEdit& e) {
        e.UpdatePrinter([&info](PrinterData& d) {
            for (OptString PrinterData::*s :
                 {&PrinterData::ShareName, &PrinterData::PortName, &PrinterData::DriverName,
                  &PrinterData::Comment, &PrinterData::Location, &PrinterData::SepFile,
                  &PrinterData::PrintProcessor, &PrinterData::Datatype, &PrinterData::Parameters})
                if (info.*s)
                    d.*s = info.*s;
            // Where the printer is, and the defaults and classes the
            // servers keep, are not a printer's own settings.
            const DWORD kept = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK |
                               PRINTER_ATTRIBUTE_DEFAULT | PRINTER_ATTRIBUTE_CLASS |
                               PRINTER_ATTRIBUTE_SERVER_DEFAULT;
            // Kept bits come from the printer and the others from the caller: a caller cannot turn
            // a local printer into a network one, but can clear any bit outside kept.
            d.Attributes = (d.Attributes & kept) | (info.Attributes & ~kept);
            if (d.ShareName && !d.ShareName->empty())
                d.Attributes |= PRINTER_ATTRIBUTE_SHARED;
            else
                d.Attributes &= ~PRINTER_ATTRIBUTE_SHARED;
            d.Priority = info.Priority;
            d.DefaultPriority = info.DefaultPriority;
            d.StartTime = info.StartTime;
            d.UntilTime = info.UntilTime;
        });
        return DWORD{0};
    });
}

DWORD CDemoNetwork::PrinterControl(DemoPrinter& printer, DWORD command, const PrinterData* info)
{
    return Change(printer, [command, info](CEdit& e) -> DWORD {
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            e.UpdatePrinter([](PrinterData& d) { d.Status |= PRINTER_STATUS_PAUSED; });
            return 0;
        case PRINTER_CONTROL_RESUME:
            e.UpdatePrinter([](PrinterData& d) { d.Status &= ~PRINTER_STATUS_PAUSED; });
            return 0;
        case PRINTER_CONTROL_PURGE:
            // From the end, so that no position moves on the way.
            while (e.JobCount())
                e.RemoveJob(e.JobAt(e.JobCount() - 1)->data.JobId);
            return 0;
        case PRINTER_CONTROL_SET_STATUS:
            if (!info)
                return ERROR_INVALID_PARAMETER;
            // Replaces the whole status, including the paused and printing bits, unlike
            // SetPrinterStatus, which alters chosen bits.
            e.UpdatePrinter([info](PrinterData& d) { d.Status = info->Status; });
            return 0;
        default:
            return ERROR_INVALID_PRINTER_COMMAND;
        }
    });
}

// Runs a command on one job. The lookup is done inside the edit, so the job cannot leave the queue
// between the check and the change.
DWORD CDemoNetwork::JobControl(DemoPrinter& printer, DWORD jobId, DWORD command)
{
    return Change(printer, [jobId, command](CEdit& e) -> DWORD {
        DemoJob* job = e.Job(jobId);
        // A finished job can only be printed again.
        if (!job && command == JOB_CONTROL_RESTART)
            return e.Reprint(jobId);
        if (!job)
            return ERROR_INVALID_PARAMETER;
        switch (command) {
        case JOB_CONTROL_PAUSE:
            e.UpdateJob(*job, [](JobData& d) { d.Status |= JOB_STATUS_PAUSED; });
            return 0;
        case JOB_CONTROL_RESUME:
            e.UpdateJob(*job, [](JobData& d) { d.Status &= ~JOB_STATUS_PAUSED; });
            return 0;
        case JOB_CONTROL_CANCEL:
            e.RemoveJob(jobId);
            return 0;
        case JOB_CONTROL_DELETE:
            e.RemoveJob(jobId, CEdit::Leave::Purged);
            return 0;
        case JOB_CONTROL_RESTART:
            e.UpdateJob(*job, [](JobData& d) {
                // Paused and spooling are left alone: a paused job that is restarted stays paused.
                d.Status = (d.Status & ~(JOB_STATUS_PRINTING | JOB_STATUS_PRINTED |
                                         JOB_STATUS_COMPLETE | kJobTrouble)) |
                           JOB_STATUS_RESTART;
                d.PagesPrinted = 0;
                d.Time = 0;
            });
            return 0;
        default:
            return ERROR_INVALID_PARAMETER;
        }
    });
}

// Moves a job to the end of another printer's queue on the same server. Done as two edits in turn,
// so the locks of two printers are not held together and opposite moves cannot block each other.
DWORD CDemoNetwork::MoveJob(DemoPrinter& printer, DWORD jobId, const std::string& target)
{
    std::shared_ptr<DemoPrinter> to;
    if (DWORD e = Resolve(target, to))
        return e;
    if (to->pServer != printer.pServer)
        return ERROR_NOT_SAME_DEVICE;
    if (to.get() == &printer)
        return ERROR_SUCCESS;
    JobData moved;
    DWORD dwSpool = 0, dwPerPage = 0;
    DWORD e = Change(printer, [&](CEdit& ed) -> DWORD {
        DemoJob* j = ed.Job(jobId);
        if (!j)
            return ERROR_INVALID_PARAMETER;
        // Copied before RemoveJob destroys the record. Leave::Moved keeps the job out of the old
        // printer's history.
        moved = j->data;
        dwSpool = j->dwSpoolPages;
        dwPerPage = j->dwBytesPerPage;
        ed.RemoveJob(jobId, CEdit::Leave::Moved);
        return ERROR_SUCCESS;
    });
    if (e)
        return e;
    // What it was doing on the old printer it does not do on the new one.
    moved.Status &= ~(JOB_STATUS_DELETING | JOB_STATUS_DELETED | JOB_STATUS_PRINTING |
                      JOB_STATUS_PRINTED | kJobTrouble);
    moved.PagesPrinted = 0;
    moved.Time = 0;
    auto add = [&](DemoPrinter& p) {
        return Change(p, [&](CEdit& ed) {
            // moved is copied, not moved from, because a second call may need it to put the job
            // back. The id stays the same unless the target already has a job with it.
            ed.AddJob(moved, dwSpool, dwPerPage);
            return DWORD{0};
        });
    };
    e = add(*to);
    // A target deleted meanwhile: the job goes back where it was.
    if (e)
        add(printer);
    return e;
}

DWORD CDemoNetwork::PrintTestPage(DemoPrinter& printer, DWORD* pJobId)
{
    JobData job;
    job.Document = "Test Page";
    // getpwuid returns null for a user without an account entry; the user name then stays unset,
    // and the notify name with it.
    if (const passwd* pw = getpwuid(geteuid()))
        job.UserName = pw->pw_name;
    job.NotifyName = job.UserName;
    job.MachineName = "\\\\" + m_sComputer;
    job.Datatype = "RAW";
    job.PrintProcessor = "WinPrint";
    job.Priority = DEF_PRIORITY;
    job.Status = JOB_STATUS_SPOOLING;
    GetSystemTime(&job.Submitted);
    return Change(printer, [&](CEdit& ed) {
        // One page left to spool and the default page size. On an idle, ready printer the first
        // step of AdvancePrinting spools and prints the page, and the second removes the job.
        DemoJob& j = ed.AddJob(std::move(job), 1, 0);
        if (pJobId)
            *pJobId = j.data.JobId;
        return DWORD{0};
    });
}

// Returns up to count history entries starting at index first, newest first. An index past the end
// gives an empty list, not an error.
DWORD CDemoNetwork::FinishedJobs(DemoPrinter& printer, DWORD first, DWORD count,
                                 std::vector<FinishedJobData>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(printer.m);
    if (printer.bDeleted)
        return ERROR_PRINTER_DELETED;
    for (std::size_t i = first; i < printer.finished.size() && out.size() < count; ++i)
        out.push_back(printer.finished[i]);
    return ERROR_SUCCESS;
}

DWORD CDemoNetwork::Finished(const std::string& printer, std::vector<FinishedJobData>& out)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    return FinishedJobs(*p, 0, DemoPrinter::kFinishedKept, out);
}

// Gives the server of a printer name as "\\NAME"; a name without a server part gives this
// computer. Empty if the name is malformed or the server unknown. The printer itself need not
// exist.
std::string CDemoNetwork::ServerKeyOf(const std::string& printerName)
{
    std::string server, bare;
    if (ParseName(printerName, server, bare))
        return std::string();
    DemoServer* srv = FindServer(server);
    return srv == nullptr ? std::string() : "\\\\" + srv->sName;
}

// Level 1 sets priority and position; level 2 also sets the notify name and the times, which are
// therefore checked for level 2 alone.
DWORD CDemoNetwork::SetJobFields(DemoPrinter& printer, DWORD jobId, DWORD level,
                                 const JobData& info)
{
    if (level != 1 && level != 2)
        return ERROR_INVALID_LEVEL;
    if (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY)
        return ERROR_INVALID_PARAMETER;
    if (level == 2 && (info.StartTime >= 1440 || info.UntilTime >= 1440))
        return ERROR_INVALID_PARAMETER;
    return Change(printer, [&](CEdit& e) -> DWORD {
        DemoJob* job = e.Job(jobId);
        if (!job)
            return ERROR_INVALID_PARAMETER;
        // Checked before the first change, so a bad position leaves the job untouched. MoveJob
        // would ignore it without an error.
        if (info.Position != JOB_POSITION_UNSPECIFIED && info.Position > e.JobCount())
            return ERROR_INVALID_PARAMETER;
        e.UpdateJob(*job, [&](JobData& d) {
            d.Priority = info.Priority;
            if (level == 2) {
                if (info.NotifyName)
                    d.NotifyName = info.NotifyName;
                d.StartTime = info.StartTime;
                d.UntilTime = info.UntilTime;
            }
        });
        if (info.Position != JOB_POSITION_UNSPECIFIED)
            e.MoveJob(jobId, info.Position);
        return 0;
    });
}

// Stored as a weak pointer: watching does not keep a channel alive, and Change drops it once its
// owner lets go.
void CDemoNetwork::Watch(DemoPrinter& printer, const std::shared_ptr<CNotifyChannel>& channel)
{
    std::lock_guard<std::mutex> lock(printer.m);
    printer.watchers.push_back(channel);
}

void CDemoNetwork::Unwatch(DemoPrinter& printer, const std::shared_ptr<CNotifyChannel>& channel)
{
    std::lock_guard<std::mutex> lock(printer.m);
    auto& w = printer.watchers;
    w.erase(std::remove_if(w.begin(), w.end(),
                           [&](const std::weak_ptr<CNotifyChannel>& c) {
                               // Two pointers of which neither is ordered before the other share
                               // the same owner, which finds the channel without locking the weak
                               // pointer. Expired entries are cleared on the same pass.
                               return c.expired() ||
                                      (!c.owner_before(channel) && !channel.owner_before(c));
                           }),
            w.end());
}

// ---------------------------------------------------------------- control interface

DWORD CDemoNetwork::AddJob(const std::string& printer, JobData job, DWORD spoolPages, DWORD* pJobId)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    // A spooling job needs a page to spool; with none, the next step would end its spooling with
    // no page added.
    if ((job.Status & JOB_STATUS_SPOOLING) && spoolPages == 0)
        spoolPages = 1;
    return Change(*p, [&](CEdit& e) {
        DemoJob& j = e.AddJob(std::move(job), spoolPages, 0);
        if (pJobId)
            *pJobId = j.data.JobId;
        return DWORD{0};
    });
}

// Moves the simulation on by the given number of steps. Each step is its own edit, so other calls
// may come in between and watchers get separate posts. A printer deleted on the way ends the loop
// with ERROR_PRINTER_DELETED.
DWORD CDemoNetwork::AdvancePrinting(const std::string& printer, DWORD steps)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    for (DWORD s = 0; s < steps; ++s) {
        DWORD e = Change(*p, [](CEdit& e) {
            // A printed job leaves the queue.
            for (std::size_t i = 0; i < e.JobCount(); ++i) {
                const JobData& d = e.JobAt(i)->data;
                // A paused job stays even when printed. Removing a job uses up the whole step, so
                // nothing is spooled or printed in it; returning at once also matters because d
                // refers to the destroyed record.
                if ((d.Status & JOB_STATUS_PRINTED) && !(d.Status & JOB_STATUS_PAUSED)) {
                    e.RemoveJob(d.JobId);
                    return DWORD{0};
                }
            }
            // The first spooling job spools one more page.
            for (std::size_t i = 0; i < e.JobCount(); ++i) {
                DemoJob& j = *e.JobAt(i);
                if (!(j.data.Status & JOB_STATUS_SPOOLING))
                    continue;
                if (j.dwSpoolPages) {
                    --j.dwSpoolPages;
                    const DWORD bpp = j.dwBytesPerPage;
                    e.UpdateJob(j, [bpp](JobData& d) {
                        ++d.TotalPages;
                        d.Size += bpp;
                    });
                }
                // Spooling ends in the same step as the last page, so that page can be printed
                // right away.
                if (!j.dwSpoolPages)
                    e.UpdateJob(j, [](JobData& d) { d.Status &= ~JOB_STATUS_SPOOLING; });
                break;
            }
            // The first job ready to print prints one page.
            const DWORD pstatus = e.Data().Status;
            // Tested after spooling: a paused printer still takes in pages but prints none.
            if (pstatus & PRINTER_STATUS_PAUSED)
                return DWORD{0};
            DemoJob* active = nullptr;
            for (std::size_t i = 0; i < e.JobCount() && !active; ++i) {
                DemoJob& j = *e.JobAt(i);
                const DWORD st = j.data.Status;
                // A job may print while it is still spooling, as long as it has a page waiting:
                // with 3 pages spooled and 2 printed it is ready, with 3 printed it has to wait
                // and a later job may go first.
                if (!(st & (JOB_STATUS_PAUSED | JOB_STATUS_DELETING | JOB_STATUS_PRINTED)) &&
                    (!(st & JOB_STATUS_SPOOLING) || j.data.PagesPrinted < j.data.TotalPages))
                    active = &j;
            }
            if (!active) {
                e.UpdatePrinter([](PrinterData& d) { d.Status &= ~PRINTER_STATUS_PRINTING; });
                return DWORD{0};
            }
            // The job gets the matching trouble status but no page. That status is cleared when a
            // later step prints again.
            if (pstatus & kPrinterBlocked) {
                const DWORD trouble = TroubleFor(pstatus);
                e.UpdateJob(*active, [trouble](JobData& d) {
                    d.Status = (d.Status & ~kJobTrouble) | trouble;
                });
                return DWORD{0};
            }
            // At least 1, as it is a divisor below. A page takes 60000 / ppm milliseconds: 3000 at
            // 20 pages a minute, 60000 when no speed is given.
            const DWORD ppm = std::max<DWORD>(e.Data().AveragePPM, 1);
            bool done = false;
            e.UpdateJob(*active, [ppm, &done](JobData& d) {
                d.Status = (d.Status & ~(kJobTrouble | JOB_STATUS_RESTART)) | JOB_STATUS_PRINTING;
                if (d.PagesPrinted < d.TotalPages) {
                    ++d.PagesPrinted;
                    d.Time += 60000 / ppm;
                }
                // A job with no pages at all counts as printed at once. One still spooling stays
                // active, since more pages are to come.
                if (d.PagesPrinted >= d.TotalPages && !(d.Status & JOB_STATUS_SPOOLING)) {
                    d.Status = (d.Status & ~JOB_STATUS_PRINTING) | JOB_STATUS_PRINTED;
                    done = true;
                }
            });
            e.UpdatePrinter([done](PrinterData& d) {
                if (done)
                    d.Status &= ~PRINTER_STATUS_PRINTING;
                else
                    d.Status |= PRINTER_STATUS_PRINTING;
            });
            return DWORD{0};
        });
        if (e)
            return e;
    }
    return ERROR_SUCCESS;
}

DWORD CDemoNetwork::SetPrinterStatus(const std::string& printer, DWORD setBits, DWORD clearBits)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    return Change(*p, [=](CEdit& e) {
        // Clears first, then sets, so a bit in both masks ends up set.
        e.UpdatePrinter([=](PrinterData& d) { d.Status = (d.Status & ~clearBits) | setBits; });
        return DWORD{0};
    });
}

DWORD CDemoNetwork::SetJobStatus(const std::string& printer, DWORD jobId, DWORD setBits,
                                 DWORD clearBits)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    return Change(*p, [=](CEdit& e) -> DWORD {
        DemoJob* j = e.Job(jobId);
        if (!j)
            return ERROR_INVALID_PARAMETER;
        e.UpdateJob(*j, [=](JobData& d) { d.Status = (d.Status & ~clearBits) | setBits; });
        return 0;
    });
}

DWORD CDemoNetwork::SetServerReachable(const std::string& server, bool bReachable)
{
    // The local server stays reachable whatever is asked.
    return ChangeServer(FindServer(server),
                        [&](DemoServer& s) { s.bReachable = bReachable || s.bLocal; });
}

DWORD CDemoNetwork::SetLatency(const std::string& server, DWORD ms)
{
    return ChangeServer(FindServer(server), [&](DemoServer& s) { s.dwLatencyMs = ms; });
}

// Adds an accepted user and password to a remote server; earlier pairs stay valid. The connection
// is reset, so AddConnection must succeed again before access is allowed.
DWORD CDemoNetwork::RequireCredentials(const std::string& server, const std::string& user,
                                       const std::string& password)
{
    DemoServer* s = FindServer(server);
    if (!s || s->bLocal)
        return ERROR_BAD_NETPATH;
    if (user.empty())
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(s->m);
    s->credentials.emplace_back(user, password);
    s->bConnected = false;
    return ERROR_SUCCESS;
}

// With an empty list the server is open to everyone, whether or not a connection exists.
DWORD CDemoNetwork::ClearCredentials(const std::string& server)
{
    return ChangeServer(FindServer(server), [](DemoServer& s) {
        std::lock_guard<std::mutex> lock(s.m);
        s.credentials.clear();
    });
}

// Has an effect on servers with credentials only, as CheckAccess ignores the connection on open
// ones.
DWORD CDemoNetwork::Disconnect(const std::string& server)
{
    return ChangeServer(FindServer(server), [](DemoServer& s) {
        std::lock_guard<std::mutex> lock(s.m);
        s.bConnected = false;
    });
}

DWORD CDemoNetwork::DropNotifications(const std::string& printer)
{
    std::vector<std::shared_ptr<DemoPrinter>> list;
    if (printer.empty()) {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        // Copied so that the edits and posts run without m_mutex. A printer deleted since then is
        // refused by Change, and that result is ignored here.
        list = m_all;
    } else if (auto p = Find(printer)) {
        list.push_back(std::move(p));
    } else {
        return ERROR_INVALID_PRINTER_NAME;
    }
    for (const auto& p : list)
        Change(*p, [](CEdit& e) {
            e.PostDiscarded();
            return DWORD{0};
        });
    return ERROR_SUCCESS;
}

// Adds a printer without the access and range checks of AddPrinter, keeping the status given in
// info. The name must be bare, as the server is named separately.
DWORD CDemoNetwork::AddPrinterTo(const std::string& server, const PrinterData& info)
{
    DemoServer* s = FindServer(server);
    if (!s)
        return ERROR_BAD_NETPATH;
    if (!info.PrinterName || !ValidBareName(*info.PrinterName))
        return ERROR_INVALID_PRINTER_NAME;
    PrinterData data = info;
    FillNewPrinterDefaults(data);
    if (!Insert(*s, data))
        return ERROR_PRINTER_ALREADY_EXISTS;
    if (s->bLocal)
        WriteDeviceKeys(data);
    return ERROR_SUCCESS;
}

DWORD CDemoNetwork::RemovePrinter(const std::string& printer)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    return DeletePrinter(p);
}

std::size_t CDemoNetwork::PrinterCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_all.size();
}

std::size_t CDemoNetwork::ServerCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_servers.size();
}

std::vector<std::string> CDemoNetwork::ServerNames() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    std::vector<std::string> names;
    // The local server leads the list and is skipped in the loop. It is null until Load has run.
    if (m_pLocal)
        names.push_back(m_pLocal->sName);
    for (const auto& kv : m_servers)
        if (kv.second.get() != m_pLocal)
            names.push_back(kv.first);
    return names;
}

std::vector<std::string> CDemoNetwork::PrinterNames(const std::string& server)
{
    std::vector<std::string> names;
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    // The locked variant, because m_mutex is already held and must not be locked twice by one
    // thread.
    DemoServer* s = FindServerLocked(server);
    if (!s)
        return names;
    std::lock_guard<std::mutex> slock(s->m);
    for (const auto& kv : s->printers)
        names.push_back(kv.second->sFullName);
    return names;
}

// Maps any number to a printer, so a caller can pass a random value: with five printers, 12 gives
// the one at index 2. Empty if there are none.
std::string CDemoNetwork::PrinterByIndex(std::uint64_t r) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    if (m_all.empty())
        return {};
    return m_all[r % m_all.size()]->sFullName;
}

DWORD CDemoNetwork::PrinterInfo(const std::string& printer, PrinterData& out)
{
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    // The record is copied under the lock, so the caller gets a consistent snapshot that later
    // edits do not touch.
    std::lock_guard<std::mutex> lock(p->m);
    out = p->data;
    return ERROR_SUCCESS;
}

DWORD CDemoNetwork::Jobs(const std::string& printer, std::vector<JobData>& out)
{
    out.clear();
    auto p = Find(printer);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    std::lock_guard<std::mutex> lock(p->m);
    out.reserve(p->jobs.size());
    for (const auto& j : p->jobs)
        out.push_back(j->data);
    return ERROR_SUCCESS;
}

} // namespace presslet::spooler::demo
