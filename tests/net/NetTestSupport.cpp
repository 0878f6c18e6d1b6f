// SPDX-License-Identifier: Apache-2.0
#include "tests/net/NetTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/win32/WinSpool.h"

namespace {

const char* const kScenario = R"json({
  "servers": [
    { "local": true, "printers": [ { "name": "Local Laser" } ] },
    { "name": "NORTH", "credentials": [ { "user": "nadia", "password": "north-Pw1!" } ],
      "printers": [ { "name": "North Laser", "share": "laser" } ] },
    { "name": "SOUTH", "credentials": [ { "user": "sven", "password": "south-Pw2?" } ],
      "printers": [ { "name": "South Laser", "share": "laser" } ] },
    { "name": "OPEN", "printers": [ { "name": "Open Laser", "share": "open" } ] }
  ] })json";

// Chooses the demo backend over the test network once for the process.
class DemoEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char name[] = "/tmp/presslet-net-scenario-XXXXXX";
        // mkstemp creates the file under a unique name, so test processes running side by side do
        // not share one.
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = name;
        {
            std::ofstream out(m_path);
            out << kScenario;
        }
        const std::string error = presslet::spooler::SelectBackend("demo", m_path);
        ASSERT_EQ(error, "");
    }
    void TearDown() override { std::remove(m_path.c_str()); }

private:
    std::string m_path;
};

// Registered during static initialisation, before main runs the tests. GoogleTest owns the object
// and deletes it.
[[maybe_unused]] const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DemoEnvironment);

} // namespace

std::shared_ptr<presslet::spooler::demo::CDemoNetwork> TestNetwork()
{
    return presslet::spooler::ActiveDemoNetwork();
}

bool NetFixture::CanOpen(const char* printer)
{
    // OpenPrinterA takes a writable string, hence the copy.
    std::string name = printer;
    HANDLE h = nullptr;
    if (!OpenPrinterA(name.data(), &h, nullptr))
        return false;
    ClosePrinter(h);
    return true;
}
