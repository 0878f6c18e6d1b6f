// SPDX-License-Identifier: Apache-2.0
// A desktop keyring of the test's own: a private session bus with GNOME
// Keyring as its Secret Service, its login collection unlocked, everything
// in a temporary folder. Started once per test program (a global
// environment); secret-tool reads and changes its entries from outside.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/notify/Eventually.h"

namespace presslet::test {

class CKeyringSession : public ::testing::Environment
{
public:
    // The service name the program files its entries under.
    static constexpr const char* kService = "Presslet";

    static CKeyringSession& Get()
    {
        static CKeyringSession* session = new CKeyringSession;
        return *session;
    }

    // Why the keyring could not be had; empty when it runs.
    const std::string& Skip() const { return m_sSkip; }

    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "keyring_integration_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        for (const char* tool : {"dbus-daemon", "dbus-send", "gnome-keyring-daemon", "secret-tool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                m_sSkip = std::string(tool) + " is not installed (scripts/setup.sh installs it)";
                return;
            }
        char tmpl[] = "/tmp/presslet-keyring-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        for (const char* sub : {"/home", "/data", "/config", "/cache", "/runtime"})
            ASSERT_EQ(::mkdir((m_dir + sub).c_str(), 0700), 0);
        // Everything the keyring keeps, and the bus, stay in the folder.
        ::setenv("HOME", (m_dir + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_dir + "/cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_dir + "/runtime").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::unsetenv("DISPLAY");
        const std::string socket = m_dir + "/bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);

        // No service activation: the keyring that answers is the one
        // started here.
        {
            std::ofstream conf(m_dir + "/bus.conf");
            conf << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                    "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:path="
                 << socket
                 << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                    "<allow own=\"*\"/></policy></busconfig>\n";
        }
        m_busPid = Spawn(
            {"dbus-daemon", "--config-file=" + m_dir + "/bus.conf", "--nofork", "--nopidfile"},
            nullptr);
        ASSERT_GT(m_busPid, 0);
        ASSERT_TRUE(Eventually([&socket] { return ::access(socket.c_str(), F_OK) == 0; }))
            << "the private bus did not start";

        // The login collection is made and unlocked with the password read
        // from standard input.
        const std::string unlock = "keyring-test-login";
        m_keyringPid = Spawn(
            {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, &unlock);
        ASSERT_GT(m_keyringPid, 0);
        ASSERT_TRUE(Eventually(
            [] {
                std::string out;
                return Run({"dbus-send", "--session", "--print-reply",
                            "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"},
                           nullptr, &out) == 0 &&
                       out.find("boolean true") != std::string::npos;
            },
            std::chrono::seconds(30)))
            << "GNOME Keyring did not take the Secret Service name";
    }

    void TearDown() override
    {
        // The application object goes first: the program's keyring thread
        // ends with it.
        m_app.reset();
        for (pid_t* pid : {&m_keyringPid, &m_busPid})
            if (*pid > 0) {
                ::kill(*pid, SIGTERM);
                int status = 0;
                ::waitpid(*pid, &status, 0);
                *pid = -1;
            }
        if (!m_dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dir, ec);
        }
    }

    // The secret of the program's entry for key, as another program of the
    // desktop reads it; false when there is none.
    static bool Lookup(const std::string& key, std::string& secret)
    {
        return Run({"secret-tool", "lookup", "server", kService, "user", key}, nullptr, &secret) ==
                   0 &&
               !secret.empty();
    }
    // Stores an entry as the program does (QtKeychain's attributes).
    static bool Store(const std::string& key, const std::string& secret)
    {
        return Run({"secret-tool", "store", "--label=test", "server", kService, "user", key, "type",
                    "plaintext"},
                   &secret, nullptr) == 0;
    }
    static bool Clear(const std::string& key)
    {
        return Run({"secret-tool", "clear", "server", kService, "user", key}, nullptr, nullptr) ==
               0;
    }

private:
    CKeyringSession() = default;

    // Exit code of a tool run to its end, with stdin given and stdout kept.
    static int Run(const std::vector<std::string>& argv, const std::string* in, std::string* out)
    {
        QProcess p;
        QStringList args;
        for (std::size_t i = 1; i < argv.size(); ++i)
            args << QString::fromStdString(argv[i]);
        p.start(QString::fromStdString(argv[0]), args);
        if (!p.waitForStarted(30000))
            return -1;
        if (in != nullptr)
            p.write(in->data(), static_cast<qint64>(in->size()));
        p.closeWriteChannel();
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        if (out != nullptr)
            *out = p.readAllStandardOutput().toStdString();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A daemon of the fixture, its output kept in the folder; in, when
    // given, is its whole standard input.
    pid_t Spawn(const std::vector<std::string>& argv, const std::string* in)
    {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        int fds[2] = {-1, -1};
        if (::pipe(fds) != 0)
            return -1;
        const std::string log = m_dir + "/" + argv[0] + ".log";
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The daemon ends with the test program, even one that stops
            // without its tear-down (a crash, a sanitizer's halt).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(fds[0], STDIN_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (out >= 0) {
                ::dup2(out, STDOUT_FILENO);
                ::dup2(out, STDERR_FILENO);
            }
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(fds[0]);
        if (in != nullptr && pid > 0) {
            std::size_t done = 0;
            while (done < in->size()) {
                const ssize_t n = ::write(fds[1], in->data() + done, in->size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
        }
        ::close(fds[1]);
        return pid;
    }

    std::unique_ptr<QCoreApplication> m_app;
    std::string m_sSkip;
    std::string m_dir;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
};

} // namespace presslet::test
