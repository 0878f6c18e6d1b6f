// SPDX-License-Identifier: Apache-2.0
// The demo backend: the spooler entry points' view of a CDemoNetwork.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo {

class CDemoBackend : public CSpoolerBackend
{
public:
    explicit CDemoBackend(std::shared_ptr<CDemoNetwork> network);

    // The network behind the backend, for the control interface.
    const std::shared_ptr<CDemoNetwork>& Network() const { return m_net; }

    const char* Name() const override { return "demo"; }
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
    CSpoolerAdmin* Admin() override; // DemoAdmin.cpp
    std::string ServerKeyOf(const std::string& printerName) override
    {
        return m_net->ServerKeyOf(printerName);
    }

private:
    // Also handed to the printer handles that OpenPrinter and AddPrinter create.
    std::shared_ptr<CDemoNetwork> m_net;
    // A std::once_flag can be neither copied nor moved, which makes the backend itself neither
    // copyable nor movable.
    std::once_flag m_adminOnce;
    // Declared after m_net, so it is destroyed first, while the backend still holds its reference
    // to the network.
    std::unique_ptr<CSpoolerAdmin> m_admin;
};

} // namespace presslet::spooler::demo
