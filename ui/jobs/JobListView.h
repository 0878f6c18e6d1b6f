// SPDX-License-Identifier: Apache-2.0
// The job list of the current filter: every job of the printers the folder
// tree selected, live from the job change queue, sortable, with the job
// commands on the selected rows. A host makes it on the document and puts
// it in a pane; it joins the document's views and leaves them when it dies.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/framework/View.h"
#include "ui/jobs/JobListModel.h"

class CDialogPause;
class CJob;
class CJobDeletion;
class QLineEdit;
class CTolvDoc;
class QMenu;
class CListCtrlEx;
class QTimer;

// Command numbers of the job list.
constexpr UINT ID_DOCUMENT_PAUSE = 32771;
constexpr UINT ID_DOCUMENT_DELETE = 32772;
constexpr UINT ID_DOCUMENT_RESUME = 32775;
constexpr UINT ID_DOCUMENT_RESTART = 32777;
constexpr UINT ID_DOCUMENT_PROPERTIES = 32778;
// Moves the selected jobs to a printer of the same server.
constexpr UINT ID_DOCUMENT_MOVE_TO = 32946;
// The Delete key while the job list is active: the frame turns the key into
// this number, which no menu item carries, so that the folder commands that
// share the key's number (32843) never reach the jobs.
constexpr UINT ID_DOCUMENT_DELETE_KEY = 32904;
constexpr UINT ID_SORT_UNSORTED = 32886; // + criterion, up to 32895
constexpr UINT ID_SORT_LAST = 32895;
constexpr UINT IDR_JOB_CONTEXT_MENU = 132;
constexpr int IDC_JOB_LIST = 1001;

class CJobListView : public QWidget, public CView
{
    Q_OBJECT
public:
    static constexpr int kColumns = CJobListModel::kColumns;
    static const int kDefaultWidths[kColumns];
    // The criterion of a header click by column; -1 for none.
    static const int kHeaderCriteria[kColumns];
    // The menu texts of the ten criteria.
    static const char* const kSortTexts[10];
    // The registry key of the list's values, under HKEY_CURRENT_USER.
    static const char* const kSettingsKey;

    // Reads the saved widths, criterion, direction and column order, makes
    // the list and joins pDoc's views.
    explicit CJobListView(CTolvDoc* pDoc, QWidget* pParent = nullptr);
    // Writes the values back.
    ~CJobListView() override;

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

    // The jobs of the selected rows, in list order.
    std::vector<CJob*> SelectedJobs() const;
    // Menu 132's popup with the greying of the present selection.
    std::unique_ptr<QMenu> BuildContextMenu();
    // A header click on a column (the logical index).
    void OnHeaderClicked(int column);
    // A sort command: criterion = nID - ID_SORT_UNSORTED.
    void OnSortCommand(UINT nID);

    DWORD SortCriterion() const { return m_dwSortCriteria; }
    static bool ReverseSort() { return s_bReverseSort; }
    // For tests of a fresh process.
    static void SetReverseSort(bool bReverse) { s_bReverseSort = bReverse; }

    CListCtrlEx* List() const { return m_pList; }
    // The search field above the list, and the keyboard into it.
    QLineEdit* FindField() const { return m_pFind; }
    void FocusFind();
    // The deletion of many jobs that runs now, or null.
    CJobDeletion* Deletion() const { return m_pDeletion; }

    // "Show Completed Jobs": the finished jobs of the filter's printers are
    // listed too, read off the UI thread when it is switched on and on
    // Refresh; kept in UI Settings.
    bool ShowsFinished() const { return m_bShowFinished; }
    void SetShowFinished(bool bShow);
    void ReadFinished();
    bool IsReadingFinished() const { return m_bReading; }
    size_t FinishedCount() const { return m_finished.size(); }
    // At most this many finished jobs of a printer are listed, read in
    // pages of kFinishedPage.
    static constexpr DWORD kFinishedPage = 1000;
    static constexpr DWORD kFinishedMax = 5000;
    // The width a column shows in place of its stored default: fitted to
    // its heading and typical values in the list's font.
    int FittedWidth(int column) const { return m_fittedWidths[column]; }
    CJobListModel* Model() const { return m_pModel; }

    // Shows the job properties dialog for a job; tests replace it.
    std::function<void(CJob&)> m_fnShowJobProperties;
    // The printers the selected jobs could go to, each with why they
    // cannot when they cannot, in name order.
    std::vector<std::pair<std::string, std::string>> MoveChoices() const;
    // Asks where the jobs go (the "Move To" chooser); empty for none.
    // Tests replace it.
    std::function<std::string(const std::vector<std::pair<std::string, std::string>>&)>
        m_fnChooseMoveTarget;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void LoadSettings();
    void FitDefaultWidths();
    void SaveSettings();
    void ApplyColumnOrder();
    void ShowContextMenu(const QPoint& pos);
    void SortNow();
    bool IsPaused(const CJob& job) const;
    void UpdateSortIndicator();

    void OnPause();
    void OnUpdatePause(CCmdUI* pCmdUI);
    void OnResume();
    void OnRestart();
    void OnDelete();
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnDeletionFinished();
    void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
    void OnProperties();
    void OnMoveTo();
    void OnUpdateMoveTo(CCmdUI* pCmdUI);
    void OnUpdateRestart(CCmdUI* pCmdUI);
    struct CFinishedRead;
    void AdoptFinished(const std::shared_ptr<CFinishedRead>& read);
    void DropFinished();

    void DrainNow();
    // The first and last row on screen now; (0, -1) when none is.
    std::pair<int, int> RowsOnScreen() const;

    CTolvDoc* m_pDoc;
    // Drains come at most once a frame: under a storm of changes the list
    // takes them in batches, so that it relays out and repaints once for
    // many records instead of once for each.
    static constexpr int kDrainIntervalMs = 16;
    QTimer* m_pDrainTimer = nullptr;
    CChangeQueue<CJob>* m_pPendingQueue = nullptr;
    std::chrono::steady_clock::time_point m_lastDrain{};
    CListCtrlEx* m_pList = nullptr;
    QLineEdit* m_pFind = nullptr;
    CJobListModel* m_pModel = nullptr;
    CJobDeletion* m_pDeletion = nullptr;
    bool m_bShowFinished = false;
    bool m_bReading = false;
    unsigned m_nReadGeneration = 0;
    // Readers still running or not yet joined, each with its end flag: a
    // new read never waits for an older one (a filter left behind on a
    // slow server); the view joins them all before it goes.
    struct CReader {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> pDone;
    };
    std::vector<CReader> m_readers;
    std::vector<std::unique_ptr<CJob>> m_finished;
    // The reason shown last for a greyed Restart.
    std::string m_sRestartWhy;
    DWORD m_dwSortCriteria = 4;
    // As stored: a column at its default holds the default, not the
    // fitted width it shows.
    int m_colWidths[kColumns];
    int m_fittedWidths[kColumns] = {};
    std::vector<int> m_savedOrder;
    // The job whose properties dialog is open, and whether it left the list
    // meanwhile (the dialog must not touch it then).
    CJob* m_pDialogJob = nullptr;
    CDialogPause* m_pDialogPause = nullptr; // the dialog's pause of it
    bool m_bDialogJobGone = false;
    std::function<void()> m_fnCloseDialog;
    // The check the Pause command showed last, and the jobs (by address,
    // sorted) it was shown for; -1 when none stands.
    int m_nPauseCheckShown = -1;
    std::vector<CJob*> m_pauseCheckJobs;
    void ForgetPauseCheck()
    {
        m_nPauseCheckShown = -1;
        m_pauseCheckJobs.clear();
    }

    // One direction for every job list of the process.
    static bool s_bReverseSort;
};
