// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "DemoTestEnv.h"
#include "platform/win32/Registry.h"

namespace presslet::spooler::demo::test {
namespace {

// Guards against one registry commit per printer when a scenario is loaded: the cost must stay
// flat however many local printers there are.
TEST_F(DemoFixture, LoadingAScenarioCommitsItsDeviceKeysOnce)
{
    constexpr int kPrinters = 300;
    CScenario s;
    CScenario::Server local;
    local.bLocal = true;
    for (int p = 0; p < kPrinters; ++p) {
        CScenario::Printer printer;
        printer.data.PrinterName = "Local " + std::to_string(p);
        printer.data.PortName = "LPT1:";
        local.printers.push_back(printer);
    }
    s.m_servers = {local};
    // Read just before loading, since the fixture's SetUp has already loaded a scenario and the
    // counter is compared by difference.
    const unsigned long before = presslet::win32::RegistryCommitCount();
    UseScenario(s);
    // At most 2 commits for 300 printers, so the writes have to be grouped.
    EXPECT_LE(presslet::win32::RegistryCommitCount() - before, 2u);
    // Every printer's keys are there all the same.
    for (int p : {0, kPrinters / 2, kPrinters - 1}) {
        const std::string name = "Local " + std::to_string(p);
        EXPECT_EQ(
            GetUserString("Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices", name.c_str()),
            "winspool,LPT1:");
    }
}

// Fills one server with 5000 printers of 20 jobs each, 100000 jobs in all, then checks the totals
// through both the network object and the Win32 calls.
TEST_F(DemoFixture, HoldsFiveThousandPrintersAndOneHundredThousandJobs)
{
    CScenario s;
    std::string error;
    // The server starts with no printers; they are added one by one below, through the running
    // network.
    ASSERT_TRUE(CScenario::FromJson(R"({"servers": [{"name": "SCALE"}]})", "scale", s, error))
        << error;
    UseScenario(s);
    constexpr int kPrinters = 5000, kJobsEach = 20;
    for (int p = 0; p < kPrinters; ++p) {
        PrinterData info;
        info.PrinterName = "P" + std::to_string(p);
        info.ShareName = "p" + std::to_string(p);
        ASSERT_EQ(m_net->AddPrinterTo("SCALE", info), 0u);
    }
    for (int p = 0; p < kPrinters; ++p) {
        const std::string name = "\\\\SCALE\\P" + std::to_string(p);
        for (int j = 0; j < kJobsEach; ++j) {
            JobData job;
            job.Document = "d";
            ASSERT_EQ(m_net->AddJob(name, job), 0u);
        }
    }
    EXPECT_EQ(m_net->PrinterCount(), static_cast<std::size_t>(kPrinters));
    EXPECT_EQ(m_net->JobCount(), static_cast<std::size_t>(kPrinters * kJobsEach));

    DWORD n = 0;
    auto buf = ReadPrinters(PRINTER_ENUM_NAME, "\\\\SCALE", n);
    ASSERT_EQ(n, static_cast<DWORD>(kPrinters));
    // Points into buf, so buf must stay alive while the entries are read.
    const auto* pi = reinterpret_cast<const PRINTER_INFO_2*>(buf.data());
    std::size_t sum = 0;
    // Adding up cJobs checks that the listing agrees with the network's own job count.
    for (DWORD i = 0; i < n; ++i)
        sum += pi[i].cJobs;
    EXPECT_EQ(sum, static_cast<std::size_t>(kPrinters * kJobsEach));

    HANDLE h = nullptr;
    std::string one = "\\\\SCALE\\P4321";
    ASSERT_TRUE(OpenPrinterA(one.data(), &h, nullptr));
    DWORD count = 0;
    // The returned buffer is not needed; only the count it sets is checked.
    ReadJobs(h, count);
    EXPECT_EQ(count, static_cast<DWORD>(kJobsEach));
    ASSERT_TRUE(SetPrinterA(h, 0, nullptr, PRINTER_CONTROL_PURGE));
    ClosePrinter(h);
    // Purging one printer must take away its 20 jobs and no others, which leaves 99980.
    EXPECT_EQ(m_net->JobCount(), static_cast<std::size_t>(kPrinters * kJobsEach - kJobsEach));
}

} // namespace
} // namespace presslet::spooler::demo::test
