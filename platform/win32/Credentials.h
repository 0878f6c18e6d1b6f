// SPDX-License-Identifier: Apache-2.0
// What happens to a request a server refuses for who the console is: the
// console's connection store takes the server's remembered credentials or
// asks for them, hands them to the server and runs the request again. Every
// refused request takes this one road, so one question per server serves
// the watch path, the commands and the printer pages alike.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler {

// resource: "\\server" as the connection store names it. Returns the
// request's last result, or ERROR_CANCELLED when the question was cancelled.
using CredentialHandler =
    std::function<DWORD(const std::string& resource, const std::function<DWORD()>& request)>;

// Sets the handler (the console's connection store); returns the one before.
CredentialHandler SetCredentialHandler(CredentialHandler handler);

// Whether an error says the server refused who we are.
bool IsRefusalOfIdentity(DWORD dwError);

// The resource whose credentials a request about printer needs: the server
// of "\\server\printer"; for a printer of this computer (a bare name) or
// this computer's print server (an empty name), the network name of the
// server that answers for it, else "\\" and this computer's name.
std::string CredentialResource(const std::string& printer);

// Runs request. When the server refuses who we are and a handler is set,
// the handler asks for credentials and runs it again. Returns the last
// result; a cancelled question leaves the first refusal.
DWORD RunWithCredentials(const std::string& printer, const std::function<DWORD()>& request);

} // namespace presslet::spooler
