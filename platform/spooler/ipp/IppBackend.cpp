// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppBackend.h"

#include <cups/cups.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/spooler/ipp/IppBrowse.h"
#include "platform/spooler/ipp/IppName.h"
#include "platform/spooler/ipp/IppPrinter.h"
#include "platform/spooler/ipp/IppServer.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"

namespace presslet::spooler::ipp {

namespace {

// Turns printer and server names into CUPS/IPP server objects and hands the spooler's calls on to
// them. A name without a host leads to the default server, set up at construction; a name with one
// leads to a server object that ServerFor makes on first use and keeps in a map under a mutex. The
// map's key is normalised, so different spellings of one host and port share one object. A
// listener for settings broadcasts passes the user's choice of default printer on to CUPS; it is
// registered after the default server exists and removed before the servers are shut down.
std::string ServerKey(const std::string& host, int port)
{
    if (!host.empty() && host[0] == '/')
        return host;
    // Host names ignore case and an unset port means 631, so "Print1" with port 0 and "print1"
    // with port 631 share the key "print1:631".
    return Lower(host) + ":" + std::to_string(port > 0 ? port : 631);
}

// Unlike the key, the display name keeps the host's case and leaves out a port that was not given.
std::string ServerDisplay(const std::string& host, int port)
{
    return "\\\\" + host + (port > 0 ? ":" + std::to_string(port) : std::string());
}

// This computer's own name, with or without the backslashes.
bool IsThisComputer(const std::string& name)
{
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD cch = sizeof computer;
    std::string bare = name.compare(0, 2, "\\\\") == 0 ? name.substr(2) : name;
    return !bare.empty() && GetComputerNameA(computer, &cch) && Lower(bare) == Lower(computer);
}

} // namespace

// Port 0 on success means that no port was given, and the caller puts in its own default. After a
// failure host and port may hold partial results and must not be used.
bool CIppBackend::SplitServer(const std::string& server, std::string& host, int& port)
{
    host.clear();
    port = 0;
    if (server.empty())
        return false;
    if (server[0] == '/') {
        host = server;
        return true;
    }
    std::string rest;
    if (server[0] == '[') {
        auto close = server.find(']');
        if (close == std::string::npos)
            return false;
        host = server.substr(0, close + 1);
        rest = server.substr(close + 1);
    } else {
        // An IPv6 address without brackets fails further on: its first colon is taken as the start
        // of the port, and a later colon is no digit.
        auto colon = server.find(':');
        host = server.substr(0, colon);
        if (colon != std::string::npos)
            rest = server.substr(colon);
    }
    if (!rest.empty()) {
        // A colon and one to five digits, which keeps atoi within range. ":65536" passes here and
        // is refused by the range check below, as is ":0".
        if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6)
            return false;
        for (std::size_t i = 1; i < rest.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(rest[i])))
                return false;
        port = std::atoi(rest.c_str() + 1);
        if (port < 1 || port > 65535)
            return false;
    }
    return CIppName::IsValidHost(host);
}

// A server name that cannot be split falls back to localhost instead of failing, so m_default is
// set whatever the argument was.
CIppBackend::CIppBackend(const std::string& server, const CIppOptions& options) : m_options(options)
{
    std::string s = server.empty() ? std::string(cupsServer()) : server;
    if (!SplitServer(s, m_sDefaultHost, m_nDefaultPort)) {
        m_sDefaultHost = "localhost";
        m_nDefaultPort = 0;
    }
    // libcups's own port goes only with its own server; a server named by the caller without a
    // port gets 631. The port must be settled before the server object and its map key are made
    // from it.
    if (m_sDefaultHost[0] != '/' && m_nDefaultPort == 0)
        m_nDefaultPort = server.empty() ? ippPort() : 631;
    m_default = std::make_shared<CIppServer>(m_sDefaultHost, m_nDefaultPort, true, m_options);
    // Entered in the map too, so ServerFor with the same host and port returns this object and not
    // a second one.
    m_servers[ServerKey(m_sDefaultHost, m_nDefaultPort)] = m_default;
    m_nBroadcastCookie = AddBroadcastListener(&CIppBackend::OnBroadcast, this);
}

CIppBackend::~CIppBackend()
{
    if (m_nBroadcastCookie >= 0)
        RemoveBroadcastListener(m_nBroadcastCookie);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Callers may still share ownership of a server, so clearing the map need not destroy it; each
    // one is told to stop explicitly.
    for (auto& [key, server] : m_servers)
        server->Shutdown();
    m_servers.clear();
    m_default.reset();
}

std::string CIppBackend::Description() const
{
    return "CUPS/IPP at " + m_default->Address();
}

std::shared_ptr<CIppServer> CIppBackend::ServerFor(const std::string& host, int port)
{
    // Held over both lookup and insertion, so two threads asking for a new server at once get the
    // same object.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string key = ServerKey(host, port);
    auto it = m_servers.find(key);
    if (it != m_servers.end())
        return it->second;
    auto server = std::make_shared<CIppServer>(host, port, false, m_options);
    m_servers.emplace(key, server);
    return server;
}

DWORD CIppBackend::ServerNamed(const std::string& name, std::shared_ptr<CIppServer>& server,
                               std::string& queue)
{
    server.reset();
    queue.clear();
    // Two leading backslashes and no third: \\host is a server, while \\host\queue is a printer
    // and goes through Parse.
    const bool serverOnly =
        name.compare(0, 2, "\\\\") == 0 && name.find('\\', 2) == std::string::npos;
    if (name.empty() || (serverOnly && IsThisComputer(name))) {
        server = m_default;
        return ERROR_SUCCESS;
    }
    CIppName parsed;
    if (DWORD e = serverOnly ? CIppName::ParseServer(name, parsed) : CIppName::Parse(name, parsed))
        return e;
    server = parsed.m_bRemoteForm ? ServerFor(parsed.m_sHost, parsed.m_nPort) : m_default;
    queue = parsed.m_sQueue;
    return ERROR_SUCCESS;
}

DWORD CIppBackend::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA*,
                               std::shared_ptr<CBackendPrinter>& out)
{
    out.reset();
    CIppName parsed;
    DWORD e = CIppName::Parse(name, parsed);
    if (e != ERROR_SUCCESS)
        return e;
    auto server = parsed.m_bRemoteForm ? ServerFor(parsed.m_sHost, parsed.m_nPort) : m_default;
    // Existence and access are checked here, as the spooler does at open;
    // for a listing, of a queue that asks for no login, at its first command.
    bool deferred = false;
    e = m_bListingOpens ? server->CheckListedAccess(parsed.m_sQueue, &deferred)
                        : server->CheckAccess(parsed.m_sQueue);
    if (e != ERROR_SUCCESS)
        return e;
    out = std::make_shared<CIppPrinter>(server, parsed.m_sQueue, name, deferred);
    return ERROR_SUCCESS;
}

std::string CIppBackend::ServerKeyOf(const std::string& printerName)
{
    CIppName parsed;
    if (CIppName::Parse(printerName, parsed) != ERROR_SUCCESS)
        return std::string();
    // One server object per server: its address is the key.
    auto server = parsed.m_bRemoteForm ? ServerFor(parsed.m_sHost, parsed.m_nPort) : m_default;
    // The address works as a key because the map keeps a server object once it is made, so names
    // that differ only in case or in an explicit port 631 give the same text.
    char key[32];
    std::snprintf(key, sizeof key, "%p", static_cast<const void*>(server.get()));
    return key;
}

// With an empty name or this computer's own, the flags must ask for local, default or named
// printers, or the list stays empty with success. For another server only PRINTER_ENUM_DEFAULT is
// looked at.
DWORD CIppBackend::EnumPrinters(DWORD flags, const std::string& name, std::vector<PrinterData>& out)
{
    out.clear();
    std::shared_ptr<CIppServer> server = m_default;
    std::string serverName;
    // This computer's own name (with or without the backslashes) means its
    // printers: those of the default CUPS server.
    if (!name.empty() && !IsThisComputer(name)) {
        CIppName parsed;
        DWORD e = CIppName::ParseServer(name, parsed);
        if (e != ERROR_SUCCESS)
            return e;
        server = ServerFor(parsed.m_sHost, parsed.m_nPort);
        serverName = ServerDisplay(parsed.m_sHost, parsed.m_nPort);
    } else if (!(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_DEFAULT | PRINTER_ENUM_NAME))) {
        return ERROR_SUCCESS; // network-wide browsing has nothing to list here
    }
    DWORD e = server->EnumPrinters(serverName, out);
    if (e != ERROR_SUCCESS)
        return e;
    // Narrowed down after the full listing; a server without a default printer gives success and
    // an empty list.
    if (flags & PRINTER_ENUM_DEFAULT) {
        std::vector<PrinterData> defaults;
        for (auto& p : out)
            if (p.Attributes & PRINTER_ATTRIBUTE_DEFAULT)
                defaults.push_back(std::move(p));
        out.swap(defaults);
    }
    return ERROR_SUCCESS;
}

DWORD CIppBackend::AddPrinter(const std::string& serverName, const PrinterData& info,
                              std::shared_ptr<CBackendPrinter>& out)
{
    out.reset();
    std::shared_ptr<CIppServer> server = m_default;
    std::string prefix;
    if (!serverName.empty()) {
        CIppName parsed;
        DWORD e = CIppName::ParseServer(serverName, parsed);
        if (e != ERROR_SUCCESS)
            return e;
        server = ServerFor(parsed.m_sHost, parsed.m_nPort);
        prefix = ServerDisplay(parsed.m_sHost, parsed.m_nPort) + "\\";
    }
    DWORD e = server->AddPrinterCopy(info);
    if (e != ERROR_SUCCESS)
        return e;
    // The name may come with a server part, which gives way to the prefix: "\\old\Laser" added to
    // "\\new" is opened as "\\new\Laser".
    std::string queue = info.PrinterName.value_or(std::string());
    auto slash = queue.rfind('\\');
    if (slash != std::string::npos)
        queue = queue.substr(slash + 1);
    return OpenPrinter(prefix + queue, nullptr, out);
}

DWORD CIppBackend::AddConnection(const NetResourceData& resource, const char* password,
                                 const char* userName, DWORD)
{
    if (!resource.RemoteName)
        return ERROR_INVALID_PARAMETER;
    CIppName parsed;
    const std::string& remote = *resource.RemoteName;
    // A bare printer name is a queue of the default server, and so is this
    // computer's own name its server.
    const bool self = remote.compare(0, 2, "\\\\") == 0 && IsThisComputer(remote);
    // bare selects the default server. This computer's own name is not parsed at all, so the queue
    // handed to AddCredentials is then empty.
    bool bare = self || remote.compare(0, 2, "\\\\") != 0;
    if (!self && (bare ? CIppName::Parse(remote, parsed) : CIppName::ParseServer(remote, parsed)) !=
                     ERROR_SUCCESS)
        return ERROR_BAD_NET_NAME;
    if (!userName || !*userName)
        return ERROR_INVALID_PARAMETER;
    auto server = bare ? m_default : ServerFor(parsed.m_sHost, parsed.m_nPort);
    return server->AddCredentials(userName, password ? password : "", parsed.m_sQueue);
}

DWORD CIppBackend::EnumNetResources(const NetResourceData* parent, DWORD, DWORD type, DWORD,
                                    std::vector<NetResourceData>& out)
{
    return EnumIppNetResources(*this, parent, type, out);
}

DWORD CIppBackend::SetDefaultDestination(const std::string& queue)
{
    return m_default->SetDefaultDestination(queue);
}

void CIppBackend::OnBroadcast(UINT msg, WPARAM, LPARAM lParam, void* self)
{
    // The console makes a printer the default by writing the per-user
    // "Device" value and announcing it; CUPS keeps that choice in lpoptions.
    if (msg != WM_SETTINGCHANGE || !lParam ||
        std::strcmp(reinterpret_cast<const char*>(lParam), "Windows") != 0)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return;
    // Zero-filled and read one byte short, because a registry string need not be stored with its
    // terminator. A value of more than 511 bytes makes the query fail and is ignored.
    char value[512] = {};
    DWORD size = sizeof value - 1, type = 0;
    LONG r =
        RegQueryValueExA(key, "Device", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return;
    std::string device(value);
    // The value reads printer, driver, port: "Office,winspool,Ne00:" gives "Office". Without a
    // comma find returns npos and the whole text is the name.
    std::string name = device.substr(0, device.find(','));
    // Only a printer of the default server can be this user's default.
    if (name.empty() || name[0] == '\\')
        return;
    static_cast<CIppBackend*>(self)->SetDefaultDestination(name);
}

bool CIppBackend::DefaultServerAnswers(const std::string& server, DWORD timeoutMs)
{
    // A server object of its own: its thread keeps libcups's per-thread
    // state away from the caller's, and it never asks for a password.
    std::string host;
    int port = 0;
    std::string s = server.empty() ? std::string(cupsServer()) : server;
    // Where the constructor would fall back to localhost, a name that cannot be split is simply a
    // no here.
    if (!SplitServer(s, host, port))
        return false;
    // The same port rule as in the constructor, so the probe asks the server that the backend
    // would use.
    if (host[0] != '/' && port == 0)
        port = server.empty() ? ippPort() : 631;
    CIppOptions options;
    options.dwConnectMs = timeoutMs;
    options.dwRequestMs = timeoutMs;
    CIppServer probe(host, port, true, options);
    const DWORD e = probe.Exchange([](CIppServer::CExchange& x) {
        return x.Send(x.NewRequest(IPP_OP_CUPS_GET_DEFAULT, std::string()), "/");
    });
    // Any IPP answer, "no default printer" included, means a server is
    // there.
    return e != RPC_S_SERVER_UNAVAILABLE;
}

} // namespace presslet::spooler::ipp
