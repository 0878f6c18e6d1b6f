// SPDX-License-Identifier: Apache-2.0
// Cold start of the window: a demo network of 2 000 printers on five
// servers with 20 000 jobs, a workspace of 20 folders of 100 printers, the
// first folder selected from the last run. Each run is a fresh process
// (times count from its exec): the first painted frame, the folder tree
// filled with every printer, HINT_INIT_FINISHED (every printer opened and
// watched), and the resident memory after start-up. Beside it, on the same
// network, presslet --list (every printer and job read once), what an
// administrator would run instead. Each on all cores and pinned to two.
//
//   window_coldstart [runs]
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "app/Resource.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "bench/window/WindowBench.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/win32/Registry.h"
#include "ui/MainFrm.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobListView.h"
#include "ui/tree/WatchTreeView.h"

namespace {

// 5 * 400 gives 2 000 printers, times 10 jobs gives 20 000 jobs, and 2 000 / 20 gives 100 printers
// a folder. The child waits for that printer total in the tree, so the written files and the wait
// stay in step through these constants.
constexpr int kServers = 5;
constexpr int kPrintersPerServer = 400;
constexpr int kJobsPerPrinter = 10;
constexpr int kFolders = 20;

using presslet::bench::window::SinceExec;

// The kernel writes a line such as "VmRSS:   51200 kB"; six characters are skipped, and atol
// passes over the blanks and stops at the unit, giving 51200. The result is -1 when no such line
// is found.
long RssKb()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Server 0 is the local one in network.json and its printers go by their bare names: (0, 7) gives
// Q0-7, while (3, 7) gives \\SRV3\Q3-7. The pattern has to match the names WriteFiles() puts into
// the network.
std::string PrinterName(int server, int i)
{
    const std::string name = "Q" + std::to_string(server) + "-" + std::to_string(i);
    return server == 0 ? name : "\\\\SRV" + std::to_string(server) + "\\" + name;
}

void WriteFiles(const std::string& dir)
{
    // The JSON is put together by hand. Each separator is written before an element unless it is
    // the first, so no list ends in a trailing comma, which JSON does not allow.
    std::ofstream sc(dir + "/network.json");
    sc << "{ \"network\": \"Bench\", \"servers\": [\n";
    for (int s = 0; s < kServers; ++s) {
        sc << (s ? ",\n" : "") << "{ "
           << (s == 0 ? "\"local\": true" : "\"name\": \"SRV" + std::to_string(s) + "\"")
           << ", \"printers\": [\n";
        for (int p = 0; p < kPrintersPerServer; ++p) {
            sc << (p ? ",\n" : "") << "{ \"name\": \"Q" << s << "-" << p << "\", \"jobs\": [";
            for (int j = 0; j < kJobsPerPrinter; ++j)
                sc << (j ? ", " : "") << "{ \"document\": \"Doc " << j << "\", \"user\": \"u" << j
                   << "\", \"pages\": 3, \"size\": 20480, \"minutesAgo\": " << j << " }";
            sc << "] }";
        }
        sc << "] }";
    }
    sc << "] }\n";
    // Folder f holds every 20th printer from f on, across the servers.
    std::ofstream g(dir + "/workspace.ini", std::ios::binary);
    // k % 5 picks the server and k / 5 the printer on it. For folder 0, k runs 0, 20, 40 and gives
    // Q0-0, Q0-4, Q0-8; for folder 1 it runs 1, 21, 41 and gives \\SRV1\Q1-0, \\SRV1\Q1-4,
    // \\SRV1\Q1-8.
    const int total = kServers * kPrintersPerServer;
    for (int f = 0; f < kFolders; ++f) {
        g << "[F" << (f < 10 ? "0" : "") << f << "]\r\n";
        for (int k = f; k < total; k += kFolders)
            g << PrinterName(k % kServers, k / kServers) << "\r\n";
    }
}

// Sees the first paint of the main window and the end of start-up.
class CProbe : public QObject, public CView
{
public:
    // The filter runs before the frame handles the event, so the time marks the start of the first
    // paint. Returning false lets the event go on to the frame; true would leave the window
    // unpainted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && tPaint < 0)
            tPaint = SinceExec();
        return false;
    }
    // The hint comes through the document, which is why the probe is also a view. The test on
    // tInit keeps a repeated hint from moving the time or starting a second exit timer.
    void OnUpdate(CView*, LPARAM lHint, void*) override
    {
        if (lHint == HINT_INIT_FINISHED && tInit < 0) {
            tInit = SinceExec();
            // Let the tree's re-sort and the job list's reload run first.
            QTimer::singleShot(500, qApp, []() { QApplication::exit(0); });
        }
    }
    // -1 stands for "not seen yet" and is also what gets printed if the event never came.
    double tPaint = -1, tInit = -1;
};

// Adds up the folders' lists, so a printer in two folders would count twice. The workspace puts
// each printer into one folder, which makes the sum comparable with the 2 000 expected.
int TreePrinters(CMainFrame* f)
{
    auto* tree = dynamic_cast<CWatchTreeView*>(f->MainView()->PrinterList()->TreeWidget());
    int n = 0;
    for (const auto& [folder, printers] : tree->m_mapFolderPrinters)
        n += static_cast<int>(printers.size());
    return n;
}

// One start of the window in this (fresh) process.
int RunWindowChild(int argc, char** argv, const std::string& dir)
{
    // The backend is chosen before the application starts, as start-up opens the workspace's
    // printers through it. On an error nothing reaches standard output, which the parent takes as
    // a failed run.
    if (std::string e = presslet::spooler::SelectBackend("demo", dir + "/network.json");
        !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    CProbe probe;
    double tTree = -1;
    {
        // The inner scope destroys theApp while the probe and the QApplication still exist.
        CTolvApp theApp;
        theApp.m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
        theApp.m_cmdInfo.m_strFileName = dir + "/workspace.ini";
        theApp.m_bShowSplash = false;
        // "F00" has to be a section name WriteFiles() wrote, and the flag says that it names a
        // folder. This selection decides which jobs the list loads.
        theApp.m_settings.sCurrentFilter = "F00";
        theApp.m_settings.bFilterIsGroup = TRUE;
        // Hooks the probe up as soon as the frame exists, inside InitInstance. Attached after
        // InitInstance returned, it could miss the first paint and early hints.
        theApp.m_makeFrame = [&probe](CDocument& doc) -> std::unique_ptr<CFrameWnd> {
            auto f = std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(doc));
            f->installEventFilter(&probe);
            doc.AddView(&probe);
            return f;
        };
        if (!theApp.InitInstance())
            return 1;
        auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        // The tree fills as the workspace is read; when start-up returns
        // it should hold every printer.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            if (tTree < 0 && TreePrinters(frame) >= kServers * kPrintersPerServer)
                tTree = SinceExec();
        });
        // Checks once before the timer starts, so a tree that is already full gets its time now
        // and not 5 ms later.
        if (TreePrinters(frame) >= kServers * kPrintersPerServer)
            tTree = SinceExec();
        poll.start(5);
        // Ends a start-up that hangs: after 60 s the event loop returns 1. The probe's own timer
        // ends it with 0.
        QTimer::singleShot(60000, qApp, []() { QApplication::exit(1); });
        const int rc = QApplication::exec();
        // Read before the teardown below, while the window still holds its memory.
        const long rss = RssKb();
        auto* doc = static_cast<CTolvDoc*>(theApp.GetDocument());
        auto* list = dynamic_cast<CJobListView*>(frame->MainView()->JobList());
        const size_t jobs = list ? static_cast<size_t>(list->List()->model()->rowCount()) : 0;
        // Six fields in the order main() scans them. The event loop's result travels as the last
        // one, because this process returns 0 even after a timeout.
        std::printf("%.3f %.3f %.3f %ld %zu %d\n", probe.tPaint, tTree, probe.tInit, rss, jobs, rc);
        // The probe is a local object, so the document has to let go of it before ExitInstance
        // closes things down.
        doc->RemoveView(&probe);
        theApp.ExitInstance();
    }
    return 0;
}

struct Result {
    double paint, tree, init, wall;
    long rssKb;
    size_t jobs;
};

// Runs argv in a fresh process, pinned to the first two CPUs when asked;
// its standard output comes back.
std::string Spawn(const std::vector<std::string>& args, bool bPin, double& wall, long& maxRssKb)
{
    int fds[2];
    // Without a pipe the result is empty, which the window run reports as a failure since it finds
    // no fields in it.
    if (pipe(fds) != 0)
        return {};
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        // The CPU mask is set in the child alone and before execv; it survives the exec and is
        // inherited by the threads the program starts.
        if (bPin) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(0, &set);
            CPU_SET(1, &set);
            sched_setaffinity(0, sizeof(set), &set);
        }
        std::vector<char*> av;
        for (const std::string& a : args)
            av.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer. The strings stay owned by
        // args, which lives until the exec replaces the process.
        av.push_back(nullptr);
        execv(av[0], av.data());
        // Reached only if execv failed. _exit leaves the parent's copied stdio buffers unflushed,
        // so its text is not printed twice.
        _exit(127);
    }
    // The parent's copy of the write end has to be closed, or the read loop would never see the
    // end of the output.
    close(fds[1]);
    std::string out;
    char buf[4096];
    // Reading comes before waiting: a child with more output than the pipe holds would block on
    // its write and never exit.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage ru{};
    // wait4 reports the usage of this one child, where getrusage would mix all children that have
    // been waited for. On Linux ru_maxrss is the peak in KiB.
    wait4(pid, &status, 0, &ru);
    wall = static_cast<double>(t.nsecsElapsed()) / 1e9;
    maxRssKb = ru.ru_maxrss;
    return out;
}

// With an even count the upper of the two middle values is taken: four values give index 2, the
// third. An empty input gives -1.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // The program starts itself again for each window run; this branch is the child's side and
    // expects the folder with the written files as its argument.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return RunWindowChild(argc, argv, argv[2]);

    // The count is at least 1, so "0" or a word that atoi reads as 0 still makes one run.
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    char tmpl[] = "/tmp/presslet-coldstart-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    WriteFiles(dir);
    const std::string self = "/proc/self/exe";
    char exe[4096] = {};
    // readlink writes no terminating zero, so the string is built from the returned length. The
    // real path is needed to find the neighbour: /opt/b/window_coldstart leads to /opt/b/presslet.
    const ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
    const std::string me = n > 0 ? std::string(exe, static_cast<size_t>(n)) : argv[0];
    const std::string presslet = me.substr(0, me.rfind('/') + 1) + "presslet";
    setenv("PRESSLET_CONFIG_DIR", (dir + "/config").c_str(), 1);
    // Chooses offscreen when there is no display; the final 0 keeps a platform already set. The
    // children inherit this environment.
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::printf("Cold start, demo network of %d printers on %d servers with %d jobs, %d folders; "
                "median of %d fresh processes; platform %s\n",
                kServers * kPrintersPerServer, kServers,
                kServers * kPrintersPerServer * kJobsPerPrinter, kFolders, runs,
                getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "xcb");
    for (bool pin : {false, true}) {
        std::vector<double> paint, tree, init, rss, jobs, listWall, listRss;
        for (int r = 0; r < runs; ++r) {
            double wall = 0;
            long maxRss = 0;
            const std::string out = Spawn({me, "--child", dir}, pin, wall, maxRss);
            // rc starts at 1, and six parsed fields plus an rc of 0 are required, so a crash, a
            // cut-off line and a timeout are all caught by one test.
            Result res{};
            int rc = 1;
            if (std::sscanf(out.c_str(), "%lf %lf %lf %ld %zu %d", &res.paint, &res.tree, &res.init,
                            &res.rssKb, &res.jobs, &rc) != 6 ||
                rc != 0) {
                std::fprintf(stderr, "window run failed: %s\n", out.c_str());
                return 1;
            }
            paint.push_back(res.paint);
            tree.push_back(res.tree);
            init.push_back(res.init);
            rss.push_back(static_cast<double>(res.rssKb) / 1024.0);
            jobs.push_back(static_cast<double>(res.jobs));
            // Runs right after the window and with the same pinning, so both see similar
            // conditions. Its listing is read and dropped; wall time and peak memory are what is
            // kept. This is a peak, while the window's RSS is the value after start-up.
            Spawn({presslet, "--spooler", "demo", "--scenario", dir + "/network.json", "--list"},
                  pin, wall, maxRss);
            listWall.push_back(wall);
            listRss.push_back(static_cast<double>(maxRss) / 1024.0);
        }
        // Each median is taken on its own, so the figures in one row can come from different runs.
        std::printf("%-10s window: first paint %.3f s, tree filled %.3f s, init finished %.3f s, "
                    "RSS %.0f MiB, %.0f jobs of the selected folder listed\n",
                    pin ? "2 CPUs" : "all CPUs", Median(paint), Median(tree), Median(init),
                    Median(rss), Median(jobs));
        std::printf("%-10s presslet --list: %.3f s for every printer and job, max RSS %.0f MiB\n",
                    "", Median(listWall), Median(listRss));
    }
    return 0;
}
