// SPDX-License-Identifier: Apache-2.0
// The window under load: private cupsd servers with their queues in one
// workspace folder, the real window (the program's start-up, main frame,
// folder tree, network view and job list, the ipp backend) watching every
// queue with the folder selected, and job changes (Hold-Job, Release-Job)
// at a steady rate spread over the servers. The window runs in a process of
// its own, so what is counted is the whole process: its CPU (user + system
// from /proc) idle and under the changes, its threads and resident memory.
// Under Xvfb (xcb) when a display is set, else offscreen.
//
//   window_load [servers=1] [queues=500] [jobs=1000] [rate=170] [seconds=20]
//
// With PRESSLET_BENCH_PERF=file, `perf record --call-graph dwarf` samples the window's
// process during the changes into that file.
#include <QAbstractItemModel>
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTimer>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Resource.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "bench/ipp/IppBench.h"
#include "bench/window/WindowBench.h"
#include "platform/spooler/BackendSelect.h"
#include "ui/MainFrm.h"
#include "ui/MainView.h"
#include "ui/PrinterListView.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobListView.h"
#include "ui/tree/WatchTreeView.h"

using namespace presslet::bench::ippbench;

namespace {

using presslet::bench::window::SinceExec;

// Records the two start-up times and does nothing else: the window has to stay open for the
// measurements that follow, so the end of start-up does not stop the event loop.
class CProbe : public QObject, public CView
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && tPaint < 0)
            tPaint = SinceExec();
        return false;
    }
    void OnUpdate(CView*, LPARAM lHint, void*) override
    {
        if (lHint == HINT_INIT_FINISHED && tInit < 0)
            tInit = SinceExec();
    }
    double tPaint = -1, tInit = -1;
};

// Sums over the folders; the workspace here has the single folder "All", so this is the number of
// queues the tree holds.
int TreePrinters(CMainFrame* f)
{
    auto* tree = dynamic_cast<CWatchTreeView*>(f->MainView()->PrinterList()->TreeWidget());
    int n = 0;
    for (const auto& [folder, printers] : tree->m_mapFolderPrinters)
        n += static_cast<int>(printers.size());
    return n;
}

// The window in this process until SIGTERM; it writes its start-up times
// to `out` once the job list holds `jobs` rows.
int RunWindow(int argc, char** argv, const std::string& workspace, const std::string& server,
              int printers, int jobs, const std::string& out)
{
    // Chosen before start-up, which opens the workspace's queues through this backend.
    if (std::string e = presslet::spooler::SelectBackend("ipp:" + server, std::string());
        !e.empty()) {
        std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    signal(SIGTERM, [](int) { QCoreApplication::exit(0); });
    CProbe probe;
    double tTree = -1, tJobs = -1;
    CTolvApp theApp;
    theApp.m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
    theApp.m_cmdInfo.m_strFileName = workspace;
    theApp.m_bShowSplash = false;
    // Must be the section name main() writes into workspace.ini; with another name the list would
    // not show the queues' jobs and the wait for the rows would not end.
    theApp.m_settings.sCurrentFilter = "All";
    theApp.m_settings.bFilterIsGroup = TRUE;
    // Runs inside InitInstance, so the probe is in place before the frame can be painted and
    // before the document sends its later hints.
    theApp.m_makeFrame = [&probe](CDocument& doc) -> std::unique_ptr<CFrameWnd> {
        auto f = std::make_unique<CMainFrame>(static_cast<CTolvDoc&>(doc));
        f->installEventFilter(&probe);
        doc.AddView(&probe);
        return f;
    };
    if (!theApp.InitInstance())
        return 1;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    auto* list = dynamic_cast<CJobListView*>(frame->MainView()->JobList());
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        // Tested before the job rows, so a tick that finds both complete stores the tree's time
        // before the times are written out.
        if (tTree < 0 && TreePrinters(frame) >= printers)
            tTree = SinceExec();
        if (tJobs < 0 && list && list->List()->model()->rowCount() >= jobs) {
            tJobs = SinceExec();
            // The file does two jobs: it carries the four times in the order main() reads them,
            // and its appearance tells main() that the list is full.
            std::ofstream o(out);
            o << probe.tPaint << " " << tTree << " " << probe.tInit << " " << tJobs << "\n";
            // The work is done, and a timer that went on firing every 5 ms would add to the idle
            // CPU measured later.
            poll.stop();
        }
    });
    poll.start(5);
    const int rc = QApplication::exec();
    auto* doc = static_cast<CTolvDoc*>(theApp.GetDocument());
    // The probe is a local of this function, so the document drops it before the application shuts
    // down.
    doc->RemoveView(&probe);
    theApp.ExitInstance();
    return rc;
}

double ProcessCpu(pid_t pid)
{
    return CupsdCpu(pid); // the same /proc/PID/stat fields
}

} // namespace

int main(int argc, char** argv)
{
    // The child's side of the fork below. The arguments are, in order, the workspace, the server,
    // the number of queues, the number of jobs and the file for the times.
    if (argc >= 7 && std::strcmp(argv[1], "--child") == 0)
        return RunWindow(argc, argv, argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]),
                         argv[6]);
    const int nServers = argc > 1 ? std::atoi(argv[1]) : 1;
    const int queues = argc > 2 ? std::atoi(argv[2]) : 500;
    const int jobs = argc > 3 ? std::atoi(argv[3]) : 1000;
    const double rate = argc > 4 ? std::atof(argv[4]) : 170;
    const double seconds = argc > 5 ? std::atof(argv[5]) : 20;
    // A machine without cupsd is no error for a bench: the reason is printed and the result is 0.
    if (!CTestCupsd::Unavailable().empty()) {
        std::printf("no private cupsd here: %s\n", CTestCupsd::Unavailable().c_str());
        return 0;
    }
    char tmpl[] = "/tmp/presslet-window-load-XXXXXX";
    const std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    setenv("PRESSLET_CONFIG_DIR", (dir + "/config").c_str(), 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    // Queues of a server split evenly; jobs spread over them.
    const int perServer = queues / nServers;
    // servers and ids run in parallel: ids[s] holds the jobs of servers[s], and later paused and
    // cursor use the same index.
    std::vector<std::unique_ptr<CTestCupsd>> servers;
    std::vector<std::vector<int>> ids;
    for (int s = 0; s < nServers; ++s) {
        auto c = std::make_unique<CTestCupsd>();
        std::vector<std::string> names;
        for (int q = 0; q < perServer; ++q)
            names.push_back(QueueName(s, q));
        c->SetPresetQueues(names, true);
        // AccessLogLevel all makes cupsd log each request; the count by operation at the end reads
        // that log, and the default level leaves many requests out.
        c->SetExtraConfig("MaxEvents 1000\nAccessLogLevel all\n");
        if (!c->Start()) {
            std::printf("cupsd %d: %s\n", s, c->Error().c_str());
            return 1;
        }
        servers.push_back(std::move(c));
    }
    {
        std::vector<std::thread> fill;
        // Sized before the threads start, so each one writes to its own element and the vector
        // does not move under them; that is why no lock is needed. s is captured by value, since
        // the loop changes it while the threads run.
        ids.resize(size_t(nServers));
        for (int s = 0; s < nServers; ++s)
            fill.emplace_back([&, s] {
                ids[size_t(s)] = Fill(*servers[size_t(s)], s, perServer, jobs / nServers);
            });
        for (auto& t : fill)
            t.join();
    }
    {
        // The block closes the file, and so flushes it, before the child is started.
        std::ofstream g(dir + "/workspace.ini", std::ios::binary);
        g << "[All]\r\n";
        for (const std::string& n : Names(servers, 0, perServer))
            g << n << "\r\n";
    }
    const std::string times = dir + "/times";
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string me = n > 0 ? std::string(exe, size_t(n)) : argv[0];
    const pid_t child = fork();
    if (child == 0) {
        // The job count is what was really spread: 1000 jobs on 3 servers make 333 each, so the
        // child waits for 999 rows. Waiting for 1000 would never end.
        std::vector<std::string> args = {me,
                                         "--child",
                                         dir + "/workspace.ini",
                                         servers[0]->Server(),
                                         std::to_string(perServer * nServers),
                                         std::to_string(jobs / nServers * nServers),
                                         times};
        // execv wants writable pointers and a null at the end. They point into args, which stays
        // alive until the exec.
        std::vector<char*> av;
        for (auto& a : args)
            av.push_back(a.data());
        av.push_back(nullptr);
        execv(av[0], av.data());
        // Only a failed execv gets here; _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    // Waits until the child has written its times, for at most 120 s. The check every 20 ms has no
    // part in the times, which the child measured itself.
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < std::chrono::seconds(120) && access(times.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // WNOHANG returns 0 for a child that is still running and its pid once it has ended, so this
    // tells a window that is up from one that is gone, without blocking.
    if (waitpid(child, nullptr, WNOHANG) == child) {
        std::printf("the window ended before it had listed every job\n");
        return 1;
    }
    double paint = -1, tree = -1, init = -1, listed = -1;
    {
        std::ifstream in(times);
        in >> paint >> tree >> init >> listed;
    }
    std::printf("window_load: %d server(s) x %d queues, %d held jobs, %.0f changes/s for %.0f s, "
                "platform %s\n",
                nServers, perServer, jobs, rate, seconds,
                getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "xcb");
    std::printf("start-up: first paint %.3f s, tree filled %.3f s, init finished %.3f s, every "
                "job listed %.3f s\n",
                paint, tree, init, listed);
    std::fflush(stdout);
    // Gives the work left over from start-up time to die down before the idle measurement begins.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // CPU seconds are compared over a fixed 10 s: 0.05 s used would be 0.05 / 10 * 100 = 0.50 % of
    // a core.
    double cpu = ProcessCpu(child);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::printf("idle: window %.2f %% of a core\n", (ProcessCpu(child) - cpu) / 10 * 100);

    // Stays -1 when no profile was asked for, and the later test on > 0 then sends no signal.
    pid_t perf = -1;
    if (const char* file = getenv("PRESSLET_BENCH_PERF"); file && *file) {
        perf = fork();
        if (perf == 0) {
            const std::string p = std::to_string(child);
            // execlp looks perf up in the PATH, and -p attaches it to the running window, so
            // start-up and the idle period are not sampled.
            execlp("perf", "perf", "record", "--call-graph", "dwarf,16384", "-F", "499", "-o", file,
                   "-p", p.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // One position per server and one flag per job, in the shape of ids. MakeChanges receives both
    // along with it, and the flags start as true because the jobs start out held.
    std::vector<size_t> cursor(size_t(nServers), 0);
    std::vector<std::vector<bool>> paused;
    for (const auto& v : ids)
        paused.emplace_back(v.size(), true);
    // The starting values are taken after perf was started and right before the changes, so little
    // else falls into the interval.
    cpu = ProcessCpu(child);
    const auto cupsdBefore = CpuNow(servers);
    const auto start = Clock::now();
    MakeChanges(servers, ids, rate, seconds, cursor, paused);
    // The time that passed, not the seconds asked for, because the changes may take longer to make
    // than planned; the rates below divide by it.
    const double took = Ms(Clock::now() - start) / 1000;
    const double used = ProcessCpu(child) - cpu;
    const double cupsdUsed = CpuSince(servers, cupsdBefore);
    const size_t made = g_changes.Take().size();
    // SIGINT is the way to end perf record so that it completes its file, and the wait makes sure
    // it has done so.
    if (perf > 0) {
        kill(perf, SIGINT);
        waitpid(perf, nullptr, 0);
    }
    const double shown = double(made) / took;
    // With 3400 changes in 20 s the rate is 170/s. If the window used 1 s of CPU, that is 5 % of a
    // core, and 5 / 1.7 gives 2.94 % per 100 events. The window must still be running here, as its
    // threads and memory are read by pid.
    std::printf("under changes: %zu changes in %.1f s (%.0f/s), window %.2f %% of a core, %.2f %% "
                "per 100 events/s; threads %ld, RSS %ld MiB\n",
                made, took, shown, used / took * 100, used / took * 100 / (shown / 100),
                StatusField(child, "Threads:"), StatusField(child, "VmRSS:") / 1024);
    // The sum over the servers is divided by their number, so this is an average and not the
    // busiest one.
    std::printf("cupsd meanwhile: %.1f %% of a core per server\n",
                cupsdUsed / took / nServers * 100);
    // What the window asked cupsd, by operation (the access log names it).
    {
        std::map<std::string, long> ops;
        for (const auto& c : servers) {
            std::ifstream in(c->Folder() + "/log/access_log");
            std::string line;
            while (std::getline(in, line)) {
                // The operation is the last field but one. In a line ending in "Hold-Job
                // successful-ok", end is the blank after Hold-Job and op the one before it, so the
                // text between them is counted. Lines with fewer than two blanks are passed over.
                auto end = line.rfind(' ');
                auto op = line.rfind(' ', end == std::string::npos ? end : end - 1);
                if (op != std::string::npos && end != std::string::npos)
                    ++ops[line.substr(op + 1, end - op - 1)];
            }
        }
        std::printf("cupsd's requests over the whole run:");
        for (const auto& [op, n] : ops)
            std::printf(" %s %ld,", op.c_str(), n);
        std::printf("\n");
    }
    // Comes after the log was read, so requests made while the window closes are not in the
    // counts. The window is waited for before the servers go out of scope, so they are still there
    // while it shuts down.
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    return 0;
}
