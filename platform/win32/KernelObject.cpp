// SPDX-License-Identifier: Apache-2.0
// The process-wide handle table and the eventfd-backed event.
#include "platform/win32/KernelObject.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace presslet::win32 {

namespace {

void DrainCounter(int fd, std::uint64_t* pValue)
{
    ssize_t n;
    do {
        n = ::read(fd, pValue, sizeof *pValue);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof *pValue))
        *pValue = 0;
}

void BumpCounter(int fd)
{
    std::uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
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

void CWaitBlock::Wake()
{
    if (m_bWoken.exchange(true, std::memory_order_acq_rel))
        return;
    BumpCounter(m_fd);
}

CEventObject::CEventObject(bool bManualReset, bool bInitialState)
    : m_fd(::eventfd(bInitialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC)), m_bManual(bManualReset),
      m_bSet(bInitialState && m_fd >= 0), m_bFdArmed(m_bSet)
{
}

CEventObject::~CEventObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int CEventObject::WaitFd() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bFdWanted = true;
    if (m_bSet && !m_bFdArmed) {
        BumpCounter(m_fd);
        m_bFdArmed = true;
    }
    return m_fd;
}

void CEventObject::Consume()
{
    m_bSet = false;
    if (m_bFdArmed) {
        std::uint64_t v = 0;
        DrainCounter(m_fd, &v);
        m_bFdArmed = false;
    }
}

bool CEventObject::Acquire()
{
    return TryAcquire() == 1;
}

int CEventObject::TryAcquire()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bSet)
        return 0;
    // Only the waiter that finds it set takes an auto-reset event.
    if (!m_bManual)
        Consume();
    return 1;
}

int CEventObject::Enlist(CWaitBlock* pWait)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0)
        return -1;
    if (m_bSet) {
        if (!m_bManual)
            Consume();
        return 1;
    }
    m_waiters.push_back(pWait);
    return 0;
}

void CEventObject::Delist(CWaitBlock* pWait)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        if (*it == pWait) {
            m_waiters.erase(it);
            break;
        }
    }
}

void CEventObject::Set()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0 || m_bSet)
        return;
    m_bSet = true;
    if (m_bFdWanted) {
        BumpCounter(m_fd);
        m_bFdArmed = true;
    }
    for (CWaitBlock* pWait : m_waiters)
        pWait->Wake();
}

void CEventObject::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bSet)
        Consume();
}

bool CEventObject::IsSet() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bSet;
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

void ReferenceObjects(const HANDLE* handles, std::size_t n, std::shared_ptr<CKernelObject>* out)
{
    HandleTable& t = Table();
    std::shared_lock<std::shared_mutex> guard(t.lock);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = t.objects.find(reinterpret_cast<std::uintptr_t>(handles[i]));
        out[i] = it == t.objects.end() ? nullptr : it->second;
    }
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
