// SPDX-License-Identifier: Apache-2.0
// The words shown for a failed request.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// The server's own words when it gave any, else the system's text for the
// error.
std::string ReasonText(DWORD dwError, const std::string& sServerWords = std::string());
