/*
 * Holds the process's single backend and builds container records for network browsing.
 * SetActiveBackend takes ownership of the first backend offered, and ActiveBackend then hands out
 * the bare pointer without a lock. ResetActiveBackend deletes that object, so pointers obtained
 * earlier must no longer be in use.
 */
#include "platform/win32/SpoolerBackend.h"

#include <atomic>
#include <mutex>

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
    // A null leaves the choice open for a later call. A backend refused below is destroyed with
    // the parameter.
    if (!backend)
        return false;
    std::lock_guard<std::mutex> lock(g_choose);
    if (g_active.load(std::memory_order_relaxed) != nullptr)
        return false;
    // Pairs with the acquire load in ActiveBackend: a reader that sees the pointer also sees the
    // constructed backend.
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

} // namespace presslet::spooler
