// SPDX-License-Identifier: Apache-2.0
// The process-wide handle table and the eventfd-backed event.
#include "platform/win32/KernelObject.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace presslet::win32 {

namespace {

bool PollReadable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, 0);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & POLLIN) != 0;
}

void DrainCounter(int fd, std::uint64_t* pValue)
{
    ssize_t n;
    do {
        n = ::read(fd, pValue, sizeof *pValue);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof *pValue))
        *pValue = 0;
}

// Handle values are keys, issued in ascending steps from well above the small
// integers (and above HWND_BROADCAST) so that a stale or made-up value is
// refused rather than mistaken for a live object.
constexpr std::uintptr_t kFirstHandle = 0x10000;
constexpr std::uintptr_t kHandleStep = 4;
// Stop before the top of the range, where the pseudo handles (-1, -2) live.
constexpr std::uintptr_t kLastHandle = ~static_cast<std::uintptr_t>(0) - 0x10000;

struct HandleTable {
    std::shared_mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<CKernelObject>> objects;
    std::uintptr_t next = kFirstHandle;
};

HandleTable& Table()
{
    // Never destroyed, so threads still running at exit can use it safely.
    static HandleTable* table = new HandleTable;
    return *table;
}

} // namespace

CKernelObject::~CKernelObject() = default;

CEventObject::CEventObject(bool bManualReset, bool bInitialState)
    : m_fd(::eventfd(bInitialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), m_bManual(bManualReset)
{
}

CEventObject::~CEventObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CEventObject::Acquire()
{
    if (m_fd < 0)
        return false;
    if (m_bManual)
        return IsSet();
    (void)m_nPublished.load(std::memory_order_acquire);
    // The read drains the counter: only the waiter whose read succeeds owns
    // the signal, the others get EAGAIN and wait again.
    std::uint64_t v = 0;
    DrainCounter(m_fd, &v);
    return v != 0;
}

void CEventObject::Set()
{
    if (m_fd < 0)
        return;
    m_nPublished.fetch_add(1, std::memory_order_release);
    // Adding to an already signalled event keeps it signalled once: a single
    // read takes the whole counter.
    std::uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(m_fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

void CEventObject::Reset()
{
    if (m_fd < 0)
        return;
    std::uint64_t v = 0;
    DrainCounter(m_fd, &v);
}

bool CEventObject::IsSet() const
{
    if (m_fd < 0 || !PollReadable(m_fd))
        return false;
    (void)m_nPublished.load(std::memory_order_acquire);
    return true;
}

HANDLE InsertObject(std::shared_ptr<CKernelObject> obj)
{
    if (!obj)
        return nullptr;
    HandleTable& t = Table();
    std::unique_lock<std::shared_mutex> guard(t.lock);
    if (t.next > kLastHandle)
        return nullptr;
    std::uintptr_t key = t.next;
    t.next += kHandleStep;
    t.objects.emplace(key, std::move(obj));
    return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<CKernelObject> ReferenceObject(HANDLE h)
{
    HandleTable& t = Table();
    std::shared_lock<std::shared_mutex> guard(t.lock);
    auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == t.objects.end())
        return nullptr;
    return it->second;
}

bool RemoveObject(HANDLE h)
{
    std::shared_ptr<CKernelObject> dropped;
    HandleTable& t = Table();
    {
        std::unique_lock<std::shared_mutex> guard(t.lock);
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(h));
        if (it == t.objects.end())
            return false;
        dropped = std::move(it->second);
        t.objects.erase(it);
    }
    // The object may be destroyed here, outside the table's lock, so its
    // destructor can itself use the table.
    return true;
}

} // namespace presslet::win32
