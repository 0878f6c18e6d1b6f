// SPDX-License-Identifier: Apache-2.0
// Loading a demo scenario of many printers on this computer, as
// `presslet --scenario file` does before its first line: the JSON read and
// the network's load with the per-user device keys of every printer. Beside
// it, the same keys written one commit each, as the load did before.
// Registrations only; the bench folder's main runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/Registry.h"

namespace {

using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CScenario;

// A fresh registry folder per run, so every load writes its keys anew.
void FreshRegistry()
{
    char tmpl[] = "/tmp/presslet-bench-load-XXXXXX";
    if (mkdtemp(tmpl))
        setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
    presslet::win32::ResetRegistry();
}

std::string ScenarioJson(int printers)
{
    std::string json = R"({"servers": [{"local": true, "printers": [)";
    for (int i = 0; i < printers; ++i) {
        if (i)
            json += ",";
        json += R"({"name": "Q)" + std::to_string(i) + R"(", "port": "LPT1:"})";
    }
    return json + "]}]}";
}

void BM_DemoScenarioLoad(benchmark::State& state)
{
    const std::string json = ScenarioJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        FreshRegistry();
        state.ResumeTiming();
        CScenario s;
        std::string error;
        CScenario::FromJson(json, "bench", s, error);
        CDemoNetwork net;
        if (!net.Load(s).empty())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(net.PrinterCount());
    }
}
BENCHMARK(BM_DemoScenarioLoad)->Arg(2000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The two values per printer, each in its own transaction.
void BM_DeviceKeysOneCommitEach(benchmark::State& state)
{
    const int printers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FreshRegistry();
        state.ResumeTiming();
        for (const char* key : {"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                                "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts"}) {
            HKEY h = nullptr;
            RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
            for (int i = 0; i < printers; ++i) {
                const std::string name = "Q" + std::to_string(i);
                const std::string value = "winspool,LPT1:";
                RegSetValueExA(h, name.c_str(), 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
            }
            RegCloseKey(h);
        }
    }
}
BENCHMARK(BM_DeviceKeysOneCommitEach)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
