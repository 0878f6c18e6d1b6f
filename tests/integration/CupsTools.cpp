// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/CupsTools.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/integration/TestCupsd.h"

namespace presslet::test {

// The exit status is dropped, so callers judge a command by its text alone.
std::string Tool(const CTestCupsd& cupsd, const std::string& command)
{
    std::string out;
    cupsd.Run(command, &out);
    return out;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> LpOptions(const CTestCupsd& cupsd, const std::string& queue)
{
    const std::string line = Tool(cupsd, "lpoptions -p " + queue);
    std::map<std::string, std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\n'))
            ++i;
        std::string key, value;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\n')
            key += line[i++];
        if (i < line.size() && line[i] == '=') {
            ++i;
            char quote = 0;
            // A blank ends the value only outside quotes. Quotes are dropped, and a backslash
            // takes the next character as it is.
            while (i < line.size() && (quote || (line[i] != ' ' && line[i] != '\n'))) {
                if (!quote && (line[i] == '\'' || line[i] == '"'))
                    quote = line[i];
                else if (quote && line[i] == quote)
                    quote = 0;
                else if (line[i] == '\\' && i + 1 < line.size())
                    value += line[++i];
                else
                    value += line[i];
                ++i;
            }
        }
        if (!key.empty())
            out[key] = value;
    }
    // These tell of a queue's state, times and address, not of its chosen options, and would upset
    // a comparison.
    for (const char* k :
         {"printer-state", "printer-state-change-time", "printer-state-reasons",
          "printer-is-accepting-jobs", "printer-uri-supported", "marker-change-time"})
        out.erase(k);
    return out;
}

std::string Described(const CTestCupsd& cupsd, const std::string& queue)
{
    std::istringstream in(Tool(cupsd, "lpstat -l -p " + queue));
    std::string line, out;
    bool state = true;
    while (std::getline(in, line)) {
        // Everything before the "Form mounted:" line is skipped; that line and those after it are
        // kept, except "Interface:".
        state = state && line.find("Form mounted:") == std::string::npos;
        if (state || line.find("Interface:") != std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

std::string Device(const CTestCupsd& cupsd, const std::string& queue)
{
    std::string v = Tool(cupsd, "lpstat -v " + queue);
    const auto colon = v.find(": ");
    return colon == std::string::npos ? v : v.substr(colon + 2);
}

} // namespace presslet::test
