// SPDX-License-Identifier: Apache-2.0
// The CUPS/IPP spooler backend: the default CUPS server for bare names and
// any named IPP server, each served by its own CIppServer.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/spooler/ipp/IppOptions.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

class CIppServer;

class CIppBackend : public CSpoolerBackend
{
public:
    // server: "host[:port]" or a socket path for bare names; empty for the
    // process's default CUPS server.
    explicit CIppBackend(const std::string& server = std::string(),
                         const CIppOptions& options = CIppOptions::FromEnvironment());
    ~CIppBackend() override;

    const char* Name() const override { return "ipp"; }
    std::string Description() const override;

    DWORD OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA* defaults,
                      std::shared_ptr<CBackendPrinter>& out) override;
    DWORD EnumPrinters(DWORD flags, const std::string& name,
                       std::vector<PrinterData>& out) override;
    DWORD AddPrinter(const std::string& serverName, const PrinterData& info,
                     std::shared_ptr<CBackendPrinter>& out) override;
    DWORD AddConnection(const NetResourceData& resource, const char* password, const char* userName,
                        DWORD flags) override;
    DWORD EnumNetResources(const NetResourceData* parent, DWORD scope, DWORD type, DWORD usage,
                           std::vector<NetResourceData>& out) override;
    bool DiscoversServers(std::string* pWhy) const override; // IppBrowse.cpp
    CSpoolerAdmin* Admin() override;                         // IppAdmin.cpp
    std::string LocalServerName() const override;
    std::string ServerKeyOf(const std::string& printerName) override;
    void SetListingOpens(bool on) override { m_bListingOpens = on; }

    // The server object behind a name ("", "\\host[:port]"), made on first use.
    std::shared_ptr<CIppServer> ServerFor(const std::string& host, int port);
    std::shared_ptr<CIppServer> DefaultServer() const { return m_default; }
    // The server object a printer or server name means, and the queue it
    // names (empty for a server): a bare name, an empty one and this
    // computer's own name mean the default server.
    DWORD ServerNamed(const std::string& name, std::shared_ptr<CIppServer>& server,
                      std::string& queue);
    // "host:port" of each remote server this backend has talked to.
    std::vector<std::string> KnownServers();
    // Every remote server the Network tab lists: named in the settings,
    // found by the last DNS-SD browse (no new browse is made) and talked to;
    // each once. IppBrowse.cpp
    std::vector<std::string> NetworkServers();
    const CIppOptions& Options() const { return m_options; }
    // Makes queue the per-user default destination (lpoptions "Default").
    DWORD SetDefaultDestination(const std::string& queue);
    // Whether the default server answers within timeoutMs (for the choice
    // of backend at start-up).
    static bool DefaultServerAnswers(const std::string& server, DWORD timeoutMs);
    // Splits "host[:port]", "[v6]:port" or a socket path.
    static bool SplitServer(const std::string& server, std::string& host, int& port);

private:
    static void OnBroadcast(UINT msg, WPARAM wParam, LPARAM lParam, void* self);

    CIppOptions m_options;
    std::string m_sDefaultHost;
    int m_nDefaultPort = 0;
    std::shared_ptr<CIppServer> m_default;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<CIppServer>> m_servers; // by "host:port"
    int m_nBroadcastCookie = -1;
    std::atomic<bool> m_bListingOpens{false};
    std::once_flag m_adminOnce;
    std::unique_ptr<CSpoolerAdmin> m_admin;
};

} // namespace presslet::spooler::ipp
