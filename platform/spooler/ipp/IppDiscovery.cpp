// SPDX-License-Identifier: Apache-2.0
// What kind of server this is, and where its printers and jobs are reached.
#include "platform/spooler/ipp/IppServer.h"

#include <algorithm>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"
#include "platform/spooler/ipp/IppStatusMap.h"

namespace presslet::spooler::ipp {

using Clock = std::chrono::steady_clock;
using Kind = CIppServerKind::Kind;

namespace {

// The bits of a printer application's job number in a kept id.
constexpr DWORD kNumberBits = 0x00FFFFFFu;
// Where the one printer of an IPP Everywhere device answers.
constexpr const char* kPrinterPath = "/ipp/print";
// A printer application's system object.
constexpr const char* kSystemPath = "/ipp/system";
// A server that answered with no list is asked again after this long.
constexpr auto kNoListAgain = std::chrono::seconds(10);
// Printers of a direct server looked for and not known are asked for again
// at most this often.
constexpr auto kRelearn = std::chrono::seconds(1);

// An IPP answer that says there is no such thing here (rather than "not
// you", "not now" or no answer at all).
bool SaysNoSuchList(DWORD e, int st)
{
    if (e == ERROR_SUCCESS || e == RPC_S_SERVER_UNAVAILABLE || e == ERROR_BAD_NET_RESP)
        return false;
    if (CIppStatusMap::IsAccessStatus(st))
        return false;
    return st >= 0x0400 && st != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
           st != IPP_STATUS_ERROR_BUSY;
}

} // namespace

std::string CIppServer::BaseUri() const
{
    const std::string host = (!m_sHost.empty() && m_sHost[0] == '/') ? "localhost" : m_sHost;
    return "ipp://" + host + ":" + std::to_string(m_nPort > 0 ? m_nPort : 631);
}

DWORD CIppServer::LearnKind()
{
    m_tKindLearned = Clock::now();
    // Without printer-uri: cupsd answers it either way, a printer
    // application only so.
    CIppMessage list(ippNewRequest(IPP_OP_CUPS_GET_PRINTERS));
    ippAddString(list.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    const char* names[] = {"printer-name", "printer-uri-supported", "operations-supported"};
    AddRequested(list.get(), names, 3);
    CIppMessage resp;
    int st = 0;
    DWORD e = Request(std::move(list), "/", &resp, &st);
    if (e == ERROR_SUCCESS) {
        m_kind.TakePrinterList(resp.get());
        m_mirror.SetJobIdMask(m_kind.Get() == Kind::Application ? kNumberBits : 0xFFFFFFFFu);
        return ERROR_SUCCESS;
    }
    if (!SaysNoSuchList(e, st))
        return e;
    // No list: one printer of its own, as an IPP Everywhere device has.
    CIppMessage one(ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES));
    ippAddString(one.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 (BaseUri() + kPrinterPath).c_str());
    ippAddString(one.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    AddRequested(one.get(), names, 3);
    e = Request(std::move(one), kPrinterPath, &resp, &st);
    if (e == ERROR_SUCCESS) {
        m_kind.TakeSinglePrinter(resp.get(), kPrinterPath);
        return m_kind.Get() == Kind::NoList ? ERROR_BAD_DEV_TYPE : ERROR_SUCCESS;
    }
    if (!SaysNoSuchList(e, st))
        return e;
    m_kind.TakeNoList();
    return ERROR_BAD_DEV_TYPE;
}

DWORD CIppServer::EnsureKind()
{
    switch (m_kind.Get()) {
    case Kind::Unknown:
        return LearnKind();
    case Kind::NoList:
        if (Clock::now() - m_tKindLearned >= kNoListAgain)
            return LearnKind();
        return ERROR_BAD_DEV_TYPE;
    default:
        return ERROR_SUCCESS;
    }
}

std::string CIppServer::QueueResource(const std::string& queue)
{
    EnsureKind();
    std::string r = m_kind.Resource(queue);
    if (r.empty() && m_kind.Direct() && Clock::now() - m_tKindLearned >= kRelearn) {
        LearnKind(); // added since
        r = m_kind.Resource(queue);
    }
    // Unknown to a direct server: asked where cupsd would have it, and
    // refused as no such printer.
    return r.empty() ? CIppName::PrinterResource(queue) : r;
}

std::string CIppServer::JobsResource(const std::string& queue)
{
    return m_kind.Direct() ? QueueResource(queue) : std::string("/jobs/");
}

DWORD CIppServer::MirrorId(const std::string& queue, DWORD jobId)
{
    if (m_kind.Get() != Kind::Application || jobId == 0)
        return jobId;
    auto it = m_jobSlots.find(Lower(queue));
    if (it == m_jobSlots.end()) {
        const DWORD slot = std::min<DWORD>(static_cast<DWORD>(m_jobSlots.size()) + 1, 255);
        it = m_jobSlots.emplace(Lower(queue), slot).first;
    }
    return (it->second << 24) | (jobId & kNumberBits);
}

DWORD CIppServer::RealId(DWORD mirrorId) const
{
    return m_kind.Get() == Kind::Application ? (mirrorId & kNumberBits) : mirrorId;
}

std::string CIppServer::QueueOfJob(DWORD jobId) const
{
    if (const JobEntry* j = m_mirror.Job(jobId))
        return j->data.PrinterName.value_or(std::string());
    auto it = m_jobQueues.find(jobId);
    return it == m_jobQueues.end() ? std::string() : it->second;
}

CIppMessage CIppServer::SubscriptionRequest(ipp_op_t op, std::string& resource)
{
    if (m_kind.Get() == Kind::Application) {
        // One subscription on the system object follows every printer.
        resource = kSystemPath;
        CIppMessage req(ippNewRequest(op));
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "system-uri", nullptr,
                     (BaseUri() + kSystemPath).c_str());
        ippAddString(req.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        return req;
    }
    if (m_kind.Get() == Kind::Printer) {
        const std::vector<std::string> queues = m_kind.Queues();
        const std::string queue = queues.empty() ? std::string() : queues.front();
        resource = QueueResource(queue);
        return NewRequest(op, queue);
    }
    resource = "/";
    return NewRequest(op, std::string());
}

bool CIppServer::OffersSubscriptions() const
{
    if (m_kind.Get() != Kind::Printer)
        return true;
    const std::vector<std::string> queues = m_kind.Queues();
    return !queues.empty() && m_kind.Supports(queues.front(), IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
}

std::string CIppServer::QueueOfEvent(const std::string& printerName,
                                     const std::string& printerUri) const
{
    if (m_kind.Direct()) {
        const std::string q = m_kind.QueueAtUri(printerUri);
        if (!q.empty())
            return q;
    }
    return printerName.empty() ? CIppRecords::QueueFromUri(printerUri) : printerName;
}

// The operation that carries out a command, and the name people know it by.
static ipp_op_t OperationOf(bool job, DWORD command, const char** label)
{
    if (!job) {
        switch (command) {
        case PRINTER_CONTROL_PAUSE:
            *label = "Pause-Printer";
            return IPP_OP_PAUSE_PRINTER;
        case PRINTER_CONTROL_RESUME:
            *label = "Resume-Printer";
            return IPP_OP_RESUME_PRINTER;
        case PRINTER_CONTROL_PURGE:
            *label = "Cancel-Jobs";
            return IPP_OP_CANCEL_JOBS;
        default:
            return IPP_OP_CUPS_INVALID;
        }
    }
    switch (command) {
    case JOB_CONTROL_PAUSE:
        *label = "Hold-Job";
        return IPP_OP_HOLD_JOB;
    case JOB_CONTROL_RESUME:
        *label = "Release-Job";
        return IPP_OP_RELEASE_JOB;
    case JOB_CONTROL_RESTART:
        *label = "Restart-Job";
        return IPP_OP_RESTART_JOB;
    case JOB_CONTROL_CANCEL:
    case JOB_CONTROL_DELETE:
        *label = "Cancel-Job";
        return IPP_OP_CANCEL_JOB;
    default:
        return IPP_OP_CUPS_INVALID;
    }
}

bool CIppServer::TakesCommand(const std::string& queue, bool job, DWORD command,
                              std::string* why) const
{
    // cupsd keeps to the commands it has always taken.
    if (!m_kind.Direct())
        return true;
    const char* label = "";
    const ipp_op_t op = OperationOf(job, command, &label);
    if (op == IPP_OP_CUPS_INVALID || m_kind.Supports(queue, op))
        return true;
    if (why)
        *why = std::string("the printer does not list ") + label + " among its operations";
    return false;
}

} // namespace presslet::spooler::ipp
