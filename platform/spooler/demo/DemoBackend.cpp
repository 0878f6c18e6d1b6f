// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/demo/DemoBackend.h"

#include <utility>

#include "platform/spooler/demo/DemoPrinterHandle.h"

namespace presslet::spooler::demo {

CDemoBackend::CDemoBackend(std::shared_ptr<CDemoNetwork> network) : m_net(std::move(network)) {}

std::string CDemoBackend::Description() const
{
    return "simulated print network \"" + m_net->NetworkName() + "\"";
}

DWORD CDemoBackend::OpenPrinter(const std::string& name, const PRINTER_DEFAULTSA*,
                                std::shared_ptr<CBackendPrinter>& out)
{
    std::shared_ptr<DemoPrinter> p;
    if (DWORD e = m_net->Resolve(name, p))
        return e;
    // Reached only on success, so out keeps its old value after an error. The handle gets the name
    // as the caller wrote it, while AddPrinter passes the record's sFullName.
    out = std::make_shared<CDemoPrinterHandle>(m_net, std::move(p), name);
    return ERROR_SUCCESS;
}

DWORD CDemoBackend::EnumPrinters(DWORD flags, const std::string& name,
                                 std::vector<PrinterData>& out)
{
    return m_net->EnumPrinters(flags, name, out);
}

DWORD CDemoBackend::AddPrinter(const std::string& serverName, const PrinterData& info,
                               std::shared_ptr<CBackendPrinter>& out)
{
    std::shared_ptr<DemoPrinter> p;
    if (DWORD e = m_net->AddPrinter(serverName, info, &p))
        return e;
    out = std::make_shared<CDemoPrinterHandle>(m_net, p, p->sFullName);
    return ERROR_SUCCESS;
}

DWORD CDemoBackend::AddConnection(const NetResourceData& resource, const char* password,
                                  const char* userName, DWORD)
{
    return m_net->AddConnection(resource, password, userName);
}

DWORD CDemoBackend::EnumNetResources(const NetResourceData* parent, DWORD, DWORD type, DWORD,
                                     std::vector<NetResourceData>& out)
{
    return m_net->EnumNetResources(parent, type, out);
}

} // namespace presslet::spooler::demo
