// SPDX-License-Identifier: Apache-2.0
// Network browsing figures (see README.md): the time to list a server with
// 500 shared queues, through the entry points and into the tree, on the demo
// network and on a private cupsd; and the longest stall of the event loop
// while a server that does not answer is enumerated, with the enumeration on
// its worker thread and, for comparison, on the event loop's own thread.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "net/NetResource.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/ipp/IppBackend.h"
#include "platform/win32/SpoolerBackend.h"
#include "ui/controls/NetEnumTask.h"
#include "ui/controls/NetTreeCtrl.h"

using namespace presslet::spooler;

namespace {

constexpr int kQueues = 500;
constexpr int kRuns = 5;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Records the longest gap between ticks of a 5 ms timer.
class CStallMeter
{
public:
    CStallMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_maxGapNs = std::max(m_maxGapNs, now - m_lastNs);
            m_lastNs = now;
            ++m_nTicks;
        });
    }
    void Start()
    {
        m_clock.start();
        m_lastNs = 0;
        m_maxGapNs = 0;
        m_nTicks = 0;
        m_timer.start();
    }
    double Stop()
    {
        m_maxGapNs = std::max(m_maxGapNs, m_clock.nsecsElapsed() - m_lastNs);
        m_timer.stop();
        return m_maxGapNs / 1e6;
    }
    int Ticks() const { return m_nTicks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0, m_maxGapNs = 0;
    int m_nTicks = 0;
};

std::unique_ptr<CNetResource> ServerNode(const std::string& remote)
{
    auto n = std::make_unique<CNetResource>();
    n->dwScope = RESOURCE_GLOBALNET;
    n->dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    n->dwUsage = RESOURCEUSAGE_CONTAINER;
    n->lpRemoteName = remote;
    return n;
}

// A root that holds one server node, as the tree shows it.
void HoldServer(CNetResource& root, const std::string& remote)
{
    CNetResource::Children one;
    one.push_back(ServerNode(remote));
    root.Adopt(std::move(one), 0);
}

// Enumerates the server alone, then through the tree (worker, model rows).
void ListServer(const char* what, const std::string& remote)
{
    std::vector<double> enumMs, treeMs;
    std::size_t found = 0;
    for (int run = 0; run < kRuns; ++run) {
        auto node = ServerNode(remote);
        CNetResource::Children children;
        QElapsedTimer t;
        t.start();
        CNetResource::Enumerate(node.get(), 0, children);
        enumMs.push_back(t.nsecsElapsed() / 1e6);
        found = children.size();

        CNetResource root;
        HoldServer(root, remote);
        CNetTreeCtrl tree(nullptr, &root);
        tree.Model()->SetRoot(&root);
        t.restart();
        tree.ExpandNode(root.GetChildren()[0].get());
        treeMs.push_back(t.nsecsElapsed() / 1e6);
        found = std::min(
            found, static_cast<std::size_t>(tree.Model()->rowCount(tree.Model()->index(0, 0))));
    }
    std::printf("%-34s %4zu queues  enumerate %8.2f ms  into the tree %8.2f ms  (median of %d)\n",
                what, found, Median(enumMs), Median(treeMs), kRuns);
}

// A server that takes connections and never answers them.
int SilentServer(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 16);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// remoteGui: a second server like remote, for backends that remember a
// server that did not answer and then answer at once.
void Stall(const char* what, const std::string& remote, const std::string& remoteGui)
{
    CStallMeter meter;
    {
        CNetResource root;
        HoldServer(root, remote);
        CNetTreeCtrl t(nullptr, &root);
        t.Model()->SetRoot(&root);
        t.SetConnector({});
        QElapsedTimer clock;
        clock.start();
        meter.Start();
        t.ExpandNode(root.GetChildren()[0].get());
        const double stall = meter.Stop();
        std::printf("%-34s worker thread: took %7.0f ms, longest stall %6.1f ms, %d ticks\n", what,
                    clock.nsecsElapsed() / 1e6, stall, meter.Ticks());
    }
    {
        CNetResource root;
        auto node = ServerNode(remoteGui);
        QElapsedTimer clock;
        clock.start();
        meter.Start();
        // What the event loop would see were the call made on its thread.
        QTimer::singleShot(0, [&] { root.UpdateList(node.get(), 0); });
        while (clock.elapsed() < 200 || !node->IsEnumerated())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double stall = meter.Stop();
        std::printf("%-34s on the GUI thread: took %4.0f ms, longest stall %6.1f ms\n", what,
                    clock.nsecsElapsed() / 1e6, stall);
    }
}

std::string Shell(const std::string& command)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // ---- demo: one server with 500 shared queues, one that does not answer ----
    {
        std::string json = R"({ "servers": [ { "name": "BIG", "printers": [)";
        for (int i = 0; i < kQueues; ++i)
            json += (i ? "," : "") + std::string("{\"name\":\"Q") + std::to_string(i) +
                    "\",\"share\":\"q" + std::to_string(i) + "\"}";
        json +=
            R"(] }, { "name": "SLOW", "latencyMs": 3000, "printers": [ { "name": "S", "share": "s" } ] } ] })";
        demo::CScenario scenario;
        std::string error;
        demo::CScenario::FromJson(json, "bench", scenario, error);
        auto net = std::make_shared<demo::CDemoNetwork>();
        net->Load(scenario);
        SetActiveBackend(std::make_unique<demo::CDemoBackend>(net));
        ListServer("demo, \\\\BIG", "\\\\BIG");
        Stall("demo, \\\\SLOW (answers after 3 s)", "\\\\SLOW", "\\\\SLOW");
        CNetEnumTask::JoinAll();
        ResetActiveBackend();
    }

    // ---- ipp: a private cupsd with 500 shared queues; a silent server ----
    if (geteuid() == 0 && (argc < 2 || std::string(argv[1]) != "--demo-only")) {
        char tmpl[] = "/tmp/presslet-bench-browse-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        const std::string fixture = std::string("sh ") + PRESSLET_BROWSE_FIXTURE;
        setenv("PRESSLET_OWNER_PID", std::to_string(getpid()).c_str(), 1);
        int freePort = 0;
        close(SilentServer(freePort)); // a port nothing listens on now
        std::string out = Shell("PRESSLET_FIXTURE_PORT=" + std::to_string(freePort) + " " +
                                fixture + " cupsd " + dir + " plain");
        std::ifstream portFile(dir + "/port");
        int port = 0;
        portFile >> port;
        const std::string sock = dir + "/cups/cups.sock";
        QElapsedTimer made;
        made.start();
        for (int i = 0; i < kQueues; ++i)
            Shell("lpadmin -h " + sock + " -p q" + std::to_string(i) +
                  " -E -v file:///dev/null -o printer-is-shared=true");
        std::printf("(made %d queues on a private cupsd in %.0f s)\n", kQueues,
                    made.elapsed() / 1000.0);
        SetActiveBackend(std::make_unique<ipp::CIppBackend>());
        ListServer("ipp, private cupsd", "\\\\127.0.0.1:" + std::to_string(port));
        int silent = 0, silent2 = 0;
        const int fd = SilentServer(silent);
        const int fd2 = SilentServer(silent2);
        Stall("ipp, a server that never answers", "\\\\127.0.0.1:" + std::to_string(silent),
              "\\\\127.0.0.1:" + std::to_string(silent2));
        close(fd2);
        CNetEnumTask::JoinAll();
        ResetActiveBackend();
        close(fd);
        Shell(fixture + " stop " + dir);
    }
    return 0;
}
