// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppBrowse.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <mutex>
#include <set>

#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/MprServers.h"
#include "platform/win32/TextMark.h"

namespace presslet::spooler::ipp {
namespace {

// How long one browse may take, and how long its answer is kept: expanding
// the network and then a domain asks once.
constexpr DWORD kBrowseMs = 2500;
constexpr auto kKeepAnswer = std::chrono::seconds(10);

// The mutex guards all the other fields. servers and when mean something only while bValid is set,
// and a null source stands for the Avahi daemon.
struct DnssdCache {
    std::mutex m;
    DnssdSource source;
    bool bValid = false;
    std::chrono::steady_clock::time_point when;
    std::vector<DnssdServer> servers;
    // Whether the last browse reached DNS-SD, and why not.
    bool bAvailable = true;
    std::string sWhy;
};

DnssdCache& Cache()
{
    static DnssdCache cache;
    return cache;
}

// Returns the kept answer or makes a new browse. The lock is held through the browse, so callers
// arriving meanwhile wait for it and then share its answer instead of starting their own.
std::vector<DnssdServer> Discovered()
{
    DnssdCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    const auto now = std::chrono::steady_clock::now();
    // now is read before browsing, so the age counts from the start of the browse: one that took
    // 2.5 seconds is reused for another 7.5. At exactly ten seconds a new browse is made.
    if (c.bValid && now - c.when < kKeepAnswer)
        return c.servers;
    std::vector<DnssdService> services;
    std::string why;
    // No daemon is no error of the browse (nothing is found), but it is
    // worth telling the user: it comes back as a reason.
    const DWORD e = c.source ? c.source(services) : BrowseDnssd(kBrowseMs, services, &why);
    // Both tests are needed: BrowseDnssd reports success with a reason when it gets no client, and
    // a source can fail without giving a reason.
    c.bAvailable = e == ERROR_SUCCESS && why.empty();
    c.sWhy = why;
    c.servers = GroupDnssdServers(services);
    // A failed browse is kept as well, so it is not repeated before the ten seconds are over.
    c.bValid = true;
    c.when = now;
    return c.servers;
}

// What the last browse found, without browsing again.
std::vector<DnssdServer> LastDiscovered()
{
    DnssdCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    // An answer older than ten seconds still counts here; only a forgotten one, or none yet, gives
    // an empty list.
    return c.bValid ? c.servers : std::vector<DnssdServer>();
}

std::string Lower(std::string s)
{
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// "host:port" with the port always given, for comparing servers.
std::string Key(const std::string& server)
{
    std::string host;
    int port = 0;
    if (!CIppBackend::SplitServer(server, host, port))
        return Lower(server);
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    // "Srv" and "srv:631" both become "srv:631" and so count as one server.
    return Lower(host) + ":" + std::to_string(port > 0 ? port : 631);
}

NetResourceData Container(DWORD display, const std::string& remote, const std::string& comment)
{
    return ContainerResource(display, remote, comment, kIppNetworkName);
}

NetResourceData ServerNode(const std::string& name, const std::string& comment)
{
    return Container(RESOURCEDISPLAYTYPE_SERVER, "\\\\" + name, comment);
}

// Servers found by DNS-SD add only their domains to the list; they appear one level down, through
// DomainChildren. Their keys are still noted in listed, so that one also named in the settings or
// already in use is not shown a second time beside its domain.
DWORD NetworkChildren(CIppBackend& backend, std::vector<NetResourceData>& out)
{
    std::set<std::string> listed;
    std::vector<std::string> domains;
    for (const DnssdServer& s : Discovered()) {
        listed.insert(Key(DnssdServerName(s)));
        if (std::find(domains.begin(), domains.end(), s.sDomain) == domains.end())
            domains.push_back(s.sDomain);
    }
    for (const auto& d : domains)
        out.push_back(Container(RESOURCEDISPLAYTYPE_DOMAIN, d,
                                PRESSLET_TEXT_NOOP("NetResource", "DNS-SD domain")));
    // insert tells whether the key is new. The settings come before the servers in use, so a
    // server that is both appears once, as named in the settings.
    for (const auto& name : win32::NamedServers())
        if (listed.insert(Key(name)).second)
            out.push_back(
                ServerNode(name, PRESSLET_TEXT_NOOP("NetResource", "Named in the settings")));
    for (const auto& name : backend.KnownServers())
        if (listed.insert(Key(name)).second)
            out.push_back(
                ServerNode(name, PRESSLET_TEXT_NOOP("NetResource", "Used by the workspace")));
    return ERROR_SUCCESS;
}

// Works from the same kept answer as the level above while that is fresh. If a new browse no
// longer finds the domain, the result is ERROR_BAD_NETPATH and not an empty list.
DWORD DomainChildren(const std::string& domain, std::vector<NetResourceData>& out)
{
    bool known = false;
    for (const DnssdServer& s : Discovered()) {
        if (Lower(s.sDomain) != Lower(domain))
            continue;
        known = true;
        std::string comment = s.sHost;
        if (!s.sMakeAndModel.empty())
            comment += " (" + s.sMakeAndModel + ")";
        out.push_back(ServerNode(DnssdServerName(s), comment));
    }
    return known ? ERROR_SUCCESS : ERROR_BAD_NETPATH;
}

DWORD ServerChildren(CIppBackend& backend, const std::string& remote, DWORD type,
                     std::vector<NetResourceData>& out)
{
    CIppName parsed;
    if (CIppName::ParseServer(remote, parsed) != ERROR_SUCCESS || !parsed.m_sQueue.empty())
        return ERROR_BAD_NET_NAME;
    // Asking for another type, such as disks, is no error; there is just nothing to list, and the
    // server is not contacted.
    if (type != RESOURCETYPE_ANY && type != RESOURCETYPE_PRINT)
        return ERROR_SUCCESS;
    auto server = backend.ServerFor(parsed.m_sHost, parsed.m_nPort);
    const std::string display =
        "\\\\" + parsed.m_sHost + (parsed.m_nPort > 0 ? ":" + std::to_string(parsed.m_nPort) : "");
    std::vector<PrinterData> printers;
    const DWORD e = server->EnumPrinters(display, printers);
    if (e != ERROR_SUCCESS)
        return e;
    // A device or a printer application serves each of its printers on the
    // network; cupsd only those it shares.
    const CIppServerKind::Kind kind = server->ServerKind();
    // For other kinds of server a queue is passed over only when it has neither the shared
    // attribute nor a share name; either mark alone is enough.
    const bool direct =
        kind == CIppServerKind::Kind::Application || kind == CIppServerKind::Kind::Printer;
    for (const auto& p : printers) {
        // Only what the server shares is offered to other computers.
        if (!direct && !(p.Attributes & PRINTER_ATTRIBUTE_SHARED) &&
            !(p.ShareName && !p.ShareName->empty()))
            continue;
        NetResourceData r;
        r.dwScope = RESOURCE_GLOBALNET;
        r.dwType = RESOURCETYPE_PRINT;
        r.dwDisplayType = RESOURCEDISPLAYTYPE_SHARE;
        r.dwUsage = RESOURCEUSAGE_CONNECTABLE |
                    (p.Attributes & PRINTER_ATTRIBUTE_CLASS ? RESOURCEUSAGE_PRINTER_CLASS : 0);
        r.RemoteName = p.PrinterName;
        r.Comment = p.Comment;
        r.Provider = std::string(kIppNetworkName);
        out.push_back(std::move(r));
    }
    return ERROR_SUCCESS;
}

} // namespace

// The former source's answer and reason are dropped, so the next browse asks the new source. Until
// then DNS-SD counts as available.
void SetDnssdSource(DnssdSource source)
{
    DnssdCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    c.source = std::move(source);
    c.bValid = false;
    c.bAvailable = true;
    c.sWhy.clear();
}

// bAvailable and sWhy stay, so DnssdAvailable still tells about the last browse, while
// LastDiscovered gives nothing until the next one.
void ForgetDnssdAnswer()
{
    DnssdCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    c.bValid = false;
}

// Makes no browse of its own. *pWhy is written only when the result is false, and may then become
// empty.
bool DnssdAvailable(std::string* pWhy)
{
    DnssdCache& c = Cache();
    std::lock_guard<std::mutex> lock(c.m);
    if (!c.bAvailable && pWhy)
        *pWhy = c.sWhy;
    return c.bAvailable;
}

bool CIppBackend::DiscoversServers(std::string* pWhy) const
{
    return DnssdAvailable(pWhy);
}

// The parent decides the level: null gives the network itself, the network its domains and
// servers, a domain its servers, and a server its queues. out is cleared here because the helpers
// only append.
DWORD EnumIppNetResources(CIppBackend& backend, const NetResourceData* parent, DWORD type,
                          std::vector<NetResourceData>& out)
{
    out.clear();
    if (!parent) {
        out.push_back(Container(
            RESOURCEDISPLAYTYPE_NETWORK, kIppNetworkName,
            PRESSLET_TEXT_NOOP("NetResource",
                               "Print servers found on the network or named in the settings")));
        return ERROR_SUCCESS;
    }
    const std::string remote = parent->RemoteName.value_or(std::string());
    if (parent->dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK || remote == kIppNetworkName) {
        // A parent of the network type may come without a name, but one with a different name is
        // refused.
        if (!remote.empty() && remote != kIppNetworkName)
            return ERROR_BAD_NETPATH;
        return NetworkChildren(backend, out);
    }
    if (remote.compare(0, 2, "\\\\") == 0)
        return ServerChildren(backend, remote, type, out);
    if (parent->dwDisplayType == RESOURCEDISPLAYTYPE_DOMAIN && !remote.empty())
        return DomainChildren(remote, out);
    return ERROR_BAD_NETPATH;
}

// Takes m_mutex itself, so it must not be called with that lock held.
std::vector<std::string> CIppBackend::KnownServers()
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& kv : m_servers) {
        if (kv.second == m_default)
            continue; // its printers are this computer's, under Local
        const std::string address = kv.second->Address();
        if (!address.empty() && address[0] != '/')
            out.push_back(address);
    }
    return out;
}

// The order settles which spelling of a server is kept: the settings first, then the last browse,
// then the servers in use.
std::vector<std::string> CIppBackend::NetworkServers()
{
    std::vector<std::string> out;
    std::set<std::string> listed;
    // This computer's server is offered as itself, not by a name.
    if (const std::shared_ptr<CIppServer> own = DefaultServer())
        listed.insert(Key(own->Address()));
    auto add = [&](const std::string& name) {
        if (!name.empty() && listed.insert(Key(name)).second)
            out.push_back(name);
    };
    for (const auto& name : win32::NamedServers())
        add(name);
    for (const DnssdServer& s : LastDiscovered())
        add(DnssdServerName(s));
    for (const auto& name : KnownServers())
        add(name);
    return out;
}

} // namespace presslet::spooler::ipp
