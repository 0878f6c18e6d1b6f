// SPDX-License-Identifier: Apache-2.0
// Choosing the spooler backend of this process.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace presslet::spooler {

namespace demo {
class CDemoNetwork;
}

// Makes the named backend the process's backend, once per process.
// name: "demo" (also taken for an empty name). scenarioPath: a scenario file
// for the demo network; empty for the built-in network; refused for
// backends that take none. Returns an empty text on success, else one line
// saying why nothing was chosen (unknown name, unreadable or malformed
// scenario, a backend already chosen).
std::string SelectBackend(const std::string& name, const std::string& scenarioPath = {});

// Whether this process's default CUPS server answers now: one short
// request without a password, bounded in time (what an empty name to
// SelectBackend asks before it takes the demo network).
bool DefaultCupsAnswers();

// The names SelectBackend accepts, for help texts.
std::vector<std::string> BackendNames();

// The demo network behind the active backend (for its control interface
// and the traffic generator), or null when the active backend is another
// one or none was chosen.
std::shared_ptr<demo::CDemoNetwork> ActiveDemoNetwork();

} // namespace presslet::spooler
