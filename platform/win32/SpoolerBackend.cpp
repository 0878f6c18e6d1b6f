// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/SpoolerBackend.h"

#include <atomic>
#include <mutex>

#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolBuffers.h"

namespace presslet::spooler {

// Keeps the process-wide choice of backend and forwards calls on open printer handles to the
// backend printer behind them. Each of these calls resolves its handle through PrinterFromHandle;
// on null, the queries fall back to a default, while the actions return ERROR_INVALID_HANDLE.
// Comparing servers goes through the active backend, so it yields false until one is chosen.
// Beside that sit a per-thread server message and a single credential handler, through which
// refused requests get a second chance.
CBackendPrinter::~CBackendPrinter() = default;
CSpoolerBackend::~CSpoolerBackend() = default;

NetResourceData ContainerResource(DWORD display, const std::string& remote,
                                  const std::string& comment, const std::string& provider)
{
    NetResourceData r;
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = RESOURCETYPE_ANY;
    r.dwDisplayType = display;
    r.dwUsage = RESOURCEUSAGE_CONTAINER;
    r.RemoteName = remote;
    // An empty comment stays nullopt, which StringBytes counts as 0 bytes; an empty string would
    // count as 1.
    if (!comment.empty())
        r.Comment = comment;
    r.Provider = provider;
    return r;
}

namespace {

// Readers take the pointer without a lock; the mutex only orders the writers.
std::atomic<CSpoolerBackend*> g_active{nullptr};
std::mutex g_choose;

} // namespace

CSpoolerBackend* ActiveBackend()
{
    // Pairs with the release store in SetActiveBackend: whoever sees the pointer also sees the
    // fully constructed backend.
    return g_active.load(std::memory_order_acquire);
}

bool SetActiveBackend(std::unique_ptr<CSpoolerBackend> backend)
{
    if (!backend)
        return false;
    std::lock_guard<std::mutex> lock(g_choose);
    // Relaxed is enough here because g_choose already orders the writers. A backend that comes too
    // late is destroyed with the parameter.
    if (g_active.load(std::memory_order_relaxed) != nullptr)
        return false;
    g_active.store(backend.release(), std::memory_order_release);
    return true;
}

void ResetActiveBackend()
{
    std::lock_guard<std::mutex> lock(g_choose);
    // Readers hold no lock, so no thread may still be using a pointer obtained from ActiveBackend
    // when this runs.
    delete g_active.exchange(nullptr, std::memory_order_acq_rel);
}

DWORD SettableJobFields(HANDLE hPrinter)
{
    // The local shared_ptr keeps the backend printer alive for the whole call, even if the handle
    // is closed meanwhile.
    const auto printer = detail::PrinterFromHandle(hPrinter);
    return printer ? printer->SettableJobFields() : JOB_FIELDS_ALL;
}

bool TakesCommand(HANDLE hPrinter, bool job, DWORD command, std::string* pWhy)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    return printer ? printer->TakesCommand(job, command, pWhy) : true;
}

std::string FollowNote(HANDLE hPrinter)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    return printer ? printer->FollowNote() : std::string();
}

std::string PrinterOwnUri(HANDLE hPrinter)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    return printer ? printer->OwnUri() : std::string();
}

bool PrinterAccessDeferred(HANDLE hPrinter)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    return printer && printer->AccessDeferred();
}

std::string CSpoolerBackend::ServerKeyOf(const std::string& printerName)
{
    // "\\server\printer" is on that server; any other name on this one.
    if (printerName.size() > 2 && printerName[0] == '\\' && printerName[1] == '\\') {
        // For "\\SRV\Laser" sep is 5, the host part is "SRV" and the key becomes "\\srv". A server
        // name alone, or an empty host, names no printer and gives an empty key.
        const size_t sep = printerName.find('\\', 2);
        if (sep == std::string::npos || sep == 2)
            return std::string();
        std::string key = printerName.substr(2, sep - 2);
        for (char& c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return "\\\\" + key;
    }
    // Bare names share the key "\\", which no remote key equals, since those have at least one
    // character after it.
    return printerName.empty() ? std::string() : std::string("\\\\");
}

DWORD PrintTestPage(HANDLE hPrinter, DWORD* pJobId)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    if (!printer)
        return ERROR_INVALID_HANDLE;
    DWORD id = 0;
    const DWORD e = printer->PrintTestPage(&id);
    // The caller may pass null, and on failure gets 0 whatever the backend wrote to id.
    if (pJobId)
        *pJobId = e == ERROR_SUCCESS ? id : 0;
    return e;
}

DWORD MoveJob(HANDLE hPrinter, DWORD jobId, const std::string& target)
{
    const auto printer = detail::PrinterFromHandle(hPrinter);
    if (!printer)
        return ERROR_INVALID_HANDLE;
    if (target.empty())
        return ERROR_INVALID_PRINTER_NAME;
    // A job never leaves its server: no server takes another's jobs.
    if (!SameServer(printer->Name(), target))
        return ERROR_NOT_SAME_DEVICE;
    return printer->MoveJob(jobId, target);
}

DWORD EnumFinishedJobs(HANDLE hPrinter, DWORD first, DWORD count, std::vector<FinishedJobData>& out)
{
    // Cleared before the handle check, so a failed call leaves no old entries behind.
    out.clear();
    const auto printer = detail::PrinterFromHandle(hPrinter);
    if (!printer)
        return ERROR_INVALID_HANDLE;
    return printer->EnumFinishedJobs(first, count, out);
}

bool SameServer(const std::string& printerA, const std::string& printerB)
{
    CSpoolerBackend* b = ActiveBackend();
    if (b == nullptr)
        return false;
    const std::string a = b->ServerKeyOf(printerA);
    // Without the empty check, two names that mean nothing to the backend would count as one
    // server.
    return !a.empty() && a == b->ServerKeyOf(printerB);
}

namespace {
thread_local std::string t_sServerMessage;
} // namespace

std::string LastServerMessage()
{
    return t_sServerMessage;
}

void SetLastServerMessage(std::string text)
{
    t_sServerMessage = std::move(text);
}

// ---- refused requests (Credentials.h) ----
// Beside the active backend, so that every program whose platform layer the
// printer user-interface library uses has them.
namespace {

std::mutex g_handlerMutex;
CredentialHandler g_handler;

} // namespace

CredentialHandler SetCredentialHandler(CredentialHandler handler)
{
    std::lock_guard<std::mutex> lock(g_handlerMutex);
    // The swap hands back the previous handler, so a caller can restore it later. An empty handler
    // turns the retry off.
    std::swap(g_handler, handler);
    return handler;
}

bool IsRefusalOfIdentity(DWORD dwError)
{
    return dwError == ERROR_ACCESS_DENIED || dwError == ERROR_LOGON_FAILURE;
}

std::string CredentialResource(const std::string& printer)
{
    // "\\srv\Laser" gives "\\srv"; with no further backslash, find returns npos and the whole name
    // is kept. Unlike in ServerKeyOf, case is preserved.
    if (printer.compare(0, 2, "\\\\") == 0)
        return printer.substr(0, printer.find('\\', 2));
    if (CSpoolerBackend* backend = ActiveBackend()) {
        const std::string server = backend->LocalServerName();
        if (!server.empty())
            return server;
    }
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    if (!GetComputerNameA(computer, &cch))
        return std::string();
    return std::string("\\\\") + computer;
}

DWORD RunWithCredentials(const std::string& printer, const std::function<DWORD()>& request)
{
    // The request may run again from inside the handler, so it must be repeatable.
    const DWORD first = request();
    if (!IsRefusalOfIdentity(first))
        return first;
    CredentialHandler handler;
    {
        // Copied under the lock but called outside it, so a handler can itself call
        // SetCredentialHandler without deadlocking.
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_handler;
    }
    if (!handler)
        return first;
    const DWORD again = handler(CredentialResource(printer), request);
    // A cancelled handler reports the original refusal, for example ERROR_ACCESS_DENIED, rather
    // than ERROR_CANCELLED.
    return again == ERROR_CANCELLED ? first : again;
}

} // namespace presslet::spooler
