// SPDX-License-Identifier: Apache-2.0
// Browsing the ipp backend's network against private cupsds: servers named
// in the settings with their shared queues, a server that asks for
// credentials, copies of a printer installed on its server, and DNS-SD
// discovery of a cupsd that shares its queues. The whole test process moves
// into a private network and mount namespace first (root), so that its
// DNS-SD daemon and cupsds are seen by nothing else on the machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/PrinterCopies.h"
#include "net/NetResource.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/spooler/ipp/IppBrowse.h"
#include "platform/win32/MprServers.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "platform/win32/WinSpool.h"

using namespace presslet::spooler;
using presslet::spooler::ipp::CIppBackend;

namespace {

// Filled in once by PrivateNetEnvironment before the first test; empty means the move succeeded.
// Only the DNS-SD test depends on it, the others also run on the ordinary loopback.
std::string g_sNoPrivateNet; // why the process is not in a private network

// Line ends at the end of the file are cut off, so a port file holding "6310\n" gives "6310". A
// file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Returns the exit status of the command, or -1 if it could not be started or did not exit
// normally, for instance when a signal ended it. Error output is caught together with the normal
// output, so that a failed start can be explained by its text.
int Shell(const std::string& command, std::string* output = nullptr)
{
    std::string cmd = command + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    std::string out;
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    const int status = pclose(p);
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A new network namespace starts with its loopback interface down, and the servers here live on
// 127.0.0.1. The socket carries no data, it is only the handle that the ioctl calls need.
bool LoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first and written back with two bits added, so the others keep their
    // values.
    bool ok = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
    ok = ok && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    close(fd);
    return ok;
}

// Private network and mounts for this process and all it starts; a fresh
// /run so that the DNS-SD daemon's fixed pid and socket paths are ours.
std::string EnterPrivateNetwork()
{
    if (geteuid() != 0)
        return "not root";
    // This moves the calling thread; threads and child processes started later are born inside. It
    // therefore has to happen before any daemon is started.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    // A new mount namespace may still share mount events with the one it was copied from. Unless
    // everything is made private first, the tmpfs below could appear over /run on the whole
    // machine.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    if (mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0)
        return std::string("tmpfs on /run: ") + std::strerror(errno);
    mkdir("/run/avahi-daemon", 0755);
    if (!LoopbackUp())
        return std::string("loopback: ") + std::strerror(errno);
    return std::string();
}

// Runs before the first test and after the last. It moves the process into its private network and
// gives it a registry folder of its own, which is deleted at the end.
class PrivateNetEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_sNoPrivateNet = EnterPrivateNetwork();
        setenv("PRESSLET_OWNER_PID", std::to_string(getpid()).c_str(), 1);
        char tmpl[] = "/tmp/presslet-browse-reg-XXXXXX";
        if (mkdtemp(tmpl)) {
            m_sReg = tmpl;
            setenv("PRESSLET_CONFIG_DIR", m_sReg.c_str(), 1);
            presslet::win32::ResetRegistry();
        }
    }
    void TearDown() override
    {
        // The registry is reset while its folder still exists, and only then is the folder
        // removed. The error code keeps a failed removal from throwing.
        presslet::win32::ResetRegistry();
        std::error_code ec;
        if (!m_sReg.empty())
            std::filesystem::remove_all(m_sReg, ec);
    }

private:
    std::string m_sReg;
};

// The initializer registers the environment before main runs, and GoogleTest owns and deletes the
// object. The variable exists only for that effect.
[[maybe_unused]] const auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new PrivateNetEnvironment);

// Daemons of the fixture script, in a folder of their own.
class CFixture
{
public:
    CFixture()
    {
        char tmpl[] = "/tmp/presslet-browse-XXXXXX";
        if (mkdtemp(tmpl))
            m_sDir = tmpl;
    }
    // Stopping in the destructor means that the daemons also end when an assertion leaves the test
    // early.
    ~CFixture()
    {
        if (!m_sDir.empty())
            Shell(Script() + " stop " + m_sDir);
    }
    static std::string Script() { return std::string("sh ") + PRESSLET_BROWSE_FIXTURE; }
    // what: "bus", or "cupsd MODE".
    bool Start(const std::string& what, std::string& why)
    {
        // The folder goes between the two words of what: "cupsd plain" becomes "cupsd", the
        // folder, then " plain", where mode has kept its leading space. "bus" has no space, so it
        // is passed whole and mode stays empty.
        const std::size_t space = what.find(' ');
        const std::string mode = space == std::string::npos ? "" : what.substr(space);
        // Written in front of the command, the variable is set for this one run of the script and
        // not for the test process.
        const std::string port = "PRESSLET_FIXTURE_PORT=" + std::to_string(FreePort()) + " ";
        return Shell(port + Script() + " " + what.substr(0, space) + " " + m_sDir + mode, &why) ==
               0;
    }
    // A loopback port nothing listens on just now.
    static int FreePort()
    {
        // The address is bound with port 0, which makes the kernel choose a free port, and
        // getsockname tells which one. The socket is closed again so that the daemon can bind it.
        // A failure gives 0.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0)
            close(fd);
        return port;
    }
    // Read from the folder at each call and not remembered from Start; 0 if there is no such file
    // or it holds no number.
    int Port() const { return std::atoi(Slurp(m_sDir + "/port").c_str()); }
    std::string Server() const { return "127.0.0.1:" + std::to_string(Port()); }
    std::string User() const { return Slurp(m_sDir + "/user"); }
    std::string Password() const { return Slurp(m_sDir + "/password"); }
    std::string Socket() const { return m_sDir + "/cups/cups.sock"; }
    // After -p, the -E option enables the queue and lets it accept jobs. The device is /dev/null,
    // so nothing is printed. A test that needs a driver description passes a model other than raw.
    bool AddQueue(const std::string& name, bool shared, const std::string& model = "raw")
    {
        std::string out;
        const std::string cmd = "lpadmin -h " + Socket() + " -p " + name +
                                " -E -v file:///dev/null -m " + model +
                                " -o printer-is-shared=" + (shared ? "true" : "false");
        return Shell(cmd, &out) == 0;
    }
    // The exit status is not looked at: an error text comes back like any other output and shows
    // up in the caller's comparison.
    std::string Lpstat(const std::string& args) const
    {
        std::string out;
        Shell("lpstat -h " + Socket() + " " + args, &out);
        return out;
    }
    const std::string& Dir() const { return m_sDir; }

private:
    std::string m_sDir;
};

// An empty string means the tests can run; anything else is the reason SetUp gives for skipping.
std::string Unavailable()
{
    if (geteuid() != 0)
        return "a private cupsd needs root";
    if (access("/usr/sbin/cupsd", X_OK) != 0 || access("/usr/sbin/lpadmin", X_OK) != 0)
        return "cupsd and lpadmin are not installed";
    return std::string();
}

// The names of a node's shown children, after enumerating it.
std::vector<std::string> Names(CNetResource& root, CNetResource* node, DWORD* pError = nullptr)
{
    // A null node stands for the root itself, which is the only level listed with the flag for the
    // local entry.
    root.UpdateList(node, node ? 0 : CNetResource::kAddLocal);
    CNetResource* of = node ? node : &root;
    // The error is taken from the node just listed, so a caller can tell a server without shares
    // from one that refused.
    if (pError)
        *pError = of->m_dwLastError;
    std::vector<std::string> out;
    // An entry without a remote name is represented by its display text.
    for (const auto& c : of->GetChildren())
        out.push_back(c->lpRemoteName ? *c->lpRemoteName : c->DisplayText());
    return out;
}

// Looks only at children already listed and never asks the network, so Names must have run on the
// node before. The pointer is borrowed from the node's list and is good only while that list holds
// the child; null means not found.
CNetResource* Child(CNetResource* node, const std::string& remote)
{
    for (const auto& c : node->GetChildren())
        if (c->lpRemoteName && *c->lpRemoteName == remote)
            return c.get();
    return nullptr;
}

// Each test begins without an active backend, without named servers and with a DNS-SD source that
// finds nothing. Tests set up their daemons and server names first, then call UseIpp and walk down
// the tree with Names and Child.
class BrowseIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::string why = Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        ResetActiveBackend();
        // The DNS-SD answer is given, empty, unless a test asks the daemon.
        ipp::SetDnssdSource([](std::vector<ipp::DnssdService>& out) {
            out.clear();
            return DWORD(0);
        });
        // The tests compare whole lists, so a server name left by an earlier test would make them
        // fail.
        for (const auto& s : presslet::win32::NamedServers())
            presslet::win32::RemoveNamedServer(s);
    }
    void TearDown() override
    {
        ResetActiveBackend();
        ipp::SetDnssdSource(nullptr);
    }
    // The active backend slot takes ownership; the returned pointer is good only until the backend
    // is replaced or reset.
    CIppBackend* UseIpp()
    {
        auto backend = std::make_unique<CIppBackend>();
        CIppBackend* raw = backend.get();
        SetActiveBackend(std::move(backend));
        return raw;
    }
    // Listing the root comes first because Child sees only what has been listed. The result is
    // null if the entry is absent, which callers assert.
    CNetResource* Network(CNetResource& root)
    {
        auto top = Names(root, nullptr);
        EXPECT_EQ(top, (std::vector<std::string>{"IPP Network", "Local"}));
        return Child(&root, "IPP Network");
    }
};

TEST_F(BrowseIntegration, NamedServersAreListedWithTheirSharedQueues)
{
    CFixture one, two;
    std::string why;
    ASSERT_TRUE(one.Start("cupsd plain", why)) << why;
    ASSERT_TRUE(two.Start("cupsd plain", why)) << why;
    ASSERT_TRUE(one.AddQueue("front", true));
    ASSERT_TRUE(one.AddQueue("back", false));
    ASSERT_TRUE(two.AddQueue("plotter", true));
    // One server is named bare and the other with leading backslashes; both must be listed in the
    // same form, in the order they were added.
    ASSERT_EQ(presslet::win32::AddNamedServer(one.Server()), 0u);
    ASSERT_EQ(presslet::win32::AddNamedServer("\\\\" + two.Server()), 0u);
    UseIpp();

    CNetResource root;
    CNetResource* network = Network(root);
    ASSERT_TRUE(network);
    const auto servers = Names(root, network);
    ASSERT_EQ(servers, (std::vector<std::string>{"\\\\" + one.Server(), "\\\\" + two.Server()}));
    CNetResource* s1 = Child(network, "\\\\" + one.Server());
    EXPECT_EQ(s1->dwDisplayType, RESOURCEDISPLAYTYPE_SERVER);
    // "back" was made unshared, so the exact comparison also proves that it is left out.
    EXPECT_EQ(Names(root, s1), std::vector<std::string>{"\\\\" + one.Server() + "\\front"});
    EXPECT_EQ(Names(root, Child(network, "\\\\" + two.Server())),
              std::vector<std::string>{"\\\\" + two.Server() + "\\plotter"});
    // The printer a share stands for opens by that name.
    HANDLE h = nullptr;
    std::string name = "\\\\" + one.Server() + "\\front";
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr));
    ClosePrinter(h);
}

TEST_F(BrowseIntegration, AServerThatAsksForCredentialsIsListedAfterThem)
{
    CFixture fx;
    std::string why;
    ASSERT_TRUE(fx.Start("cupsd auth", why)) << why;
    ASSERT_TRUE(fx.AddQueue("vault", true));
    ASSERT_EQ(presslet::win32::AddNamedServer(fx.Server()), 0u);
    UseIpp();

    CNetResource root;
    CNetResource* network = Network(root);
    Names(root, network);
    CNetResource* server = Child(network, "\\\\" + fx.Server());
    ASSERT_TRUE(server);
    DWORD e = 0;
    // The server itself stays in the network list; only listing its shares fails, with an empty
    // list and the error on its node.
    EXPECT_TRUE(Names(root, server, &e).empty());
    EXPECT_EQ(e, ERROR_ACCESS_DENIED);

    NETRESOURCEA nr{};
    std::string remote = "\\\\" + fx.Server();
    nr.lpRemoteName = remote.data();
    // This call takes the password before the user name. The same server node is then listed
    // again, with no new backend or tree.
    ASSERT_EQ(WNetAddConnection2A(&nr, fx.Password().c_str(), fx.User().c_str(), 0), 0u);
    EXPECT_EQ(Names(root, server, &e), std::vector<std::string>{remote + "\\vault"});
    EXPECT_EQ(e, 0u);
}

TEST_F(BrowseIntegration, InstallCopyMakesQueuesOnTheSourceServer)
{
    CFixture fx;
    std::string why;
    ASSERT_TRUE(fx.Start("cupsd plain", why)) << why;
    ASSERT_TRUE(fx.AddQueue("Laser", true, "drv:///sample.drv/generic.ppd"));
    UseIpp();
    std::string name = "\\\\" + fx.Server() + "\\Laser";
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterA(name.data(), &h, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and only reports the size needed; the second fills a buffer of
    // that size.
    GetPrinterA(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buf(needed);
    ASSERT_TRUE(GetPrinterA(h, 2, buf.data(), needed, &needed));
    ClosePrinter(h);
    // The structure and the strings it points to lie inside buf, so buf has to outlive both
    // Install calls below. The printer handle is no longer needed.
    const auto& source = *reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());

    std::vector<std::string> shortcuts;
    std::string message;
    // Two copies of "Laser" are numbered from 0, giving Laser_0 and Laser_1, which is why Laser_2
    // must not exist. The callback collects one shortcut target for each queue made.
    ASSERT_EQ(CPrinterCopies::Install(
                  source, "Laser", "LaserS", 2,
                  [&](const std::string& s) { shortcuts.push_back(s); }, message),
              0u)
        << message;
    const std::string server = "\\\\" + fx.Server();
    // CUPS shares a queue under its own name: the shortcuts name the queues.
    EXPECT_EQ(shortcuts, (std::vector<std::string>{server + "\\Laser_0", server + "\\Laser_1"}));
    const std::string v = fx.Lpstat("-v");
    EXPECT_NE(v.find("device for Laser_0: "), std::string::npos) << v;
    EXPECT_NE(v.find("device for Laser_1: "), std::string::npos) << v;
    EXPECT_EQ(v.find("device for Laser_2"), std::string::npos) << v;
    // The same driver description, and shared.
    CNetResource root;
    // A node filled in by hand is enough to list a server: its type and remote name are set, and
    // the network above it is not walked.
    CNetResource srv;
    srv.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    srv.lpRemoteName = server;
    const auto shares = Names(root, &srv);
    EXPECT_NE(std::find(shares.begin(), shares.end(), server + "\\Laser_1"), shares.end());

    // One more under a name that is taken: the system's text, nothing added.
    shortcuts.clear();
    // A single copy takes the name as given, without a number, so "Laser_0" collides with the
    // queue made above. ERROR_PRINTER_ALREADY_EXISTS is 1802, the 0x70A in the message.
    EXPECT_EQ(CPrinterCopies::Install(
                  source, "Laser_0", "", 1, [&](const std::string& s) { shortcuts.push_back(s); },
                  message),
              ERROR_PRINTER_ALREADY_EXISTS);
    EXPECT_EQ(message.rfind("ERROR(0x70A): ", 0), 0u) << message;
    EXPECT_NE(message.find("(Laser_0)"), std::string::npos) << message;
    EXPECT_TRUE(shortcuts.empty());
}

TEST_F(BrowseIntegration, DnssdFindsACupsdThatSharesItsQueues)
{
    if (!g_sNoPrivateNet.empty())
        GTEST_SKIP() << "no private network for a DNS-SD daemon (" << g_sNoPrivateNet
                     << "); the grouping is tested on a recorded answer";
    // Declared before the cupsd fixture and so destroyed after it: the bus outlives the server
    // that announces itself there.
    CFixture bus;
    std::string why;
    ASSERT_TRUE(bus.Start("bus", why)) << why;
    // Set before cupsd starts, because a child process inherits the environment as it is at that
    // moment. This process browses through the same bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + bus.Dir() + "/system_bus_socket").c_str(), 1);
    CFixture fx;
    ASSERT_TRUE(fx.Start("cupsd dnssd", why)) << why;
    ASSERT_TRUE(fx.AddQueue("presslet_shared", true, "drv:///sample.drv/generic.ppd"));

    // cupsd announces its queues a moment after they are made.
    std::vector<ipp::DnssdServer> servers;
    // At most 40 rounds; the pauses between them add up to 10 seconds, on top of the time spent
    // browsing. The port picks out the server of this test.
    for (int i = 0; i < 40 && servers.empty(); ++i) {
        std::vector<ipp::DnssdService> services;
        std::string error;
        ASSERT_EQ(ipp::BrowseDnssd(3000, services, &error), 0u) << error;
        for (auto& s : ipp::GroupDnssdServers(services))
            if (s.nPort == fx.Port())
                servers.push_back(s);
        if (servers.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_TRUE(servers[0].bCups);
    EXPECT_EQ(servers[0].sDomain, "local");
    EXPECT_EQ(servers[0].sAddress, "127.0.0.1");
    EXPECT_EQ(servers[0].resources, std::vector<std::string>{"presslet_shared"});

    // Through the entry points: the network, its domain, the server, the queue.
    ipp::SetDnssdSource(nullptr);
    UseIpp();
    CNetResource root;
    CNetResource* network = Network(root);
    ASSERT_TRUE(network);
    // With no named servers, the network holds just the domain found by DNS-SD, and the server
    // appears one level further down.
    EXPECT_EQ(Names(root, network), std::vector<std::string>{"local"});
    CNetResource* domain = Child(network, "local");
    ASSERT_TRUE(domain);
    EXPECT_EQ(domain->dwDisplayType, RESOURCEDISPLAYTYPE_DOMAIN);
    const std::string server = "\\\\" + fx.Server();
    EXPECT_EQ(Names(root, domain), std::vector<std::string>{server});
    EXPECT_EQ(Names(root, Child(domain, server)),
              std::vector<std::string>{server + "\\presslet_shared"});
    // The socket behind this address belongs to the bus fixture, which ends with the test.
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

} // namespace
