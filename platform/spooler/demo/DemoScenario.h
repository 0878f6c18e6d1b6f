// SPDX-License-Identifier: Apache-2.0
// A description of a simulated print network, read from JSON (the format is
// described at the top of DemoScenario.cpp and in README.md).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo {

class CScenario
{
public:
    struct Job {
        JobData data;
        DWORD dwSpoolPages = 0; // pages still to spool (status spooling)
    };
    struct Printer {
        PrinterData data; // PrinterName bare
        bool bDefault = false;
        std::vector<Job> jobs;
    };
    struct Server {
        std::string sName; // without backslashes; ignored for this computer
        bool bLocal = false;
        std::string sDomain;
        std::string sNetwork; // empty: the scenario's network
        std::string sComment;
        bool bReachable = true;
        DWORD dwLatencyMs = 0;
        std::vector<std::pair<std::string, std::string>> credentials; // user, password
        std::vector<Printer> printers;
    };

    std::string m_sNetwork = "Demo Network";
    std::vector<Server> m_servers;

    // Parse a JSON text; on failure returns false with a readable error in
    // error ("origin: line 3, column 7: ..."), leaving out untouched.
    static bool FromJson(const std::string& json, const std::string& origin, CScenario& out,
                         std::string& error);
    static bool FromFile(const std::string& path, CScenario& out, std::string& error);
    // The default network: this computer and three servers.
    static CScenario Builtin();
    static std::string BuiltinJson();
};

} // namespace presslet::spooler::demo
