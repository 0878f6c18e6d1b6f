// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppBrowseDnssd.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/simple-watch.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <tuple>

namespace presslet::spooler::ipp {
namespace {

// Browses DNS-SD for IPP services through the Avahi daemon and folds them into one entry per
// server. BrowseDnssd runs a poll loop on the calling thread and the callbacks work on a state
// object on its stack, so that must outlive the client. A browser reports a service name, a
// resolver is started for it, and its answer adds a service to the caller's vector. Two counters
// tell when nothing is outstanding, which ends the loop before its time limit. GroupDnssdServers
// needs only the finished list, wherever it came from.
struct BrowseState {
    AvahiSimplePoll* poll = nullptr;
    AvahiClient* client = nullptr;
    int nBrowsing = 0;  // browsers that have not yet told all they know
    int nResolving = 0; // resolvers not yet answered
    bool bFailed = false;
    std::string sWhy;
    std::vector<DnssdService>* out = nullptr;

    // Both counters must be down: the browsers may be finished while the last resolvers still run,
    // and quitting then would lose their services.
    void CheckDone()
    {
        if (nBrowsing <= 0 && nResolving <= 0)
            avahi_simple_poll_quit(poll);
    }
};

void OnResolved(AvahiServiceResolver* r, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                const char* name, const char* type, const char* domain, const char* host,
                const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                AvahiLookupResultFlags, void* userdata)
{
    auto* st = static_cast<BrowseState*>(userdata);
    // A failed resolver adds nothing but is still counted down below; otherwise the loop would run
    // until its deadline.
    if (event == AVAHI_RESOLVER_FOUND && address) {
        DnssdService s;
        s.sName = name ? name : "";
        s.sType = type ? type : "";
        s.sDomain = domain ? domain : "";
        s.sHost = host ? host : "";
        char text[AVAHI_ADDRESS_STR_MAX] = "";
        avahi_address_snprint(text, sizeof text, address);
        s.sAddress = text;
        s.nPort = port;
        for (AvahiStringList* t = txt; t; t = avahi_string_list_get_next(t)) {
            char* key = nullptr;
            char* value = nullptr;
            // A key without a value is kept with an empty text, and of a repeated key the last
            // value stays. Both strings belong to the caller and must go back through avahi_free.
            if (avahi_string_list_get_pair(t, &key, &value, nullptr) == 0) {
                s.txt[key ? key : ""] = value ? value : "";
                avahi_free(key);
                avahi_free(value);
            }
        }
        st->out->push_back(std::move(s));
    }
    // Freed only after its strings have been copied, and at its first answer, so the counter falls
    // once per resolver.
    avahi_service_resolver_free(r);
    --st->nResolving;
    st->CheckDone();
}

void OnBrowse(AvahiServiceBrowser*, AvahiIfIndex iface, AvahiProtocol protocol,
              AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
              AvahiLookupResultFlags, void* userdata)
{
    auto* st = static_cast<BrowseState*>(userdata);
    switch (event) {
    case AVAHI_BROWSER_NEW:
        // Counted only if it was created, as a resolver that was not would never call back to
        // lower the count.
        if (avahi_service_resolver_new(st->client, iface, protocol, name, type, domain,
                                       AVAHI_PROTO_UNSPEC, static_cast<AvahiLookupFlags>(0),
                                       OnResolved, st))
            ++st->nResolving;
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
        --st->nBrowsing;
        st->CheckDone();
        break;
    case AVAHI_BROWSER_FAILURE:
        st->bFailed = true;
        st->sWhy = avahi_strerror(avahi_client_errno(st->client));
        avahi_simple_poll_quit(st->poll);
        break;
    default:
        break;
    }
}

// Avahi can call this from within avahi_client_new, before st.client is set. It therefore takes
// the error from its own client argument, and st.poll must already exist.
void OnClient(AvahiClient* client, AvahiClientState state, void* userdata)
{
    auto* st = static_cast<BrowseState*>(userdata);
    if (state == AVAHI_CLIENT_FAILURE) {
        st->bFailed = true;
        st->sWhy = avahi_strerror(avahi_client_errno(client));
        avahi_simple_poll_quit(st->poll);
    }
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsIpv4(const std::string& address)
{
    return address.find(':') == std::string::npos;
}

} // namespace

// Running out of time is no error: what was resolved by then is returned with success. Getting no
// client also gives success, with nothing found and the reason in *pWhy, while a failure after
// that gives ERROR_NOT_SUPPORTED.
DWORD BrowseDnssd(DWORD timeoutMs, std::vector<DnssdService>& out, std::string* pWhy)
{
    out.clear();
    BrowseState st;
    st.out = &out;
    st.poll = avahi_simple_poll_new();
    if (!st.poll)
        return ERROR_NOT_ENOUGH_MEMORY;
    int error = 0;
    st.client = avahi_client_new(avahi_simple_poll_get(st.poll), static_cast<AvahiClientFlags>(0),
                                 OnClient, &st, &error);
    DWORD result = ERROR_SUCCESS;
    std::vector<AvahiServiceBrowser*> browsers;
    if (!st.client) {
        if (pWhy)
            *pWhy = avahi_strerror(error);
        avahi_simple_poll_free(st.poll);
        return ERROR_SUCCESS;
    }
    for (const char* type : {"_ipp._tcp", "_ipps._tcp"}) {
        AvahiServiceBrowser* b =
            avahi_service_browser_new(st.client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type, nullptr,
                                      static_cast<AvahiLookupFlags>(0), OnBrowse, &st);
        if (b) {
            browsers.push_back(b);
            ++st.nBrowsing;
        }
    }
    if (browsers.empty()) {
        st.bFailed = true;
        st.sWhy = avahi_strerror(avahi_client_errno(st.client));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!st.bFailed && !browsers.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            break;
        // Nonzero means that a callback asked to quit or that polling failed. After a plain
        // timeout it is zero, and the next turn leaves because no time is left.
        if (avahi_simple_poll_iterate(st.poll, static_cast<int>(left)) != 0)
            break;
    }
    if (st.bFailed) {
        if (pWhy)
            *pWhy = st.sWhy;
        result = ERROR_NOT_SUPPORTED;
    }
    // The browsers belong to the client and the client uses the poll, so they are freed in that
    // order.
    for (AvahiServiceBrowser* b : browsers)
        avahi_service_browser_free(b);
    // Frees the resolvers still running too.
    avahi_client_free(st.client);
    avahi_simple_poll_free(st.poll);
    return result;
}

std::vector<DnssdServer> GroupDnssdServers(const std::vector<DnssdService>& services)
{
    std::map<std::tuple<std::string, std::string, int>, DnssdServer> byKey;
    for (const DnssdService& s : services) {
        if (s.nPort <= 0 || s.sAddress.empty())
            continue;
        // One host may be reported once per queue, service type, interface and address family; all
        // of these meet in one entry. Case is ignored in the key, and another port on the same
        // host makes a separate server.
        DnssdServer& srv = byKey[{Lower(s.sDomain), Lower(s.sHost), s.nPort}];
        // Port 0 marks an entry that the map has just made, as services without a port were
        // skipped above.
        if (srv.nPort == 0) {
            srv.sDomain = s.sDomain;
            srv.sHost = s.sHost;
            srv.nPort = s.nPort;
        }
        // One address is enough; IPv4 is preferred, as host names of the
        // .local domain may not resolve here.
        if (srv.sAddress.empty() || (!IsIpv4(srv.sAddress) && IsIpv4(s.sAddress)))
            srv.sAddress = s.sAddress;
        auto rp = s.txt.find("rp");
        std::string resource = rp == s.txt.end() ? std::string() : rp->second;
        // The prefix is nine characters long: "printers/Laser" marks the server as CUPS and leaves
        // "Laser", while "ipp/print" is kept whole.
        if (resource.compare(0, 9, "printers/") == 0) {
            srv.bCups = true;
            resource = resource.substr(9);
        }
        if (!resource.empty() &&
            std::find(srv.resources.begin(), srv.resources.end(), resource) == srv.resources.end())
            srv.resources.push_back(resource);
        auto ty = s.txt.find("ty");
        if (srv.sMakeAndModel.empty() && ty != s.txt.end())
            srv.sMakeAndModel = ty->second;
    }
    // Taken in the map's order, so the result is sorted by domain, host and port and not by which
    // answer came first.
    std::vector<DnssdServer> out;
    for (auto& kv : byKey)
        out.push_back(std::move(kv.second));
    return out;
}

// An IPv6 address gets brackets, so that SplitServer can tell its colons from the one before the
// port.
std::string DnssdServerName(const DnssdServer& server)
{
    std::string host = server.sAddress.empty() ? server.sHost : server.sAddress;
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return host + ":" + std::to_string(server.nPort);
}

} // namespace presslet::spooler::ipp
