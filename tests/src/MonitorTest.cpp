// SPDX-License-Identifier: Apache-2.0
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

#include "net/PasswordPrompt.h"
#include "src/ListCommand.h"
#include "app/TolvApp.h"
#include "src/Monitor.h"
#include "tests/app/DocTestSupport.h"

using namespace doctest;

namespace {

// Runs RunMonitor inside the test process and compares what it prints, as text and as JSON, with
// changes made to the demo spooler behind it. RunMonitor blocks until it is told to end, so the
// longer tests act from a QTimer that fires while it runs: each tick reads the output so far,
// makes the next change once the last one has shown up, and at the end sets the shared stop flag
// or raises SIGINT. The output stream, the step counter and the stop flag are therefore set up
// before the call and read again after it. The tests for bad input need no timer, because there
// RunMonitor must return by itself.
class MonitorFixture : public DemoFixture
{
};

bool Has(const std::ostringstream& out, const std::string& text)
{
    // This searches all the output since the start, so a text once printed matches on every later
    // tick. The timer callbacks therefore keep a step or a flag to make each change only once.
    return out.str().find(text) != std::string::npos;
}

// The events of the JSON monitor so far; a line that is not one JSON object
// is kept as an empty one.
std::vector<QJsonObject> Events(const std::ostringstream& out)
{
    // Built anew from the whole output on each call, so a line caught half written counts as an
    // empty object now and as a full one on a later tick.
    std::vector<QJsonObject> events;
    std::istringstream lines(out.str());
    std::string line;
    while (std::getline(lines, line)) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        // A JSON array parses without error too, but object() gives an empty object for it, so it
        // is caught by the same isEmpty() check as a broken line.
        events.push_back(error.error == QJsonParseError::NoError ? doc.object() : QJsonObject());
    }
    return events;
}

// The first event of that name whose record matches.
QJsonObject Find(const std::vector<QJsonObject>& events, const char* name,
                 const std::function<bool(const QJsonObject&)>& match = {})
{
    // An empty match tests false and is not called, so without one the event name alone decides.
    for (const QJsonObject& e : events)
        if (e["event"].toString() == name && (!match || match(e)))
            return e;
    // An empty object stands for "not found"; callers test it with isEmpty().
    return QJsonObject();
}

} // namespace

// Plays a script of two changes, a job added to B and then A paused, and checks the events they
// cause. Afterwards it runs the list command on the same spooler and compares the field names of
// both outputs.
TEST_F(MonitorFixture, AsJsonPrintsOneObjectPerChangeWithTheListsFieldNames)
{
    Spit(dir + "/m.ini", "[F]\r\nA\r\nB\r\n");
    std::ostringstream out;
    std::atomic<bool> stop{false};
    int step = 0;
    // The document name carries an escape character and must come back from the parsed JSON
    // unchanged, which shows that escaping loses nothing.
    const auto isQuarterly = [](const QJsonObject& e) {
        return e["job"].toObject()["document"].toString() == "quarterly\x1b[2J.pdf";
    };
    // Both name and state are compared, so a change of another printer, or of A for some other
    // reason, does not move the script on.
    const auto isPausedA = [](const QJsonObject& e) {
        return e["printer"].toObject()["name"].toString() == "A" &&
               e["printer"].toObject()["state"].toString() == "stopped";
    };
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Time limit: the monitor is stopped after 60 seconds, the step stays below 3, and the
        // check after RunMonitor fails with the output instead of hanging.
        if (clock.elapsed() > 60000)
            stop = true;
        const std::vector<QJsonObject> events = Events(out);
        // The first change waits for both the end of the opening and a filter count of two
        // printers, so that the new job comes after the start-up and has to be reported as
        // job-added.
        if (step == 0 && !Find(events, "all-printers-opened").isEmpty() &&
            !Find(events, "filter", [](const QJsonObject& e) {
                 return e["printersWithJobLogs"].toInt() == 2;
             }).isEmpty()) {
            JobData job;
            job.Document = "quarterly\x1b[2J.pdf";
            job.UserName = "bob";
            net->AddJob("B", job);
            step = 1;
        } else if (step == 1 && !Find(events, "job-added", isQuarterly).isEmpty()) {
            net->SetPrinterStatus("A", PRINTER_STATUS_PAUSED, 0);
            step = 2;
        } else if (step == 2 && !Find(events, "printer-changed", isPausedA).isEmpty()) {
            stop = true;
            step = 3;
        }
    });
    driver.start(20);

    MonitorOptions options;
    options.sGroupFile = dir + "/m.ini";
    options.sFilter = "F";
    options.bJson = true;
    options.pOut = &out;
    options.pStop = &stop;
    options.bHandleSignals = false;
    EXPECT_EQ(RunMonitor(options), 0);
    driver.stop();
    // This ends the test if the script stopped half way; the checks below look for events that
    // would not be there.
    ASSERT_EQ(step, 3) << out.str();

    const std::vector<QJsonObject> events = Events(out);
    // front() and back() below need a vector that is not empty, so this must be an ASSERT.
    ASSERT_GT(events.size(), 5u);
    // Takes exactly 24 characters: date, T, time to the millisecond and Z. A time with an offset
    // such as +02:00, or one without milliseconds, does not match.
    const QRegularExpression utc(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"));
    for (const QJsonObject& e : events) {
        const std::string line = QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_FALSE(e.isEmpty()) << "a line that is not one JSON object";
        EXPECT_EQ(e["schemaVersion"].toInt(), 1) << line;
        EXPECT_TRUE(utc.match(e["time"].toString()).hasMatch()) << line;
        EXPECT_FALSE(e["event"].toString().isEmpty()) << line;
    }
    EXPECT_EQ(events.front()["event"].toString(), "monitor-started");
    EXPECT_EQ(events.front()["spooler"].toObject()["name"].toString(), "demo");
    EXPECT_EQ(events.back()["event"].toString(), "monitor-ended");
    // Control characters travel escaped by JSON, never raw.
    for (char c : out.str())
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);

    // Find returns the first match, so this is the same event that let the script go on. One pause
    // shows in three fields: state "stopped", reason "paused" and the status text "Paused".
    const QJsonObject paused = Find(events, "printer-changed", isPausedA)["printer"].toObject();
    EXPECT_TRUE(paused["stateReasons"].toArray().contains(QJsonValue("paused")));
    EXPECT_EQ(paused["status"].toString(), "Paused");
    const QJsonObject added = Find(events, "job-added", isQuarterly)["job"].toObject();
    EXPECT_EQ(added["printer"].toString(), "B");
    EXPECT_EQ(added["user"].toString(), "bob");

    // The same field names as the list gives the same job and printer.
    std::ostringstream list, listErr;
    // The list runs after the monitor has ended, but the spooler still holds the added job and the
    // paused printer, so both outputs describe the same things.
    ListOptions listOptions;
    listOptions.bJson = true;
    listOptions.pOut = &list;
    listOptions.pErr = &listErr;
    RunList(listOptions);
    QJsonObject listedJob, listedPrinter;
    for (const QJsonValue& server : QJsonDocument::fromJson(QByteArray::fromStdString(list.str()))
                                        .object()["servers"]
                                        .toArray())
        for (const QJsonValue& printer : server.toObject()["printers"].toArray()) {
            if (printer.toObject()["name"].toString() == "A")
                listedPrinter = printer.toObject();
            for (const QJsonValue& j : printer.toObject()["jobs"].toArray())
                if (j.toObject()["document"].toString() == "quarterly\x1b[2J.pdf")
                    listedJob = j.toObject();
        }
    // If the job or the printer is not in the list, the test ends here and shows the whole list,
    // rather than a puzzling difference of keys below.
    ASSERT_FALSE(listedJob.isEmpty()) << list.str();
    ASSERT_FALSE(listedPrinter.isEmpty()) << list.str();
    // keys() returns the names sorted, so this compares which fields exist, not their order or
    // values.
    EXPECT_EQ(added.keys(), listedJob.keys());
    QStringList printerKeys = listedPrinter.keys();
    printerKeys.removeAll("jobs"); // the list nests the jobs in their printer
    EXPECT_EQ(paused.keys(), printerKeys);
}

// The text form of the same script. Folder G lies outside the filter and holds a printer that
// cannot be connected, to show what is still printed about it.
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
        // Each case waits for the trace of the change before it and then makes the next one, so
        // one tick moves the script by one step at most. Step 3 falls to default and waits for the
        // monitor to end.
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
    // Two jobs is the count from before the script added its own, so this line must come from the
    // start-up.
    EXPECT_TRUE(Has(out, "printer  B  watched: Ready (2 jobs)")) << text;
    // The filter names folder F only, yet the failed opening of a printer in folder G is reported.
    EXPECT_TRUE(Has(out, "printer  \\\\DOWN\\X  <Unable to connect>")) << text;
    EXPECT_TRUE(Has(out, "job        B  #")) << text;
    EXPECT_TRUE(Has(out, "monitor ends")) << text;
    // Every line starts with its time stamp.
    const QRegularExpression stamp(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
    std::istringstream lines(text);
    std::string line;
    // Counted so that the loop cannot pass by finding no lines at all.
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
    // The length is given because the third byte is a NUL; built from the literal alone, the
    // string would end after two bytes.
    Spit(dir + "/binary.ini", std::string("\x01\x02\0", 3));
    struct Case {
        std::string file;
        std::string reason;
    } cases[] = {
        {dir + "/missing.ini", "No such file or directory"},
        {dir + "/binary.ini", "not a group file"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        MonitorOptions options;
        options.sGroupFile = c.file;
        options.pOut = &out;
        options.pErr = &err;
        options.bHandleSignals = false;
        // No stop flag and no timer are set here, so RunMonitor has to return by itself with
        // status 1.
        EXPECT_EQ(RunMonitor(options), 1);
        EXPECT_TRUE(Has(err, "presslet: cannot open the group file " + c.file + ": " + c.reason))
            << err.str();
        EXPECT_FALSE(Has(out, "cannot open")) << "errors go to the error stream";
    }
}

TEST_F(MonitorFixture, AFilterThatNamesNothingIsAUsageError)
{
    Spit(dir + "/m.ini", "[F]\r\nA\r\n");
    std::ostringstream out, err;
    MonitorOptions options;
    options.sGroupFile = dir + "/m.ini";
    options.sFilter = "Nowhere";
    options.pOut = &out;
    options.pErr = &err;
    options.bHandleSignals = false;
    // Status 2 tells a wrong filter apart from a group file that cannot be opened, which gives 1.
    // The file itself is good here and holds just folder F and printer A.
    EXPECT_EQ(RunMonitor(options), 2);
    EXPECT_TRUE(Has(err, "no folder or printer named Nowhere")) << err.str();
}

TEST_F(MonitorFixture, ControlCharactersFromTheServerArePrintedAsEscapes)
{
    Spit(dir + "/m.ini", "[F]\r\nB\r\n");
    std::ostringstream out;
    std::atomic<bool> stop{false};
    bool bAdded = false;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 60000)
            stop = true;
        // No filter is set in the options, and the line for folder F, the only one in the file, is
        // still expected.
        if (!bAdded && Has(out, "all printers opened") && Has(out, "filter   folder F")) {
            JobData job;
            // To a terminal these bytes mean: set the window title to "owned", then clear the
            // screen. The plain word "report" at the end is what the callback looks for.
            job.Document = "\x1b]0;owned\x07\x1b[2J report";
            // A carriage return would let later text overwrite the line, and 0x9b is the one-byte
            // form of ESC [.
            job.UserName = "eve\r\x9b";
            net->AddJob("B", job);
            bAdded = true;
        }
        if (bAdded && Has(out, "report"))
            stop = true;
    });
    driver.start(20);
    MonitorOptions options;
    options.sGroupFile = dir + "/m.ini";
    options.pOut = &out;
    options.pStop = &stop;
    options.bHandleSignals = false;
    EXPECT_EQ(RunMonitor(options), 0);
    driver.stop();
    const std::string text = out.str();
    EXPECT_TRUE(Has(out, "\\x1b]0;owned\\x07\\x1b[2J report")) << text;
    // 0x9b is above 0x20 and would pass the loop below even if printed raw, so this line is the
    // one that checks it.
    EXPECT_TRUE(Has(out, "eve\\x0d\\x9b")) << text;
    // The cast matters where char is signed: there a byte such as 0xc3 is negative and would
    // wrongly count as a control character.
    for (char c : text)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

// With neither file nor filter the monitor makes a new workspace and follows its Local Printers
// folder. No stop flag is given either, so the signal is what ends it.
TEST_F(MonitorFixture, NewWorkspaceFollowsLocalPrintersAndEndsOnSigint)
{
    std::ostringstream out;
    QElapsedTimer clock;
    clock.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The signal is raised only from a timer that fires while RunMonitor runs, when its own
        // handler should be in place; under the default action SIGINT would end the whole test
        // program.
        if (Has(out, "filter   folder Local Printers: 3 printer(s) with job logs, 2 job(s)") ||
            clock.elapsed() > 60000)
            std::raise(SIGINT);
    });
    driver.start(20);
    struct sigaction before {
    };
    // With a null new action sigaction changes nothing and just reports the handler now set, which
    // is compared after the run.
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

TEST(TerminalPassword, TheHeadingSaysWhenThePasswordBeforeWasRefused)
{
    CPasswordRequest first;
    first.sResource = "\\\\VAULT\\Safe\x1b[2J";
    // The escape character in the resource name must appear as the four characters \x1b, as in the
    // monitor's own output.
    EXPECT_EQ(TerminalPasswordHeading(first),
              "Enter Network Password\nResource: \\\\VAULT\\Safe\\x1b[2J\n");
    CPasswordRequest again = first;
    again.bRefused = true;
    // The copy differs in bRefused alone, so the expected text is the first heading with one more
    // line in front.
    EXPECT_EQ(TerminalPasswordHeading(again),
              "The password was not accepted.\n" + TerminalPasswordHeading(first));
}

// Causes one printer alert and one server alert, first with text output and then with JSON, and
// expects nothing else to be printed.
TEST_F(MonitorFixture, AlertsOnlyPrintsTheAlertsAloneAsTextAndAsJson)
{
    Spit(dir + "/m.ini", "[F]\r\nA\r\nB\r\n\\\\SRV1\\P1\r\n");
    // The servers are asked often, so that the test need not wait.
    setenv("PRESSLET_ALERT_CHECK_MS", "100", 1);
    // A failed ASSERT returns from the test at once; the destructor removes the variable on that
    // way out too, so later tests do not see it.
    struct Unset {
        ~Unset() { unsetenv("PRESSLET_ALERT_CHECK_MS"); }
    } unset;
    for (const bool bJson : {false, true}) {
        // A is in an error before the monitor starts: no alert for it.
        net->SetPrinterStatus("A", PRINTER_STATUS_PAPER_JAM, 0);
        // Both rounds use the same spooler, and the first leaves B out of paper and SRV1
        // unreachable. These two lines undo that, or the second round would have no change to
        // report.
        net->SetPrinterStatus("B", 0, PRINTER_STATUS_PAPER_OUT);
        net->SetServerReachable("SRV1", true);
        std::ostringstream out;
        std::atomic<bool> stop{false};
        int step = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (clock.elapsed() > 60000)
                stop = true;
            // The timer can fire while there is no application or no alert watch yet; such a tick
            // does nothing but check the time limit.
            CTolvApp* pApp = TolvApp();
            CAlertWatch* pWatch = pApp != nullptr ? pApp->m_pAlerts.get() : nullptr;
            if (pWatch == nullptr)
                return;
            // A state found at the first look, like A's paper jam, gives no alert. So B is changed
            // only once the watch knows both SRV1 and the server with the empty name, the one B's
            // alert carries.
            if (step == 0 && pWatch->Rules().KnowsServer("SRV1") &&
                pWatch->Rules().KnowsServer("")) {
                net->SetPrinterStatus("B", PRINTER_STATUS_PAPER_OUT, 0);
                step = 1;
            } else if (step == 1 && pWatch->History().size() == 1) {
                net->SetServerReachable("SRV1", false);
                step = 2;
            } else if (step == 2 && pWatch->History().size() == 2) {
                stop = true;
                step = 3;
            }
        });
        driver.start(20);
        MonitorOptions options;
        options.sGroupFile = dir + "/m.ini";
        options.bJson = bJson;
        options.bAlertsOnly = true;
        options.pOut = &out;
        options.pStop = &stop;
        options.bHandleSignals = false;
        EXPECT_EQ(RunMonitor(options), 0);
        driver.stop();
        ASSERT_EQ(step, 3) << out.str();

        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // Exactly two lines means that the start, filter and end lines were left out and that A
        // caused none. It also guards the indexes below.
        ASSERT_EQ(lines.size(), 2u) << out.str();
        if (!bJson) {
            EXPECT_NE(lines[0].find("  alert    printer-error  B  Paper out"), std::string::npos)
                << lines[0];
            EXPECT_NE(lines[1].find("  alert    server-down  SRV1  The server does not answer."),
                      std::string::npos)
                << lines[1];
            continue;
        }
        const std::vector<QJsonObject> events = Events(out);
        for (const QJsonObject& e : events)
            EXPECT_EQ(e["event"].toString(), "alert");
        const QJsonObject first = events[0]["alert"].toObject();
        EXPECT_EQ(first["kind"].toString(), "printer-error");
        EXPECT_EQ(first["printer"].toString(), "B");
        EXPECT_EQ(first["server"].toString(), "");
        EXPECT_EQ(first["reason"].toString(), "Paper out");
        EXPECT_EQ(first["title"].toString(), "B needs attention");
        const QJsonObject second = events[1]["alert"].toObject();
        EXPECT_EQ(second["kind"].toString(), "server-down");
        // A missing key would be undefined, not null, so the field must be present even when the
        // alert concerns no printer.
        EXPECT_TRUE(second["printer"].isNull());
        EXPECT_EQ(second["server"].toString(), "SRV1");
    }
}
