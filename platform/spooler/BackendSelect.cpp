// SPDX-License-Identifier: Apache-2.0
#include "platform/spooler/BackendSelect.h"

#include <functional>
#include <mutex>
#include <utility>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler {
namespace {

using Factory = std::function<std::string(const std::string& scenarioPath,
                                          std::unique_ptr<CSpoolerBackend>& out)>;

// Loads the scenario, builds the network from it and only then sets out, so a failure leaves out
// untouched. Errors from the network get the scenario's path or "built-in scenario" put in front.
std::string MakeDemo(const std::string& scenarioPath, std::unique_ptr<CSpoolerBackend>& out)
{
    demo::CScenario scenario;
    std::string error;
    const bool ok = scenarioPath.empty()
                        ? demo::CScenario::FromJson(demo::CScenario::BuiltinJson(),
                                                    "built-in scenario", scenario, error)
                        : demo::CScenario::FromFile(scenarioPath, scenario, error);
    if (!ok)
        return error;
    auto network = std::make_shared<demo::CDemoNetwork>();
    error = network->Load(scenario);
    if (!error.empty())
        return (scenarioPath.empty() ? std::string("built-in scenario") : scenarioPath) + ": " +
               error;
    out = std::make_unique<demo::CDemoBackend>(std::move(network));
    return {};
}

// "ipp" or "ipp:host[:port]" (also a socket path): the CUPS server to use
// for bare printer names; the process's default CUPS server without one.
std::string MakeIpp(const std::string& server, std::unique_ptr<CSpoolerBackend>& out)
{
    // An address is only checked for its form here; the parsed host and port are discarded and the
    // backend gets the original text.
    if (!server.empty()) {
        std::string host;
        int port = 0;
        if (!ipp::CIppBackend::SplitServer(server, host, port))
            return "not a CUPS server: \"" + server + "\" (host[:port] or a socket path)";
    }
    out = std::make_unique<ipp::CIppBackend>(server);
    return {};
}

// Without a choice: the CUPS backend when the default CUPS server answers
// within this time, else the simulated network.
constexpr unsigned kDetectMs = 800;

// bTakesScenario decides which string make receives: the scenario path, or the text after "ipp:".
struct Entry {
    const char* name;
    bool bTakesScenario;
    Factory make;
};

// One entry per backend.
const std::vector<Entry>& Backends()
{
    static const std::vector<Entry> list = {
        {"demo", true, &MakeDemo},
        {"ipp", false, &MakeIpp},
    };
    return list;
}

// Held from the check for an active backend until the new one is set, so two simultaneous calls
// cannot both build one.
std::mutex g_selectMutex;

} // namespace

bool DefaultCupsAnswers()
{
    return ipp::CIppBackend::DefaultServerAnswers({}, kDetectMs);
}

std::vector<std::string> BackendNames()
{
    std::vector<std::string> names;
    for (const Entry& e : Backends())
        names.emplace_back(e.name);
    return names;
}

std::string SelectBackend(const std::string& name, const std::string& scenarioPath)
{
    std::string wanted = name;
    std::string argument;
    if (wanted.compare(0, 4, "ipp:") == 0) {
        argument = wanted.substr(4);
        wanted = "ipp";
    }
    if (wanted.empty())
        wanted = scenarioPath.empty() && DefaultCupsAnswers() ? "ipp" : "demo";
    std::lock_guard<std::mutex> lock(g_selectMutex);
    if (CSpoolerBackend* active = ActiveBackend())
        return std::string("a spooler backend was already chosen (") + active->Name() + ")";
    const Entry* entry = nullptr;
    for (const Entry& e : Backends())
        if (wanted == e.name)
            entry = &e;
    if (!entry) {
        std::string known;
        for (const Entry& e : Backends())
            known += (known.empty() ? "" : ", ") + std::string(e.name);
        return "unknown spooler backend \"" + wanted + "\" (known: " + known + ")";
    }
    if (!scenarioPath.empty() && !entry->bTakesScenario)
        return std::string("the spooler backend \"") + entry->name + "\" takes no scenario file";
    std::unique_ptr<CSpoolerBackend> backend;
    std::string error = entry->make(entry->bTakesScenario ? scenarioPath : argument, backend);
    if (!error.empty())
        return error;
    if (!SetActiveBackend(std::move(backend)))
        return "a spooler backend was already chosen";
    return {};
}

// dynamic_cast gives null for a null pointer as well as for another backend type, so both cases
// return null.
std::shared_ptr<demo::CDemoNetwork> ActiveDemoNetwork()
{
    auto* demo = dynamic_cast<demo::CDemoBackend*>(ActiveBackend());
    return demo ? demo->Network() : nullptr;
}

} // namespace presslet::spooler
