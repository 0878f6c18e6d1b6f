// SPDX-License-Identifier: Apache-2.0
// IPP servers other than cupsd for integration tests, watched directly: an
// IPP Everywhere printer (ippeveprinter, from cups-ipp-utils) and a printer
// application (lprint, on PAPPL). Each runs on a free loopback port with
// every file in a folder of its own under /tmp, and ends with the test
// program. Start one of each per test program: a start costs a second.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace presslet::test {

// A job sent straight to an IPP printer URI (Print-Job of a few bytes),
// once the printer is no longer busy; returns its job-id or 0 with *error
// set.
int SubmitIppJob(const std::string& printerUri, const std::string& format, bool hold,
                 std::string* error = nullptr);

// Processes a fixture started, stopped in reverse order.
class CFixtureProcesses
{
public:
    CFixtureProcesses() = default;
    ~CFixtureProcesses() { StopAll(); }
    CFixtureProcesses(const CFixtureProcesses&) = delete;
    CFixtureProcesses& operator=(const CFixtureProcesses&) = delete;

    // Runs args (args[0] a full path) with stdout and stderr appended to
    // logPath; env entries are added to the environment. asUser: the
    // account to run as when this process is root (empty: as it is).
    // privateRun: the child gets a /run of its own (avahi-daemon's pid file).
    pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath,
                const std::vector<std::string>& env, const std::string& asUser = {},
                bool privateRun = false);
    // Runs args to the end as Spawn would; returns the exit code (-1 when
    // it could not be run) and what it wrote.
    static int RunToEnd(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& asUser, std::string* output);
    // Whether pid has ended (reaped here).
    bool Ended(pid_t pid);
    // SIGTERM to each, SIGKILL after the grace period.
    void StopAll(std::chrono::milliseconds grace = std::chrono::seconds(3));

private:
    std::vector<pid_t> m_pids;
};

// ippeveprinter: one printer at /ipp/print, each job printing for five seconds. It will not start
// without an avahi-daemon, so it gets a private D-Bus bus and avahi-daemon of its own on loopback
// that advertise nothing (-r off) and touch nothing of the machine's. It has no Pause-Printer,
// Hold-Job or subscriptions.
class CTestEvePrinter
{
public:
    CTestEvePrinter() = default;
    ~CTestEvePrinter() { Stop(); }
    CTestEvePrinter(const CTestEvePrinter&) = delete;
    CTestEvePrinter& operator=(const CTestEvePrinter&) = delete;

    // Why this machine cannot run one (empty when it can).
    static std::string Unavailable();
    // name: the printer-name it reports.
    bool Start(const std::string& name = "Presslet Eve");
    void Stop();

    int Port() const { return m_nPort; }
    // "127.0.0.1:port".
    std::string Server() const;
    // The printer's URI on the loopback address.
    std::string Uri() const;
    const std::string& Name() const { return m_sName; }
    const std::string& Error() const { return m_sError; }
    std::string Log() const;

private:
    CFixtureProcesses m_procs;
    std::string m_sDir, m_sName, m_sError;
    int m_nPort = 0;
};

// lprint: a printer application with printers at /ipp/print/NAME, run as
// the unprivileged account lp (when the tests run as root) with its state
// file, socket and log in the fixture's folder.
class CTestLprint
{
public:
    CTestLprint() = default;
    ~CTestLprint() { Stop(); }
    CTestLprint(const CTestLprint&) = delete;
    CTestLprint& operator=(const CTestLprint&) = delete;

    static std::string Unavailable();
    bool Start();
    void Stop();
    // A label printer on /dev/null.
    bool AddPrinter(const std::string& name);

    int Port() const { return m_nPort; }
    std::string Server() const;
    // The URI of printer name: the resource path is the name with spaces
    // as underscores, as lprint makes it.
    std::string Uri(const std::string& name) const;
    const std::string& Error() const { return m_sError; }
    std::string Log() const;

private:
    std::vector<std::string> Env() const;
    CFixtureProcesses m_procs;
    std::string m_sDir, m_sError, m_sUser;
    int m_nPort = 0;
    pid_t m_pid = -1;
};

} // namespace presslet::test
