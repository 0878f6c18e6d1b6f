/*
 * Answers the spooler backend interface from printers and jobs held in memory. Changing a job or
 * printer tells nobody; a test posts the matching notification as a separate step, so it can also
 * send items that disagree with the data. Open handles share a printer's record with the map, and
 * the channels they register are held weakly, so closed ones drop out by themselves. The map and
 * each printer have their own lock, and where both are held the map's is taken first. Calls that
 * name a printer to change, count or post to need it to have been added before.
 */
#include "tests/notify/FakeSpooler.h"

#include <algorithm>

namespace presslet::test {
namespace {

// Does not own the fake. It is kept so that Install can still return a reference after ownership
// has moved to the active backend.
CFakeSpooler* g_pInstalled = nullptr;

// One open handle on a printer. Its constructor and destructor keep nOpen equal to the number of
// handles alive, which is what OpenCount reports.
class COpenPrinter : public spooler::CBackendPrinter
{
public:
    COpenPrinter(std::string name, std::shared_ptr<CFakeSpooler::Printer> p)
        : m_name(std::move(name)), m_p(std::move(p))
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        ++m_p->nOpen;
    }
    ~COpenPrinter() override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        --m_p->nOpen;
    }

    std::string Name() const override { return m_name; }
    DWORD GetPrinter(PrinterData& out) override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        out = m_p->data;
        // The count comes from the queue itself and replaces the one set through SetPrinterStatus.
        // With 5 set there and two jobs queued, this gives 2, while EnumPrinters gives the stored
        // 5.
        out.cJobs = static_cast<DWORD>(m_p->jobs.size());
        return ERROR_SUCCESS;
    }
    DWORD SetPrinter(DWORD, const PrinterData*, DWORD) override { return ERROR_NOT_SUPPORTED; }
    DWORD EnumJobs(DWORD firstJob, DWORD noJobs, std::vector<JobData>& out) override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        // The limit applies to the size of out, so entries already in it use up part of noJobs.
        // With five jobs, firstJob 3 and noJobs 10, an empty out gets the jobs at index 3 and 4; a
        // firstJob past the end adds none and still succeeds.
        for (DWORD i = firstJob; i < m_p->jobs.size() && out.size() < noJobs; ++i)
            out.push_back(m_p->jobs[i]);
        return ERROR_SUCCESS;
    }
    DWORD GetJob(DWORD jobId, JobData& out) override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        // Gives the same error as an unknown id although the job is still queued and EnumJobs
        // still lists it, so a test can make a single read fail.
        if (m_p->failingReads.count(jobId))
            return ERROR_INVALID_PARAMETER;
        for (const JobData& job : m_p->jobs) {
            if (job.JobId == jobId) {
                out = job;
                return ERROR_SUCCESS;
            }
        }
        return ERROR_INVALID_PARAMETER;
    }
    DWORD SetJob(DWORD, DWORD, const JobData*, DWORD) override { return ERROR_NOT_SUPPORTED; }
    DWORD DeletePrinter() override { return ERROR_NOT_SUPPORTED; }
    DWORD WatchChanges(const std::shared_ptr<spooler::CNotifyChannel>& channel) override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        m_p->channels.push_back(channel);
        return ERROR_SUCCESS;
    }
    void UnwatchChanges(const std::shared_ptr<spooler::CNotifyChannel>& channel) override
    {
        std::lock_guard<std::mutex> lock(m_p->m);
        auto& v = m_p->channels;
        // Removes the given channel and, on the same pass, entries whose channel no longer exists.
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](const auto& w) {
                                   auto s = w.lock();
                                   return !s || s == channel;
                               }),
                v.end());
    }

private:
    std::string m_name;
    std::shared_ptr<CFakeSpooler::Printer> m_p;
};

// Collects strong references under the printer's lock and returns them with the lock released. The
// callers then post without holding it, so code reached from a post can read this printer or
// unwatch it without a deadlock, and no channel goes away halfway through.
std::vector<std::shared_ptr<spooler::CNotifyChannel>>
LiveChannels(const std::shared_ptr<CFakeSpooler::Printer>& p)
{
    std::vector<std::shared_ptr<spooler::CNotifyChannel>> live;
    std::lock_guard<std::mutex> lock(p->m);
    for (const auto& w : p->channels)
        if (auto s = w.lock())
            live.push_back(s);
    return live;
}

} // namespace

CFakeSpooler& CFakeSpooler::Install()
{
    // The earlier backend is dropped before the new fake is made, so the two do not exist side by
    // side.
    spooler::ResetActiveBackend();
    auto fake = std::make_unique<CFakeSpooler>();
    g_pInstalled = fake.get();
    spooler::SetActiveBackend(std::move(fake));
    return *g_pInstalled;
}

void CFakeSpooler::Uninstall()
{
    spooler::ResetActiveBackend();
    g_pInstalled = nullptr;
}

DWORD CFakeSpooler::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA*,
                                std::shared_ptr<spooler::CBackendPrinter>& out)
{
    // For an unknown name out is left untouched. Otherwise the handle shares the record, so it
    // stays valid whatever happens to the map entry.
    auto p = Find(name);
    if (!p)
        return ERROR_INVALID_PRINTER_NAME;
    out = std::make_shared<COpenPrinter>(name, p);
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::EnumPrinters(DWORD, const std::string&, std::vector<PrinterData>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_printers) {
        std::lock_guard<std::mutex> plock(entry.second->m);
        out.push_back(entry.second->data);
    }
    return ERROR_SUCCESS;
}

DWORD CFakeSpooler::AddPrinter(const std::string&, const PrinterData&,
                               std::shared_ptr<spooler::CBackendPrinter>&)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CFakeSpooler::AddConnection(const spooler::NetResourceData&, const char*, const char*, DWORD)
{
    return ERROR_NOT_SUPPORTED;
}

DWORD CFakeSpooler::EnumNetResources(const spooler::NetResourceData*, DWORD, DWORD, DWORD,
                                     std::vector<spooler::NetResourceData>&)
{
    return ERROR_NO_NETWORK;
}

void CFakeSpooler::AddPrinter(const std::string& name, DWORD status)
{
    auto p = std::make_shared<Printer>();
    p->data.PrinterName = name;
    p->data.Comment = "comment of " + name;
    p->data.Status = status;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Adding a name again replaces its record. Handles already open keep the old one, with its
    // jobs and channels, and later posts by name no longer reach those channels.
    m_printers[name] = p;
}

std::shared_ptr<CFakeSpooler::Printer> CFakeSpooler::Find(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_printers.find(name);
    return it != m_printers.end() ? it->second : nullptr;
}

DWORD CFakeSpooler::AddJob(const std::string& printer, DWORD jobId, DWORD status,
                           const std::string& document)
{
    auto p = Find(printer);
    JobData job;
    job.JobId = jobId;
    job.PrinterName = printer;
    job.UserName = "user";
    job.Document = document;
    job.Status = status;
    job.Priority = 1;
    // The third value is the day of the week, with 0 for Sunday; the day of the month comes
    // fourth.
    job.Submitted = SYSTEMTIME{2026, 12, 0, 20, 6, 0, 0, 0};
    std::lock_guard<std::mutex> lock(p->m);
    // Positions count from 1 and are set when the job is added. Removing the first of three jobs
    // leaves the others at 2 and 3.
    job.Position = static_cast<DWORD>(p->jobs.size() + 1);
    p->jobs.push_back(job);
    return jobId;
}

void CFakeSpooler::SetJobStatus(const std::string& printer, DWORD jobId, DWORD status)
{
    auto p = Find(printer);
    std::lock_guard<std::mutex> lock(p->m);
    // An id that is not queued changes nothing and is not reported.
    for (JobData& job : p->jobs)
        if (job.JobId == jobId)
            job.Status = status;
}

void CFakeSpooler::RemoveJob(const std::string& printer, DWORD jobId)
{
    auto p = Find(printer);
    std::lock_guard<std::mutex> lock(p->m);
    p->jobs.erase(std::remove_if(p->jobs.begin(), p->jobs.end(),
                                 [&](const JobData& j) { return j.JobId == jobId; }),
                  p->jobs.end());
}

void CFakeSpooler::SetPrinterStatus(const std::string& printer, DWORD status, DWORD cJobs)
{
    auto p = Find(printer);
    std::lock_guard<std::mutex> lock(p->m);
    p->data.Status = status;
    p->data.cJobs = cJobs;
}

void CFakeSpooler::FailReads(const std::string& printer, DWORD jobId)
{
    auto p = Find(printer);
    std::lock_guard<std::mutex> lock(p->m);
    // The id stays in the set for as long as this record is used, and it may be added before the
    // job itself.
    p->failingReads.insert(jobId);
}

void CFakeSpooler::Post(const std::string& printer, DWORD changeBits,
                        const std::vector<NotifyItem>& items)
{
    for (auto& channel : LiveChannels(Find(printer)))
        channel->Post(changeBits, items);
}

void CFakeSpooler::PostDiscarded(const std::string& printer)
{
    for (auto& channel : LiveChannels(Find(printer)))
        channel->PostDiscarded();
}

void CFakeSpooler::PostTimeout(const std::string& printer)
{
    for (auto& channel : LiveChannels(Find(printer)))
        channel->PostTimeout();
}

size_t CFakeSpooler::ChannelCount(const std::string& printer)
{
    return LiveChannels(Find(printer)).size();
}

int CFakeSpooler::OpenCount(const std::string& printer)
{
    auto p = Find(printer);
    std::lock_guard<std::mutex> lock(p->m);
    return p->nOpen;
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
    // The id is 0 because the item concerns the printer and no job.
    return NotifyItem::Number(PRINTER_NOTIFY_TYPE, field, 0, value);
}

NotifyItem PrinterStringItem(WORD field, const std::string& text)
{
    return NotifyItem::String(PRINTER_NOTIFY_TYPE, field, 0, text);
}

} // namespace presslet::test
