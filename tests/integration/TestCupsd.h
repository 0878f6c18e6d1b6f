// SPDX-License-Identifier: Apache-2.0
// A private cupsd for integration tests and the bench: its own folders under
// /tmp, a free loopback port, a local socket for the admin tools, queues made
// with lpadmin. It installs nothing; it needs Debian's cups, cups-client and
// cups-ipp-utils, and root (cupsd then runs its helpers as lp).
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace presslet::test {

class CTestCupsd
{
public:
    CTestCupsd() = default;
    ~CTestCupsd();
    CTestCupsd(const CTestCupsd&) = delete;
    CTestCupsd& operator=(const CTestCupsd&) = delete;

    // Why this machine cannot run one (empty when it can).
    static std::string Unavailable();

    // Writes the configuration and starts cupsd; false with Error() set
    // when it does not come up. withAuth adds the queue "secret", whose
    // location asks for Basic credentials, and a throwaway account for it.
    bool Start(bool withAuth = false);
    // Lines added to cupsd.conf by the next Start.
    void SetExtraConfig(const std::string& lines) { m_sExtraConf = lines; }
    // Raw queues on /dev/null written into printers.conf by the next Start:
    // hundreds of them come up at once, where lpadmin takes a call each.
    // stopped: the queues keep released jobs pending. opPolicy: the policy
    // their operations are checked against.
    void SetPresetQueues(const std::vector<std::string>& names, bool stopped,
                         const std::string& opPolicy = "default");
    void Stop();
    // Stops and starts cupsd on the same port and folders.
    bool Restart();
    // The two halves of Restart, for watching a server that is away.
    void StopDaemon();
    bool StartDaemon();
    bool Running() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    int Port() const { return m_nPort; }
    // "127.0.0.1:port", for the backend and for "\\127.0.0.1:port\q".
    std::string Server() const;
    const std::string& Folder() const { return m_sDir; }
    const std::string& Error() const { return m_sError; }
    const std::string& AuthUser() const { return m_sUser; }
    const std::string& AuthPassword() const { return m_sPassword; }

    // Runs a CUPS command line tool against this server (through its local
    // socket) and returns its exit code; output receives stdout and stderr.
    int Run(const std::string& commandLine, std::string* output = nullptr) const;
    // A queue on a file device (the job data goes to /dev/null).
    bool AddFileQueue(const std::string& name, const std::string& extra = std::string());
    // A queue on the test backend; its control folder is ControlFolder(name).
    bool AddTestBackendQueue(const std::string& name);
    std::string ControlFolder(const std::string& queue) const;
    // Submits /etc/hostname (held unless hold is false); returns the job id
    // or 0.
    int Submit(const std::string& queue, bool hold = true, const std::string& extra = {});

    // For servers a test starts beside this one: a loopback port free now,
    // and whether something accepts connections on a loopback port.
    static int FreeLoopbackPort();
    static bool LoopbackAccepts(int port);

private:
    bool WriteConfig(bool withAuth);
    bool Launch();
    bool WaitReady(int timeoutMs);
    bool MakeAccount();
    static void SweepStaleAccounts();
    void RemoveAccount();

    std::string m_sDir;
    std::string m_sError;
    std::string m_sExtraConf;
    std::string m_sPrintersConf;
    std::string m_sUser, m_sPassword;
    bool m_bAccountMade = false;
    int m_nPort = 0;
    pid_t m_pid = -1;
};

} // namespace presslet::test
