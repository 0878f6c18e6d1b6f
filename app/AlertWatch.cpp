// SPDX-License-Identifier: Apache-2.0
#include "app/AlertWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>
#include <chrono>

#include "app/DesktopNotifier.h"
#include "app/Resource.h"
#include "app/TolvDoc.h"
#include "core/Printer.h"
#include "diag/CoolDebug.h"
#include "platform/framework/FrameWnd.h"
#include "settings/UISettings.h"

CAlertWatch::CAlertWatch(CTolvDoc& doc, CTolvUISettings& settings, bool bDesktop,
                         uint32_t nCheckPeriodMs)
    : m_doc(doc), m_settings(settings), m_bDesktop(bDesktop)
{
    // The rules need their options before the callbacks set below can bring the first state.
    ReadOptions();
    if (m_bDesktop) {
        m_pNotifier = std::make_unique<CDesktopNotifier>(QDBusConnection::sessionBus());
        m_pNotifier->m_fnActivated = [this](const std::string& sPrinter) {
            if (m_fnShowPrinter)
                m_fnShowPrinter(sPrinter);
        };
        // No service took it: the status bar says it instead, never a box.
        m_pNotifier->m_fnFailed = [](const QString& sTitle, const QString& sBody) {
            AfxSetMainWndMessageText((sTitle + QStringLiteral(": ") + sBody).toStdString());
        };
    }
    m_doc.AddView(this);
    m_doc.m_fnPrinterState = [this](const PrinterFacts& f, bool bSettled) {
        OnPrinterState(f, bSettled);
    };
    m_doc.m_fnPrinterGone = [this](const std::string& s) { OnPrinterGone(s); };

    // The worker's answers are applied on this object's thread.
    m_checks.m_fnServer = [this](const std::string& sServer, bool bAnswers) {
        // Runs on the worker's thread, so it touches no state and only posts copies of its values.
        // With this object as the context, Qt drops calls still queued when the object goes.
        QMetaObject::invokeMethod(
            this, [this, sServer, bAnswers] { OnServer(sServer, bAnswers); }, Qt::QueuedConnection);
    };
    m_checks.m_fnJobs = [this](const std::string& sPrinter, DWORD n) {
        QMetaObject::invokeMethod(
            this, [this, sPrinter, n] { OnJobs(sPrinter, n); }, Qt::QueuedConnection);
    };
    m_checkTimer.setInterval(static_cast<int>(nCheckPeriodMs));
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { CheckNow(); });
    m_checkTimer.start();
}

CAlertWatch::~CAlertWatch()
{
    // The worker goes first: its callbacks use this object, and after Stop none can come.
    m_checks.Stop();
    // The document's callbacks capture this and must not outlive it. If GetDocument gives no
    // CTolvDoc, there is nothing to detach from.
    if (auto* pDoc = dynamic_cast<CTolvDoc*>(GetDocument())) {
        pDoc->m_fnPrinterState = nullptr;
        pDoc->m_fnPrinterGone = nullptr;
        pDoc->RemoveView(this);
    }
}

uint64_t CAlertWatch::NowMs() const
{
    // The steady clock does not jump when the computer's time is set, so quiet times keep their
    // length. Only differences between its values mean anything.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void CAlertWatch::ReadOptions()
{
    // Called again with each event, so a changed setting takes effect without a message of its
    // own.
    AlertOptions o;
    o.bPrinterErrors = m_settings.bAlertPrinterErrors != FALSE;
    o.bTonerLow = m_settings.bAlertTonerLow != FALSE;
    o.bJobWaiting = m_settings.bAlertJobWaiting != FALSE;
    o.bServers = m_settings.bAlertServerDown != FALSE;
    // A negative setting counts as no quiet time. The value is widened before it is multiplied, so
    // it cannot overflow: 120 seconds become 120000.
    o.nQuietMs = static_cast<uint64_t>(std::max(0, m_settings.nAlertQuietSeconds)) * 1000u;
    m_rules.SetOptions(o);
    m_doc.SetTonerLowNeedsAttention(o.bTonerLow);
}

void CAlertWatch::OnUpdate(CView*, LPARAM lHint, void*)
{
    switch (lHint) {
    case HINT_CONTENTS_RESET:
        // States and held alerts belong to the old contents; a printer must settle again before it
        // can raise anything.
        m_rules.Clear();
        m_held.clear();
        break;
    case HINT_INIT_FINISHED: {
        ReadOptions();
        CheckNow();
        // What was there at start-up raises nothing; one line counts it.
        const int n = CountNeedingAttention();
        if (n > 0)
            AfxSetMainWndMessageText(
                QCoreApplication::translate("Alerts", "%n printer(s) need attention", nullptr, n)
                    .toStdString());
        break;
    }
    default:
        break;
    }
}

int CAlertWatch::CountNeedingAttention()
{
    int n = 0;
    const bool bTonerLow = m_settings.bAlertTonerLow != FALSE;
    std::vector<CPrinter*> printers;
    // The walk only collects pointers; the printers are read after it has ended.
    m_doc.m_printerLog.ForEachPrinter(
        [&printers](const std::string&, CPrinter& p) { printers.push_back(&p); });
    for (CPrinter* p : printers) {
        const PrinterFacts f = ReadPrinterFacts(*p);
        bool bUnreachable = false;
        {
            // m_hrStatus is read under the printer's own lock, which is let go before the reason
            // is worked out.
            CCritSecLock lock(p->m_cs);
            bUnreachable = p->m_hrStatus == E_FAIL;
        }
        // A printer that could not be reached counts even when its facts give no reason.
        if (bUnreachable || !AttentionReason(f, bTonerLow).empty())
            ++n;
    }
    return n;
}

void CAlertWatch::OnPrinterState(const PrinterFacts& f, bool bSettled)
{
    ReadOptions();
    if (bSettled) {
        m_rules.PrinterSettled(f, NowMs());
        // An empty queue at the start: every job that waits later is news.
        if (f.bValid && f.cJobs == 0) {
            // Stays empty, since a report of 0 raises nothing.
            CAlertRules::Alerts none;
            m_rules.JobsWaiting(f.sName, 0, none);
        }
        return;
    }
    CAlertRules::Alerts alerts;
    m_rules.PrinterChanged(f, NowMs(), alerts);
    // MakeWork leaves empty queues out, so the worker brings no 0 for them. Without this report an
    // earlier job alert would stay marked, and the next wait would pass unseen.
    if (f.cJobs == 0) // nothing can wait on an empty queue
        m_rules.JobsWaiting(f.sName, 0, alerts);
    for (const CAlert& a : alerts) {
        // Not available may only mean that its server went away: its
        // server's answer decides.
        if (a.eKind == CAlert::PRINTER_ERROR && (f.dwStatus & PRINTER_STATUS_NOT_AVAILABLE) &&
            m_rules.Options().bServers) {
            // Held until OnServer brings the answer, which CheckNow asks for at once rather than
            // at the next tick. This needs the server option: without it no server is asked and
            // the alert would stay here.
            m_held[a.sServer].push_back(a);
            CheckNow();
            continue;
        }
        Deliver(a);
    }
}

void CAlertWatch::OnPrinterGone(const std::string& sPrinter)
{
    m_rules.PrinterGone(sPrinter);
}

void CAlertWatch::OnServer(const std::string& sServer, bool bAnswers)
{
    ReadOptions();
    CAlertRules::Alerts alerts;
    // Before the held alerts, so that news of the server itself is delivered first.
    m_rules.ServerState(sServer, bAnswers, NowMs(), alerts);
    Deliver(alerts);
    auto it = m_held.find(sServer);
    if (it == m_held.end())
        return;
    std::vector<CAlert> held;
    // Taken out of the map before delivery, so that whatever a callback sets off there cannot
    // change the list being walked.
    held.swap(it->second);
    m_held.erase(it);
    // A server that answers leaves the fault with the printer, so its alerts go out. Otherwise
    // they are dropped, as the server's state explains them.
    if (bAnswers)
        Deliver(held);
}

void CAlertWatch::OnJobs(const std::string& sPrinter, DWORD nWaiting)
{
    ReadOptions();
    CAlertRules::Alerts alerts;
    m_rules.JobsWaiting(sPrinter, nWaiting, alerts);
    Deliver(alerts);
}

void CAlertWatch::Deliver(const CAlertRules::Alerts& alerts)
{
    for (const CAlert& a : alerts)
        Deliver(a);
}

void CAlertWatch::Deliver(const CAlert& alert)
{
    m_history.push_back(alert);
    DebugLog("CAlertWatch::Deliver - %s", alert.Line().c_str());
    if (m_fnAlert)
        m_fnAlert(alert);
    const QString sTitle = QString::fromStdString(alert.Title());
    const QString sBody = QString::fromStdString(alert.sReason);
    // Without a bus the alert still reaches the user, through the status bar.
    if (m_pNotifier && m_pNotifier->HasBus())
        m_pNotifier->Notify(sTitle, sBody, alert.sPrinter);
    else
        AfxSetMainWndMessageText((sTitle + QStringLiteral(": ") + sBody).toStdString());
    if (!m_settings.sAlertProgram.empty() && !RunAlertProgram(m_settings.sAlertProgram, alert))
        AfxSetMainWndMessageText(
            QCoreApplication::translate("Alerts", "The alert program %1 could not be started.")
                .arg(QString::fromStdString(m_settings.sAlertProgram))
                .toStdString());
}

// The program gets three arguments in a fixed order: printer, server, reason. A name that does not
// apply is passed empty, so the positions hold. True means only that the program started; its exit
// code is not waited for.
bool CAlertWatch::RunAlertProgram(const std::string& sProgram, const CAlert& alert)
{
    // The program and each argument as they are: no shell reads them, so a
    // name with spaces or ";" is one argument and nothing more.
    return QProcess::startDetached(QString::fromStdString(sProgram),
                                   QStringList{QString::fromStdString(alert.sPrinter),
                                               QString::fromStdString(alert.sServer),
                                               QString::fromStdString(alert.sReason)});
}

void CAlertWatch::CheckNow()
{
    if (m_checks.IsRunning()) {
        // Asked again while a round runs: one more when it has ended.
        if (!m_bCheckWanted) {
            // Many requests during one round become one: five calls start a single 50 ms timer.
            m_bCheckWanted = true;
            QTimer::singleShot(50, this, [this] {
                // Cleared before the call, so that CheckNow can set the timer again if the round
                // still runs.
                m_bCheckWanted = false;
                CheckNow();
            });
        }
        return;
    }
    m_checks.Round(MakeWork());
}

CAlertChecks::Work CAlertWatch::MakeWork()
{
    CAlertChecks::Work work;
    std::vector<CPrinter*> printers;
    m_doc.m_printerLog.ForEachPrinter(
        [&printers](const std::string&, CPrinter& p) { printers.push_back(&p); });
    for (CPrinter* p : printers) {
        const PrinterFacts f = ReadPrinterFacts(*p);
        // emplace keeps the first printer of each server, so three printers on one server make one
        // question, asked through the first.
        if (m_settings.bAlertServerDown)
            work.servers.emplace(f.sServer, f.sName);
        if (f.bValid && f.cJobs > 0)
            work.printersWithJobs.push_back(f.sName);
    }
    // Otherwise nWaitSeconds stays 0, and the worker skips the queues altogether. A setting of 5
    // minutes gives 300.
    if (m_settings.bAlertJobWaiting && m_settings.nAlertJobWaitMinutes > 0)
        work.nWaitSeconds = static_cast<uint32_t>(m_settings.nAlertJobWaitMinutes) * 60u;
    return work;
}
