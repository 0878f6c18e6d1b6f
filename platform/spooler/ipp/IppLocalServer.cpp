// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppServer.h"

namespace presslet::spooler::ipp {

std::string CIppBackend::LocalServerName() const
{
    // A server on a local socket is this computer's own and is not among
    // the network's servers.
    const std::string address = m_default ? m_default->Address() : std::string();
    if (address.empty() || address[0] == '/')
        return std::string();
    return "\\\\" + address;
}

} // namespace presslet::spooler::ipp
