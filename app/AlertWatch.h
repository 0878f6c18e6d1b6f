// SPDX-License-Identifier: Apache-2.0
// The console's alerts: follows the printers through the document's state
// queue and the servers and queues through its worker (CAlertChecks),
// decides with CAlertRules, and sends each alert to the desktop (or the
// status bar when there is no notification service), to the terminal
// monitor's line, and to the user's alert program. A view of the document,
// so that it hears when the printers have all been opened.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AlertChecks.h"
#include "app/AlertRules.h"
#include "platform/framework/View.h"

class CDesktopNotifier;
class CTolvDoc;
class CTolvUISettings;

class CAlertWatch : public QObject, public CView
{
    Q_OBJECT
public:
    // bDesktop: send desktop notifications (the window); the terminal
    // monitor prints lines instead. nCheckPeriodMs: how often servers and
    // queues are looked at.
    CAlertWatch(CTolvDoc& doc, CTolvUISettings& settings, bool bDesktop,
                uint32_t nCheckPeriodMs = kDefaultCheckPeriodMs);
    ~CAlertWatch() override;

    static constexpr uint32_t kDefaultCheckPeriodMs = 15000;

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

    // Every alert, as it is raised (the monitor prints it).
    std::function<void(const CAlert&)> m_fnAlert;
    // The default action of a notification: the window comes up with the
    // printer selected (empty: a server's alert, the window only).
    std::function<void(const std::string& sPrinter)> m_fnShowPrinter;

    // Runs the program with the printer, the server and the reason as its
    // three arguments, directly (no shell). False when it could not start.
    static bool RunAlertProgram(const std::string& sProgram, const CAlert& alert);

    // The alerts raised so far (for the tests and the status bar count).
    const std::vector<CAlert>& History() const { return m_history; }
    CDesktopNotifier* Notifier() const { return m_pNotifier.get(); }
    const CAlertRules& Rules() const { return m_rules; }
    // The settings changed (the Options sheet): the switches apply at once.
    void SettingsChanged() { ReadOptions(); }
    // Printers that need attention now, as the start-up summary counts.
    int CountNeedingAttention();

private:
    void OnPrinterState(const PrinterFacts& facts, bool bSettled);
    void OnPrinterGone(const std::string& sPrinter);
    void OnServer(const std::string& sServer, bool bAnswers);
    void OnJobs(const std::string& sPrinter, DWORD nWaiting);
    void Deliver(const CAlert& alert);
    void Deliver(const CAlertRules::Alerts& alerts);
    // One round of the worker now, or as soon as the last one has ended.
    void CheckNow();
    CAlertChecks::Work MakeWork();
    void ReadOptions();
    uint64_t NowMs() const;

    CTolvDoc& m_doc;
    CTolvUISettings& m_settings;
    bool m_bDesktop;
    CAlertRules m_rules;
    std::unique_ptr<CDesktopNotifier> m_pNotifier;
    CAlertChecks m_checks;
    QTimer m_checkTimer;
    bool m_bCheckWanted = false;
    // Alerts of printers that became "not available" wait for the answer
    // of their server: when it is down, its own alert speaks for them.
    std::map<std::string, std::vector<CAlert>> m_held;
    std::vector<CAlert> m_history;
};
