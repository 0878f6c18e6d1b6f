// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/TestCupsd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef PRESSLET_TEST_BACKEND
#define PRESSLET_TEST_BACKEND ""
#endif

namespace presslet::test {

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";
const char* const kServerBin = "/usr/lib/cups";

// The stream is closed before good() is asked, so a failed flush counts as a failure too. chmod
// then sets the exact mode, whatever the umask or an older file had.
bool WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream out(path, std::ios::trunc);
    out << text;
    out.close();
    return out.good() && chmod(path.c_str(), mode) == 0;
}

// Binding with port 0 lets the kernel pick a free port, which getsockname reads back. The socket
// is closed again, so the number is not reserved and another process can take it. Returns 0 on
// failure.
int FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Success only shows that something listens on the port, not which process it is; WaitReady makes
// further checks for that reason.
bool CanConnect(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Each byte gives two digits, high half first: 0xA7 becomes "a7", and RandomHex(2) is four
// characters long.
std::string RandomHex(int bytes)
{
    std::string out;
    std::ifstream in("/dev/urandom", std::ios::binary);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        unsigned char c = static_cast<unsigned char>(in.get());
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// Declared early because the retry helper calls it ahead of its definition.
int Shell(const std::string& cmd, std::string* output);

// Account tools lock /etc/passwd and /etc/shadow; tests in parallel take
// turns.
int ShellRetryingLocks(const std::string& cmd, std::string* output)
{
    std::string out;
    int rc = -1;
    for (int attempt = 0; attempt < 60; ++attempt) {
        rc = Shell(cmd, &out);
        // Only a failure whose output mentions "lock" is worth another try; other failures go back
        // to the caller at once.
        if (rc == 0 || out.find("lock") == std::string::npos)
            break;
        // The pause varies from 50 to 249 ms so that waiting processes drift apart: attempt 0
        // sleeps 50 ms, attempt 5 sleeps 235 ms, attempt 6 sleeps 72 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + (attempt * 37) % 200));
    }
    if (output)
        *output = out;
    return rc;
}

// Returns the exit code, or -1 if the command could not be started or was ended by a signal. The
// text goes through a shell, so callers do their own quoting. Output is read to its end before
// pclose, which keeps a talkative command from blocking on a full pipe.
int Shell(const std::string& cmd, std::string* output)
{
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p))
        text += buf;
    int rc = pclose(p);
    if (output)
        *output = text;
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

void Chown(const std::string& path, uid_t uid, gid_t gid, mode_t mode)
{
    if (chown(path.c_str(), uid, gid) != 0) {
        // Not fatal: cupsd says so in its log if it minds.
    }
    // Sets the mode exactly; the modes given to mkdir are cut down by the umask.
    chmod(path.c_str(), mode);
}

} // namespace

// An empty result means a private cupsd can run here; otherwise it is the first reason found why
// not.
std::string CTestCupsd::Unavailable()
{
    if (access(kCupsd, X_OK) != 0)
        return "cupsd is not installed (Debian package cups)";
    if (access("/usr/sbin/lpadmin", X_OK) != 0 || access("/usr/bin/lp", X_OK) != 0)
        return "the CUPS tools are not installed (Debian package cups-client)";
    if (geteuid() != 0)
        return "a private cupsd needs root here (it runs its helpers as lp)";
    if (!getpwnam("lp"))
        return "there is no lp account";
    return std::string();
}

CTestCupsd::~CTestCupsd()
{
    Stop();
}

std::string CTestCupsd::Server() const
{
    return "127.0.0.1:" + std::to_string(m_nPort);
}

// AddTestBackendQueue creates this folder and puts the same path in the queue's device URI, so
// test and backend meet there.
std::string CTestCupsd::ControlFolder(const std::string& queue) const
{
    return m_sDir + "/ctl-" + queue;
}

// On failure the folder and the account may remain until Stop or the destructor removes them.
bool CTestCupsd::Start(bool withAuth)
{
    m_sError = Unavailable();
    if (!m_sError.empty())
        return false;
    char tmpl[] = "/tmp/presslet-cupsd-XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_sError = "cannot make a folder under /tmp";
        return false;
    }
    m_sDir = tmpl;
    if (withAuth && !MakeAccount())
        return false;
    // Each attempt picks a new port and rewrites the configuration for it, because the port can be
    // lost between FreePort and the daemon's own bind. The folder and account are reused.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_nPort = FreePort();
        if (m_nPort == 0)
            continue;
        if (!WriteConfig(withAuth))
            return false;
        // WaitReady searches this log for a port clash, so a message left from the previous
        // attempt would make a good start look failed.
        unlink((m_sDir + "/log/error_log").c_str());
        if (Launch() && WaitReady(30000))
            return true;
        StopDaemon();
    }
    // Still empty when no port was found or fork failed, since neither sets a message.
    if (m_sError.empty())
        m_sError = "cupsd did not come up; see its error_log";
    return false;
}

void CTestCupsd::SweepStaleAccounts()
{
    std::ifstream in("/etc/passwd");
    std::string line;
    std::vector<std::string> stale;
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "prsltst") != 0)
            continue;
        std::string name = line.substr(0, line.find(':'));
        // The process id sits between the 7-character prefix and the "x": in "prsltst4242x09af"
        // the x is at index 11, so the 4 characters from index 7 give 4242.
        auto x = name.find('x', 7);
        if (x == std::string::npos)
            continue;
        pid_t pid = static_cast<pid_t>(std::atol(name.substr(7, x - 7).c_str()));
        // Signal 0 only probes whether the process exists. ESRCH means it is gone; other results
        // keep the account, as a parallel test may still use it. The test for pid > 0 matters
        // because atol gives 0 for text without a number, and kill would then address the caller's
        // own process group.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH)
            stale.push_back(name);
    }
    // Deleted only after the reading loop, as userdel rewrites the file being read.
    for (const auto& name : stale)
        ShellRetryingLocks("userdel " + name, nullptr);
}

bool CTestCupsd::MakeAccount()
{
    // A throwaway local account for Basic authentication (cupsd checks it
    // through PAM); removed again in Stop.
    // Named after this process, so that an account left by a run that was
    // killed is found and removed by the next one.
    SweepStaleAccounts();
    m_sUser = "prsltst" + std::to_string(getpid()) + "x" + RandomHex(2);
    m_sPassword = "Pw-" + RandomHex(12);
    std::string out;
    if (ShellRetryingLocks("useradd -M -N -s /usr/sbin/nologin " + m_sUser, &out) != 0) {
        m_sError = "useradd failed: " + out;
        return false;
    }
    // Set before the password step, so that Stop removes the account even if chpasswd fails.
    m_bAccountMade = true;
    // Name and password hold only letters, digits and a dash, so neither the quotes nor the colon
    // separator can be upset.
    if (ShellRetryingLocks("echo '" + m_sUser + ":" + m_sPassword + "' | chpasswd", &out) != 0) {
        m_sError = "chpasswd failed: " + out;
        return false;
    }
    return true;
}

void CTestCupsd::RemoveAccount()
{
    if (m_bAccountMade) {
        ShellRetryingLocks("userdel " + m_sUser, nullptr);
        m_bAccountMade = false;
    }
}

// Runs once per start attempt on the same folder. Results of mkdir and symlink are ignored, since
// on a second pass the entries already exist.
bool CTestCupsd::WriteConfig(bool withAuth)
{
    const passwd* lp = getpwnam("lp");
    const group* lpg = getgrnam("lp");
    uid_t lpUid = lp ? lp->pw_uid : 0;
    gid_t lpGid = lpg ? lpg->gr_gid : (lp ? lp->pw_gid : 0);
    (void)lpUid;
    Chown(m_sDir, 0, 0, 0755);
    for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log"}) {
        std::string p = m_sDir + "/" + sub;
        mkdir(p.c_str(), 0775);
        Chown(p, 0, lpGid, 0775);
    }
    // Narrower than the loop's 0775: the group may pass through spool but not list it, and tmp
    // gets the sticky bit, so users can delete only their own files there.
    Chown(m_sDir + "/spool", 0, lpGid, 0710);
    Chown(m_sDir + "/tmp", 0, lpGid, 01770);
    // Helper programs: the system's, plus our test backend.
    std::string bin = m_sDir + "/serverbin";
    mkdir(bin.c_str(), 0755);
    Chown(bin, 0, 0, 0755);
    if (DIR* d = opendir(kServerBin)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // "backend" must be a real folder here, not a link, or the test backend would be
            // written into the system's own folder.
            if (n == "." || n == ".." || n == "backend")
                continue;
            std::string target = std::string(kServerBin) + "/" + n;
            symlink(target.c_str(), (bin + "/" + n).c_str());
        }
        closedir(d);
    }
    std::string backends = bin + "/backend";
    mkdir(backends.c_str(), 0755);
    Chown(backends, 0, 0, 0755);
    if (DIR* d = opendir((std::string(kServerBin) + "/backend").c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n == "." || n == "..")
                continue;
            std::string target = std::string(kServerBin) + "/backend/" + n;
            symlink(target.c_str(), (backends + "/" + n).c_str());
        }
        closedir(d);
    }
    {
        std::ifstream in(PRESSLET_TEST_BACKEND);
        std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (script.empty()) {
            m_sError = std::string("test backend not found: ") + PRESSLET_TEST_BACKEND;
            return false;
        }
        // The script is copied, not linked, so that its owner and mode can be set. cupsd runs a
        // backend that others may execute as the unprivileged User, not as root.
        if (!WriteFile(backends + "/presslettest", script, 0755))
            return false;
        Chown(backends + "/presslettest", 0, 0, 0755);
    }
    WriteFile(m_sDir + "/job.txt", "Presslet integration test page\n");

    const std::string& d = m_sDir;
    std::string files = "ServerRoot " + d + "/conf\n" + "RequestRoot " + d + "/spool\n" +
                        "CacheDir " + d + "/cache\n" + "StateDir " + d + "/state\n" + "TempDir " +
                        d + "/tmp\n" + "ServerBin " + bin + "\n" + "AccessLog " + d +
                        "/log/access_log\n" + "ErrorLog " + d + "/log/error_log\n" + "PageLog " +
                        d + "/log/page_log\n" +
                        "User lp\nGroup lp\nSystemGroup root\nFileDevice Yes\n";
    // A limit of 0 means no limit on jobs, and finished jobs are kept along with their files.
    // m_sExtraConf must end in a newline, because the next section is appended directly to it.
    std::string conf = "Listen 127.0.0.1:" + std::to_string(m_nPort) + "\n" + "Listen " + d +
                       "/cups.sock\n" +
                       "LogLevel info\nBrowsing No\nWebInterface No\n"
                       "MaxJobs 0\nMaxJobsPerPrinter 0\nMaxJobsPerUser 0\n"
                       "PreserveJobHistory Yes\nPreserveJobFiles Yes\n"
                       "MaxSubscriptions 100\nMaxEvents 100\nDirtyCleanInterval 0\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" +
                       m_sExtraConf;
    // Only the queue named "secret" asks for a login; the others stay open.
    if (withAuth)
        conf += "<Location /printers/secret>\n  AuthType Basic\n  Require valid-user\n"
                "  Order allow,deny\n  Allow all\n</Location>\n";
    conf += "<Policy default>\n"
            "  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n"
            "</Policy>\n";
    // Without presets the file is left alone. It has to be in place before Launch, since cupsd
    // reads its queues at start.
    if (!m_sPrintersConf.empty() && (!WriteFile(d + "/conf/printers.conf", m_sPrintersConf, 0600) ||
                                     chown((d + "/conf/printers.conf").c_str(), 0, lpGid) != 0)) {
        m_sError = "cannot write the queues";
        return false;
    }
    if (!WriteFile(d + "/conf/cups-files.conf", files) ||
        !WriteFile(d + "/conf/cupsd.conf", conf)) {
        m_sError = "cannot write the configuration";
        return false;
    }
    return true;
}

void CTestCupsd::SetPresetQueues(const std::vector<std::string>& names, bool stopped,
                                 const std::string& opPolicy)
{
    m_sPrintersConf.clear();
    for (const std::string& n : names)
        m_sPrintersConf += "<Printer " + n + ">\nInfo " + n + "\nDeviceURI file:///dev/null\n" +
                           (stopped ? "State Stopped\nReason paused\n" : "State Idle\n") +
                           "Accepting Yes\nShared No\nJobSheets none none\nQuotaPeriod 0\n"
                           "PageLimit 0\nKLimit 0\nOpPolicy " +
                           opPolicy + "\nErrorPolicy stop-printer\n</Printer>\n";
}

// True means only that fork worked. If cupsd cannot be executed, the child exits with 127 and
// WaitReady notices.
bool CTestCupsd::Launch()
{
    std::string conf = m_sDir + "/conf/cupsd.conf";
    std::string files = m_sDir + "/conf/cups-files.conf";
    std::string log = m_sDir + "/log/stdout";
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Appending keeps the output of earlier launches when the daemon is restarted.
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // cupsd ends with the process that started it, even one that
        // crashed or was killed by a test timeout.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal will come; being adopted by
        // process 1 reveals that case.
        if (getppid() == 1)
            _exit(1);
        // With -f cupsd stays in the foreground, so m_pid is the daemon itself and can be
        // signalled and waited for.
        execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    m_pid = pid;
    return true;
}

bool CTestCupsd::WaitReady(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string sock = m_sDir + "/cups.sock";
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been reaped and its id may be reused, so it must not be signalled
            // later.
            m_pid = -1;
            std::ifstream in(m_sDir + "/log/stdout");
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            m_sError = "cupsd ended at start: " + text;
            return false;
        }
        // The cheap checks come first; lpstat, which starts a process, runs only once both port
        // and socket are there.
        if (CanConnect(m_nPort) && access(sock.c_str(), F_OK) == 0 && Run("lpstat -r") == 0) {
            // Another process may have taken the port since it was chosen;
            // then the port answers, but not for this cupsd.
            std::ifstream in(m_sDir + "/log/error_log");
            std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
            if (text.find("Address already in use") != std::string::npos) {
                m_sError = "port taken";
                return false;
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_sError = "cupsd did not answer in time";
    return false;
}

// Keeps port, folder and configuration files, so queues that cupsd has saved are there again. It
// does not look for another port.
bool CTestCupsd::Restart()
{
    StopDaemon();
    return StartDaemon();
}

// Waits until the daemon has exited, so that its port and socket are released before a new launch.
// Folder and account stay.
void CTestCupsd::StopDaemon()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
}

// Meant to follow StopDaemon: Launch overwrites m_pid, so a daemon still running would be lost
// track of.
bool CTestCupsd::StartDaemon()
{
    return Launch() && WaitReady(30000);
}

// Can be called repeatedly, as each part resets its own state. The daemon gets 10 seconds to end
// by itself before SIGKILL.
void CTestCupsd::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // 0 means still running; the child's id or an error ends the loop.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_pid = -1;
    }
    RemoveAccount();
    static const std::string kPrefix = "/tmp/presslet-cupsd-";
    // The prefix check limits rm -rf to folders made by Start. Setting PRESSLET_KEEP_CUPSD, even
    // to an empty value, keeps the folder for inspection.
    if (!m_sDir.empty() && m_sDir.compare(0, kPrefix.size(), kPrefix) == 0 &&
        !std::getenv("PRESSLET_KEEP_CUPSD")) {
        Shell("rm -rf '" + m_sDir + "'", nullptr);
        m_sDir.clear();
    }
}

// A CUPS_SERVER that starts with a slash names a local socket. The assignment covers only the
// first command in commandLine, not later ones after a pipe or semicolon.
int CTestCupsd::Run(const std::string& commandLine, std::string* output) const
{
    return Shell("CUPS_SERVER='" + m_sDir + "/cups.sock' " + commandLine, output);
}

// extra is unquoted so that it can carry several options; name is quoted and must hold no single
// quote. -E after -p enables the queue and lets it accept jobs.
bool CTestCupsd::AddFileQueue(const std::string& name, const std::string& extra)
{
    std::string out;
    bool ok = Run("lpadmin -p '" + name + "' -E -v file:///dev/null " + extra, &out) == 0;
    if (!ok)
        m_sError = out;
    return ok;
}

bool CTestCupsd::AddTestBackendQueue(const std::string& name)
{
    std::string ctl = ControlFolder(name);
    mkdir(ctl.c_str(), 0777);
    // Repeats the mode because the umask trims mkdir's, and the backend, which does not run as
    // root, needs access.
    chmod(ctl.c_str(), 0777);
    std::string out;
    bool ok = Run("lpadmin -p '" + name + "' -E -v 'presslettest:" + ctl + "'", &out) == 0;
    if (!ok)
        m_sError = out;
    return ok;
}

// Returns the job number, or 0 if lp failed or its answer had no dash. A held job stays in the
// queue until released.
int CTestCupsd::Submit(const std::string& queue, bool hold, const std::string& extra)
{
    std::string out;
    std::string cmd =
        "lp -d '" + queue + "' " + (hold ? "-H hold " : "") + extra + " '" + m_sDir + "/job.txt'";
    if (Run(cmd, &out) != 0)
        return 0;
    // Queue names may contain dashes, so the search runs backwards from " (": in "request id is
    // my-queue-17 (1 file(s))" it finds the dash before 17, and atoi stops at the space.
    auto dash = out.rfind('-', out.find(" ("));
    if (dash == std::string::npos)
        return 0;
    return std::atoi(out.c_str() + dash + 1);
}

// The port is free only at the moment of the call; nothing holds it for the caller.
int CTestCupsd::FreeLoopbackPort()
{
    return FreePort();
}

bool CTestCupsd::LoopbackAccepts(int port)
{
    return CanConnect(port);
}

} // namespace presslet::test
