// SPDX-License-Identifier: Apache-2.0
#include "src/Monitor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/FilterChangedHint.h"
#include "app/Resource.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "platform/framework/HeadlessFrame.h"
#include "platform/framework/View.h"
#include "platform/win32/SpoolerBackend.h"
#include "src/JsonRecords.h"
#include "src/TerminalPrompt.h"
#include "src/TerminalText.h"

namespace {

// Runs the application without a window and prints what happens to its printers and jobs, as text
// lines or as one JSON object per line. RunMonitor installs a factory for its own frame, starts
// the application and runs the event loop. The document's hints reach CMonitorView::OnUpdate,
// which empties the change queues and prints an item again only when its rendered text differs
// from the last one. Wait threads update printers and jobs, so these are rendered under their
// locks. A timer watches for a signal or stop request, and the settings changed for the run are
// put back at the end.
volatile std::sig_atomic_t g_bSignalled = 0;

// Does no more than set the flag, as very little may be called from a signal handler. The timer in
// RunMonitor sees it and ends the event loop.
void OnSignal(int)
{
    g_bSignalled = 1;
}

// Local time, for the text lines. JSON events take their time from IsoUtcNow instead.
std::string Stamp()
{
    return QDateTime::currentDateTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        .toStdString();
}

// A std::string must not be built from a null pointer, and the job's text fields may be null.
std::string Text(const char* s)
{
    return s != nullptr ? std::string(s) : std::string();
}

// Prints what the folder tree and the job list would show.
class CMonitorView : public CView
{
public:
    // The backend is looked up once, here. Without one, m_uris keeps its defaults, and its map of
    // own URIs is filled later by PrinterRecord.
    CMonitorView(std::ostream& out, std::string sFilter, bool bJson, bool bAlertsOnly)
        : m_out(out), m_sWantedFilter(std::move(sFilter)), m_bJson(bJson),
          m_bAlertsOnly(bAlertsOnly)
    {
        if (auto* pBackend = presslet::spooler::ActiveBackend()) {
            m_uris.bIpp = std::string(pBackend->Name()) == "ipp";
            m_uris.sLocalServer = pBackend->LocalServerName();
        }
    }

    bool Json() const { return m_bJson; }

    // Entry point for the document's notices. The two queue hints carry no item themselves: the
    // changes wait in the document's queues and are taken out by the drain methods.
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        auto* pDoc = static_cast<CTolvDoc*>(GetDocument());
        switch (lHint) {
        case HINT_PRINTER_QUEUE:
            DrainPrinters(*pDoc);
            break;
        case HINT_JOB_QUEUE:
            DrainJobs(*pDoc);
            break;
        case HINT_DOCUMENT_LOADED:
            Loaded(*pDoc);
            break;
        case HINT_INIT_FINISHED:
            InitFinished(*pDoc);
            break;
        case HINT_FILTER_CHANGED:
            FilterChanged(*pDoc);
            break;
        case HINT_CONTENTS_RESET:
            // Both maps are keyed by address. Entries kept from the old contents could be taken
            // for a new printer that gets the same address.
            m_printerLines.clear();
            m_printerNames.clear();
            break;
        case HINT_FOLDER_CHANGE:
            // Nothing is printed for this hint, but its object has to be freed here, through its
            // real type.
            delete static_cast<CFilterChangedHint*>(pHint);
            break;
        default:
            break;
        }
    }

    void Line(const std::string& text)
    {
        if (m_bAlertsOnly && !m_bAlertLine)
            return;
        // Names and texts come from servers: nothing in them may reach the
        // terminal as a control sequence.
        m_out << Stamp() << "  " << VisibleText(text) << '\n';
        m_out.flush();
    }

    // One change as one JSON object on a line of its own (JSON escapes
    // every control character), flushed at once for the reader behind a
    // pipe.
    void Event(const char* name, QJsonObject fields)
    {
        if (m_bAlertsOnly && !m_bAlertLine)
            return;
        // These three are inserted last, so they replace any field of the same name that the
        // caller passed.
        fields.insert("schemaVersion", kJsonSchemaVersion);
        fields.insert("time", IsoUtcNow());
        fields.insert("event", name);
        m_out << QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString() << '\n';
        m_out.flush();
    }

    // The text line, or the event in JSON mode.
    void Say(const std::string& text, const char* name, const QJsonObject& fields = {})
    {
        if (m_bJson)
            Event(name, fields);
        else
            Line(text);
    }

    // An alert, as a line (or an event) of its own; the only lines of
    // --alerts-only.
    void Alert(const CAlert& alert)
    {
        // Opens the gate in Line and Event for the one Say call below. It must be closed again
        // afterwards, or ordinary changes would get through in alerts-only mode.
        m_bAlertLine = true;
        Say("alert    " + alert.Line(), "alert",
            QJsonObject{
                {"alert", QJsonObject{{"kind", alert.KindName()},
                                      {"printer", alert.sPrinter.empty()
                                                      ? QJsonValue(QJsonValue::Null)
                                                      : QJsonValue(JsonText(alert.sPrinter))},
                                      {"server", JsonText(alert.sServer)},
                                      {"title", JsonText(alert.Title())},
                                      {"reason", JsonText(alert.sReason)}}}});
        m_bAlertLine = false;
    }

private:
    // Renders a printer in the form of the current mode. The result is both what gets printed and
    // what is compared with the last one, so anything added to it also becomes a reason to report
    // a change.
    std::string PrinterLine(CPrinter& p)
    {
        // The status and the error flag change under the printer's lock on
        // the wait threads; read them of one moment.
        CCritSecLock lock(p.m_cs);
        if (m_bJson)
            return Compact(PrinterRecord(p));
        std::ostringstream s;
        const std::string sStatus = p.GetStatusText();
        // Gives "Ready (1 job)" or "Ready (0 jobs)"; the singular is used for exactly one.
        s << (sStatus.empty() ? std::string("Ready") : sStatus) << " (" << p.GetPrinterInfo().cJobs
          << (p.GetPrinterInfo().cJobs == 1 ? " job)" : " jobs)");
        return s.str();
    }

    static std::string Compact(const QJsonObject& o)
    {
        return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
    }

    // Called under the printer's lock.
    QJsonObject PrinterRecord(CPrinter& p)
    {
        JsonPrinter facts;
        facts.sName = p.GetPrinterName();
        facts.sStatus = p.GetStatusText();
        if (facts.sStatus.empty())
            facts.sStatus = "Ready";
        facts.bRead = p.IsValid();
        facts.dwStatus = p.GetPrinterInfo().Status;
        facts.cJobs = p.GetPrinterInfo().cJobs;
        // A valid printer is reported without an error, even if its last error value is not zero.
        facts.dwError = p.IsValid() ? 0 : p.m_dwLastError;
        // The backend is asked until it gives a URI for this name, then the stored one is used.
        // This comes before PrinterJson, which reads the map, as JobJson does for the printer's
        // jobs.
        if (p.IsValid() && !m_uris.own.count(facts.sName))
            if (std::string own = presslet::spooler::PrinterOwnUri(p.GetHandle()); !own.empty())
                m_uris.own[facts.sName] = std::move(own);
        return PrinterJson(facts, m_uris);
    }

    // The record was kept as a string so it could be compared. It is parsed again here, because
    // otherwise it would appear in the event as one quoted string.
    void PrinterEvent(const char* name, const std::string& sRecord)
    {
        Event(name,
              QJsonObject{{"printer",
                           QJsonDocument::fromJson(QByteArray::fromStdString(sRecord)).object()}});
    }

    // Handles the front record and then pops it, until the queue is empty. Each case has to reach
    // the Pop at the end, including those that print nothing, or the same record would come up
    // again.
    void DrainPrinters(CTolvDoc& doc)
    {
        CObjectChange<CPrinter> rec;
        while (doc.m_printerQueue.Front(&rec)) {
            switch (rec.m_dwChange) {
            case CHANGE_ADDED: {
                // The name is stored now because the printer can no longer be asked for it when
                // its removal is reported.
                m_printerNames[rec.m_pItem] = rec.m_pItem->GetPrinterName();
                const std::string sLine = PrinterLine(*rec.m_pItem);
                m_printerLines[rec.m_pItem] = sLine;
                if (m_bJson)
                    PrinterEvent("printer-added", sLine);
                else
                    Line("printer  " + rec.m_pItem->GetPrinterName() + "  watched: " + sLine);
                break;
            }
            case CHANGE_MODIFIED: {
                // Every data item is a record; print a line only when what
                // the tree would show changed.
                const std::string sLine = PrinterLine(*rec.m_pItem);
                // An unknown printer gets an empty string here, so its first change is printed.
                // After that, going from "Ready (1 job)" to "Ready (2 jobs)" prints a line, and a
                // second record with the same text does not.
                std::string& sLast = m_printerLines[rec.m_pItem];
                if (sLine != sLast) {
                    sLast = sLine;
                    if (m_bJson)
                        PrinterEvent("printer-changed", sLine);
                    else
                        Line("printer  " + rec.m_pItem->GetPrinterName() + "  " + sLine);
                }
                break;
            }
            case CHANGE_ERASED: {
                // The printer is gone by now; only its address is known.
                auto it = m_printerNames.find(rec.m_pItem);
                // The pointer serves as a key and is not followed. A printer that is not in the
                // map, for example after a contents reset, is dropped without a message.
                if (it != m_printerNames.end()) {
                    Say("printer  " + it->second + "  no longer watched", "printer-removed",
                        QJsonObject{{"printer", QJsonObject{{"name", JsonText(it->second)}}}});
                    m_printerNames.erase(it);
                }
                m_printerLines.erase(rec.m_pItem);
                break;
            }
            default:
                break;
            }
            doc.m_printerQueue.Pop(&rec);
        }
    }

    // Renders a job in the form of the current mode, for printing and for comparison, as
    // PrinterLine does for printers.
    std::string JobLine(CTolvDoc& doc, CJob& job)
    {
        // The wait threads update the job under its log's lock.
        CJobChangeLog* pLog = doc.m_jobLogs.FindChangeLog(job.m_printer.GetPrinterName());
        std::unique_ptr<CCritSecLock> lock;
        // The lock is held through a pointer so that it lasts to the end of the method and not
        // just of this if. FilterChanged calls here with a log already locked, so the lock has to
        // allow the same thread to enter twice.
        if (pLog != nullptr)
            lock.reset(new CCritSecLock(pLog->m_cs));
        const JOB_INFO_2& ji = job.GetJobInfo();
        if (m_bJson) {
            std::string sStatus = job.GetStatusText();
            if (sStatus.empty())
                sStatus = "Queued";
            return Compact(JobJson(ji, job.m_printer.GetPrinterName(), sStatus,
                                   FormatJobSize(ji.Size), job.GetSubmittedText(), m_uris));
        }
        std::ostringstream s;
        s << job.m_printer.GetPrinterName() << "  #" << job.m_dwJobId << "  \""
          << Text(ji.pDocument) << "\"  " << Text(ji.pUserName) << "  ";
        const std::string sStatus = job.GetStatusText();
        s << (sStatus.empty() ? std::string("Queued") : sStatus);
        // A total of 0 means there is no page count to show. Otherwise progress is part of the
        // text, so moving from 3/10 to 4/10 pages counts as a change and is printed.
        if (ji.TotalPages != 0)
            s << "  " << ji.PagesPrinted << "/" << ji.TotalPages << " pages";
        return s.str();
    }

    void JobEvent(const char* name, const std::string& sRecord)
    {
        Event(name,
              QJsonObject{
                  {"job", QJsonDocument::fromJson(QByteArray::fromStdString(sRecord)).object()}});
    }

    // The text line or the event of a job record.
    void JobSay(const char* prefix, const char* name, const std::string& sRecord)
    {
        // The record already has the right form, because JobLine chose it by the same flag. The
        // prefix belongs to the text form only.
        if (m_bJson)
            JobEvent(name, sRecord);
        else
            Line(prefix + sRecord);
    }

    // Works like DrainPrinters, with one difference: a removed job can still be read while its
    // record is in the queue, so no separate map of names is needed.
    void DrainJobs(CTolvDoc& doc)
    {
        CObjectChange<CJob> rec;
        while (doc.m_jobQueue.Front(&rec)) {
            switch (rec.m_dwChange) {
            case CHANGE_ADDED: {
                const std::string sLine = JobLine(doc, *rec.m_pItem);
                m_jobLines[rec.m_pItem] = sLine;
                JobSay("job added    ", "job-added", sLine);
                break;
            }
            case CHANGE_MODIFIED: {
                const std::string sLine = JobLine(doc, *rec.m_pItem);
                // Jobs listed by FilterChanged have their text in this map already, so a change
                // record that alters nothing visible stays quiet.
                std::string& sLast = m_jobLines[rec.m_pItem];
                if (sLine != sLast) {
                    sLast = sLine;
                    JobSay("job changed  ", "job-changed", sLine);
                }
                break;
            }
            case CHANGE_ERASED:
                // Alive until the record is popped below.
                JobSay("job removed  ", "job-removed", JobLine(doc, *rec.m_pItem));
                // Forgotten before the pop ends the job's life, so a later job at the same address
                // starts without an old text.
                m_jobLines.erase(rec.m_pItem);
                break;
            // No item is touched and nothing is printed, but the record still has to be popped
            // below.
            case CHANGE_CLEARED:
                break;
            default:
                break;
            }
            doc.m_jobQueue.Pop(&rec);
        }
    }

    void Loaded(CTolvDoc& doc)
    {
        size_t nPrinters = 0;
        // Counts entries, not distinct printers: one that is in two folders counts twice. Folders
        // with 3 and 2 printers give 5 entries.
        for (const auto& g : doc.GetGroups())
            nPrinters += g.second.size();
        std::ostringstream s;
        s << "workspace read: " << doc.GetGroups().size() << " folder(s), " << nPrinters
          << " printer entries";
        Say(s.str(), "workspace-read",
            QJsonObject{{"folders", static_cast<qint64>(doc.GetGroups().size())},
                        {"printerEntries", static_cast<qint64>(nPrinters)}});
        ApplyFilter(doc, FALSE);
    }

    void InitFinished(CTolvDoc& doc)
    {
        for (const auto& g : doc.GetGroups())
            for (const std::string& sName : g.second) {
                CPrinter* p = doc.FindPrinter(sName);
                // The insert comes last in the test, so a name is marked only when its printer
                // exists and is not valid. It also keeps a printer that is in several folders from
                // being reported more than once.
                if (p != nullptr && !p->IsValid() && m_unreachable.insert(sName).second) {
                    std::string sStatus;
                    QJsonObject record;
                    {
                        // Status and record are taken under one lock so they belong together. The
                        // lock ends with this block, so the output is not written while a wait
                        // thread is kept waiting.
                        CCritSecLock lock(p->m_cs);
                        sStatus = p->GetStatusText();
                        if (m_bJson)
                            record = PrinterRecord(*p);
                    }
                    Say("printer  " + sName + "  " + sStatus, "printer-unreachable",
                        QJsonObject{{"printer", record}});
                }
            }
        Say("all printers opened", "all-printers-opened");
        // As the folder tree does: the filter again, now that every printer
        // has been tried.
        ApplyFilter(doc, TRUE);
    }

    // Turns the wanted name into a filter for the document. Loaded calls it first, and
    // InitFinished calls it again with bForce set, so that the same filter is applied a second
    // time.
    void ApplyFilter(CTolvDoc& doc, BOOL bForce)
    {
        std::string sName = m_sWantedFilter;
        BOOL bGroup = TRUE;
        if (sName.empty()) {
            // With no name given, the first folder in the map's order is used. A workspace without
            // folders has no first one, so no filter is set.
            if (doc.GetGroups().empty())
                return;
            sName = doc.GetGroups().begin()->first;
        } else {
            // Folders are looked up first, so a folder wins over a printer of the same name.
            bGroup = doc.GetGroups().count(sName) != 0 ? TRUE : FALSE;
            if (!bGroup && !Lists(doc, sName)) {
                // The event loop is told to end with the usage code. RunMonitor reads the flag
                // afterwards to print the reason in place of the closing line.
                m_bUnknownFilter = true;
                QCoreApplication::exit(kExitUsage);
                return;
            }
        }
        doc.SetCurrentPrinterFilter(sName, bGroup, bForce);
    }

    static bool Lists(const CTolvDoc& doc, const std::string& sPrinter)
    {
        for (const auto& g : doc.GetGroups())
            if (g.second.count(sPrinter) != 0)
                return true;
        return false;
    }

public:
    // --filter named neither a folder nor a printer of the workspace.
    bool m_bUnknownFilter = false;

private:
    void FilterChanged(CTolvDoc& doc)
    {
        BOOL bGroup = FALSE;
        const std::string& sName = doc.GetCurrentFilter(&bGroup);
        // The stored texts belong to jobs of the previous filter, whose addresses may be in use
        // again.
        m_jobLines.clear();
        size_t nJobs = 0;
        // The lines are collected first because the heading gives the number of jobs and is
        // printed before them. It also means nothing is written while a log is locked.
        std::vector<std::string> lines;
        doc.m_jobLogs.ForEachLog([&](const std::string&, CJobChangeLog& log) {
            CCritSecLock lock(log.m_cs);
            for (CJob* pJob : log.m_setItems) {
                lines.push_back(JobLine(doc, *pJob));
                // Sets the text that DrainJobs compares with, so a listed job is printed again
                // only when it looks different.
                m_jobLines[pJob] = lines.back();
                ++nJobs;
            }
        });
        std::ostringstream s;
        s << "filter   " << (bGroup ? "folder " : "printer ") << sName << ": "
          << doc.m_jobLogs.GetLogCount() << " printer(s) with job logs, " << nJobs << " job(s)";
        Say(s.str(), "filter",
            QJsonObject{
                {"filter", QJsonObject{{"name", JsonText(sName)}, {"folder", bGroup != FALSE}}},
                {"printersWithJobLogs", static_cast<qint64>(doc.m_jobLogs.GetLogCount())},
                {"jobCount", static_cast<qint64>(nJobs)}});
        for (const std::string& l : lines)
            JobSay("job        ", "job-listed", l);
    }

    // Held by reference: the stream has to outlive the view.
    std::ostream& m_out;
    std::string m_sWantedFilter;
    bool m_bJson;
    bool m_bAlertsOnly;
    // True only while Alert is printing; Line and Event let nothing else through when
    // m_bAlertsOnly is set.
    bool m_bAlertLine = false;
    JsonUris m_uris;
    // The last rendered text of each printer, by address. It is the state that keeps repeated
    // change records from printing repeated lines.
    std::map<CPrinter*, std::string> m_printerLines;
    std::map<CPrinter*, std::string> m_printerNames;
    std::map<CJob*, std::string> m_jobLines;
    // Names already reported as unreachable. It is kept by name and not by address, so it does not
    // depend on the printer object.
    std::set<std::string> m_unreachable;
};

// The monitor's frame: owns the one view, and prints the status-bar texts
// too, as they tell how far the opening got.
class CMonitorFrame : public CHeadlessFrame
{
public:
    // The document is given the address of a member, so the view lives exactly as long as this
    // frame.
    CMonitorFrame(CDocument& doc, std::ostream& out, std::string sFilter, bool bJson,
                  bool bAlertsOnly)
        : m_view(out, std::move(sFilter), bJson, bAlertsOnly)
    {
        doc.AddView(&m_view);
        SetActiveView(&m_view);
    }
    // Status texts go through Say like other messages, so they too are held back in alerts-only
    // mode.
    void OnSetMessageText(const std::string& text) override
    {
        CHeadlessFrame::OnSetMessageText(text);
        m_view.Say("status   " + text, "status", QJsonObject{{"text", JsonText(text)}});
    }
    CMonitorView& View() { return m_view; }

private:
    CMonitorView m_view;
};

// Why a group file did not open: the system's reason, or that it is not
// one. Looks without opening anything but a regular file, and that without
// waiting: opening a pipe would wait for a writer.
std::string WhyNotOpened(const std::string& path)
{
    struct stat st {
    };
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    // Not waiting still matters after the check above, as the path could have become a pipe in the
    // meantime. O_CLOEXEC keeps the descriptor out of programs started by other threads.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    // Reached when the file exists and can be read, so what remains is its contents.
    return "not a group file";
}

} // namespace

int RunMonitor(const MonitorOptions& options)
{
    // QCoreApplication keeps referring to argc and argv for as long as it exists, so they are
    // static. They are used only when the caller has no application object yet.
    static int argc = 1;
    static char arg0[] = "presslet";
    static char* argv[] = {arg0, nullptr};
    std::unique_ptr<QCoreApplication> ownApp;
    if (QCoreApplication::instance() == nullptr)
        ownApp.reset(new QCoreApplication(argc, argv));

    std::ostream& out = options.pOut != nullptr ? *options.pOut : std::cout;
    std::ostream& err = options.pErr != nullptr ? *options.pErr : std::cerr;

    // The start-up the window uses too, with the monitor's frame; the
    // monitor neither reads nor writes "LastDoc".
    std::unique_ptr<CTolvApp> ownTolvApp;
    if (AfxGetApp() == nullptr)
        ownTolvApp.reset(new CTolvApp);
    CTolvApp* pApp = TolvApp();
    // An application that has a document template is already set up for something else. This
    // return comes before any handler or setting is changed, so there is nothing to put back.
    if (pApp == nullptr || pApp->GetDocTemplate() != nullptr) {
        err << "presslet: the monitor needs an application of its own\n";
        return kExitFailure;
    }
    struct sigaction oldInt {
    }, oldTerm{};
    if (options.bHandleSignals) {
        // Cleared before the handlers are installed, so a signal from an earlier run does not end
        // this one at once.
        g_bSignalled = 0;
        struct sigaction sa {
        };
        sa.sa_handler = &OnSignal;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &oldInt);
        sigaction(SIGTERM, &sa, &oldTerm);
    }

    CTerminalPasswordPrompt terminalPrompt;
    // A prompt that is already set is kept, and one is offered only if standard input is a
    // terminal where someone can answer. The object is local, so the application must let go of it
    // before this function returns.
    if (pApp->m_netConnect.PasswordPrompt() == nullptr && isatty(STDIN_FILENO))
        pApp->m_netConnect.SetPasswordPrompt(&terminalPrompt);
    const std::string sSavedFilter = pApp->m_settings.sCurrentFilter;
    const BOOL bSavedIsGroup = pApp->m_settings.bFilterIsGroup;

    // Does not own the frame: the factory below sets it and hands the ownership on. It stays null
    // if the factory never runs, so later uses check it.
    CMonitorFrame* pFrame = nullptr;
    // The closure refers to locals of this function and to options, so it must not stay in the
    // application after the return.
    pApp->m_makeFrame = [&](CDocument& doc) {
        auto frame = std::make_unique<CMonitorFrame>(doc, out, options.sFilter, options.bJson,
                                                     options.bAlertsOnly);
        pFrame = frame.get();
        presslet::spooler::CSpoolerBackend* pBackend = presslet::spooler::ActiveBackend();
        if (options.bJson) {
            QJsonObject started{{"workspace", options.sGroupFile.empty()
                                                  ? QJsonValue(QJsonValue::Null)
                                                  : QJsonValue(JsonText(options.sGroupFile))}};
            if (pBackend != nullptr)
                started.insert("spooler",
                               QJsonObject{{"name", pBackend->Name()},
                                           {"description", JsonText(pBackend->Description())}});
            frame->View().Event("monitor-started", started);
            return std::unique_ptr<CFrameWnd>(std::move(frame));
        }
        frame->View().Line("monitor  " +
                           (options.sGroupFile.empty() ? std::string("new workspace")
                                                       : "workspace " + options.sGroupFile) +
                           ", spooler " +
                           (pBackend != nullptr ? std::string(pBackend->Name()) + " (" +
                                                      pBackend->Description() + ")"
                                                : std::string("none")));
        return std::unique_ptr<CFrameWnd>(std::move(frame));
    };
    pApp->m_bRememberDocument = false;
    // Starts from a fresh command line, so a file name left there is not opened. Without a group
    // file the defaults apply.
    pApp->m_cmdInfo = CCommandLineInfo();
    if (!options.sGroupFile.empty()) {
        pApp->m_cmdInfo.m_nShellCommand = CCommandLineInfo::FileOpen;
        pApp->m_cmdInfo.m_strFileName = options.sGroupFile;
    }

    // The monitor prints its alerts; the desktop is the window's.
    const bool bSavedDesktop = pApp->m_bDesktopAlerts;
    // Switched off just for InitInstance and put back right after it, whether the start succeeded
    // or not.
    pApp->m_bDesktopAlerts = false;
    int nResult = 0;
    const BOOL bStarted = pApp->InitInstance();
    pApp->m_bDesktopAlerts = bSavedDesktop;
    // Set after the start because the alerts object is looked for only then. The callback uses the
    // frame, so it may run only while the frame exists.
    if (bStarted && pApp->m_pAlerts && pFrame != nullptr)
        pApp->m_pAlerts->m_fnAlert = [pFrame](const CAlert& alert) { pFrame->View().Alert(alert); };
    if (!bStarted) {
        err << "presslet: cannot open the group file " << VisibleText(options.sGroupFile) << ": "
            << WhyNotOpened(options.sGroupFile) << '\n';
        nResult = kExitFailure;
    } else {
        QTimer poll;
        // Two ways to stop end up here: the signal flag, if this run handles signals, and the
        // caller's own stop flag, if one was given.
        QObject::connect(&poll, &QTimer::timeout, [&options] {
            // A signal caught by an earlier run is not this run's to obey.
            if ((options.bHandleSignals && g_bSignalled) ||
                (options.pStop != nullptr && options.pStop->load()))
                QCoreApplication::exit(0);
        });
        // A stop request is noticed after about a tenth of a second at the latest while the event
        // loop is free.
        poll.start(100);
        // The result is 0 when the timer ended the loop and kExitUsage when ApplyFilter did.
        nResult = QCoreApplication::exec();
        if (pFrame != nullptr && pFrame->View().m_bUnknownFilter)
            err << "presslet: --filter: the workspace has no folder or printer named "
                << VisibleText(options.sFilter) << '\n';
        else if (pFrame != nullptr)
            pFrame->View().Say("monitor ends", "monitor-ended");
        // The monitor never saves: the workspace file stays as it was.
        if (CDocument* pDoc = pApp->GetDocument())
            pDoc->SetModifiedFlag(FALSE);
    }
    // Done after a failed start as well. From here on pFrame is not used again.
    pApp->ExitInstance();
    // The check near the top turns away an application with a document template, so it is taken
    // away here for a later run on the same application.
    pApp->AddDocTemplate(nullptr);

    // Only the prompt of this run is withdrawn; one that the caller had set stays in place.
    if (pApp->m_netConnect.PasswordPrompt() == &terminalPrompt)
        pApp->m_netConnect.SetPasswordPrompt(nullptr);
    // The window's last filter is not the monitor's to change.
    pApp->m_settings.sCurrentFilter = sSavedFilter;
    pApp->m_settings.bFilterIsGroup = bSavedIsGroup;
    // Drops the closure while the locals it refers to still exist, which matters when the
    // application belongs to the caller.
    pApp->m_makeFrame = nullptr;
    ownTolvApp.reset();

    // The old handlers return last, so a signal during the shutdown above only sets the flag and
    // does not cut it short.
    if (options.bHandleSignals) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
    return nResult;
}
