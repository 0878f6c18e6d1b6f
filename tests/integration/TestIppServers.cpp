// SPDX-License-Identifier: Apache-2.0
#include "tests/integration/TestIppServers.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/integration/TestCupsd.h"

namespace presslet::test {

namespace {

constexpr auto kStartBound = std::chrono::seconds(30);

template <class F> bool WaitFor(F f, std::chrono::milliseconds bound = kStartBound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string MakeFolder(const char* prefix, mode_t mode)
{
    std::string tmpl = std::string("/tmp/") + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::string();
    chmod(buf.data(), mode);
    return buf.data();
}

void RemoveFolder(std::string& dir, const char* prefix)
{
    const std::string p = std::string("/tmp/") + prefix;
    if (!dir.empty() && dir.compare(0, p.size(), p) == 0 && !std::getenv("PRESSLET_KEEP_CUPSD"))
        std::system(("rm -rf '" + dir + "'").c_str());
    dir.clear();
}

// In the child: drop to asUser when root, set env, run args.
[[noreturn]] void ExecChild(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& asUser)
{
    for (const std::string& e : env)
        putenv(strdup(e.c_str()));
    if (!asUser.empty() && geteuid() == 0) {
        const passwd* pw = getpwnam(asUser.c_str());
        if (!pw || setgroups(0, nullptr) != 0 || setgid(pw->pw_gid) != 0 || setuid(pw->pw_uid) != 0)
            _exit(126);
        // A change of user clears the parent-death signal: it is set again.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

} // namespace

namespace {

int SubmitOnce(const std::string& printerUri, const std::string& format, bool hold,
               std::string* error, bool* busy)
{
    char scheme[16], user[64], host[256], resource[1024];
    int port = 0;
    if (httpSeparateURI(HTTP_URI_CODING_ALL, printerUri.c_str(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK) {
        if (error)
            *error = "bad URI " + printerUri;
        return 0;
    }
    http_t* http = httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                10000, nullptr);
    if (!http) {
        if (error)
            *error = "cannot connect to " + printerUri;
        return 0;
    }
    ipp_t* req = ippNewRequest(IPP_OP_PRINT_JOB);
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.c_str());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "presslet-test");
    ippAddString(req, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                 format.c_str());
    if (hold)
        ippAddString(req, IPP_TAG_JOB, IPP_TAG_KEYWORD, "job-hold-until", nullptr, "indefinite");
    // A label's worth of ZPL; no server here reads what it prints.
    char path[] = "/tmp/presslet-job-XXXXXX";
    const int fd = mkstemp(path);
    static const char kData[] = "^XA^FO20,20^A0N,30,30^FDPresslet^FS^XZ\n";
    const bool written = fd >= 0 && write(fd, kData, sizeof kData - 1) == sizeof kData - 1;
    if (fd >= 0)
        close(fd);
    ipp_t* resp = nullptr;
    if (written)
        resp = cupsDoFileRequest(http, req, resource, path); // frees req
    else
        ippDelete(req);
    unlink(path);
    int id = 0;
    if (resp && ippGetStatusCode(resp) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (ipp_attribute_t* a = ippFindAttribute(resp, "job-id", IPP_TAG_INTEGER))
            id = ippGetInteger(a, 0);
    }
    *busy = cupsLastError() == IPP_STATUS_ERROR_BUSY;
    if (id == 0 && error)
        *error = std::string("Print-Job refused: ") + cupsLastErrorString();
    ippDelete(resp);
    httpClose(http);
    return id;
}

} // namespace

int SubmitIppJob(const std::string& printerUri, const std::string& format, bool hold,
                 std::string* error)
{
    // A printer that takes one job at a time says it is busy meanwhile:
    // the job waits its turn here.
    int id = 0;
    bool busy = false;
    WaitFor([&] {
        id = SubmitOnce(printerUri, format, hold, error, &busy);
        return id != 0 || !busy;
    });
    return id;
}

// ---------------------------------------------------------------------------

pid_t CFixtureProcesses::Spawn(const std::vector<std::string>& args, const std::string& logPath,
                               const std::vector<std::string>& env, const std::string& asUser,
                               bool privateRun)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // The servers end with the test program, even one killed by a timeout.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (privateRun && unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") == 0)
            mkdir("/run/avahi-daemon", 0755);
        ExecChild(args, env, asUser);
    }
    if (pid > 0)
        m_pids.push_back(pid);
    return pid;
}

int CFixtureProcesses::RunToEnd(const std::vector<std::string>& args,
                                const std::vector<std::string>& env, const std::string& asUser,
                                std::string* output)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        ExecChild(args, env, asUser);
    }
    close(pipeFds[1]);
    std::string text;
    char buf[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    if (output)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool CFixtureProcesses::Ended(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

void CFixtureProcesses::StopAll(std::chrono::milliseconds grace)
{
    for (auto it = m_pids.rbegin(); it != m_pids.rend(); ++it) {
        const pid_t pid = *it;
        kill(pid, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + grace;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    m_pids.clear();
}

// ---------------------------------------------------------------------------

namespace {
constexpr const char* kEve = "/usr/sbin/ippeveprinter";
constexpr const char* kAvahi = "/usr/sbin/avahi-daemon";
constexpr const char* kBus = "/usr/bin/dbus-daemon";
constexpr const char* kLprint = "/usr/bin/lprint";
constexpr const char* kEvePrefix = "presslet-eve-";
constexpr const char* kLprintPrefix = "presslet-lprint-";
} // namespace

std::string CTestEvePrinter::Unavailable()
{
    for (const char* tool : {kEve, kAvahi, kBus})
        if (access(tool, X_OK) != 0)
            return std::string(tool) + " is not installed";
    // avahi-daemon needs a /run of its own beside the machine's.
    if (geteuid() != 0)
        return "ippeveprinter's private avahi-daemon needs root";
    return std::string();
}

bool CTestEvePrinter::Start(const std::string& name)
{
    m_sError = Unavailable();
    if (!m_sError.empty())
        return false;
    m_sName = name;
    m_sDir = MakeFolder(kEvePrefix, 0755);
    if (m_sDir.empty()) {
        m_sError = "no folder";
        return false;
    }
    const std::string bus = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + m_sDir + "/bus";
    std::ofstream(m_sDir + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>unix:path="
        << m_sDir
        << "/bus</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow user=\"*\"/><allow own=\"*\"/>"
           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
           "</policy></busconfig>\n";
    std::ofstream(m_sDir + "/avahi.conf")
        << "[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\nenable-dbus=yes\n"
           "[wide-area]\nenable-wide-area=no\n[publish]\npublish-hinfo=no\n"
           "publish-workstation=no\n";
    m_procs.Spawn({kBus, "--config-file=" + m_sDir + "/bus.conf", "--nofork", "--nopidfile"},
                  m_sDir + "/bus.log", {});
    if (!WaitFor([&] { return access((m_sDir + "/bus").c_str(), F_OK) == 0; })) {
        m_sError = "dbus-daemon did not start: " + Slurp(m_sDir + "/bus.log");
        return false;
    }
    m_procs.Spawn(
        {kAvahi, "-f", m_sDir + "/avahi.conf", "--no-drop-root", "--no-chroot", "--no-rlimits"},
        m_sDir + "/avahi.log", {bus}, {}, true);
    if (!WaitFor([&] {
            return Slurp(m_sDir + "/avahi.log").find("Server startup complete") !=
                   std::string::npos;
        })) {
        m_sError = "avahi-daemon did not start: " + Slurp(m_sDir + "/avahi.log");
        return false;
    }
    m_nPort = CTestCupsd::FreeLoopbackPort();
    mkdir((m_sDir + "/spool").c_str(), 0755);
    mkdir((m_sDir + "/ssl").c_str(), 0700);
    // Each job "prints" for five seconds (a shell that waits), long enough
    // for a test to watch it; it takes one job at a time, and a cancel
    // waits for the print to end. -k keeps the job's file.
    const std::string print = m_sDir + "/print.sh";
    std::ofstream(print) << "#!/bin/sh\nexec sleep 5\n";
    chmod(print.c_str(), 0755);
    const pid_t eve =
        m_procs.Spawn({kEve, "-r", "off", "-n", "localhost", "-p", std::to_string(m_nPort), "-d",
                       m_sDir + "/spool", "-K", m_sDir + "/ssl", "-k", "-c", print, "-f",
                       "application/pdf,image/pwg-raster,image/jpeg", "-m", "Presslet Eve", name},
                      m_sDir + "/eve.log", {bus});
    if (!WaitFor([&] { return CTestCupsd::LoopbackAccepts(m_nPort) || m_procs.Ended(eve); }) ||
        !CTestCupsd::LoopbackAccepts(m_nPort)) {
        m_sError = "ippeveprinter did not start: " + Log();
        return false;
    }
    return true;
}

void CTestEvePrinter::Stop()
{
    m_procs.StopAll();
    RemoveFolder(m_sDir, kEvePrefix);
}

std::string CTestEvePrinter::Server() const
{
    return "127.0.0.1:" + std::to_string(m_nPort);
}

std::string CTestEvePrinter::Uri() const
{
    return "ipp://" + Server() + "/ipp/print";
}

std::string CTestEvePrinter::Log() const
{
    return Slurp(m_sDir + "/eve.log");
}

// ---------------------------------------------------------------------------

std::string CTestLprint::Unavailable()
{
    if (access(kLprint, X_OK) != 0)
        return std::string(kLprint) + " is not installed (Debian package lprint)";
    if (geteuid() == 0 && !getpwnam("lp"))
        return "no account lp to run lprint as";
    return std::string();
}

std::vector<std::string> CTestLprint::Env() const
{
    // lprint keeps its state file (~/.lprint.conf) and its socket
    // (TMPDIR) by these; never the system's /var/lib and /run.
    return {"HOME=" + m_sDir, "TMPDIR=" + m_sDir, "XDG_RUNTIME_DIR=" + m_sDir};
}

bool CTestLprint::Start()
{
    m_sError = Unavailable();
    if (!m_sError.empty())
        return false;
    m_sUser = geteuid() == 0 ? "lp" : "";
    m_sDir = MakeFolder(kLprintPrefix, 0777);
    if (m_sDir.empty()) {
        m_sError = "no folder";
        return false;
    }
    m_nPort = CTestCupsd::FreeLoopbackPort();
    m_pid = m_procs.Spawn({kLprint, "server", "-o", "server-port=" + std::to_string(m_nPort), "-o",
                           "listen-hostname=127.0.0.1", "-o", "log-file=" + m_sDir + "/log", "-o",
                           "log-level=info"},
                          m_sDir + "/stdout", Env(), m_sUser);
    if (!WaitFor([&] { return CTestCupsd::LoopbackAccepts(m_nPort) || m_procs.Ended(m_pid); }) ||
        !CTestCupsd::LoopbackAccepts(m_nPort)) {
        m_sError = "lprint did not start: " + Log();
        return false;
    }
    return true;
}

bool CTestLprint::AddPrinter(const std::string& name)
{
    std::string out;
    // lprint add reaches the server over the socket in TMPDIR.
    const int rc = CFixtureProcesses::RunToEnd(
        {kLprint, "add", "-d", name, "-v", "file:///dev/null", "-m", "zpl_2inch-203dpi-dt"}, Env(),
        m_sUser, &out);
    if (rc != 0)
        m_sError = "lprint add " + name + ": " + out;
    return rc == 0;
}

void CTestLprint::Stop()
{
    // lprint sits on SIGTERM for seconds; its state is thrown away anyway.
    m_procs.StopAll(std::chrono::milliseconds(300));
    m_pid = -1;
    RemoveFolder(m_sDir, kLprintPrefix);
}

std::string CTestLprint::Server() const
{
    return "127.0.0.1:" + std::to_string(m_nPort);
}

std::string CTestLprint::Uri(const std::string& name) const
{
    std::string path = name;
    for (char& c : path)
        if (c == ' ')
            c = '_';
    return "ipp://" + Server() + "/ipp/print/" + path;
}

std::string CTestLprint::Log() const
{
    return Slurp(m_sDir + "/stdout") + Slurp(m_sDir + "/log");
}

} // namespace presslet::test
