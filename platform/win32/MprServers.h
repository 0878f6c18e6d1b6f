// SPDX-License-Identifier: Apache-2.0
// The print servers the user has named for browsing, kept under the
// application's key: one text value, the names ("host" or "host:port")
// separated by semicolons.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace presslet::win32 {

constexpr const char* kNamedServersKey = "Software\\Vellomar Software\\Presslet\\Network";
constexpr const char* kNamedServersValue = "Servers";

// In the order they were named.
std::vector<std::string> NamedServers();
// ERROR_INVALID_NAME for a name that is not a host with an optional port;
// ERROR_ALREADY_EXISTS when it is listed already.
DWORD AddNamedServer(const std::string& server);
DWORD RemoveNamedServer(const std::string& server);
// A name as kept: without leading backslashes; empty when it is no host
// name with an optional port.
std::string NormalizeServerName(const std::string& server);

} // namespace presslet::win32
