// SPDX-License-Identifier: Apache-2.0
// One job's general properties, with the four things an administrator may
// change: the user to notify, the place in the queue, the priority and the
// time window in which the job may print. OK writes them in one job update.
#pragma once

#include <QDialog>
#include <QTime>
#include <string>

#include "platform/win32/Kernel.h"

class CJob;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QTimeEdit;

// The pause a job is given while its dialog is open, when it was not paused
// already. It is not the user's: OK ends it before writing, so that the job
// is written as the user left it (a spooler that keeps one hold for a pause
// and a time window would take it for the user's hold and drop the window),
// and takes it again when the write is refused.
class CDialogPause
{
public:
    // Pauses job when bTake.
    CDialogPause(CJob& job, bool bTake);
    CDialogPause(const CDialogPause&) = delete;
    CDialogPause& operator=(const CDialogPause&) = delete;
    // Resumes the job if this pause is on.
    void End();
    // Pauses it again after End.
    void Take();

private:
    CJob& m_job;
    bool m_bOurs;
    bool m_bOn;
};

class CDocumentPropertiesDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 203;

    // pLock, when given, guards the job's cached information while it is
    // read. The job must outlive the dialog or be let go with Detach.
    explicit CDocumentPropertiesDlg(CJob& job, QWidget* pParent = nullptr,
                                    CRITICAL_SECTION* pLock = nullptr);

    // The job is going away: nothing more is read from it or written to it.
    void Detach()
    {
        m_pJob = nullptr;
        m_pOwnPause = nullptr;
    }
    // The pause the starter gave the job for the dialog (not owned).
    void SetOwnPause(CDialogPause* pPause) { m_pOwnPause = pPause; }

    // Minutes of universal time are local minutes plus this bias, in the
    // process's zone now.
    static LONG CurrentBias();
    static int ToLocalMinutes(DWORD dwUniversal, LONG lBias);
    static DWORD ToUniversalMinutes(int nLocal, LONG lBias);

    // The control with a dialog id (1124 to 1146), for tests.
    QWidget* Control(int nID) const;

    // OK: reads the controls (the priority clamped as on a release), writes
    // the job, closes. A position that is not a whole number keeps the
    // dialog open and writes nothing; an update the spooler refuses is said
    // and keeps the dialog open too.
    void accept() override;
    // Any mouse release on the slider (a drag or a click in its groove):
    // 100 or more becomes 99, 0 or less becomes 1.
    void OnPriorityReleased();
    void OnScheduleChanged();

    // The members the controls are exchanged with.
    std::string m_sNotifyName;
    int m_nPosition = 0;
    int m_nPriority = 1;
    QTime m_startTime;
    QTime m_untilTime;
    int m_nSchedule = -1;

    QLineEdit* m_pNotify = nullptr;
    QLineEdit* m_pPosition = nullptr;
    QSlider* m_pPriority = nullptr;
    QLabel* m_pCurrentPriority = nullptr;
    QTimeEdit* m_pStart = nullptr;
    QTimeEdit* m_pUntil = nullptr;
    QRadioButton* m_pNoRestriction = nullptr;
    QRadioButton* m_pOnlyFrom = nullptr;

private:
    void Fill(CRITICAL_SECTION* pLock);
    void ShowMembers();
    // False (with the message shown) when a value cannot be read.
    bool ReadControls();

    CJob* m_pJob;
    CDialogPause* m_pOwnPause = nullptr;
    DWORD m_dwSettable = 0;
};
