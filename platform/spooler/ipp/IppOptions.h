// SPDX-License-Identifier: Apache-2.0
// Tunables of the ipp backend.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler::ipp {

struct CIppOptions {
    // The longest wait between two Get-Notifications of an idle server;
    // while events flow they follow each other within 25 ms. 80 ms keeps a
    // change on a quiet server within about 45 ms of the screen (half the
    // wait, on average, and the read) at about 0.45 % of a core of cupsd per
    // server (12.5 requests a second; bench/README.md has the curve).
    DWORD dwPollMs = 80;
    DWORD dwBusyPollMs = 25;
    // Time limit of one request once connected, and of a connection attempt.
    DWORD dwRequestMs = 8000;
    DWORD dwConnectMs = 3000;
    // While a server is down: how often the poller tries it again; requests
    // fail at once in between.
    DWORD dwRetryMs = 1000;
    // A server that refuses a subscription is read whole this often.
    DWORD dwFallbackMs = 1000;
    // Lease of the server-wide subscription; renewed at a third of it.
    int nLeaseSeconds = 600;

    // The defaults, then the per-user settings under the program's key
    // "Software\\Vellomar Software\\Presslet\\Spooler" (REG_DWORD values
    // "nIppPollMs" and "nIppTimeoutMs"), then PRESSLET_IPP_POLL_MS and
    // PRESSLET_IPP_TIMEOUT_MS from the environment.
    static CIppOptions FromEnvironment();
    static constexpr const char* kSettingsKey = "Software\\Vellomar Software\\Presslet\\Spooler";
};

} // namespace presslet::spooler::ipp
