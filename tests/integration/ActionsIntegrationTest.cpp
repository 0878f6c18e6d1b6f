// SPDX-License-Identifier: Apache-2.0
// presslet --job and --printer against a private cupsd, as an administrator
// or a script runs them; what they did is read back with lpstat.
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/integration/TestCupsd.h"
#include "tests/support/ProgramRun.h"

using presslet::test::CTestCupsd;
using presslet::test::RunResult;

namespace {

// Pause-Printer and Resume-Printer need an account; the rest stays open.
const char* const kPolicy = "DefaultPolicy adminauth\n"
                            "<Policy adminauth>\n"
                            "  JobPrivateAccess all\n  JobPrivateValues none\n"
                            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                            "  <Limit Pause-Printer Resume-Printer>\n"
                            "    AuthType Basic\n    Require valid-user\n    Order deny,allow\n"
                            "  </Limit>\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                            "</Policy>\n";

// Fixture giving each test its own cupsd object and its own settings folder. A test starts the
// server, adds queues, runs the program through Presslet (plain) or OnTerminal (on a
// pseudo-terminal), and then judges the effect by asking lpstat, not by the program's word alone.
// Both ways of running it use the same m_config, so what one run stores the next can read; another
// test gets a new fixture and so a new folder.
class ActionsIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, and a
        // process may have only one. Hence the statics: built by the first SetUp, shared by later
        // tests, never deleted.
        static int argc = 1;
        static char arg0[] = "actions_integration_test";
        static char* argv[] = {arg0, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // rely on m_config being set.
        if (const std::string why = CTestCupsd::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/presslet-actions-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        ASSERT_NE(dir, nullptr);
        m_config = std::string(dir) + "/config";
    }

    // The program with its settings (and remembered passwords) in a folder
    // of the test's own; standard input is not a terminal.
    RunResult Presslet(const std::vector<std::string>& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PRESSLET_CONFIG_DIR", QString::fromStdString(m_config));
        QStringList list{"--spooler", QString::fromStdString("ipp:" + cupsd.Server())};
        for (const std::string& a : args)
            list << QString::fromStdString(a);
        return presslet::test::RunProgram(PRESSLET_BIN, list, env);
    }

    // The program on a terminal of its own; each time the terminal shows
    // the first text of an answer pair, the second is typed. What the
    // terminal showed is returned; code gets the exit code (-1 when it
    // did not end).
    std::string OnTerminal(const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& answers,
                           int& code) const
    {
        code = -1;
        std::vector<std::string> all{PRESSLET_BIN, "--spooler", "ipp:" + cupsd.Server()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of all, so all must not change from here on. The list is
        // built before the fork, leaving the child little to do but set the folder and exec.
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            setenv("PRESSLET_CONFIG_DIR", m_config.c_str(), 1);
            execv(PRESSLET_BIN, argv.data());
            // Reached only when execv failed. _exit ends the child without running the exit
            // handlers and flushing the buffers it copied from the test process.
            _exit(127);
        }
        if (pid < 0)
            return "forkpty failed";
        std::string shown;
        // next is the answer waiting to be typed; seenTo is where the search for its prompt
        // begins. After "User name: " (11 characters) is found at offset 0, seenTo is 11, so one
        // prompt on the screen is never answered twice.
        size_t next = 0, seenTo = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (;;) {
            if (next < answers.size()) {
                const size_t at = shown.find(answers[next].first, seenTo);
                if (at != std::string::npos) {
                    seenTo = at + answers[next].first.size();
                    const std::string line = answers[next].second + "\n";
                    if (write(master, line.data(), line.size()) < 0)
                        break;
                    ++next;
                    // Look for the next prompt in the text already received before waiting for
                    // more; it may have come in the same read.
                    continue;
                }
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            pollfd p{master, POLLIN, 0};
            // Waiting at most a second at a time brings the loop back to the deadline check even
            // when the program is silent.
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buf[512];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0)
                break; // the program ended and closed its terminal
            shown.append(buf, static_cast<size_t>(n));
        }
        int status = 0;
        // A program that outlived the deadline must be killed first, or waitpid would block for as
        // long as it runs. Death by signal is not WIFEXITED, so code stays -1.
        if (std::chrono::steady_clock::now() > deadline)
            kill(pid, SIGKILL);
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            code = WEXITSTATUS(status);
        close(master);
        return shown;
    }

    std::string Lpstat(const std::string& args) const
    {
        std::string out;
        cupsd.Run("lpstat " + args, &out);
        return out;
    }

    // The lines lpstat -l -o gives one job: its own line and those indented
    // under it.
    std::string JobBlock(const std::string& queue, int id) const
    {
        const std::string all = Lpstat("-l -o " + queue);
        // The trailing space keeps job 1 from matching job 12: "q2-1 " is not found in "q2-12 ".
        const std::string head = queue + "-" + std::to_string(id) + " ";
        size_t at = all.find(head);
        if (at == std::string::npos)
            return std::string();
        size_t end = all.find('\n', at);
        // Each pass moves end to the next newline while the line after it is indented. The block
        // therefore stops before the next job's line, without its last newline. A job that is not
        // listed gives an empty string, which the tests use as the sign of absence.
        while (end != std::string::npos && end + 1 < all.size() &&
               (all[end + 1] == ' ' || all[end + 1] == '\t'))
            end = all.find('\n', end + 1);
        return all.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    std::string Remote(const std::string& queue) const
    {
        return "\\\\" + cupsd.Server() + "\\" + queue;
    }

    CTestCupsd cupsd;
    std::string m_config;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(ActionsIntegration, PrintersAndJobsAreActedOnAsLpstatSeesThem)
{
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("q1", "-m raw")) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("q2", "-m raw")) << cupsd.Error();

    // Both forms of a printer's name, one line each.
    RunResult r = Presslet({"--printer", "pause", "q1", Remote("q2")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "q1: paused\n" + Remote("q2") + ": paused\n");
    EXPECT_TRUE(Has(Lpstat("-p q1"), "disabled")) << Lpstat("-p q1");
    EXPECT_TRUE(Has(Lpstat("-p q2"), "disabled")) << Lpstat("-p q2");
    r = Presslet({"--printer", "resume", "q1"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(Has(Lpstat("-p q1"), "disabled")) << Lpstat("-p q1");

    // q2 is stopped: every job stays in its queue, whatever it is told.
    const int pending = cupsd.Submit("q2", false);
    const int held = cupsd.Submit("q2", true);
    ASSERT_GT(pending, 0);
    ASSERT_GT(held, 0);
    const auto job = [&](int id) { return Remote("q2") + "#" + std::to_string(id); };
    const std::string kHeld = "job-hold-until-specified";
    // The steps build on each other and their order matters: restart needs the job cancelled just
    // before it, and the last pause acts on the job resumed in the second step. bHeld counts only
    // where bListed is true.
    struct Step {
        const char* action;
        int id;
        bool bListed, bHeld;
    } steps[] = {
        {"pause", pending, true, true},    {"resume", held, true, false},
        {"cancel", pending, false, false}, {"restart", pending, true, false},
        {"pause", held, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.id));
        r = Presslet({"--job", s.action, job(s.id)});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(Has(r.out, job(s.id) + ": ")) << r.out;
        const std::string block = JobBlock("q2", s.id);
        EXPECT_EQ(!block.empty(), s.bListed) << Lpstat("-l -o q2");
        if (s.bListed) {
            EXPECT_EQ(Has(block, kHeld), s.bHeld) << block;
        }
    }

    // Errors of some objects, lines for the others.
    r = Presslet({"--job", "cancel", job(held), "q2#99999"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, job(held) + ": cancelled\n");
    EXPECT_TRUE(Has(r.err, "presslet: q2#99999: could not cancel: ")) << r.err;
    r = Presslet({"--printer", "purge", "nosuch"});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(Has(r.err, "presslet: nosuch: could not purge: ")) << r.err;

    // The restarted job is still waiting in q2; with this one added, purge has to remove more than
    // a single job.
    ASSERT_NE(cupsd.Submit("q2", true), 0);
    r = Presslet({"--printer", "purge", "q2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Lpstat("-o q2"), "");

    // With the server gone the exit code is 3, distinct from 1 for an object that failed and from
    // 4 for a refusal, which the next test expects.
    cupsd.Stop();
    r = Presslet({"--printer", "pause", "q1"});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Has(r.err, "presslet: q1: could not pause: ")) << r.err;
}

TEST_F(ActionsIntegration, ARefusalAsksOnTheTerminalAndTheAnswerIsRemembered)
{
    // The policy has to be given before Start, because cupsd reads its configuration when it
    // starts.
    cupsd.SetExtraConfig(kPolicy);
    ASSERT_TRUE(cupsd.Start(true)) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddFileQueue("front", "-m raw")) << cupsd.Error();
    const std::string front = Remote("front");

    // Without a terminal nothing can be asked: the refusal stands.
    RunResult r = Presslet({"--printer", "pause", front});
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(Has(r.err, "presslet: " + front + ": could not pause: ")) << r.err;
    // The queue must still be enabled here; otherwise "disabled" after the run on the terminal
    // would not prove that the typed answers had any effect.
    EXPECT_FALSE(Has(Lpstat("-p front"), "disabled")) << Lpstat("-p front");

    int code = -1;
    const std::string shown =
        OnTerminal({"--printer", "pause", front},
                   {{"User name: ", cupsd.AuthUser()}, {"Password: ", cupsd.AuthPassword()}}, code);
    EXPECT_EQ(code, 0) << shown;
    EXPECT_TRUE(Has(shown, "Enter Network Password")) << shown;
    EXPECT_TRUE(Has(shown, front + ": paused")) << shown;
    // shown holds whatever the terminal echoes as well as the program's own output, so a password
    // typed with echo left on would turn up in it.
    EXPECT_FALSE(Has(shown, cupsd.AuthPassword())) << "the password is not echoed";
    EXPECT_TRUE(Has(Lpstat("-p front"), "disabled")) << Lpstat("-p front");

    // The connection store remembered them: no terminal needed any more.
    r = Presslet({"--printer", "resume", front});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, front + ": resumed\n");
    EXPECT_FALSE(Has(Lpstat("-p front"), "disabled")) << Lpstat("-p front");
}

} // namespace
