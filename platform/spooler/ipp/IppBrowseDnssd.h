// SPDX-License-Identifier: Apache-2.0
// Print servers found by DNS-SD (_ipp._tcp and _ipps._tcp), through the
// Avahi client library, and their grouping into servers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler::ipp {

// One resolved service.
struct DnssdService {
    std::string sName;    // "presslet_shared @ host"
    std::string sType;    // "_ipp._tcp" or "_ipps._tcp"
    std::string sDomain;  // "local"
    std::string sHost;    // "host.local"
    std::string sAddress; // "127.0.0.1" or "::1"
    int nPort = 0;
    std::map<std::string, std::string> txt;
};

// One print server: the services found at one host and port.
struct DnssdServer {
    std::string sDomain;
    std::string sHost;    // the DNS-SD host name, for people
    std::string sAddress; // where requests go: an IPv4 address when one was found
    int nPort = 0;
    bool bCups = false; // it advertises CUPS queues (rp=printers/...)
    // Queue names a CUPS server advertises, or the resource of a device.
    std::vector<std::string> resources;
    std::string sMakeAndModel; // "ty" of the first service
};

// Browses both service types for at most timeoutMs; ends early once the
// daemon has told all it knows and every service is resolved. No daemon or
// no bus is not an error: nothing is found. Returns 0, or the daemon's
// failure as ERROR_NOT_SUPPORTED.
DWORD BrowseDnssd(DWORD timeoutMs, std::vector<DnssdService>& out, std::string* pWhy = nullptr);

// Services grouped into servers by host name and port, in the order of
// domain, then host, then port; _ipp and _ipps of one port are one server.
std::vector<DnssdServer> GroupDnssdServers(const std::vector<DnssdService>& services);

// "host:port" (bracketed for IPv6) of a server, as the backend's names use it.
std::string DnssdServerName(const DnssdServer& server);

} // namespace presslet::spooler::ipp
