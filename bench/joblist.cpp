// SPDX-License-Identifier: Apache-2.0
// The job list at scale, along the whole road a change takes: the demo
// network, its notifications, the job change logs and their wait threads,
// the document's job queue, the posted update, the list's drain and its
// repaint. A folder of 1 000 printers on four servers holds 100 000 jobs.
// Measured: the reload on a filter change, a full sort, typing into the
// search field (each keystroke from the key to the repainted list), the GUI thread's
// time per frame while the traffic generator makes about 10 000 job changes
// a second (with the list at its top, then scrolled to its middle), and the
// memory per row. Beside it, in the same run and on the
// same document, the plain list an administrator's quick tool would be:
// rows in a vector, a job's row found by scanning, a full sort after every
// drain that added rows.
//
// Usage: joblist_bench [printers] [jobs-per-printer] [seconds-per-storm]
//                      [generator-events-per-second]
#include <malloc.h>
#include <stdlib.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/AppServices.h"
#include "app/TolvDoc.h"
#include "notify/JobChangeLogMgr.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/spooler/demo/DemoBackend.h"
#include "platform/spooler/demo/DemoNetwork.h"
#include "platform/spooler/demo/DemoScenario.h"
#include "platform/spooler/demo/DemoTraffic.h"
#include "platform/win32/NotifyChannel.h"
#include "platform/win32/Registry.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/jobs/JobListModel.h"
#include "ui/jobs/JobListView.h"

namespace {

using namespace presslet::spooler;
using namespace presslet::spooler::demo;
using Clock = std::chrono::steady_clock;

// Keeps the fraction, so that spans far below a millisecond, such as a single drain, do not round
// to 0.
double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Meant to be read before and after something is built, with the growth divided by the row count.
// The figure is for the whole process, so whatever pending events allocate between two readings
// lands in the result too; the memory section runs the event loop before it starts for that
// reason.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// Sorts its own copy, so the caller's samples keep their order. The index is p times the count,
// held to the last element: of 5 samples, p = 0.5 gives index 2, the middle one, and p = 1.0 gives
// 5, cut to 4, the largest. No samples give 0.
double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

class CServices : public IAppServices
{
public:
    BOOL GetErrorTrapping() override { return FALSE; }
    void StoreCurrentFilter(const std::string&, BOOL) override {}
    DWORD ConnectResource(const std::string&) override { return 1; }
};

// Answers at once with No or FALSE, so that a question raised by the document cannot halt an
// unattended run.
class CSilentPrompt : public IUserPrompt
{
public:
    int MessageBox(const std::string&, UINT) override { return IDNO; }
    BOOL AskSaveAsPath(const std::string&, const std::string&, const std::string&,
                       std::string&) override
    {
        return FALSE;
    }
};

// The GUI thread's busy time: every event it delivers (posted updates and
// the drains they run, repaints, timers), timed from the outermost
// delivery, summed in frames of 1/60 s.
class CBusyMeter
{
public:
    // Frame 0 begins here. Add() computes frame numbers from this moment, so a span handed in
    // later must not begin before it. There is no lock: Start, Add and Stop belong on one thread.
    void Start()
    {
        m_tStart = Clock::now();
        m_frames.clear();
        m_bOn = true;
    }
    // Frames of the phase, in ms of busy time each.
    std::vector<double> Stop()
    {
        m_bOn = false;
        const size_t n = static_cast<size_t>((Clock::now() - m_tStart) / kFrame);
        // Frames in which nothing ran are filled in as 0, otherwise the median would cover just
        // the busy ones. After 100 ms n is 5, the whole frames passed; if an event already reached
        // into the sixth frame, the longer vector is kept.
        m_frames.resize(std::max(n, m_frames.size()), 0.0);
        return m_frames;
    }
    void Add(Clock::time_point a, Clock::time_point b)
    {
        if (!m_bOn)
            return;
        // Splits a span at the frame borders, so no frame is charged more than its own length by
        // one event. A span from 10 ms to 40 ms adds 6.667 ms to frame 0, 16.667 ms to frame 1 and
        // 6.666 ms to frame 2.
        while (a < b) {
            const size_t f = static_cast<size_t>((a - m_tStart) / kFrame);
            const auto upto = std::min(b, m_tStart + kFrame * static_cast<long>(f + 1));
            if (m_frames.size() <= f)
                m_frames.resize(f + 1, 0.0);
            m_frames[f] += Ms(upto - a);
            a = upto;
        }
    }

private:
    static constexpr std::chrono::microseconds kFrame{16667};
    bool m_bOn = false;
    Clock::time_point m_tStart;
    std::vector<double> m_frames;
};

CBusyMeter g_meter;
// Gates the paint totals and the per-type table in CBenchApp::notify; on during a storm only, so
// that setup and the search test stay out of them.
bool g_bCountPaints = false;
// The list's drain timer: the list drains from it when changes come faster
// than once a frame.
QObject* g_pDrainTimer = nullptr;
// Null outside a storm. Within one it points at CEndView's vector, so drains run by the timer and
// drains run inside an update end up in the same list.
std::vector<double>* g_pDrains = nullptr;
// Number of events and their total milliseconds, by receiver class and event type. An outer
// event's time includes the paints nested in it, which also have entries of their own, so the
// entries overlap and do not add up to the busy time.
std::map<std::string, std::pair<size_t, double>> g_byType;
size_t g_nPaints = 0;
double g_dPaintMs = 0;
// Only the list's own work: its drains and its paints.
CBusyMeter g_work;

// Counts the hints a view gets; the start marker of a timed drain.
class CMarkView : public CView
{
public:
    // Has to run before the list's OnUpdate, which is why this view is added to the document
    // first. It notes the queue's length before the list touches it; CEndView compares against
    // that.
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == HINT_INIT_FINISHED)
            ++nInit;
        if (lHint == HINT_JOB_QUEUE && pHint != nullptr) {
            nQueued = static_cast<CChangeQueue<CJob>*>(pHint)->GetCount();
            // Taken last, so that counting the queue is not part of the timed drain.
            t0 = Clock::now();
        }
    }
    int nInit = 0;
    size_t nQueued = 0;
    Clock::time_point t0;
};

// Added after the list: the end of a timed drain.
class CEndView : public CView
{
public:
    // Keeps a reference to the start marker, which must outlive this view.
    explicit CEndView(CMarkView& start) : m_start(start) {}
    // The queue being shorter than at the start marker is what tells a drain from a postponed one:
    // 500 queued before and 120 after is recorded, 500 before and 500 after is not. The postponed
    // drains are timed in CBenchApp::notify instead, when the drain timer fires.
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        // A drain, not an update that the list put off to its next frame.
        if (lHint == HINT_JOB_QUEUE && bOn && pHint != nullptr && m_start.nQueued > 0 &&
            static_cast<CChangeQueue<CJob>*>(pHint)->GetCount() < m_start.nQueued) {
            const auto now = Clock::now();
            drains.push_back(Ms(now - m_start.t0));
            g_work.Add(m_start.t0, now);
        }
    }
    bool bOn = false;
    std::vector<double> drains;

private:
    CMarkView& m_start;
};

// ---- the plain list ----

class CScanModel : public QAbstractTableModel
{
public:
    // The logs are borrowed from the document and must outlive the model's use of them.
    explicit CScanModel(CJobChangeLogMgr* pLogs) : m_pLogs(pLogs) {}
    int rowCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    int columnCount(const QModelIndex& p = {}) const override
    {
        return p.isValid() ? 0 : CJobListModel::kColumns;
    }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole || !i.isValid())
            return {};
        CJob* p = m_rows[static_cast<size_t>(i.row())];
        // The job belongs to a log that other threads update, so its texts are made under that
        // log's lock. When no log is found for the printer, CMaybeLock gets null and the text is
        // made without one.
        CJobChangeLog* log = m_pLogs->FindChangeLog(p->m_printer.GetPrinterName());
        CMaybeLock lock(log != nullptr ? &log->m_cs : nullptr);
        return QString::fromLocal8Bit(CJobListModel::CellText(*p, i.column()).c_str());
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < CJobListModel::kColumns)
            return QString::fromLatin1(CJobListModel::kHeadings[s]);
        return {};
    }
    void Sort()
    {
        emit layoutAboutToBeChanged();
        // A comparison reads two jobs, often from two different logs, and std::sort needs answers
        // that do not change while it runs. So each log's lock is taken first and kept until the
        // whole sort is done.
        std::vector<CRITICAL_SECTION*> held;
        m_pLogs->ForEachLog([&held](const std::string&, CJobChangeLog& log) {
            EnterCriticalSection(&log.m_cs);
            held.push_back(&log.m_cs);
        });
        // Criterion 4 is the printer name, the same one the index list is set to before the
        // storms, so both keep their rows in the same order.
        std::sort(m_rows.begin(), m_rows.end(),
                  [](CJob* a, CJob* b) { return CJobListModel::Compare(*a, *b, 4, false) < 0; });
        // Let go before layoutChanged, so that whatever the list does in answer does not hold up
        // the threads that write to the logs.
        for (CRITICAL_SECTION* cs : held)
            LeaveCriticalSection(cs);
        emit layoutChanged();
    }
    void Reload()
    {
        beginResetModel();
        m_rows.clear();
        // Copies the pointers one log at a time, under that log's lock. The jobs themselves stay
        // in the logs; a row is just a pointer to one.
        m_pLogs->ForEachLog([this](const std::string&, CJobChangeLog& log) {
            CCritSecLock lock(log.m_cs);
            m_rows.insert(m_rows.end(), log.m_setItems.begin(), log.m_setItems.end());
        });
        endResetModel();
        // Stands after endResetModel because Sort sends its own pair of layout signals, which must
        // not fall inside a reset.
        Sort();
    }
    // The quick tool's search: every row's three texts made and searched,
    // the kept rows in a list of their own, the list reset.
    void Find(const QString& text)
    {
        // Each search starts again from m_all, the full set saved at the first keystroke, since
        // m_rows holds just the last result. That is how a Backspace brings rows back: going from
        // "q17" to "q1" must show jobs that "q17" had dropped. The break adds a job once even if
        // two of its columns match, and an empty text keeps each row.
        beginResetModel();
        if (m_all.empty())
            m_all = m_rows;
        m_rows.clear();
        for (CJob* p : m_all) {
            CJobChangeLog* log = m_pLogs->FindChangeLog(p->m_printer.GetPrinterName());
            CMaybeLock lock(log != nullptr ? &log->m_cs : nullptr);
            for (int c : {CJobListModel::COL_DOCUMENT, CJobListModel::COL_OWNER,
                          CJobListModel::COL_PRINTER})
                if (text.isEmpty() || QString::fromLocal8Bit(CJobListModel::CellText(*p, c).c_str())
                                          .contains(text, Qt::CaseInsensitive)) {
                    m_rows.push_back(p);
                    break;
                }
        }
        endResetModel();
    }
    // Takes records in queue order until Front finds none, so records that arrive during the drain
    // are handled in it too. New rows go to the end, where a later change or erase of the same job
    // in this drain finds them, and one sort at the end puts them in place however many there
    // were.
    void Drain(CChangeQueue<CJob>& q)
    {
        bool added = false;
        CObjectChange<CJob> rec;
        while (q.Front(&rec)) {
            if (rec.m_dwChange == CHANGE_ADDED) {
                const int n = static_cast<int>(m_rows.size());
                // Qt wants the row numbers announced before the vector changes and the end call
                // after it; the removal below keeps the same order.
                beginInsertRows({}, n, n);
                m_rows.push_back(rec.m_pItem);
                endInsertRows();
                added = true;
            } else if (rec.m_dwChange == CHANGE_MODIFIED || rec.m_dwChange == CHANGE_ERASED) {
                // The cost this list is here to show: a scan from the first row for each change or
                // erase, about 50 000 pointers on average with 100 000 rows. A record for a job
                // with no row here is passed over.
                const auto it = std::find(m_rows.begin(), m_rows.end(), rec.m_pItem);
                if (it != m_rows.end()) {
                    const int r = static_cast<int>(it - m_rows.begin());
                    if (rec.m_dwChange == CHANGE_MODIFIED) {
                        emit dataChanged(index(r, 0), index(r, CJobListModel::kColumns - 1));
                    } else {
                        beginRemoveRows({}, r, r);
                        m_rows.erase(it);
                        endRemoveRows();
                    }
                }
            }
            // The record was copied out by Front, so it is dropped from the queue without being
            // read again.
            q.Pop(nullptr);
        }
        if (added)
            Sort();
    }
    std::vector<CJob*> m_rows;
    std::vector<CJob*> m_all;

private:
    CJobChangeLogMgr* m_pLogs;
};

class CScanView : public CView
{
public:
    // Sets up the list but does not register with the document; main adds this view just before
    // the scan storm. The model is declared before the list, so it is built first and destroyed
    // last.
    explicit CScanView(CTolvDoc& doc) : model(&doc.m_jobLogs)
    {
        list.setModel(&model);
        list.resize(1000, 700);
    }
    // Drains within the update itself, with no timer to put it off, so CEndView is what times
    // these drains.
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == HINT_FILTER_CHANGED)
            model.Reload();
        else if (lHint == HINT_JOB_QUEUE && pHint != nullptr)
            model.Drain(*static_cast<CChangeQueue<CJob>*>(pHint));
    }
    CScanModel model;
    CListCtrlEx list;
};

class CBenchApp : public QApplication
{
public:
    CBenchApp(int& argc, char** argv) : QApplication(argc, argv) {}
    // Times event delivery by nesting depth. Only the outermost delivery goes to g_meter, because
    // a nested one lies within its span and would be counted twice. Paints are picked out at
    // whatever depth they occur, since they often run inside another event, and go to g_work too.
    bool notify(QObject* pReceiver, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint) {
            ++m_nDepth;
            const auto t0 = Clock::now();
            const bool r = QApplication::notify(pReceiver, pEvent);
            g_work.Add(t0, Clock::now());
            if (g_bCountPaints) {
                ++g_nPaints;
                g_dPaintMs += Ms(Clock::now() - t0);
                QObject* parent = pReceiver->parent();
                auto& e = g_byType[std::string("paint ") + pReceiver->metaObject()->className() +
                                   " in " + (parent ? parent->metaObject()->className() : "-")];
                e.first += 1;
                e.second += Ms(Clock::now() - t0);
            }
            // A paint inside another event is already covered by that event's time.
            if (--m_nDepth == 0)
                g_meter.Add(t0, Clock::now());
            return r;
        }
        // Depth was above 0: the outer delivery is being timed, so this one is just passed on.
        if (m_nDepth++ != 0) {
            const bool r = QApplication::notify(pReceiver, pEvent);
            --m_nDepth;
            return r;
        }
        const auto t0 = Clock::now();
        // Read before delivery, because the event may delete its receiver, as a deferred delete
        // does. Afterwards the receiver's address is compared but not followed.
        const int type = pEvent->type();
        const char* cls = pReceiver->metaObject()->className();
        const bool r = QApplication::notify(pReceiver, pEvent);
        --m_nDepth;
        const auto t1 = Clock::now();
        g_meter.Add(t0, t1);
        // The list's postponed drains. They reach the list through its timer and not through
        // OnUpdate, so the two marker views do not see them.
        if (pReceiver == g_pDrainTimer && type == QEvent::Timer && g_pDrains != nullptr) {
            g_pDrains->push_back(Ms(t1 - t0));
            g_work.Add(t0, t1);
        }
        if (g_bCountPaints) {
            auto& e = g_byType[std::string(cls) + ":" + std::to_string(type)];
            e.first += 1;
            e.second += Ms(t1 - t0);
        }
        return r;
    }

private:
    int m_nDepth = 0;
};

struct StormResult {
    // Milliseconds per frame spent in drains and paints alone; frames below holds the same for
    // whatever the GUI thread delivered.
    std::vector<double> work;
    size_t nPaints = 0;
    double dPaintMs = 0;
    double changesPerSecond = 0;
    double drainedPerSecond = 0;
    // Records still in the document's queue when the generator had stopped: how far the list fell
    // behind.
    size_t backlog = 0;
    // Real length of the phase. It exceeds the time asked for when a long drain keeps the event
    // loop from quitting on time.
    double dSeconds = 0;
    std::vector<double> frames;
    std::vector<double> drains;
};

void Report(const char* what, const StormResult& r)
{
    std::vector<double> busy;
    for (double f : r.frames)
        if (f > 0)
            busy.push_back(f);
    double total = 0;
    for (double f : r.frames)
        total += f;
    std::printf("  %-10s changes made %.0f/s, drained %.0f/s, queued when the generator "
                "stopped %zu, phase over after %.1f s\n",
                what, r.changesPerSecond, r.drainedPerSecond, r.backlog, r.dSeconds);
    // The share is the summed busy time over the frames' length: 300 frames with 1 500 ms busy are
    // 1 500 of about 5 000 ms, or 30 %.
    std::printf("  %-10s GUI busy per frame: median %.2f ms, 99th %.2f ms, max %.2f ms "
                "(%zu frames, GUI busy %.0f %% of the time)\n",
                what, Percentile(r.frames, 0.5), Percentile(r.frames, 0.99),
                Percentile(r.frames, 1.0), r.frames.size(),
                r.frames.empty() ? 0.0
                                 : 100.0 * total / (16.667 * static_cast<double>(r.frames.size())));
    std::printf("  %-10s drain + repaint per frame: median %.2f ms, 99th %.2f ms, max %.2f ms\n",
                what, Percentile(r.work, 0.5), Percentile(r.work, 0.99), Percentile(r.work, 1.0));
    std::printf("  %-10s paints: %zu, %.2f ms each on average\n", what, r.nPaints,
                r.nPaints ? r.dPaintMs / static_cast<double>(r.nPaints) : 0.0);
    std::printf("  %-10s one drain: median %.3f ms, 99th %.3f ms, max %.2f ms (%zu drains)\n", what,
                Percentile(r.drains, 0.5), Percentile(r.drains, 0.99), Percentile(r.drains, 1.0),
                r.drains.size());
}

// Atomic because the records are made on other threads while main reads the count; a bare total
// needs no stronger order than relaxed.
std::atomic<size_t> g_nRecords{0};
CChangeQueue<CJob>::PFN_NOTIFY g_pfnDocNotify = nullptr;

// Counts every record the document's job queue receives, then passes it on.
void CountingNotify(CObjectChange<CJob> change, DWORD_PTR ctx)
{
    g_nRecords.fetch_add(1, std::memory_order_relaxed);
    g_pfnDocNotify(change, ctx);
}

} // namespace

int main(int argc, char** argv)
{
    const int nPrinters = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int nJobsEach = argc > 2 ? std::atoi(argv[2]) : 100;
    const int nSeconds = argc > 3 ? std::atoi(argv[3]) : 5;
    // Has to be set before the QApplication is made, which picks its platform plugin then;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // An array and not a pointer to a literal, as mkdtemp writes the final name over the X's. The
    // group file below goes into the same directory.
    char tmpl[] = "/tmp/presslet-bench-joblist-XXXXXX";
    if (mkdtemp(tmpl))
        setenv("PRESSLET_CONFIG_DIR", tmpl, 1);
    CBenchApp app(argc, argv);

    // ---- the network ----
    auto t = Clock::now();
    auto net = std::make_shared<CDemoNetwork>();
    {
        CScenario sc;
        std::string error;
        CScenario::FromJson(R"({"servers": [{"name": "S0"}, {"name": "S1"}, {"name": "S2"},
                                            {"name": "S3"}]})",
                            "bench", sc, error);
        net->Load(sc);
    }
    // A fixed seed, so that successive runs draw the same owners, documents, sizes and states.
    std::mt19937 rng(3);
    const char* users[] = {"anna", "bert", "carla", "dora", "erik", "frida", nullptr};
    const char* docs[] = {"Report.docx", "Invoice.pdf", "Minutes.docx", "Slides.pptx",
                          "Budget.xlsx", "Letter.docx", "Photo.jpg"};
    // Builds the group file along with the printers, one path per line. The section name must stay
    // the same as the one given to SetCurrentPrinterFilter further down. Printers go round the
    // four servers: number 5 becomes \\S1\Q5.
    std::string group = "[Bench]\r\n";
    for (int i = 0; i < nPrinters; ++i) {
        const std::string server = "S" + std::to_string(i % 4);
        PrinterData info;
        info.PrinterName = "Q" + std::to_string(i);
        net->AddPrinterTo(server, info);
        const std::string full = "\\\\" + server + "\\Q" + std::to_string(i);
        group += full + "\r\n";
        for (int j = 0; j < nJobsEach; ++j) {
            JobData job;
            job.Document = docs[rng() % 7];
            // The seventh entry is null, so about one job in seven has no user name set.
            if (const char* u = users[rng() % 7])
                job.UserName = u;
            job.Datatype = "RAW";
            job.Size = rng() % 5000000;
            job.TotalPages = 1 + rng() % 40;
            job.Priority = 1 + rng() % 99;
            job.Status = rng() % 8 == 0 ? JOB_STATUS_PAUSED : 0;
            GetSystemTime(&job.Submitted);
            net->AddJob(full, job);
        }
    }
    // Must be in place before the document opens its printers; the network stays shared with the
    // traffic generator.
    SetActiveBackend(std::make_unique<CDemoBackend>(net));
    CNotifyChannel::SetPendingBound(1u << 16);
    std::printf("network: %d printers on 4 servers, %zu jobs, made in %.0f ms\n", nPrinters,
                net->JobCount(), Ms(Clock::now() - t));

    // ---- the document, watching every printer ----
    CServices services;
    // The services, like the prompt below, are handed over by address. Both are declared before
    // the document, so they are still there when it is destroyed.
    SetAppServices(&services);
    CSilentPrompt prompt;
    AfxSetUserPrompt(&prompt);
    CHeadlessFrame frame;
    auto doc = std::make_unique<CTolvDoc>();
    // The original function is saved before the counting one replaces it, since CountingNotify
    // calls it without a check. Both happen before the document is opened, so that no record comes
    // in during the swap.
    g_pfnDocNotify = doc->m_jobQueue.m_pfnNotify;
    doc->m_jobQueue.m_pfnNotify = &CountingNotify;
    CMarkView mark;
    // Added before the file is opened, or the finished hint that the loop below waits for could be
    // missed.
    doc->AddView(&mark);
    frame.SetActiveView(&mark);
    frame.SetActiveDocument(doc.get());
    const std::string path = std::string(tmpl) + "/bench.ini";
    // Binary mode writes the \r\n line ends as they are.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(group.data(), 1, group.size(), f);
        std::fclose(f);
    }
    t = Clock::now();
    doc->OpenDocumentFile(path);
    while (mark.nInit == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("document: %d printers opened and watched in %.0f ms\n", nPrinters,
                Ms(Clock::now() - t));

    auto view = std::make_unique<CJobListView>(doc.get());
    CEndView end(mark);
    doc->AddView(&end);
    view->resize(1000, 700);
    view->show();
    CScanView scan(*doc);
    // Taken only if the list has exactly one timer, since nothing else would tell which is the
    // drain timer. Otherwise it stays null and drains run from a timer are not recorded.
    if (auto timers = view->findChildren<QTimer*>(); timers.size() == 1)
        g_pDrainTimer = timers.front();

    // ---- reload and sort ----
    t = Clock::now();
    doc->SetCurrentPrinterFilter("Bench", TRUE, TRUE);
    const double filterMs = Ms(Clock::now() - t);
    QCoreApplication::processEvents();
    CJobListModel* model = view->Model();
    const size_t rows = static_cast<size_t>(model->rowCount());
    std::printf("filter change (1 000 job logs filled, both lists reloaded): %.0f ms, %zu rows\n",
                filterMs, rows);

    std::printf("\nreload and sort, %zu rows (median of 5)\n", rows);
    std::vector<double> a, b;
    for (int i = 0; i < 5; ++i) {
        t = Clock::now();
        model->Reload();
        a.push_back(Ms(Clock::now() - t));
        t = Clock::now();
        // The first round also fills the scan list, which is not yet a view of the document and
        // gets no hints from it.
        scan.model.Reload();
        b.push_back(Ms(Clock::now() - t));
    }
    std::printf("  reload (read the logs, sort by printer):  index %.1f ms   scan %.1f ms\n",
                Percentile(a, 0.5), Percentile(b, 0.5));
    const struct {
        DWORD c;
        const char* name;
    } crits[] = {
        {4, "printer name"}, {1, "document"}, {5, "status text"}, {9, "size"}, {7, "owner"}};
    for (const auto& c : crits) {
        a.clear();
        for (int i = 0; i < 5; ++i) {
            // The direction flips from run to run, so that a repeat does not start on rows already
            // in the order asked for. The change of order is outside the timed part.
            model->SetSortOrder(c.c, i % 2 == 1);
            t = Clock::now();
            model->Sort();
            a.push_back(Ms(Clock::now() - t));
        }
        std::printf("  full sort by %-13s index %.1f ms\n", c.name, Percentile(a, 0.5));
    }
    b.clear();
    for (int i = 0; i < 5; ++i) {
        // Reload left the rows sorted, and sorting them again would not show the cost of a full
        // sort.
        std::shuffle(scan.model.m_rows.begin(), scan.model.m_rows.end(), rng);
        t = Clock::now();
        scan.model.Sort();
        b.push_back(Ms(Clock::now() - t));
    }
    std::printf("  full sort by printer name (scan list, from shuffled)   %.1f ms\n",
                Percentile(b, 0.5));
    // Back to the printer name, the order the scan list sorts by, for the search and the storms.
    model->SetSortOrder(4, false);
    model->Sort();

    // ---- the search field: key by key, from the key to the repaint ----
    {
        QCoreApplication::processEvents();
        // An owner, a printer's name and a document name, each typed and
        // then taken back with Backspace.
        const char* const words[] = {"erik", "q17", "report"};
        // Runs the same keys against either list; fnKey is what differs. Each word is typed and
        // then erased, so a three-letter word gives 6 samples, and the three words (4, 3 and 6
        // letters) give 26.
        auto type = [&words](QWidget* pTarget, const std::function<void(QChar)>& fnKey,
                             std::vector<double>& times) {
            for (const char* w : words) {
                std::vector<QChar> keys;
                for (const char* c = w; *c != 0; ++c)
                    keys.push_back(QChar::fromLatin1(*c));
                for (size_t i = 0; i < 2 * keys.size(); ++i) {
                    const QChar k = i < keys.size() ? keys[i] : QChar(0x08);
                    const auto t0 = Clock::now();
                    fnKey(k);
                    // The list lays out and paints.
                    QCoreApplication::processEvents();
                    // repaint() paints before it returns, where update() would only ask for it, so
                    // the paint falls inside the sample.
                    pTarget->repaint();
                    times.push_back(Ms(Clock::now() - t0));
                }
            }
        };
        QLineEdit* pFind = view->FindField();
        std::vector<double> mineMs, scanMs;
        size_t nFound = 0;
        type(
            view->List(),
            [&](QChar k) {
                const bool bBack = k.unicode() == 0x08;
                // The line edit inserts the event's text, not its key code, so Key_A serves for
                // each letter. Backspace works the other way round: the key code counts and the
                // text is empty.
                QKeyEvent press(QEvent::KeyPress, bBack ? Qt::Key_Backspace : Qt::Key_A,
                                Qt::NoModifier, bBack ? QString() : QString(k));
                QCoreApplication::sendEvent(pFind, &press);
                // The digit 7 occurs only as the last key of "q17", so this reads the row count
                // with the whole word typed.
                if (!bBack && k == QLatin1Char('7'))
                    nFound = static_cast<size_t>(model->rowCount());
            },
            mineMs);
        scan.list.show();
        QString scanText;
        type(
            &scan.list,
            [&](QChar k) {
                if (k.unicode() == 0x08)
                    scanText.chop(1);
                else
                    scanText += k;
                scan.model.Find(scanText);
            },
            scanMs);
        // Hidden so that it is not painted during the index list's storms, when it gets no changes
        // and its pointers may outlive their jobs.
        scan.list.hide();
        std::printf("\nsearch field, %zu rows, %zu keystrokes (\"q17\" shows %zu rows)\n", rows,
                    mineMs.size(), nFound);
        std::printf("  per keystroke, key to repaint:  index median %.2f ms, max %.2f ms   "
                    "scan median %.2f ms, max %.2f ms\n",
                    Percentile(mineMs, 0.5), Percentile(mineMs, 1.0), Percentile(scanMs, 0.5),
                    Percentile(scanMs, 1.0));
    }

    // ---- memory per row: a second model, then a second list, over the same
    // jobs ----
    {
        QCoreApplication::processEvents();
        const double n = static_cast<double>(rows);
        size_t before = HeapInUse();
        auto alone = std::make_unique<CJobListModel>();
        alone->SetLogs(&doc->m_jobLogs);
        alone->Reload();
        // Within this block the name means bytes per row and hides the pointer to the list's
        // model.
        const double model = static_cast<double>(HeapInUse() - before) / n;
        const double counted = static_cast<double>(alone->RowHeapBytes()) / n;
        // Freed before the next reading, so that one measurement does not run into the other.
        alone.reset();
        // The delayed layout and the paint after a reload.
        auto settle = [] {
            // The pauses let short timers come due: one set at the start for up to about 80 ms has
            // fired by the last turn.
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        };
        // A list shown empty first, so that the window's own memory (its
        // backing store, the caches of a paint) is not counted per row.
        auto second = std::make_unique<CJobListView>(nullptr);
        second->Model()->SetLogs(&doc->m_jobLogs);
        second->resize(1000, 700);
        second->show();
        QCoreApplication::processEvents();
        before = HeapInUse();
        second->Model()->Reload();
        settle();
        const double list = static_cast<double>(HeapInUse() - before) / n;
        second.reset();
        before = HeapInUse();
        auto plainModel = std::make_unique<CScanModel>(&doc->m_jobLogs);
        // No list is attached and Find is not called, so this counts little more than the vector
        // of row pointers.
        plainModel->Reload();
        const double plain = static_cast<double>(HeapInUse() - before) / n;
        plainModel.reset();
        std::printf("\nmemory per row beyond the job: model %.1f bytes (its own count %.1f), "
                    "model and list control %.1f bytes; scan model %.1f bytes\n",
                    model, counted, list, plain);
    }

    // ---- the storm ----
    CDemoTraffic traffic(net);
    traffic.SetJobCap(net->JobCount());
    const double rate = argc > 4 ? std::atof(argv[4]) : 4000;
    // Runs one phase and returns its figures. The meters are reset and switched on just before the
    // generator starts. The caller must already have the list to be measured registered, with
    // CEndView after it.
    auto storm = [&](bool bIndexed) {
        StormResult r;
        // A quiet start: nothing queued, the list current.
        while (!doc->m_jobQueue.IsEmpty())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const size_t records0 = g_nRecords.load();
        end.drains.clear();
        end.bOn = true;
        g_pDrains = &end.drains;
        g_meter.Start();
        g_work.Start();
        g_nPaints = 0;
        g_dPaintMs = 0;
        g_bCountPaints = true;
        const auto t0 = Clock::now();
        traffic.Start(rate, bIndexed ? 11 : 13);
        // The event loop as the program runs it: it sleeps when idle. The
        // generator stops on time from its own thread even when the list
        // cannot keep up; what is left queued then is counted.
        std::thread stopper([&] {
            // Writes r.backlog from its own thread. The GUI thread leaves r alone until the join,
            // so the two do not clash.
            std::this_thread::sleep_for(std::chrono::seconds(nSeconds));
            traffic.Stop();
            r.backlog = doc->m_jobQueue.GetCount();
        });
        QEventLoop loop;
        QTimer::singleShot(nSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // Needed before r is read or returned, and it makes sure the generator has stopped before
        // the meters are.
        stopper.join();
        r.frames = g_meter.Stop();
        r.work = g_work.Stop();
        g_bCountPaints = false;
        r.nPaints = g_nPaints;
        r.dPaintMs = g_dPaintMs;
        const double secs = Ms(Clock::now() - t0) / 1000.0;
        end.bOn = false;
        g_pDrains = nullptr;
        r.drains = end.drains;
        r.dSeconds = secs;
        // Counts records that reached the document's queue, not events asked of the generator; one
        // event may lead to more than one record.
        const size_t made = g_nRecords.load() - records0;
        r.changesPerSecond = static_cast<double>(made) / static_cast<double>(nSeconds);
        // What was made less what was left: 50 000 records with 5 000 still queued after 5 s are
        // 10 000 made and 9 000 drained a second. The min keeps the unsigned subtraction from
        // wrapping should the backlog be the larger.
        r.drainedPerSecond =
            static_cast<double>(made - std::min(made, r.backlog)) / static_cast<double>(nSeconds);
        return r;
    };

    std::printf("\nstorm: the traffic generator on all %d printers for %d s each\n", nPrinters,
                nSeconds);
    StormResult mine = storm(true);
    std::printf("  (list rows at the end: %d)\n", model->rowCount());
    // The same list scrolled to its middle: rows come and go above the
    // screen all the time, so most drains move the rows on screen.
    view->List()->verticalScrollBar()->setValue(model->rowCount() / 2);
    // Lets the scrolled list lay out and paint before the meters start.
    QCoreApplication::processEvents();
    StormResult middle = storm(true);
    view->List()->verticalScrollBar()->setValue(0);

    // A fifth argument of index-only ends the run before the scan storm and prints the per-type
    // table. That table is not cleared between storms, so it covers both, and entries of 20 ms or
    // less are left out.
    if (argc > 5 && std::string(argv[5]) == "index-only") {
        Report("index", mine);
        Report("mid-list", middle);
        for (const auto& [k, v] : g_byType)
            if (v.second > 20)
                std::printf("    %s: %zu events, %.0f ms\n", k.c_str(), v.first, v.second);
        return 0;
    }
    doc->RemoveView(view.get());
    // CEndView is taken out and added again so that it comes after the scan view; left where it
    // was, it would run before the drain it is to time.
    doc->RemoveView(&end);
    doc->AddView(&scan);
    doc->AddView(&end);
    // Replaces row pointers kept since before the first storms, whose jobs may be gone. It has to
    // come before show(), because painting follows those pointers.
    scan.model.Reload();
    scan.list.show();
    StormResult plain = storm(false);
    Report("index", mine);
    Report("mid-list", middle);
    Report("scan", plain);
    std::printf("  (scan rows at the end: %zu)\n", scan.model.m_rows.size());

    doc->RemoveView(&scan);
    doc->RemoveView(&end);
    doc->RemoveView(&mark);
    // Drop what is still queued before the jobs go.
    while (doc->m_jobQueue.Pop(nullptr)) {
    }
    // The list goes before the document it was built on, and the document before the backend it
    // watches its printers through.
    view.reset();
    doc.reset();
    ResetActiveBackend();
    return 0;
}
