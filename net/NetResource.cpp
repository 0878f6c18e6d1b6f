// SPDX-License-Identifier: Apache-2.0
#include "net/NetResource.h"

#include <QCoreApplication>

#include <vector>

#include "platform/win32/Kernel.h"
#include "platform/win32/WinSpool.h"

namespace {

// An upper limit for one call; the buffer can end a batch sooner. With 8-byte pointers a
// NETRESOURCEA takes 48 bytes, so 4096 bytes hold at most 85 records, fewer once their texts take
// up room.
constexpr DWORD kEntriesPerCall = 128;
constexpr DWORD kBufferBytes = 4096;

// Keeps a null text apart from an empty one, so that Describe can hand null back as null.
std::optional<std::string> Copy(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Text after the last backslash of a name that begins with one.
std::string AfterLastBackslash(const std::string& text)
{
    // "\\srv\laser" gives "laser", while "CORP" or "a\b" comes back whole. Past this test rfind
    // always finds a backslash, if only the first.
    if (text.empty() || text[0] != '\\')
        return text;
    return text.substr(text.rfind('\\') + 1);
}

} // namespace

CNetResource::CNetResource() = default;

// The texts are copied because the record's pointers lead into the enumeration buffer, which the
// next call overwrites.
CNetResource::CNetResource(const NETRESOURCEA& nr)
    : dwScope(nr.dwScope), dwType(nr.dwType), dwDisplayType(nr.dwDisplayType), dwUsage(nr.dwUsage),
      lpLocalName(Copy(nr.lpLocalName)), lpRemoteName(Copy(nr.lpRemoteName)),
      lpComment(Copy(nr.lpComment)), lpProvider(Copy(nr.lpProvider))
{
}

CNetResource::~CNetResource() = default;

std::unique_ptr<CNetResource> CNetResource::MakeLocal()
{
    auto local = std::make_unique<CNetResource>();
    local->dwScope = RESOURCE_GLOBALNET;
    local->dwType = RESOURCETYPE_ANY;
    local->dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
    local->dwUsage = RESOURCEUSAGE_CONTAINER;
    // QT_TRANSLATE_NOOP only marks the texts for translation; the node stores them in English.
    local->lpComment = QT_TRANSLATE_NOOP("NetResource", "Local Printers");
    local->lpProvider = QT_TRANSLATE_NOOP("NetResource", "Local");
    return local;
}

// Copies the eight descriptive fields only. Parent link, children, enumeration state and last
// error are left out, so the copy stands outside the tree.
std::unique_ptr<CNetResource> CNetResource::CloneDescription() const
{
    auto copy = std::make_unique<CNetResource>();
    copy->dwScope = dwScope;
    copy->dwType = dwType;
    copy->dwDisplayType = dwDisplayType;
    copy->dwUsage = dwUsage;
    copy->lpLocalName = lpLocalName;
    copy->lpRemoteName = lpRemoteName;
    copy->lpComment = lpComment;
    copy->lpProvider = lpProvider;
    return copy;
}

// Lists what lies under parent, or the top level when it is null, in which case this object takes
// the children. Returns the first new child, or null when none was found.
CNetResource* CNetResource::UpdateList(CNetResource* parent, DWORD flags)
{
    Children found;
    const DWORD dwError = Enumerate(parent, flags, found);
    return (parent ? parent : this)->Adopt(std::move(found), dwError);
}

CNetResource* CNetResource::Adopt(Children found, DWORD dwError)
{
    m_dwLastError = dwError;
    // Set after a failure too; m_dwLastError tells the two cases apart.
    m_bEnumerated = true;
    CNetResource* first = nullptr;
    for (auto& child : found) {
        child->m_pParent = this;
        // Taken before the move below empties child. The node itself stays where it is, so the
        // pointer remains good while m_children owns it.
        if (!first)
            first = child.get();
        m_children.push_back(std::move(child));
    }
    return first;
}

DWORD CNetResource::Enumerate(const CNetResource* parent, DWORD flags, Children& out)
{
    out.clear();
    if (parent && parent->IsLocal())
        return EnumerateLocal(out);
    const DWORD dwError = EnumerateNetwork(parent, out);
    // Added whatever the network answered: local printers stay reachable when dwError reports a
    // failure.
    if (!parent && (flags & kAddLocal))
        out.push_back(MakeLocal());
    return dwError;
}

DWORD CNetResource::EnumerateLocal(Children& out)
{
    DWORD cbNeeded = 0, cReturned = 0;
    std::vector<BYTE> buffer;
    // Two calls: the size, then the records; again should the list grow
    // between them.
    for (int tries = 0; tries < 3; ++tries) {
        // The first pass offers no buffer and learns the size from cbNeeded. With no printers that
        // call already succeeds, and the loop over the records runs zero times.
        BYTE* data = buffer.empty() ? nullptr : buffer.data();
        if (EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, data, static_cast<DWORD>(buffer.size()),
                          &cbNeeded, &cReturned))
            break;
        const DWORD e = GetLastError();
        if (e != ERROR_INSUFFICIENT_BUFFER)
            return e;
        buffer.assign(cbNeeded, 0);
        // The new buffer holds no records yet, so a count left over must not lead the loop below
        // into it.
        cReturned = 0;
    }
    // The records' texts lie in this buffer as well, so it must outlive the copying.
    const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
    for (DWORD i = 0; i < cReturned; ++i) {
        const PRINTER_INFO_2A& p = info[i];
        auto node = std::make_unique<CNetResource>();
        node->dwScope = RESOURCE_CONNECTED;
        node->dwType = RESOURCETYPE_PRINT;
        node->dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
        node->dwUsage = 0;
        node->lpLocalName = Copy(p.pPrinterName);
        // A printer without a share name goes by its own name. "Laser" shared as "LJ" gets the
        // remote name "LJ"; unshared, it gets "Laser" in both fields.
        node->lpRemoteName = Copy(p.pShareName && *p.pShareName ? p.pShareName : p.pPrinterName);
        node->lpComment = Copy(p.pComment);
        node->lpProvider = Copy(p.pServerName);
        out.push_back(std::move(node));
    }
    return ERROR_SUCCESS;
}

// Lends pointers into this node's strings: nr is good only while the node lives and its texts stay
// unchanged.
void CNetResource::Describe(NETRESOURCEA& nr) const
{
    nr.dwScope = dwScope;
    nr.dwType = dwType;
    nr.dwDisplayType = dwDisplayType;
    nr.dwUsage = dwUsage;
    // The entry points only read the texts.
    nr.lpLocalName = lpLocalName ? const_cast<char*>(lpLocalName->c_str()) : nullptr;
    nr.lpRemoteName = lpRemoteName ? const_cast<char*>(lpRemoteName->c_str()) : nullptr;
    nr.lpComment = lpComment ? const_cast<char*>(lpComment->c_str()) : nullptr;
    nr.lpProvider = lpProvider ? const_cast<char*>(lpProvider->c_str()) : nullptr;
}

DWORD CNetResource::EnumerateNetwork(const CNetResource* parent, Children& out)
{
    NETRESOURCEA nr{};
    if (parent)
        parent->Describe(nr);
    HANDLE hEnum = nullptr;
    DWORD dwError =
        WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_PRINT, 0, parent ? &nr : nullptr, &hEnum);
    if (dwError != NO_ERROR)
        return dwError;
    // Pointer-aligned, as the records it receives hold pointers.
    std::vector<NETRESOURCEA> buffer(kBufferBytes / sizeof(NETRESOURCEA));
    for (;;) {
        // Both values are overwritten by each call, so they are set afresh every time round.
        DWORD cEntries = kEntriesPerCall;
        DWORD cbBuffer = static_cast<DWORD>(buffer.size() * sizeof(NETRESOURCEA));
        dwError = WNetEnumResourceA(hEnum, &cEntries, buffer.data(), &cbBuffer);
        // The normal end of the list, reported to the caller as success.
        if (dwError == ERROR_NO_MORE_ITEMS) {
            dwError = NO_ERROR;
            break;
        }
        // Entries gathered before a failure stay in out, and the handle is still closed below.
        if (dwError != NO_ERROR && dwError != ERROR_MORE_DATA)
            break;
        for (DWORD i = 0; i < cEntries; ++i)
            out.push_back(std::make_unique<CNetResource>(buffer[i]));
        // One entry bigger than the buffer would come back with nothing and
        // ERROR_MORE_DATA again and again: make room for it.
        if (dwError == ERROR_MORE_DATA && cEntries == 0)
            buffer.resize(cbBuffer / sizeof(NETRESOURCEA) + 1);
    }
    WNetCloseEnum(hEnum);
    return dwError;
}

// DisplayText and ImageIndex handle the same display types; a type added here needs a case in
// both, or it shows with empty text and image -1.
bool CNetResource::IsShown() const
{
    switch (dwDisplayType) {
    case RESOURCEDISPLAYTYPE_DOMAIN:
    case RESOURCEDISPLAYTYPE_SERVER:
    case RESOURCEDISPLAYTYPE_SHARE:
    case kDisplayGroup:
    case RESOURCEDISPLAYTYPE_NETWORK:
        return true;
    default:
        return false;
    }
}

std::string CNetResource::DisplayText() const
{
    switch (dwDisplayType) {
    case RESOURCEDISPLAYTYPE_DOMAIN:
        return lpRemoteName.value_or(std::string());
    case RESOURCEDISPLAYTYPE_SERVER:
        return AfterLastBackslash(lpRemoteName.value_or(std::string()));
    case RESOURCEDISPLAYTYPE_SHARE:
        // "\\srv\LJ" shows as "LJ"; the local name serves only when the remote one is missing or
        // empty.
        return AfterLastBackslash(lpRemoteName && !lpRemoteName->empty()
                                      ? *lpRemoteName
                                      : lpLocalName.value_or(std::string()));
    case kDisplayGroup:
        return "TODO: WorkGroup";
    case RESOURCEDISPLAYTYPE_NETWORK:
        return lpProvider.value_or(std::string());
    default:
        return std::string();
    }
}

int CNetResource::ImageIndex() const
{
    switch (dwDisplayType) {
    case RESOURCEDISPLAYTYPE_DOMAIN:
    case kDisplayGroup:
        return 29;
    case RESOURCEDISPLAYTYPE_SERVER:
        return 27;
    case RESOURCEDISPLAYTYPE_SHARE:
        // Nodes from EnumerateLocal have usage 0 and so get image 12.
        return (dwUsage & RESOURCEUSAGE_PRINTER_CLASS) ? kImagePrinterClass : 12;
    case RESOURCEDISPLAYTYPE_NETWORK:
        return 28;
    default:
        return -1;
    }
}

bool CNetResource::IsLocalPrinter() const
{
    // The scope alone does not decide: the node must also hang under the local container, a link
    // that Adopt makes.
    return dwScope == RESOURCE_CONNECTED && IsSharedPrinter() && m_pParent && m_pParent->IsLocal();
}

std::string CNetResource::PrinterName() const
{
    // A local printer goes by its own name, not its share name: "Laser" shared as "LJ" gives
    // "Laser" here, though DisplayText shows "LJ". Empty names count as missing.
    if (IsLocalPrinter() && lpLocalName && !lpLocalName->empty())
        return *lpLocalName;
    if (lpRemoteName && !lpRemoteName->empty())
        return *lpRemoteName;
    return lpLocalName.value_or(std::string());
}
