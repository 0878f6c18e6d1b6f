// SPDX-License-Identifier: Apache-2.0
// Network resource entry points: argument checks and NETRESOURCE packing over
// the active backend. Each returns its error and leaves it as the last error.
#include "platform/win32/Mpr.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/KernelObject.h"
#include "platform/win32/SpoolBuffers.h"
#include "platform/win32/SpoolerBackend.h"

using presslet::spooler::ActiveBackend;
using presslet::spooler::CSpoolerBackend;
using presslet::spooler::NetResourceData;
using presslet::spooler::detail::CStringCounter;
using presslet::spooler::detail::CStringPacker;
using presslet::spooler::detail::Opt;

namespace {

// Checks the caller's arguments, hands connection and browsing requests to the active spooler
// backend, and packs the results into caller-supplied memory. Opening an enumeration asks the
// backend once for the whole list and stores it in an object behind a handle. Later reads walk
// that stored list without going back to the backend, and closing drops the handle. Each entry
// point returns through Result, so the return value and the thread's last error agree, and success
// resets the last error to NO_ERROR.
DWORD Result(DWORD dwError)
{
    SetLastError(dwError);
    return dwError;
}

// Moves the caller's raw string pointers into an owning form for the backend; WNetOpenEnumA uses
// it for the parent, WNetAddConnection2A for the target.
NetResourceData FromNetResource(const NETRESOURCEA& nr)
{
    NetResourceData d;
    d.dwScope = nr.dwScope;
    d.dwType = nr.dwType;
    d.dwDisplayType = nr.dwDisplayType;
    d.dwUsage = nr.dwUsage;
    d.LocalName = Opt(nr.lpLocalName);
    d.RemoteName = Opt(nr.lpRemoteName);
    d.Comment = Opt(nr.lpComment);
    d.Provider = Opt(nr.lpProvider);
    return d;
}

// The one list of an entry's members: run with a counter for the bytes its
// strings take, with a packer to write them.
template <class Sink> void FillNetResource(const NetResourceData& d, NETRESOURCEA& nr, Sink& s)
{
    nr.dwScope = d.dwScope;
    nr.dwType = d.dwType;
    nr.dwDisplayType = d.dwDisplayType;
    nr.dwUsage = d.dwUsage;
    nr.lpLocalName = s.Put(d.LocalName);
    nr.lpRemoteName = s.Put(d.RemoteName);
    nr.lpComment = s.Put(d.Comment);
    nr.lpProvider = s.Put(d.Provider);
}

// Runs the same member list as the packing pass, so the size counted here matches what is written
// later. The filled structure is thrown away.
std::size_t StringsOf(const NetResourceData& d)
{
    NETRESOURCEA nr{};
    CStringCounter counter;
    FillNetResource(d, nr, counter);
    return counter.Bytes();
}

// An open enumeration: the children read when it was opened, and how far
// the caller has got.
class CNetEnumObject : public presslet::win32::CKernelObject
{
public:
    explicit CNetEnumObject(std::vector<NetResourceData> items) : m_items(std::move(items)) {}

    // Guards m_next and is held for a whole read, so two threads sharing a handle receive
    // different entries.
    std::mutex m_mutex;
    std::vector<NetResourceData> m_items;
    // Index of the first entry not yet delivered; it moves only after a successful read.
    std::size_t m_next = 0;
};

bool IsResourceType(DWORD dwType)
{
    return dwType == RESOURCETYPE_ANY || dwType == RESOURCETYPE_DISK ||
           dwType == RESOURCETYPE_PRINT;
}

} // namespace

DWORD WNetAddConnection2A(LPNETRESOURCEA lpNetResource, LPCSTR lpPassword, LPCSTR lpUserName,
                          DWORD dwFlags)
{
    if (!lpNetResource || !IsResourceType(lpNetResource->dwType))
        return Result(ERROR_INVALID_PARAMETER);
    // A remote name names a server: "\\server" or "\\server\share". An empty
    // name stands for this computer and is the backend's to judge.
    const char* remote = lpNetResource->lpRemoteName;
    if (remote && remote[0] != '\0') {
        // Exactly two leading backslashes and then a name character are needed: "server", "\\" and
        // "\\\server" all give ERROR_BAD_NET_NAME. Reading remote[2] is in bounds because the
        // first two characters have already matched.
        if (std::strncmp(remote, "\\\\", 2) != 0 || remote[2] == '\0' || remote[2] == '\\')
            return Result(ERROR_BAD_NET_NAME);
    }
    CSpoolerBackend* backend = ActiveBackend();
    if (!backend)
        return Result(ERROR_NOT_SUPPORTED);
    return Result(
        backend->AddConnection(FromNetResource(*lpNetResource), lpPassword, lpUserName, dwFlags));
}

DWORD WNetOpenEnumA(DWORD dwScope, DWORD dwType, DWORD dwUsage, LPNETRESOURCEA lpNetResource,
                    LPHANDLE lphEnum)
{
    if (!lphEnum)
        return Result(ERROR_INVALID_PARAMETER);
    *lphEnum = nullptr;
    if (dwScope != RESOURCE_CONNECTED && dwScope != RESOURCE_GLOBALNET &&
        dwScope != RESOURCE_REMEMBERED && dwScope != RESOURCE_CONTEXT)
        return Result(ERROR_INVALID_PARAMETER);
    if (!IsResourceType(dwType))
        return Result(ERROR_INVALID_PARAMETER);
    CSpoolerBackend* backend = ActiveBackend();
    if (!backend)
        return Result(ERROR_NOT_SUPPORTED);
    NetResourceData parent;
    if (lpNetResource)
        parent = FromNetResource(*lpNetResource);
    std::vector<NetResourceData> items;
    // A null parent is passed on as null rather than as an empty resource, so the backend can tell
    // the two apart. dwUsage goes through unchecked.
    const DWORD e = backend->EnumNetResources(lpNetResource ? &parent : nullptr, dwScope, dwType,
                                              dwUsage, items);
    if (e != NO_ERROR)
        return Result(e);
    // From here the table owns the list. If insertion fails, the list is freed and *lphEnum stays
    // null from the earlier reset.
    HANDLE h = presslet::win32::InsertObject(std::make_shared<CNetEnumObject>(std::move(items)));
    if (!h)
        return Result(ERROR_NOT_ENOUGH_MEMORY);
    *lphEnum = h;
    return Result(NO_ERROR);
}

DWORD WNetEnumResourceA(HANDLE hEnum, LPDWORD lpcCount, LPVOID lpBuffer, LPDWORD lpBufferSize)
{
    if (!lpcCount || !lpBufferSize || *lpcCount == 0)
        return Result(ERROR_INVALID_PARAMETER);
    auto en = presslet::win32::ReferenceObjectAs<CNetEnumObject>(hEnum);
    if (!en)
        return Result(ERROR_INVALID_HANDLE);

    std::lock_guard<std::mutex> lock(en->m_mutex);
    const std::vector<NetResourceData>& items = en->m_items;
    if (en->m_next >= items.size()) {
        *lpcCount = 0;
        return Result(ERROR_NO_MORE_ITEMS);
    }
    // 0xFFFFFFFF asks for as many as fit.
    const std::size_t cWanted = *lpcCount;
    // A null buffer counts as zero bytes, so the call turns into a size query that ends in
    // ERROR_MORE_DATA.
    const std::size_t cbBuffer = lpBuffer ? *lpBufferSize : 0;
    std::size_t cFit = 0, cbStrings = 0;
    while (cFit < cWanted && en->m_next + cFit < items.size()) {
        const std::size_t cbMore = StringsOf(items[en->m_next + cFit]);
        // Structures sit at the front and strings behind them, so each added entry costs both.
        // With 48-byte structures, a 120-byte buffer and entries whose strings take 20 and 30
        // bytes, the first needs 68 and fits; the second would need 96 + 50 = 146, so the loop
        // stops at one.
        if ((cFit + 1) * sizeof(NETRESOURCEA) + cbStrings + cbMore > cbBuffer)
            break;
        cbStrings += cbMore;
        ++cFit;
    }
    // Reports the room needed for the next entry alone, not for the rest of the list. m_next is
    // untouched, so a retry with a larger buffer gets the same entry.
    if (cFit == 0) {
        // The caller reads *lpcCount entries even on this error, so it is 0.
        *lpcCount = 0;
        *lpBufferSize = static_cast<DWORD>(sizeof(NETRESOURCEA) + StringsOf(items[en->m_next]));
        return Result(ERROR_MORE_DATA);
    }

    auto* base = static_cast<BYTE*>(lpBuffer);
    // The strings start right after the last structure that fits, which is why cFit must be final
    // before packing begins.
    CStringPacker packer(base + cFit * sizeof(NETRESOURCEA));
    for (std::size_t i = 0; i < cFit; ++i) {
        const NetResourceData& d = items[en->m_next + i];
        NETRESOURCEA nr{};
        FillNetResource(d, nr, packer);
        // Each entry is built in a local and copied bytewise, so the caller's buffer need not be
        // aligned for NETRESOURCEA.
        std::memcpy(base + i * sizeof(NETRESOURCEA), &nr, sizeof nr);
    }
    en->m_next += cFit;
    *lpcCount = static_cast<DWORD>(cFit);
    return Result(NO_ERROR);
}

DWORD WNetCloseEnum(HANDLE hEnum)
{
    // The type check comes first so that an event or other handle passed here is refused instead
    // of being closed. A read in progress on another thread holds its own reference and can
    // finish.
    if (!presslet::win32::ReferenceObjectAs<CNetEnumObject>(hEnum) ||
        !presslet::win32::RemoveObject(hEnum))
        return Result(ERROR_INVALID_HANDLE);
    return Result(NO_ERROR);
}
