// SPDX-License-Identifier: Apache-2.0
// The terminal monitor against a server of the test's own that answers
// wrongly: whatever it sends, the monitor ends when asked to.
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/spooler/ipp/IppBackend.h"
#include "src/ListCommand.h"
#include "src/Monitor.h"
#include "tests/app/DocTestSupport.h"
#include "tests/support/ScriptedIppServer.h"

using namespace doctest;
using presslet::test::CScriptedIppServer;

namespace {

class MonitorBadServerFixture : public DemoFixture
{
};

bool Has(const std::ostringstream& out, const std::string& text)
{
    return out.str().find(text) != std::string::npos;
}

} // namespace

// Every answer to Get-Notifications brings an event numbered below the one
// asked for, so that every answer is a gap and every watcher is asked to
// read everything again while the start-up is still opening printers. The
// start-up must go on meanwhile (it had waited behind the refreshes), and
// the monitor, stopped before the start-up is over, must end; if it does
// not, the test's time limit ends it.
TEST_F(MonitorBadServerFixture, EventNumbersGoingBackwardsNeverKeepTheMonitorFromEnding)
{
    CScriptedIppServer server;
    constexpr int kQueues = 40;
    std::string workspace = "[F]\r\n";
    auto queue = [](int i) { return std::string(i < 10 ? "q0" : "q") + std::to_string(i); };
    for (int i = 1; i <= kQueues; ++i) {
        server.AddQueue(queue(i), 2, 2 * i - 1);
        workspace += server.PrinterName(queue(i)) + "\r\n";
    }
    server.SetEvents([](int askedFrom, ipp_t* response) {
        int number = askedFrom > 3 ? askedFrom - 3 : askedFrom + 5;
        CScriptedIppServer::AddJobEvent(response, number, "q01", 1);
    });
    Spit(dir + "/bad.ini", workspace);
    presslet::spooler::ResetActiveBackend();
    ASSERT_TRUE(presslet::spooler::SetActiveBackend(
        std::make_unique<presslet::spooler::ipp::CIppBackend>(server.Address())));

    std::ostringstream out;
    std::atomic<bool> stop{false};
    // Late in the start-up, long after the refreshes began.
    const std::string late = "Initializing Printer: " + server.PrinterName(queue(30));
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // A start-up that never gets there is stopped all the same.
        if (Has(out, late) || clock.elapsed() > 90000)
            stop = true;
    });
    driver.start(20);

    MonitorOptions options;
    options.sGroupFile = dir + "/bad.ini";
    options.sFilter = "F";
    options.pOut = &out;
    options.pStop = &stop;
    options.bHandleSignals = false;
    EXPECT_EQ(RunMonitor(options), 0);
    driver.stop();
    EXPECT_TRUE(Has(out, late)) << out.str();
    EXPECT_TRUE(Has(out, "monitor ends")) << out.str();
    EXPECT_GE(server.Count(IPP_OP_GET_NOTIFICATIONS), 2) << "the server's numbers were read";
    presslet::spooler::ResetActiveBackend();
}

// --list against a server whose job list for one queue cannot be read: that
// queue's line says why instead of a job count over no jobs.
TEST_F(MonitorBadServerFixture, ListSaysWhenAQueuesJobsCannotBeRead)
{
    CScriptedIppServer* self = nullptr;
    CScriptedIppServer server([&](ipp_t* request, const std::string& resource) {
        if (ippGetOperation(request) == IPP_OP_GET_JOBS &&
            resource.find("/printers/broken") != std::string::npos) {
            presslet::test::ScriptedReply reply;
            reply.rawBody = "not an answer";
            return reply;
        }
        return self->DefaultReply(request, resource);
    });
    self = &server;
    server.AddQueue("broken", 2, 1);
    server.AddQueue("fine", 2, 3);
    presslet::spooler::ResetActiveBackend();
    ASSERT_TRUE(presslet::spooler::SetActiveBackend(
        std::make_unique<presslet::spooler::ipp::CIppBackend>(server.Address())));
    std::ostringstream out, err;
    ListOptions options;
    options.pOut = &out;
    options.pErr = &err;
    RunList(options);
    const std::string text = out.str();
    std::istringstream lines(text);
    std::string line, broken, fine;
    while (std::getline(lines, line)) {
        if (line.find("  broken ") == 0)
            broken = line;
        if (line.find("  fine ") == 0)
            fine = line;
    }
    EXPECT_NE(broken.find("(The server's answer could not be read.)"), std::string::npos) << text;
    EXPECT_EQ(broken.find("jobs:"), std::string::npos) << text;
    EXPECT_NE(fine.find("jobs: 2"), std::string::npos) << text;
    EXPECT_NE(text.find("document 3.txt"), std::string::npos) << text;
    presslet::spooler::ResetActiveBackend();
}
