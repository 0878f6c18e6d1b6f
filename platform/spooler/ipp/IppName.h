// SPDX-License-Identifier: Apache-2.0
// Printer and server names of the ipp backend: "Name" is a queue of the
// default CUPS server, "\\host\Name" and "\\host:port\Name" a queue of that
// server, "\\host" or "\\host:port" the server itself.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace presslet::spooler::ipp {

// ASCII lower case: queue and server names compare without case.
std::string Lower(const std::string& s);

class CIppName
{
public:
    // The server part, empty for the default server.
    std::string m_sHost;
    int m_nPort = 0;
    // The queue, empty when the name names only a server.
    std::string m_sQueue;
    bool m_bRemoteForm = false;

    // Splits a name; ERROR_INVALID_PRINTER_NAME for anything malformed: a
    // bad host or port, a user part, or a queue IsValidPrinterName refuses.
    static DWORD Parse(const std::string& name, CIppName& out);
    // Same, for a server-only name ("\\host[:port]", optionally followed by
    // "\share"); the share, if any, lands in m_sQueue.
    static DWORD ParseServer(const std::string& name, CIppName& out);

    // Whether CUPS accepts text as a queue name (for queues made here).
    static bool IsValidQueue(const std::string& queue);
    // Whether text can name a printer to open: CUPS's rule, and also the
    // single spaces inside a name that IPP devices and printer applications
    // give their printers ("Test Printer"). Nothing else changes: no dot
    // names, no path, query or escape characters, no space at either end.
    static bool IsValidPrinterName(const std::string& name);
    static bool IsValidHost(const std::string& host);
    // Percent-encodes every byte but the unreserved ones, so that no name
    // can add a path step, a query or a fragment to a request URI.
    static std::string Encode(const std::string& text);
    // "/printers/<encoded queue>".
    static std::string PrinterResource(const std::string& queue);
    // The server part of a printer name ("\\host:port" of "\\host:port\\q"),
    // empty for a bare name.
    static std::string ServerPart(const std::string& openName);
    // Whether host names this computer's loopback (or a local socket).
    static bool IsLoopback(const std::string& host);
};

} // namespace presslet::spooler::ipp
