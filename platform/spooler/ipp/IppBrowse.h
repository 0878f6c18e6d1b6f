// SPDX-License-Identifier: Apache-2.0
// The ipp backend's network: one network, "IPP Network", holding the DNS-SD
// domains with the print servers found in them, the servers the user has
// named in the settings, and the other servers this backend talks to (those
// of the workspace's printers). A server's children are its shared queues.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/TextMark.h"

#include "platform/spooler/ipp/IppBrowseDnssd.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::ipp {

class CIppBackend;

constexpr const char* kIppNetworkName = PRESSLET_TEXT_NOOP("NetResource", "IPP Network");

DWORD EnumIppNetResources(CIppBackend& backend, const NetResourceData* parent, DWORD type,
                          std::vector<NetResourceData>& out);

// Where DNS-SD answers come from: the Avahi daemon, unless a test plays a
// recorded answer (null: the daemon again). A source that fails means that
// this machine cannot browse DNS-SD.
using DnssdSource = std::function<DWORD(std::vector<DnssdService>&)>;
void SetDnssdSource(DnssdSource source);
// Forgets the answer kept from the last browse, so the next one asks again.
void ForgetDnssdAnswer();
// Whether the last browse could ask DNS-SD at all (true before the first);
// when not, *pWhy gets the daemon's reason when it gave one.
bool DnssdAvailable(std::string* pWhy);

} // namespace presslet::spooler::ipp
