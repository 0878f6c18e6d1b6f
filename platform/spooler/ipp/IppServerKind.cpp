// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppServerKind.h"

#include <cstdlib>

#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppRecords.h"

namespace presslet::spooler::ipp {

namespace {

// CUPS's own operations are numbered from 0x4001; only cupsd lists them.
bool IsCupsOperation(int op)
{
    // Both bounds are exclusive: 0x4001 to 0x4FFF count, 0x4000 and 0x5000 do not.
    return op > 0x4000 && op < 0x5000;
}

// Each step of a path with its escapes undone, then every byte outside the
// unreserved ones percent-encoded, so that one path reads the same however
// a server wrote it. Steps are split first: an escaped slash stays inside
// its step.
std::string Decode(const std::string& step)
{
    std::string out;
    for (std::size_t i = 0; i < step.size(); ++i) {
        // An escape needs two characters after the percent sign; a shorter tail such as "%4" is
        // copied as it stands.
        if (step[i] == '%' && i + 2 < step.size()) {
            const char hex[3] = {step[i + 1], step[i + 2], 0};
            char* end = nullptr;
            const long v = std::strtol(hex, &end, 16);
            // The end pointer reaches hex + 2 only when both characters were consumed, so "%4G"
            // falls through and its percent sign is kept as text.
            if (end == hex + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += step[i];
    }
    return out;
}

// Decoding before encoding makes spellings equal: "/ipp/a%2Db" and "/ipp/a-b" both give
// "/ipp/a-b". Paths are compared as plain strings in QueueAtUri, so both sides must pass through
// here.
std::string Canonical(const std::string& path)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('/', start);
        // On the last step slash is npos; the huge length that results is cut by substr to the
        // rest of the path.
        out += CIppName::Encode(Decode(path.substr(start, slash - start)));
        if (slash == std::string::npos)
            break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

} // namespace

CIppServerKind::Kind CIppServerKind::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_kind;
}

bool CIppServerKind::Direct() const
{
    // Get takes the lock and releases it, so this must not be called with m_mutex held: the mutex
    // is not recursive.
    const Kind k = Get();
    return k == Kind::Application || k == Kind::Printer;
}

std::string CIppServerKind::PathOf(const std::string& uri)
{
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const auto slash = uri.find('/', scheme + 3);
    if (slash == std::string::npos)
        return "/";
    std::string path = uri.substr(slash);
    const auto query = path.find_first_of("?#");
    return query == std::string::npos ? path : path.substr(0, query);
}

void CIppServerKind::TakePrinterList(ipp_t* response)
{
    std::vector<Entry> entries;
    bool cups = false, anyOps = false;
    for (const CIppRecords& g : CIppRecords::Groups(response, IPP_TAG_PRINTER)) {
        Entry e;
        e.name = g.String("printer-name");
        if (e.name.empty())
            continue;
        // The first URI with a path beyond "/" wins. With none the resource stays empty, which
        // QueueAtUri skips.
        for (const std::string& uri : g.Strings("printer-uri-supported")) {
            const std::string path = PathOf(uri);
            if (!path.empty() && path != "/") {
                e.resource = Canonical(path);
                break;
            }
        }
        if (ipp_attribute_t* ops = g.Find("operations-supported")) {
            e.opsKnown = anyOps = true;
            for (int i = 0; i < ippGetCount(ops); ++i) {
                e.ops.insert(ippGetInteger(ops, i));
                // One CUPS operation on one printer is enough to settle the kind for the whole
                // list.
                cups |= IsCupsOperation(ippGetInteger(ops, i));
            }
        }
        entries.push_back(std::move(e));
    }
    // A list without any named printer also counts as cupsd, since anyOps is then still false.
    Store(std::move(entries), cups || !anyOps ? Kind::Cupsd : Kind::Application);
}

void CIppServerKind::TakeSinglePrinter(ipp_t* response, const std::string& askedResource)
{
    std::vector<Entry> entries;
    for (const CIppRecords& g : CIppRecords::Groups(response, IPP_TAG_PRINTER)) {
        Entry e;
        e.name = g.String("printer-name");
        // Only the first printer group is considered; if it has no name, the entries stay empty
        // and the kind becomes NoList.
        if (e.name.empty())
            break;
        // The path the printer names for itself; where it names none, the
        // one that answered.
        e.resource = askedResource;
        for (const std::string& uri : g.Strings("printer-uri-supported")) {
            const std::string path = PathOf(uri);
            if (!path.empty() && path != "/") {
                e.resource = Canonical(path);
                break;
            }
        }
        if (ipp_attribute_t* ops = g.Find("operations-supported")) {
            e.opsKnown = true;
            for (int i = 0; i < ippGetCount(ops); ++i)
                e.ops.insert(ippGetInteger(ops, i));
        }
        entries.push_back(std::move(e));
        break;
    }
    // Worked out before the call, because the order in which arguments are evaluated is
    // unspecified and the move could empty entries first.
    const Kind kind = entries.empty() ? Kind::NoList : Kind::Printer;
    Store(std::move(entries), kind);
}

void CIppServerKind::TakeNoList()
{
    Store({}, Kind::NoList);
}

void CIppServerKind::Store(std::vector<Entry> entries, Kind kind)
{
    // Kind and printers change under one lock, so a reader never pairs a new kind with the old
    // list.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kind = kind;
    m_printers.clear();
    for (Entry& e : entries) {
        // The key is a separate lower-case string, so moving the entry leaves it intact. For names
        // differing only in case, emplace keeps the first.
        std::string key = Lower(e.name);
        m_printers.emplace(std::move(key), std::move(e));
    }
}

std::string CIppServerKind::Resource(const std::string& queue) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reads m_kind directly, as Direct() would lock the mutex a second time. Before the kind is
    // known, and for NoList, the CUPS path is used.
    if (m_kind != Kind::Application && m_kind != Kind::Printer)
        return CIppName::PrinterResource(queue);
    auto it = m_printers.find(Lower(queue));
    return it == m_printers.end() ? std::string() : it->second.resource;
}

std::string CIppServerKind::QueueAtUri(const std::string& uri) const
{
    const std::string path = Canonical(PathOf(uri));
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unusable URI gives an empty path; without the check for an empty resource it would match
    // a printer that named no path.
    for (const auto& [key, e] : m_printers)
        if (!e.resource.empty() && e.resource == path)
            return e.name;
    return std::string();
}

std::vector<std::string> CIppServerKind::Queues() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [key, e] : m_printers)
        out.push_back(e.name);
    return out;
}

bool CIppServerKind::Supports(const std::string& queue, int op) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_printers.find(Lower(queue));
    // An unknown queue counts as offering everything, so nothing is held back before the server
    // has answered.
    if (it == m_printers.end() || !it->second.opsKnown)
        return true;
    return it->second.ops.count(op) != 0;
}

} // namespace presslet::spooler::ipp
