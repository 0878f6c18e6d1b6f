#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

#include "src/Monitor.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

class MonitorFixture : public DemoFixture
{
};

bool Has(const std::ostringstream& out, const std::string& text)
{
    return out.str().find(text) != std::string::npos;
}

} // namespace

TEST_F(MonitorFixture, PrintsOneLinePerChangeUntilStopped)
{
    Spit(dir + "/m.ini", "[F]\r\nA\r\nB\r\n[G]\r\n\\\\DOWN\\X\r\n");
    std::ostringstream out;
    std::atomic<bool> stop{false};
    int step = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000)
            stop = true;
        switch (step) {
        case 0:
            if (Has(out, "all printers opened") && Has(out, "filter   folder F: 2 printer(s)")) {
                JobData job;
                job.Document = "quarterly.pdf";
                job.UserName = "bob";
                net->AddJob("B", job);
                step = 1;
            }
            break;
        case 1:
            if (Has(out, "job added    B") && Has(out, "\"quarterly.pdf\"  bob")) {
                net->SetPrinterStatus("A", PRINTER_STATUS_PAUSED, 0);
                step = 2;
            }
            break;
        case 2:
            if (Has(out, "printer  A  Paused (0 jobs)")) {
                stop = true;
                step = 3;
            }
            break;
        default:
            break;
        }
    });
    driver.start(20);

    MonitorOptions options;
    options.sGroupFile = dir + "/m.ini";
    options.sFilter = "F";
    options.pOut = &out;
    options.pStop = &stop;
    options.bHandleSignals = false;
    EXPECT_EQ(RunMonitor(options), 0);
    driver.stop();

    EXPECT_EQ(step, 3) << out.str();
    const std::string text = out.str();
    EXPECT_TRUE(Has(out, "printer  B  watched: Ready (2 jobs)")) << text;
    EXPECT_TRUE(Has(out, "printer  \\\\DOWN\\X  <Unable to connect>")) << text;
    EXPECT_TRUE(Has(out, "job        B  #")) << text;
    EXPECT_TRUE(Has(out, "monitor ends")) << text;
    // Every line starts with its time stamp.
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
    std::istringstream lines(text);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        EXPECT_TRUE(stamp.match(QString::fromStdString(line)).hasMatch()) << line;
        ++n;
    }
    EXPECT_GT(n, 5);
    // The monitor never writes the workspace.
    EXPECT_EQ(Slurp(dir + "/m.ini"), "[F]\r\nA\r\nB\r\n[G]\r\n\\\\DOWN\\X\r\n");
}

TEST_F(MonitorFixture, AFileThatCannotBeOpenedEndsAtOnce)
{
    std::ostringstream out;
    MonitorOptions options;
    options.sGroupFile = dir + "/missing.ini";
    options.pOut = &out;
    options.bHandleSignals = false;
    EXPECT_EQ(RunMonitor(options), 1);
    EXPECT_TRUE(Has(out, "cannot open the group file")) << out.str();
}

TEST_F(MonitorFixture, NewWorkspaceFollowsLocalPrintersAndEndsOnSigint)
{
    std::ostringstream out;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (Has(out, "filter   folder Local Printers: 3 printer(s) with job logs, 2 job(s)") ||
            clock.elapsed() > 60000)
            std::raise(SIGINT);
    });
    driver.start(20);
    struct sigaction before {
    };
    sigaction(SIGINT, nullptr, &before);

    MonitorOptions options;
    options.pOut = &out;
    EXPECT_EQ(RunMonitor(options), 0);
    driver.stop();
    EXPECT_TRUE(Has(out, "monitor  new workspace")) << out.str();
    EXPECT_TRUE(Has(out, "2 job(s)")) << out.str();
    EXPECT_TRUE(Has(out, "workspace read: 1 folder(s), 3 printer entries")) << out.str();
    EXPECT_TRUE(Has(out, "monitor ends")) << out.str();
    struct sigaction after {
    };
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the earlier handler is back";
}
