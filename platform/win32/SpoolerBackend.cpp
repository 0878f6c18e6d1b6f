// SPDX-License-Identifier: Apache-2.0
#include "platform/win32/SpoolerBackend.h"

#include <atomic>
#include <mutex>

#include "platform/win32/Credentials.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/SpoolBuffers.h"

namespace presslet::spooler {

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
    return g_active.load(std::memory_order_acquire);
}

bool SetActiveBackend(std::unique_ptr<CSpoolerBackend> backend)
{
    if (!backend)
        return false;
    std::lock_guard<std::mutex> lock(g_choose);
    if (g_active.load(std::memory_order_relaxed) != nullptr)
        return false;
    g_active.store(backend.release(), std::memory_order_release);
    return true;
}

void ResetActiveBackend()
{
    std::lock_guard<std::mutex> lock(g_choose);
    delete g_active.exchange(nullptr, std::memory_order_acq_rel);
}

DWORD SettableJobFields(HANDLE hPrinter)
{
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
    std::swap(g_handler, handler);
    return handler;
}

bool IsRefusalOfIdentity(DWORD dwError)
{
    return dwError == ERROR_ACCESS_DENIED || dwError == ERROR_LOGON_FAILURE;
}

std::string CredentialResource(const std::string& printer)
{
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
    const DWORD first = request();
    if (!IsRefusalOfIdentity(first))
        return first;
    CredentialHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerMutex);
        handler = g_handler;
    }
    if (!handler)
        return first;
    const DWORD again = handler(CredentialResource(printer), request);
    return again == ERROR_CANCELLED ? first : again;
}

} // namespace presslet::spooler
