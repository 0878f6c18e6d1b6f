// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "DemoTestEnv.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/win32/SpoolerBackend.h"

namespace presslet::spooler::demo::test {
namespace {

// Checks how a spooler backend is chosen by name, with an optional scenario file for the demo
// network. SelectBackend returns an empty string on success and a message otherwise. The choice is
// process-wide and can be made only once, so the fixture resets it before and after each test.
class BackendSelect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetActiveBackend();
        ClearRegistry();
    }
    void TearDown() override { ResetActiveBackend(); }
};

TEST_F(BackendSelect, BadChoicesSayWhyAndChooseNothing)
{
    const char* bad = "/tmp/presslet-demo-bad-scenario.json";
    {
        // The comma after "A" makes this invalid JSON. The inner block closes the stream, so the
        // text is on disk before SelectBackend reads it.
        std::ofstream f(bad);
        f << "{ \"servers\": [ { \"name\": \"A\", } ] }";
    }
    struct {
        const char* name;
        std::string scenario;
        const char* expected;
    } cases[] = {
        {"cups", "", "unknown spooler backend \"cups\""},
        {"demo", "/nonexistent/net.json", "/nonexistent/net.json"},
        {"demo", bad, "line 1, column"},
    };
    for (const auto& c : cases) {
        const std::string error = SelectBackend(c.name, c.scenario);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // A failed choice leaves both pointers null, which is also why the next case can run
        // without a reset.
        EXPECT_EQ(ActiveBackend(), nullptr);
        EXPECT_EQ(ActiveDemoNetwork(), nullptr);
    }
    std::remove(bad);
}

TEST_F(BackendSelect, DemoIsChosenOnce)
{
    const auto names = BackendNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "demo"), names.end());
    ASSERT_EQ(SelectBackend("demo", ""), "");
    ASSERT_NE(ActiveBackend(), nullptr);
    EXPECT_STREQ(ActiveBackend()->Name(), "demo");
    auto net = ActiveDemoNetwork();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->ServerCount(), 4u);
    EXPECT_NE(SelectBackend("demo", "").find("already chosen"), std::string::npos);
    // The refused second call must not replace the network: the same object is still active.
    EXPECT_EQ(ActiveDemoNetwork(), net);
}

TEST_F(BackendSelect, ScenarioFileMakesTheNetwork)
{
    const char* path = "/tmp/presslet-demo-select-scenario.json";
    {
        std::ofstream f(path);
        f << R"({"servers": [{"name": "ONLY", "printers": [{"name": "P"}]}]})";
    }
    ASSERT_EQ(SelectBackend("demo", path), "");
    // The file can go at once, because the network has been built from it by the time
    // SelectBackend returns.
    std::remove(path);
    auto net = ActiveDemoNetwork();
    ASSERT_NE(net, nullptr);
    // The server is asked for by its bare name, while the printers come back under their full
    // names.
    EXPECT_EQ(net->PrinterNames("ONLY"), std::vector<std::string>{"\\\\ONLY\\P"});
    EXPECT_EQ(net->PrinterCount(), 1u);
}

} // namespace
} // namespace presslet::spooler::demo::test
