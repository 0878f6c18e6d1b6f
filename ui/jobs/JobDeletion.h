// SPDX-License-Identifier: Apache-2.0
// Deletes many jobs without holding the window: the cancels run in short
// turns of the event loop, a progress window (after a moment) shows how far
// it got and can stop it, and the end reports the jobs that could not be
// deleted, in the server's words.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Types.h"

class CJob;
class QDialog;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

class CJobDeletion : public QObject
{
    Q_OBJECT
public:
    // One job that stayed, and why.
    struct Failure {
        std::string sDocument, sPrinter;
        DWORD dwJobId = 0;
        std::string sReason;
    };

    // The jobs must be alive now; the owner calls Forget for each one that
    // goes before the deletion ends. pWindow parents the progress window.
    CJobDeletion(std::vector<CJob*> jobs, QWidget* pWindow);
    ~CJobDeletion() override;

    // Starts the turns; Finished follows the last one (or Cancel).
    void Start();
    // Stops after the cancel running now; the rest stay.
    void Cancel();
    // A job that leaves the list: it is not touched again.
    void Forget(CJob* pJob);
    // Every job left the list (it was reloaded): the rest are not deleted,
    // and the report says how many.
    void ForgetAll();

    bool IsRunning() const { return m_bRunning; }
    size_t Done() const { return m_nNext; }
    size_t Total() const { return m_jobs.size(); }
    const std::vector<Failure>& Failures() const { return m_failures; }
    bool WasCancelled() const { return m_bCancelled; }
    // The progress window, once it is shown (null before).
    QDialog* ProgressWindow() const { return m_pDialog; }

    // The report of the failures for people; empty when there were none.
    std::string Report() const;

    // How long one turn may take before the window paints again.
    static constexpr std::chrono::milliseconds kTurn{12};
    // How long a deletion runs before its progress window shows.
    static constexpr int kShowAfterMs = 400;

signals:
    void Finished();

private:
    void Turn();
    void ShowProgress();
    void UpdateProgress();
    void Finish();

    std::vector<CJob*> m_jobs;
    std::unordered_map<CJob*, size_t> m_where;
    size_t m_nNext = 0;
    // Jobs not reached before the list let go of them.
    size_t m_nLeft = 0;
    std::vector<Failure> m_failures;
    bool m_bRunning = false;
    bool m_bCancelled = false;
    QWidget* m_pWindow;
    QTimer* m_pTurn = nullptr;
    QTimer* m_pShow = nullptr;
    QDialog* m_pDialog = nullptr;
    QLabel* m_pLabel = nullptr;
    QProgressBar* m_pBar = nullptr;
};
