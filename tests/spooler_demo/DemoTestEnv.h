// SPDX-License-Identifier: Apache-2.0
// Shared set-up of the demo backend tests: a private registry folder for the
// process, and a fixture that makes a fresh built-in network the active
// backend.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/WinSpool.h"

namespace presslet::spooler::demo::test {

// Empties the registry folder of this test process.
void ClearRegistry();
// Sets or deletes (value null) a string value under HKEY_CURRENT_USER.
void SetUserString(const char* key, const char* name, const char* value);
std::string GetUserString(const char* key, const char* name);

class DemoFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A fresh network from scenario, made the active backend.
    void UseScenario(const CScenario& scenario);

    std::shared_ptr<CDemoNetwork> m_net;
    std::string m_sComputer;
};

// Two-call reads through the entry points.
std::vector<BYTE> ReadPrinter(HANDLE h);
std::vector<BYTE> ReadJob(HANDLE h, DWORD jobId);
std::vector<BYTE> ReadJobs(HANDLE h, DWORD& count);
std::vector<BYTE> ReadPrinters(DWORD flags, const char* name, DWORD& count);

} // namespace presslet::spooler::demo::test
