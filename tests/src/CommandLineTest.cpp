// SPDX-License-Identifier: Apache-2.0
// The presslet program as a script or an administrator runs it: exit codes,
// what goes to standard output and what to standard error.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "src/TerminalText.h"
#include "tests/app/DocTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

using presslet::test::RunResult;

// Runs the built presslet program as a child process and judges it from outside, by exit code,
// standard output and standard error. Before each test the fixture writes three scenario files for
// the demo spooler: one that works, one with a silent server and one with a server that wants
// credentials. Most tests go through Presslet(), which waits for the end of the run; those that
// must read output while the program runs, or need an environment it cannot build, start the
// process themselves. The configuration folder is always placed in the test's own directory, so
// the user's settings play no part. The last test calls VisibleText directly, without a process.
class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        doctest::App();
        m_dir = doctest::TempDir();
        Write("ok.json", R"({"servers": [
            {"local": true, "printers": [{"name": "Front Desk", "jobs": [
                {"document": "minutes\u001b[2J.txt", "user": "anna"}]}]},
            {"name": "ATLAS", "printers": [{"name": "Legal"}]}]})");
        // The silent server still has a printer, so that an action can name an object on it and
        // fail for want of an answer.
        Write("down.json", R"({"servers": [
            {"local": true, "printers": [{"name": "Front Desk"}]},
            {"name": "NIMBUS", "reachable": false, "printers": [{"name": "Plotter"}]}]})");
        // VAULT asks for credentials that no run here supplies, which leads to the access-denied
        // outcome.
        Write("locked.json", R"({"servers": [
            {"local": true, "printers": [{"name": "Front Desk"}]},
            {"name": "VAULT", "credentials": [{"user": "u", "password": "p"}],
             "printers": [{"name": "Cheques"}]}]})");
    }

    void Write(const std::string& name, const std::string& text)
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before a program is started on it.
        std::ofstream(m_dir + "/" + name) << text;
    }

    // platform: for a command line that would start the window, so that it
    // gets as far as reading its options without a display.
    RunResult Presslet(const std::vector<std::string>& args, const char* cupsServer = nullptr,
                       const char* platform = nullptr)
    {
        // Starts from the test's own environment, so a variable that is not set here reaches the
        // program as inherited. This helper can add or replace variables but not remove them.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
        if (cupsServer != nullptr)
            env.insert("CUPS_SERVER", cupsServer);
        if (platform != nullptr)
            env.insert("QT_QPA_PLATFORM", platform);
        QStringList list;
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        return presslet::test::RunProgram(PRESSLET_BIN, list, env);
    }

    std::string Scenario(const char* name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

// An empty part is found in any text, so this cannot prove that an output is empty. The tables
// below compare with "" in that case.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(CommandLineTest, ListExitsWithACodeForEachOutcome)
{
    // A server that fails is still listed on standard output; the failure itself shows in the exit
    // code and on standard error.
    struct Case {
        const char* scenario;
        int code;
        std::string inOut;
        std::string inErr;
    } cases[] = {
        {"ok.json", kExitOk, "Server \\\\ATLAS", ""},
        {"down.json", kExitNoAnswer, "Server \\\\NIMBUS", "presslet: \\\\NIMBUS: "},
        {"locked.json", kExitAccessDenied, "Server \\\\VAULT", "presslet: \\\\VAULT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const RunResult r =
            Presslet({"--list", "--spooler", "demo", "--scenario", Scenario(c.scenario)});
        EXPECT_EQ(r.code, c.code) << r.err;
        // The local printer is in each of the scenarios: trouble with one server must not keep the
        // others from being listed.
        EXPECT_TRUE(Has(r.out, "Front Desk")) << r.out;
        EXPECT_TRUE(Has(r.out, c.inOut)) << r.out;
        // A run without trouble must leave standard error empty, which a search for an empty text
        // would not check.
        if (c.inErr.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(Has(r.err, c.inErr)) << r.err;
    }
}

TEST_F(CommandLineTest, ListShowsControlCharactersAsEscapes)
{
    const RunResult r =
        Presslet({"--list", "--spooler", "demo", "--scenario", Scenario("ok.json")});
    ASSERT_EQ(r.code, kExitOk) << r.err;
    // The doubled backslash makes this the four visible characters \x1b, where the scenario had
    // one ESC character.
    EXPECT_TRUE(Has(r.out, "minutes\\x1b[2J.txt")) << r.out;
    // Looks for the raw ESC character itself, in case it is written in addition to its escape.
    EXPECT_FALSE(Has(r.out, "\x1b"));
}

TEST_F(CommandLineTest, ListAsJsonHoldsTheSameData)
{
    const RunResult r =
        Presslet({"--list", "--json", "--spooler", "demo", "--scenario", Scenario("down.json")});
    // The exit code is the same as for the plain listing, and the output must still parse: the
    // failure is recorded inside the document, on the server it concerns.
    EXPECT_EQ(r.code, kExitNoAnswer);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    const QJsonObject root = doc.object();
    EXPECT_EQ(root["spooler"].toObject()["name"].toString(), "demo");
    const QJsonArray servers = root["servers"].toArray();
    ASSERT_EQ(servers.size(), 2);
    const QJsonObject local = servers[0].toObject();
    EXPECT_TRUE(local["thisComputer"].toBool());
    ASSERT_EQ(local["printers"].toArray().size(), 1);
    EXPECT_EQ(local["printers"].toArray()[0].toObject()["name"].toString(), "Front Desk");
    const QJsonObject down = servers[1].toObject();
    EXPECT_EQ(down["name"].toString(), "\\\\NIMBUS");
    EXPECT_EQ(down["error"].toObject()["code"].toInt(), 1722);

    const RunResult ok =
        Presslet({"--list", "--json", "--spooler", "demo", "--scenario", Scenario("ok.json")});
    // Follows the first server, its first printer and that printer's first job, which is the one
    // job in the scenario.
    const QJsonObject job = QJsonDocument::fromJson(QByteArray::fromStdString(ok.out))
                                .object()["servers"]
                                .toArray()[0]
                                .toObject()["printers"]
                                .toArray()[0]
                                .toObject()["jobs"]
                                .toArray()[0]
                                .toObject();
    // JSON hands the name on as data, so the parsed text has the real ESC character and not the
    // visible escape of the plain listing.
    EXPECT_EQ(job["document"].toString(), QString("minutes\x1b[2J.txt")) << ok.out;
    EXPECT_EQ(job["user"].toString(), "anna");
}

TEST_F(CommandLineTest, TheJsonMonitorHandsEachLineToAPipeAsItHappens)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
    p.setProcessEnvironment(env);
    p.start(PRESSLET_BIN, {"--monitor", "--json", "--spooler", "demo", "--scenario",
                           QString::fromStdString(Scenario("ok.json")), "--traffic", "0"});
    ASSERT_TRUE(p.waitForStarted());
    // While it runs: a reader behind a pipe gets every line at once, not
    // when a buffer fills or the program ends.
    std::vector<std::string> events;
    // Ends at the event waited for, or after 30 seconds without new output, so a program that
    // holds its lines back fails the test and does not hang it.
    while (std::find(events.begin(), events.end(), "all-printers-opened") == events.end()) {
        // Waits only when no complete line is buffered. One read can bring several lines, and
        // waiting first could miss those already here.
        if (!p.canReadLine() && !p.waitForReadyRead(30000))
            break;
        while (p.canReadLine()) {
            const QJsonObject e = QJsonDocument::fromJson(p.readLine()).object();
            events.push_back(e["event"].toString().toStdString());
        }
    }
    // Still running at this point, so the lines above cannot have come from a flush at exit.
    EXPECT_EQ(p.state(), QProcess::Running);
    // Must stop here when nothing was read, because front() on an empty vector is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "monitor-started");
    EXPECT_NE(std::find(events.begin(), events.end(), "all-printers-opened"), events.end());
    // On Unix this sends SIGTERM. The monitor is expected to treat it as an ordinary end: exit
    // code 0's constant kExitOk and a closing event.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), kExitOk);
    // Trimming removes the final line break; without that, split would give an empty last element
    // and back() would not be the closing event.
    const QList<QByteArray> rest = p.readAllStandardOutput().trimmed().split('\n');
    EXPECT_EQ(QJsonDocument::fromJson(rest.back()).object()["event"].toString(), "monitor-ended");
}

TEST_F(CommandLineTest, UsageErrorsExitTwoWithTheirReasonOnStandardError)
{
    const std::string scenario = Scenario("ok.json");
    // A reason is a part of the message, not all of it. The blank at the end of "not a job: a "
    // pins the name to exactly "a". Job rows cover a missing number, zero, trailing letters, a
    // missing printer name, and a good job followed by a bad one, which refuses the whole command.
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"--list", "--bogus"}, "bogus"},
        {{"--list", "--monitor"}, "cannot be given together"},
        {{"--list", "--spooler", "demo", "a.ini"}, "--list takes no group file"},
        {{"--monitor", "a.ini", "b.ini"}, "one group file at most"},
        {{"--list", "--filter", "X"}, "--filter goes with --monitor"},
        {{"--list", "--alerts-only"}, "--alerts-only goes with --monitor"},
        {{"--list", "--traffic", "5"}, "--list takes no --traffic"},
        {{"--monitor", "--no-splash"}, "--no-splash goes with the window"},
        {{"--monitor", "--traffic", "fast"}, "--traffic needs a number"},
        {{"--monitor", "--spooler", "ipp", "--traffic", "5"}, "demo network only"},
        {{"--json", "--spooler", "demo"}, "--json goes with --list or --monitor"},
        {{"--list", "--spooler", "nope"}, "unknown spooler backend"},
        {{"--list", "--spooler", "ipp", "--scenario", scenario}, "takes no scenario file"},
        {{"--list", "--spooler", "demo", "--scenario", "/nonexistent.json"}, "nonexistent"},
        {{"--job", "stop", "a#1"}, "--job takes pause, resume, restart or cancel, not stop"},
        {{"--printer", "cancel", "a"}, "--printer takes pause, resume or purge, not cancel"},
        {{"--job", "pause"}, "--job pause needs one job or more, as PRINTER#ID"},
        {{"--printer", "pause"}, "--printer pause needs one printer or more"},
        {{"--job", "pause", "a"}, "not a job: a "},
        {{"--job", "pause", "a#0"}, "not a job: a#0"},
        {{"--job", "pause", "a#1x"}, "not a job: a#1x"},
        {{"--job", "pause", "#3"}, "not a job: #3"},
        {{"--job", "pause", "a#1", "b"}, "not a job: b"},
        {{"--job", "pause", "--printer", "pause", "a"}, "--job and --printer cannot be given"},
        {{"--list", "--job", "pause", "a#1"}, "--list and --job cannot be given together"},
        {{"--printer", "pause", "--json", "a"}, "--json goes with --list or --monitor"},
        {{"--printer", "pause", "--traffic", "3", "a"}, "--printer takes no --traffic"},
        {{"--job", "pause", "--no-splash", "a#1"}, "--no-splash goes with the window"},
        {{"--printer", "pause", "--filter", "F", "a"}, "--filter goes with --monitor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.reason);
        // The row with --json but neither --list nor --monitor is a command line for the window,
        // so the offscreen platform is given to let it reach the option check without a display.
        const RunResult r = Presslet(c.args, nullptr, "offscreen");
        EXPECT_EQ(r.code, kExitUsage) << r.err;
        EXPECT_TRUE(Has(r.err, c.reason)) << r.err;
        // Nothing may reach standard output on a usage error, so a script reading it never takes
        // an error text for data.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CommandLineTest, ActionsSayWhatTheyDidToEachObjectAndExitWithTheWorstOutcome)
{
    // Standard output is compared as a whole, standard error by a part. Each row is a fresh
    // process that reads its scenario anew: the purge of Front Desk in one row does not take away
    // job 1, which the next row cancels.
    struct Case {
        const char* scenario;
        std::vector<std::string> args;
        int code;
        std::string out;
        std::string inErr;
    } cases[] = {
        {"ok.json",
         {"--printer", "pause", "Front Desk", "\\\\ATLAS\\Legal"},
         kExitOk,
         "Front Desk: paused\n\\\\ATLAS\\Legal: paused\n",
         ""},
        {"ok.json", {"--printer=purge", "Front Desk"}, kExitOk, "Front Desk: purged\n", ""},
        {"ok.json", {"--job", "cancel", "Front Desk#1"}, kExitOk, "Front Desk#1: cancelled\n", ""},
        {"ok.json",
         {"--job", "pause", "Front Desk#77", "Front Desk#1"},
         kExitFailure,
         "Front Desk#1: paused\n",
         "presslet: Front Desk#77: could not pause: "},
        {"ok.json",
         {"--printer", "resume", "Nowhere"},
         kExitFailure,
         "",
         "presslet: Nowhere: could not resume: "},
        {"down.json",
         {"--printer", "pause", "\\\\NIMBUS\\Plotter", "Front Desk"},
         kExitNoAnswer,
         "Front Desk: paused\n",
         "presslet: \\\\NIMBUS\\Plotter: could not pause: The server does not answer."},
        // Standard input is no terminal: nothing is asked, the refusal stands.
        {"locked.json",
         {"--printer", "pause", "\\\\VAULT\\Cheques"},
         kExitAccessDenied,
         "",
         "presslet: \\\\VAULT\\Cheques: could not pause: Access is refused."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--spooler", "demo", "--scenario", Scenario(c.scenario)};
        // The row's arguments go last, so the objects named after the action stay at the end of
        // the command line.
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        const RunResult r = Presslet(args);
        // One failure sets the code even when other objects succeed: with NIMBUS silent and Front
        // Desk paused, the run ends with kExitNoAnswer.
        EXPECT_EQ(r.code, c.code) << r.err;
        // In the mixed rows the failing object is named first, so a success line for the second
        // shows that the action went on after the failure.
        EXPECT_EQ(r.out, c.out);
        if (c.inErr.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_TRUE(Has(r.err, c.inErr)) << r.err;
    }
}

TEST_F(CommandLineTest, AGroupFileNamedLikeAnActionStillOpens)
{
    // The actions are options: a workspace called "job" or "printer" is
    // still a group file.
    for (const char* name : {"job", "printer"}) {
        SCOPED_TRACE(name);
        // One section with one printer below it, matching the single folder and single entry
        // expected at the end.
        Write(name, "[Named " + std::string(name) + "]\r\nFront Desk\r\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
        p.setProcessEnvironment(env);
        // The file is passed by its bare name, so the program has to run in the folder that holds
        // it.
        p.setWorkingDirectory(QString::fromStdString(m_dir));
        p.start(PRESSLET_BIN,
                {"--monitor", "--json", "--spooler", "demo", "--scenario",
                 QString::fromStdString(Scenario("ok.json")), "--traffic", "0", name});
        ASSERT_TRUE(p.waitForStarted());
        QJsonObject read;
        // Other events are read and dropped until the workspace-read event arrives, or until 30
        // seconds pass without output.
        while (read.isEmpty() && (p.canReadLine() || p.waitForReadyRead(30000))) {
            const QJsonObject e = QJsonDocument::fromJson(p.readLine()).object();
            if (e["event"].toString() == "workspace-read")
                read = e;
        }
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), kExitOk) << p.readAllStandardError().toStdString();
        // If the event never came, the object is empty and the number reads as 0, so the test
        // fails here.
        EXPECT_EQ(read["folders"].toInt(), 1);
        EXPECT_EQ(read["printerEntries"].toInt(), 1);
    }
}

TEST_F(CommandLineTest, TheTerminalModesNeverPutTheSimulatedNetworkInPlaceOfCups)
{
    // Nothing answers on that port, so no CUPS server is found.
    const char* down = "127.0.0.1:9";
    // None of these names a spooler or a scenario, so the program has to choose by itself and
    // finds no CUPS server.
    const std::vector<std::vector<std::string>> modes = {
        {"--list"},
        {"--list", "--json"},
        {"--monitor", "--traffic", "0"},
    };
    for (const auto& args : modes) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        const RunResult r = Presslet(args, down);
        EXPECT_EQ(r.code, kExitNoSpooler) << r.err;
        // Holds for the JSON mode too: without a spooler there is no empty document, just the exit
        // code and the message.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(Has(r.err, "presslet: no spooler answered: no CUPS server answered")) << r.err;
    }
    // Asked for, the simulated network is listed, and not commented on.
    const RunResult chosen = Presslet({"--list", "--spooler", "demo"}, down);
    EXPECT_EQ(chosen.code, kExitNoAnswer) << chosen.err; // its \\NIMBUS never answers
    EXPECT_TRUE(Has(chosen.out, "Spooler: demo")) << chosen.out;
    EXPECT_FALSE(Has(chosen.err, "no CUPS server answered")) << chosen.err;
    EXPECT_FALSE(Has(chosen.err, "no spooler answered")) << chosen.err;
    // A scenario is the simulated network asked for too.
    const RunResult scenario = Presslet({"--list", "--scenario", Scenario("ok.json")}, down);
    EXPECT_EQ(scenario.code, kExitOk) << scenario.err;
    EXPECT_TRUE(Has(scenario.out, "Server \\\\ATLAS")) << scenario.out;
}

TEST_F(CommandLineTest, TheWindowMayStartOnTheSimulatedNetworkAndSaysSo)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
    // The same dead address as for the terminal modes, but the window may fall back to the
    // simulated network, provided it says so on standard error.
    env.insert("CUPS_SERVER", "127.0.0.1:9");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const std::string shot = m_dir + "/window.png";
    // With --screenshot the program draws its window, saves the picture and ends, so the run needs
    // nobody to close it.
    const RunResult r = presslet::test::RunProgram(
        PRESSLET_BIN,
        {"--no-splash", "--screenshot", QString::fromStdString(shot), "--screenshot-delay", "0"},
        env);
    EXPECT_EQ(r.code, kExitOk) << r.err;
    EXPECT_TRUE(Has(r.err, "the window shows the simulated print network")) << r.err;
    EXPECT_EQ(r.out, "");
    struct stat st {
    };
    // stat returns 0 when the file exists; its size and content are not looked at.
    EXPECT_EQ(stat(shot.c_str(), &st), 0) << "the window came up and was drawn";
}

TEST_F(CommandLineTest, WithoutADisplayTheCommandLineIsStillCheckedFirst)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
    // Removed and not set to empty, so the program finds no display and no platform choice
    // inherited from the machine running the tests. Presslet() cannot do this, which is why the
    // environment is built here.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(v);
    // Kept in one place because the loop compares against it to tell the display rows from the
    // option rows.
    const std::string noDisplay = "no X or Wayland display";
    struct Case {
        QStringList args;
        std::string reason;
    } cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"--no-splash", "--filter", "X"}, "--filter goes with --monitor"},
        {{"--alerts-only"}, "--alerts-only goes with --monitor"},
        {{"a.ini", "b.ini"}, "one group file at most"},
        {{"--spooler", "demo", "--no-splash"}, noDisplay},
        {{}, noDisplay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const RunResult r = presslet::test::RunProgram(PRESSLET_BIN, c.args, env);
        // A missing display shares the exit code of a wrong option, so the reason text has to tell
        // them apart.
        EXPECT_EQ(r.code, kExitUsage) << r.err;
        EXPECT_TRUE(Has(r.err, c.reason)) << r.err;
        // A faulty option must be reported alone. If the display were checked first, the user
        // would be sent after the wrong problem.
        if (c.reason != noDisplay) {
            EXPECT_FALSE(Has(r.err, noDisplay)) << r.err;
        }
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CommandLineTest, AScreenshotThatCannotBeWrittenIsAFailure)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_dir + "/config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The parent folder does not exist, so the picture cannot be saved even though the window
    // itself can be drawn offscreen.
    const std::string shot = m_dir + "/no-such-folder/window.png";
    const RunResult r = presslet::test::RunProgram(
        PRESSLET_BIN,
        {"--spooler", "demo", "--traffic", "0", "--no-splash", "--screenshot",
         QString::fromStdString(shot), "--screenshot-delay", "0"},
        env);
    // Reported as a failure and not as a usage error: the command line was valid, the writing was
    // not possible.
    EXPECT_EQ(r.code, kExitFailure) << r.err;
    EXPECT_TRUE(Has(r.err, "the screenshot could not be written to " + shot)) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(CommandLineTest, HelpNamesTheEnvironmentItReads)
{
    const RunResult r = Presslet({"--help"});
    EXPECT_EQ(r.code, kExitOk);
    // Checks that each name appears somewhere in the help, not its place or description. A
    // variable renamed in the program has to be renamed here as well.
    for (const char* name :
         {"Environment:", "CUPS_SERVER", "PRESSLET_CONFIG_DIR", "XDG_CONFIG_HOME",
          "PRESSLET_IPP_POLL_MS", "PRESSLET_IPP_TIMEOUT_MS", "PRESSLET_DEBUG_LOG", "DISPLAY",
          "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PRESSLET_SCREENSHOT", "PRESSLET_EXIT_REPORT"})
        EXPECT_TRUE(Has(r.out, name)) << name;
}

TEST_F(CommandLineTest, HelpNamesTheExitCodes)
{
    const RunResult r = Presslet({"--help"});
    EXPECT_EQ(r.code, kExitOk);
    // Parts such as "3  --list" tie an exit code to the modes that use it. They include the two
    // blanks of the help's column layout, so a change of spacing there breaks this check.
    for (const char* part :
         {"Exit codes", "--list", "--monitor", "--json", "3  --list", "6  --list, --monitor",
          "--job pause|resume|restart|cancel PRINTER#ID...", "--printer pause|resume|purge"})
        EXPECT_TRUE(Has(r.out, part)) << part;
}

TEST_F(CommandLineTest, AGroupFileThatCannotBeOpenedSaysWhy)
{
    // A pipe would keep a reader waiting for a writer: the program must
    // refuse it without opening it, and end (the run's limit catches a wait).
    const std::string fifo = m_dir + "/pipe.ini";
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would wait for
    // good.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Covers a path that does not exist and two that exist but are no regular files, a pipe and
    // the test's own directory.
    struct Case {
        std::string file, reason;
    } cases[] = {
        {m_dir + "/missing.ini", "No such file or directory"},
        {fifo, "not a regular file"},
        {m_dir, "not a regular file"},
    };
    for (const Case& c : cases) {
        const RunResult r = Presslet({"--monitor", "--spooler", "demo", "--scenario",
                                      Scenario("ok.json"), "--traffic", "0", c.file});
        EXPECT_EQ(r.code, kExitFailure) << c.file;
        // The message must give the path as it was passed, followed by the cause, so a script's
        // log shows which file was meant.
        EXPECT_TRUE(Has(r.err, "cannot open the group file " + c.file + ": " + c.reason)) << r.err;
    }
}

TEST(VisibleText, ControlCharactersBecomeEscapes)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Front Desk", "Front Desk"},
        {"a\x1b[31mb", "a\\x1b[31mb"},
        {"bell\x07", "bell\\x07"},
        {"cr\rlf\ntab\t", "cr\\x0dlf\\x0atab\\x09"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b"
         "2J",
         "\\u009b2J"}, // C1 control in UTF-8
        {"\x9b"
         "2J",
         "\\x9b2J"}, // a lone byte that is not UTF-8
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"\xe2\x82", "\\xe2\\x82"}, // cut short
        {"\\\\SRV\\Q", "\\\\SRV\\Q"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleText(c.in), c.out) << c.in;
}

} // namespace
