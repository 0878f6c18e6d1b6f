// SPDX-License-Identifier: Apache-2.0
// The folder tree as an administrator runs it: 2 000 printers on ten demo
// servers in 20 folders, the demo traffic generator changing them, the
// change engine's wait threads and queues, the posted updates, the tree's
// drain and its repaint on the GUI thread. The same run is made with a tree
// that rebuilds itself whenever changes arrive, the simple way to keep a
// tree current. Prints the figures; asserts nothing.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppServices.h"
#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/spooler/BackendSelect.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "platform/win32/Registry.h"
#include "settings/UISettings.h"
#include "ui/tree/WatchTreeView.h"

namespace {

using presslet::spooler::demo::CDemoBackend;
using presslet::spooler::demo::CDemoNetwork;
using presslet::spooler::demo::CDemoTraffic;
using presslet::spooler::demo::CScenario;
using Clock = std::chrono::steady_clock;

// The counts belong together: 10 * 200 gives the 2 000 printers and Workspace() divides them by
// kFolders with integer division. A folder count that does not divide 2 000 evenly would leave the
// last printers in no folder.
constexpr int kServers = 10;
constexpr int kPrintersPerServer = 200;
constexpr int kFolders = 20;
constexpr double kChangesPerSecond = 10000;
constexpr int kRunSeconds = 6;

// Answers at once and does no work: filters are dropped and ConnectResource returns 1 whatever the
// name, so these calls add next to nothing to the measured frames.
class CServices : public IAppServices
{
public:
    BOOL GetErrorTrapping() override { return TRUE; }
    void StoreCurrentFilter(const std::string&, BOOL) override {}
    DWORD ConnectResource(const std::string&) override { return 1; }
};

// Nobody is there to click, so a message goes to stderr and is answered with IDOK, where a modal
// box would stop the run. A request for a save path is refused and its output string stays
// untouched.
class CQuietPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string& text, UINT) override
    {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return IDOK;
    }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string&) override
    {
        return FALSE;
    }
};

std::string ServerName(int s)
{
    return "SRV" + std::to_string(s + 1);
}

// The servers repeat the same queue names, Q0 to Q199, so a printer is told apart by server and
// name together. ServerName() has to supply the names both here and in Workspace(), or the
// workspace would list printers the network lacks.
CScenario Scenario()
{
    CScenario sc;
    for (int s = 0; s < kServers; ++s) {
        CScenario::Server server;
        server.sName = ServerName(s);
        for (int p = 0; p < kPrintersPerServer; ++p) {
            CScenario::Printer printer;
            printer.data.PrinterName = "Q" + std::to_string(p);
            printer.data.Comment = "floor " + std::to_string(p % 7);
            printer.data.PortName = "IP_10.0.0.1";
            printer.data.DriverName = "Demo Driver";
            server.printers.push_back(printer);
        }
        sc.m_servers.push_back(server);
    }
    return sc;
}

// Folder f holds printers f*100 .. f*100+99 of the 2 000, in server order.
std::string Workspace()
{
    // Folder index 3 takes n from 300 to 399: n / 200 is 1 and n % 200 runs from 100 to 199, so
    // "Folder 04" lists \\SRV2\Q100 to \\SRV2\Q199.
    std::string text;
    for (int f = 0; f < kFolders; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "Folder %02d", f + 1);
        text += std::string("[") + name + "]\r\n";
        for (int i = 0; i < kServers * kPrintersPerServer / kFolders; ++i) {
            const int n = f * (kServers * kPrintersPerServer / kFolders) + i;
            text += "\\\\" + ServerName(n / kPrintersPerServer) + "\\Q" +
                    std::to_string(n % kPrintersPerServer) + "\r\n";
        }
    }
    return text;
}

// Counts what the tree drains.
class CMeasuredTree : public CWatchTreeView
{
public:
    using CWatchTreeView::CWatchTreeView;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override
    {
        // The length is read before the hint is handled, because both the loop below and the base
        // tree's drain take records out of this queue. pHint has to be a CChangeQueue<CPrinter>
        // for this hint, as the cast does not check it.
        if (lHint == HINT_PRINTER_QUEUE && pHint)
            m_nRecords += qint64(static_cast<CChangeQueue<CPrinter>*>(pHint)->GetCount());
        if (lHint == HINT_INIT_FINISHED)
            m_bInitFinished = true;
        // In rebuild mode the base class does not see the queue hint at all, so the queue has to
        // be emptied here. The records themselves are thrown away; what counts is whether there
        // was one, since a rebuild reads the state afresh.
        if (lHint == HINT_PRINTER_QUEUE && m_bRebuildOnChange && pHint) {
            // The simple way: take what came and fill the tree again.
            auto* q = static_cast<CChangeQueue<CPrinter>*>(pHint);
            bool bAny = false;
            while (q->Pop(nullptr))
                bAny = true;
            // The rebuild is put off to Run(), which tests m_bDirty after the frame's events. Ten
            // hints within one frame thus cost one rebuild instead of ten.
            if (bAny && m_bOncePerFrame) {
                m_bDirty = true;
                return;
            }
            // Past the end of the phase the backlog is only emptied, so
            // that the phase ends at all.
            if (bAny && Clock::now() < m_tRebuildUntil) {
                CWatchTreeView::OnUpdate(pSender, HINT_REBUILD_TREE, nullptr);
                ++m_nRebuilds;
            }
            return;
        }
        CWatchTreeView::OnUpdate(pSender, lHint, pHint);
    }
    // Selects the rebuilding tree; with false, queue hints go on to the base class and its own
    // drain.
    bool m_bRebuildOnChange = false;
    // Rebuild at most once a frame, for whatever arrived during it.
    bool m_bOncePerFrame = false;
    // Set here and cleared by Run(), both on the GUI thread, so it needs no lock.
    bool m_bDirty = false;
    // Read only when rebuilding on every change; the once-a-frame mode returns before this test,
    // so it may lie in the past there.
    Clock::time_point m_tRebuildUntil;
    bool m_bInitFinished = false;
    qint64 m_nRecords = 0;
    qint64 m_nRebuilds = 0;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

struct RunFigures {
    double dMedianMs = 0, dP99Ms = 0, dMaxMs = 0;
    double dChangesPerSec = 0, dRecordsPerSec = 0, dRowsPerRecord = 0;
    qint64 nFrames = 0, nRebuilds = 0, nSorts = 0;
};

// Frames of 16 ms: each one runs what has arrived (the posted updates, the
// drain, the repaint) and records how long the GUI thread was busy.
RunFigures Run(CMeasuredTree& view, CDemoTraffic& traffic, int nSeconds)
{
    // Handles what was posted before this phase ahead of the counters' reset, so that it is not
    // charged to the phase.
    QCoreApplication::processEvents();
    view.m_nRecords = 0;
    view.GetModel().m_nRowsRedrawn = 0;
    // Sorts, rebuilds and traffic events keep counting from phase to phase, so they are reported
    // as differences from these starting values. Records and redrawn rows were set to zero
    // instead.
    const int nSortsBefore = view.m_nSortsRun;
    const qint64 nRebuildsBefore = view.m_nRebuilds;
    const std::uint64_t nEventsBefore = traffic.Events();
    std::vector<double> frames;
    const auto tEnd = Clock::now() + std::chrono::seconds(nSeconds);
    auto tNext = Clock::now();
    while (Clock::now() < tEnd) {
        // tNext is the moment this frame's 16 ms end. After 5 ms of work the thread sleeps the
        // other 11; after 40 ms the deadline moves up to now, the sleep returns at once and the
        // next frame is due 16 ms later.
        tNext += std::chrono::milliseconds(16);
        const auto t0 = Clock::now();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The flag is cleared before the rebuild, so a change that arrives during the rebuild can
        // mark the tree again for the next frame.
        if (view.m_bDirty) {
            view.m_bDirty = false;
            view.CWatchTreeView::OnUpdate(nullptr, HINT_REBUILD_TREE, nullptr);
            ++view.m_nRebuilds;
            // Runs the repaint that the rebuild asked for inside the same timing, or its cost
            // would show up in the following frame.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // Taken before the sleep, so the figure is busy time and not the frame's 16 ms.
        frames.push_back(Ms(Clock::now() - t0));
        // A frame that ran long is not made up for with empty ones.
        tNext = std::max(tNext, Clock::now());
        std::this_thread::sleep_until(tNext);
    }
    RunFigures f;
    f.dMedianMs = Percentile(frames, 0.5);
    f.dP99Ms = Percentile(frames, 0.99);
    // Needs at least one frame, which a positive nSeconds provides; on an empty vector there would
    // be nothing to dereference.
    f.dMaxMs = *std::max_element(frames.begin(), frames.end());
    f.nFrames = qint64(frames.size());
    f.dChangesPerSec = double(traffic.Events() - nEventsBefore) / nSeconds;
    f.dRecordsPerSec = double(view.m_nRecords) / nSeconds;
    // A phase that drained nothing reports 0 instead of dividing by zero.
    f.dRowsPerRecord =
        view.m_nRecords ? double(view.GetModel().m_nRowsRedrawn) / double(view.m_nRecords) : 0;
    f.nRebuilds = view.m_nRebuilds - nRebuildsBefore;
    f.nSorts = view.m_nSortsRun - nSortsBefore;
    return f;
}

// The second row repeats the 34-character label column with an empty string, so both rows line up.
void Print(const char* what, const RunFigures& f)
{
    std::printf("%-34s frame median %7.2f ms  p99 %7.2f ms  max %8.2f ms  (%lld frames)\n", what,
                f.dMedianMs, f.dP99Ms, f.dMaxMs, static_cast<long long>(f.nFrames));
    std::printf("%-34s traffic %8.0f changes/s, %8.0f printer records/s drained, %.3f row "
                "redraws per record, %lld rebuilds, %lld sorts\n",
                "", f.dChangesPerSec, f.dRecordsPerSec, f.dRowsPerRecord,
                static_cast<long long>(f.nRebuilds), static_cast<long long>(f.nSorts));
}

} // namespace

int main(int argc, char** argv)
{
    // Has to happen before QApplication is constructed, since Qt picks its platform plugin there.
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char tmpl[] = "/tmp/presslet-bench-tree-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir)
        return 1;
    setenv("PRESSLET_CONFIG_DIR", dir, 1);
    QApplication app(argc, argv);
    presslet::win32::ResetRegistry();

    // Shared by the backend that the tree reads through and the traffic generator that changes it;
    // both must hold the same network or the tree would see no changes.
    auto net = std::make_shared<CDemoNetwork>();
    if (const std::string err = net->Load(Scenario()); !err.empty()) {
        std::fprintf(stderr, "scenario: %s\n", err.c_str());
        return 1;
    }
    presslet::spooler::ResetActiveBackend();
    presslet::spooler::SetActiveBackend(std::make_unique<CDemoBackend>(net));
    // Services, prompt, frame and settings are handed out by address, so they are locals of main
    // and outlive the document and the view, which are released by hand at the end.
    CServices services;
    SetAppServices(&services);
    CQuietPrompt prompt;
    AfxSetUserPrompt(&prompt);
    CHeadlessFrame frame;
    CTolvUISettings settings;
    settings.sCurrentFilter = "(no filter)"; // no job list is open here
    settings.bFilterIsGroup = TRUE;

    const std::string path = std::string(dir) + "/bench.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened below. Binary mode keeps the \r\n that Workspace() wrote.
    std::ofstream(path, std::ios::binary) << Workspace();

    auto doc = std::make_unique<CTolvDoc>();
    frame.SetActiveDocument(doc.get());
    auto view = std::make_unique<CMeasuredTree>(nullptr, &settings);
    doc->AddView(view.get());
    view->resize(640, 800);
    // The view must be shown: Qt does not paint a hidden widget, and the frame times and the
    // repaint() calls below would then measure no painting.
    view->show();

    const auto tOpen = Clock::now();
    doc->OpenDocumentFile(path);
    // OpenDocumentFile does not mark the end of start-up; the HINT_INIT_FINISHED hint does, and it
    // reaches OnUpdate while events are processed here.
    while (!view->m_bInitFinished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("workspace of %d printers in %d folders open and watched in %.0f ms\n",
                kServers * kPrintersPerServer, kFolders, Ms(Clock::now() - tOpen));

    CDemoTraffic traffic(net);
    traffic.Start(kChangesPerSecond, 42);
    QThread::msleep(1000); // let the job counts reach their level
    QCoreApplication::processEvents();

    view->SortPrinters(SORT_BY_NAME, nullptr);
    Print("tree, sorted by name", Run(*view, traffic, kRunSeconds));
    view->SortPrinters(SORT_BY_STATUS, nullptr);
    Print("tree, sorted by status (throttled)", Run(*view, traffic, kRunSeconds));
    // Back to the order of the first phase, so the rebuild phases are compared with the tree
    // sorted by name.
    view->SortPrinters(SORT_BY_NAME, nullptr);
    view->m_bRebuildOnChange = true;
    // Set right before Run() with the same length, so rebuilding stops at about the moment its
    // frame loop is due to end.
    view->m_tRebuildUntil = Clock::now() + std::chrono::seconds(kRunSeconds);
    Print("rebuild on every change", Run(*view, traffic, kRunSeconds));
    view->m_bOncePerFrame = true;
    Print("rebuild once a frame", Run(*view, traffic, kRunSeconds));
    view->m_bOncePerFrame = false;
    view->m_bRebuildOnChange = false;

    // The pause lets late changes arrive and the event pass handles them, so the timings below
    // work on a tree at rest.
    traffic.Stop();
    QThread::msleep(500);
    QCoreApplication::processEvents();
    // Rebuilding and sorting, the traffic stopped, the job counts as it left
    // them: by documents and by name give different orders, so every sort
    // moves rows.
    std::vector<double> rebuild, rebuildPaint, sortName, sortDocs, sortStatus, sortPaint;
    for (int i = 0; i < 15; ++i) {
        auto t0 = Clock::now();
        view->OnUpdate(nullptr, HINT_REBUILD_TREE, nullptr);
        rebuild.push_back(Ms(Clock::now() - t0));
        // repaint() paints before it returns, while update() would only post a request. t0 is not
        // restarted, so this figure holds the rebuild plus its painting.
        view->GetTreeCtrl().viewport()->repaint();
        rebuildPaint.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        view->SortPrinters(SORT_BY_DOCUMENTS, nullptr);
        sortDocs.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        view->SortPrinters(SORT_BY_NAME, nullptr);
        sortName.push_back(Ms(Clock::now() - t0));
        t0 = Clock::now();
        // Sorting by status starts from the name order, the same start on each pass. The paint
        // figure after it runs on from the same t0.
        view->SortPrinters(SORT_BY_STATUS, nullptr);
        sortStatus.push_back(Ms(Clock::now() - t0));
        view->GetTreeCtrl().viewport()->repaint();
        sortPaint.push_back(Ms(Clock::now() - t0));
    }
    std::printf("RebuildTree (hint, %d rows)       median %.2f ms  max %.2f ms; with the repaint "
                "median %.2f ms\n",
                kServers * kPrintersPerServer + kFolders + 1, Percentile(rebuild, 0.5),
                Percentile(rebuild, 1.0), Percentile(rebuildPaint, 0.5));
    std::printf("sort of 2 000 printers               by documents median %.2f ms, by name "
                "median %.2f ms\n",
                Percentile(sortDocs, 0.5), Percentile(sortName, 0.5));
    std::printf("                                     by status median %.2f ms, with the repaint "
                "median %.2f ms\n",
                Percentile(sortStatus, 0.5), Percentile(sortPaint, 0.5));

    // The view goes before the document it was added to, and the backend last. The backend is held
    // outside main's locals, so it would not be released by leaving this scope.
    view.reset();
    doc.reset();
    presslet::spooler::ResetActiveBackend();
    return 0;
}
