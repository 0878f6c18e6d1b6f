// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppServer.h"

#include <cstdio>
#include <set>
#include <unistd.h>

#include "platform/spooler/ipp/IppMessage.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"
#include "platform/win32/NotifyChannel.h"

namespace presslet::spooler::ipp {

DWORD CIppServer::PrinterCommand(const std::string& queue, DWORD command)
{
    ipp_op_t op;
    switch (command) {
    case PRINTER_CONTROL_PAUSE:
        op = IPP_OP_PAUSE_PRINTER;
        break;
    case PRINTER_CONTROL_RESUME:
        op = IPP_OP_RESUME_PRINTER;
        break;
    case PRINTER_CONTROL_PURGE:
        // Cancel-Jobs ends every job and keeps the server's job history;
        // Purge-Jobs would erase it.
        op = IPP_OP_CANCEL_JOBS;
        break;
    case PRINTER_CONTROL_SET_STATUS:
        return ERROR_NOT_SUPPORTED; // CUPS keeps the state itself
    default:
        return ERROR_INVALID_PRINTER_COMMAND;
    }
    return Call([&] {
        // Never sent to a printer that does not list it: said why instead.
        std::string why;
        if (!TakesCommand(queue, false, command, &why)) {
            m_sLastMessage = why;
            return DWORD(ERROR_NOT_SUPPORTED);
        }
        const std::string resource = m_kind.Direct() ? QueueResource(queue) : "/admin/";
        DWORD e = RequestFor(queue, NewRequest(op, queue), resource, nullptr);
        if (e == ERROR_SUCCESS)
            AfterPrinterCommand(queue);
        return e;
    });
}

void CIppServer::AfterPrinterCommand(const std::string& queue)
{
    // The caller reads the printer next: the mirror must already say what
    // the command did, and watchers hear it now rather than a tick later.
    std::vector<PrinterData> read;
    const std::string key = Lower(queue);
    if (FetchPrinters(queue, read) != ERROR_SUCCESS)
        return;
    if (!m_mirror.Live()) {
        m_mirror.ForgetPrinter(key);
        return;
    }
    m_mirror.PrinterRead(key, std::move(read[0]));
    // A purge ends the queue's jobs; their events follow, but the mirror
    // answers for them until then.
    std::vector<JobEntry> jobs;
    if (ReadJobs(queue, 0, jobs) == ERROR_SUCCESS)
        m_mirror.TakeJobList(key, std::move(jobs));
}

void CIppServer::AfterJobCommand(DWORD jobId)
{
    if (m_mirror.Live())
        RereadJob(jobId);
}

// Compares the wanted settings with a fresh read, not with the mirror, and sends only the
// differences in one request. Nothing different means success without a request.
DWORD CIppServer::SetPrinterInfo(const std::string& queue, const PrinterData& info)
{
    return Call([&] {
        std::vector<PrinterData> read;
        DWORD e = FetchPrinters(queue, read);
        if (e != ERROR_SUCCESS)
            return e;
        // For port and driver a null means leave alone, and only a different value is refused.
        // Comment and location work otherwise: null counts as a value, and over a set text it is
        // sent as an empty string.
        const PrinterData& cur = read[0];
        // The device and the driver are not changed from here.
        if ((info.PortName && info.PortName != cur.PortName) ||
            (info.DriverName && info.DriverName != cur.DriverName))
            return DWORD(ERROR_NOT_SUPPORTED);
        CIppMessage req = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, queue);
        bool any = false;
        if (info.Comment != cur.Comment) {
            ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                         info.Comment.value_or("").c_str());
            any = true;
        }
        if (info.Location != cur.Location) {
            ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                         info.Location.value_or("").c_str());
            any = true;
        }
        bool shared = (info.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0;
        if (shared != ((cur.Attributes & PRINTER_ATTRIBUTE_SHARED) != 0)) {
            ippAddBoolean(req.get(), IPP_TAG_PRINTER, "printer-is-shared", shared ? 1 : 0);
            any = true;
        }
        if (!any)
            return DWORD(ERROR_SUCCESS);
        e = Request(std::move(req), "/admin/", nullptr);
        if (e == ERROR_SUCCESS)
            AfterPrinterCommand(queue);
        return e;
    });
}

DWORD CIppServer::DeletePrinter(const std::string& queue)
{
    return Call([&] {
        DWORD e = Request(NewRequest(IPP_OP_CUPS_DELETE_PRINTER, queue), "/admin/", nullptr);
        if (e == ERROR_SUCCESS) {
            // Opened again at once, it is not found: no answer kept from
            // before says otherwise (events tell the live mirror).
            m_burstAccess.erase(Lower(queue));
            if (!m_mirror.Live())
                m_mirror.ForgetPrinter(Lower(queue));
        }
        return e;
    });
}

DWORD CIppServer::AddPrinterCopy(const PrinterData& info)
{
    std::string name = info.PrinterName.value_or(std::string());
    auto slash = name.rfind('\\');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (!CIppName::IsValidQueue(name))
        return ERROR_INVALID_PRINTER_NAME;
    return Call([&] {
        // An existing queue is never modified by an add.
        std::vector<PrinterData> existing;
        DWORD e = FetchPrinters(name, existing);
        if (e == ERROR_SUCCESS)
            return DWORD(ERROR_PRINTER_ALREADY_EXISTS);
        if (e != ERROR_INVALID_PRINTER_NAME)
            return e;
        // The source: a queue of this server with the same driver and device.
        CIppMessage req = NewRequest(IPP_OP_CUPS_GET_PRINTERS, std::string());
        const char* names[] = {"printer-name", "device-uri", "printer-make-and-model"};
        AddRequested(req.get(), names, 3);
        CIppMessage resp;
        e = Request(std::move(req), "/", &resp);
        if (e != ERROR_SUCCESS)
            return e;
        std::string source, device;
        for (const CIppRecords& g : CIppRecords::Groups(resp.get(), IPP_TAG_PRINTER)) {
            std::string uri = g.String("device-uri");
            if (g.OptionalString("printer-make-and-model") == info.DriverName &&
                (!info.PortName || CIppRecords::WithoutPassword(uri) == *info.PortName)) {
                source = g.String("printer-name");
                device = uri;
                break;
            }
        }
        resp.reset();
        if (source.empty())
            return DWORD(ERROR_UNKNOWN_PRINTER_DRIVER);
        // Its driver description, when it has one (a raw queue has none).
        char ppd[] = "/tmp/presslet-ppd-XXXXXX";
        int fd = mkstemp(ppd);
        bool havePpd = false;
        if (fd >= 0) {
            std::string resource = CIppName::PrinterResource(source) + ".ppd";
            havePpd = OnConnection([&](http_t* http) {
                          return cupsGetFd(http, resource.c_str(), fd) == HTTP_STATUS_OK;
                      }) == ERROR_SUCCESS;
            close(fd);
        }
        req = NewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER, name);
        ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                     device.c_str());
        if (info.Comment)
            ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr,
                         info.Comment->c_str());
        if (info.Location)
            ippAddString(req.get(), IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-location", nullptr,
                         info.Location->c_str());
        bool shared = (info.ShareName && !info.ShareName->empty()) ||
                      (info.Attributes & PRINTER_ATTRIBUTE_SHARED);
        ippAddBoolean(req.get(), IPP_TAG_PRINTER, "printer-is-shared", shared ? 1 : 0);
        ippAddBoolean(req.get(), IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(req.get(), IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        e = Request(std::move(req), "/admin/", nullptr, nullptr, havePpd ? ppd : nullptr);
        if (fd >= 0)
            unlink(ppd);
        return e;
    });
}

DWORD CIppServer::SetJob(const std::string& queue, DWORD jobId, DWORD level, const JobData* info,
                         DWORD command)
{
    return Call([&]() -> DWORD {
        JobEntry read;
        DWORD e = ReadOneJob(MirrorId(queue, jobId), read, queue);
        if (e != ERROR_SUCCESS)
            return e;
        if (read.queueKey != Lower(queue))
            return ERROR_INVALID_PARAMETER;
        if (level == 0) {
            std::string why;
            if (!TakesCommand(queue, true, command, &why)) {
                m_sLastMessage = why;
                return DWORD(ERROR_NOT_SUPPORTED);
            }
            return ControlJob(queue, jobId, read.data, command);
        }
        if (level != 2 || !info)
            return ERROR_INVALID_LEVEL;
        return ChangeJob(queue, jobId, read, *info);
    });
}

CIppMessage CIppServer::JobRequest(ipp_op_t op, const std::string& queue, DWORD jobId)
{
    CIppMessage req = NewRequest(op, queue);
    ippAddInteger(req.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", static_cast<int>(jobId));
    return req;
}

DWORD CIppServer::ControlJob(const std::string& queue, DWORD jobId, const JobData& cur,
                             DWORD command)
{
    CIppMessage req;
    switch (command) {
    case JOB_CONTROL_PAUSE:
        req = JobRequest(IPP_OP_HOLD_JOB, queue, jobId);
        break;
    case JOB_CONTROL_RESUME:
        req = JobRequest(IPP_OP_RELEASE_JOB, queue, jobId);
        break;
    case JOB_CONTROL_CANCEL:
        req = JobRequest(IPP_OP_CANCEL_JOB, queue, jobId);
        break;
    case JOB_CONTROL_DELETE:
        req = JobRequest(IPP_OP_CANCEL_JOB, queue, jobId);
        ippAddBoolean(req.get(), IPP_TAG_OPERATION, "purge-job", 1);
        break;
    case JOB_CONTROL_RESTART:
        if (cur.Status & JOB_STATUS_DELETED) {
            req = JobRequest(IPP_OP_RESTART_JOB, queue, jobId); // a finished job, again
            break;
        }
        // cupsd restarts only finished jobs. A held job prints from the start
        // once released anyway; a pending or printing one is held and
        // released, which stops its device and queues it again from the
        // start.
        if (cur.Status & JOB_STATUS_PAUSED)
            return ERROR_SUCCESS;
        if (DWORD e =
                Request(JobRequest(IPP_OP_HOLD_JOB, queue, jobId), JobsResource(queue), nullptr))
            return e;
        req = JobRequest(IPP_OP_RELEASE_JOB, queue, jobId);
        break;
    default:
        return ERROR_INVALID_PARAMETER;
    }
    const DWORD e = Request(std::move(req), JobsResource(queue), nullptr);
    if (e == ERROR_SUCCESS)
        AfterJobCommand(MirrorId(queue, jobId));
    return e;
}

DWORD CIppServer::ChangeJob(const std::string& queue, DWORD jobId, const JobEntry& read,
                            const JobData& info)
{
    const JobData& cur = read.data;
    if (DWORD e = CheckJobChange(queue, jobId, read, info))
        return e;
    // IPP has one hold: a time on a job held by hand would release it at
    // that time. The held job stays held, and a read shows what the server
    // holds (no window).
    const bool heldByHand = (cur.Status & JOB_STATUS_PAUSED) && cur.StartTime == 0;
    const bool windowChanged =
        !heldByHand && (info.StartTime != cur.StartTime || info.UntilTime != cur.UntilTime);
    CIppMessage req = JobRequest(IPP_OP_SET_JOB_ATTRIBUTES, queue, jobId);
    bool any = false;
    if (info.Priority != 0 && info.Priority != cur.Priority) {
        ippAddInteger(req.get(), IPP_TAG_JOB, IPP_TAG_INTEGER, "job-priority",
                      CIppStatusMap::PriorityToIpp(info.Priority));
        any = true;
    }
    if (info.Document && info.Document != cur.Document) {
        ippAddString(req.get(), IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                     info.Document->c_str());
        any = true;
    }
    if (any) {
        if (DWORD e = Request(std::move(req), JobsResource(queue), nullptr))
            return e;
    }
    if (windowChanged) {
        if (DWORD e = SetJobWindow(queue, jobId, info.StartTime, info.UntilTime))
            return e;
        any = true;
    }
    if (any)
        AfterJobCommand(MirrorId(queue, jobId));
    return ERROR_SUCCESS;
}

DWORD CIppServer::CheckJobChange(const std::string& queue, DWORD jobId, const JobEntry& read,
                                 const JobData& info)
{
    const JobData& cur = read.data;
    // Only what changed is sent; what IPP cannot change is refused whole,
    // before anything is applied.
    if (info.NotifyName != cur.NotifyName || info.UserName != cur.UserName ||
        info.MachineName != cur.MachineName || info.Datatype != cur.Datatype ||
        info.PrintProcessor != cur.PrintProcessor || info.Parameters != cur.Parameters ||
        info.DriverName != cur.DriverName)
        return ERROR_NOT_SUPPORTED;
    if (info.Position != JOB_POSITION_UNSPECIFIED) {
        // The mirror knows the order only while it follows the server.
        DWORD pos = m_mirror.Position(read.queueKey, MirrorId(queue, jobId));
        if (pos == JOB_POSITION_UNSPECIFIED) {
            std::vector<JobEntry> jobs;
            if (ReadJobs(queue, 0, jobs) == ERROR_SUCCESS)
                for (std::size_t i = 0; i < jobs.size(); ++i)
                    if (jobs[i].data.JobId == MirrorId(queue, jobId))
                        pos = static_cast<DWORD>(i + 1);
        }
        if (info.Position != pos)
            return ERROR_NOT_SUPPORTED;
    }
    if (info.Priority != 0 && (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY))
        return ERROR_INVALID_PARAMETER;
    if (info.StartTime >= 24 * 60 || info.UntilTime >= 24 * 60)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

DWORD CIppServer::SetJobWindow(const std::string& queue, DWORD jobId, DWORD startTime,
                               DWORD untilTime)
{
    // IPP knows the start of the window only; an empty window (start equal
    // to until) means no hold. Hold-Job records the time where a read finds
    // it again; Set-Job-Attributes would hold the job and go on reporting the
    // keyword it had.
    if (startTime == untilTime) {
        DWORD e =
            Request(JobRequest(IPP_OP_RELEASE_JOB, queue, jobId), JobsResource(queue), nullptr);
        if (e == ERROR_INVALID_PRINTER_STATE)
            e = ERROR_SUCCESS; // it was not held
        return e;
    }
    char when[16];
    std::snprintf(when, sizeof when, "%02u:%02u", startTime / 60, startTime % 60);
    CIppMessage hold = JobRequest(IPP_OP_HOLD_JOB, queue, jobId);
    ippAddString(hold.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-hold-until", nullptr, when);
    return Request(std::move(hold), JobsResource(queue), nullptr);
}

} // namespace presslet::spooler::ipp
