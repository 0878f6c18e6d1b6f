// SPDX-License-Identifier: Apache-2.0
// The rows of the job list: one job pointer per row, every cell computed
// when it is asked for. The model keeps its own order (sorted with the
// list's comparison, never on modifications) and finds a job's row through
// an index.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Shared/include/Job.h"
#include "notify/ChangeQueue.h"
#include "platform/win32/Kernel.h"
#include "ui/jobs/JobRows.h"

class CJobChangeLogMgr;

class CJobListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        COL_DOCUMENT,
        COL_PRINTER,
        COL_STATUS,
        COL_PAGES,
        COL_OWNER,
        COL_SIZE,
        COL_SUBMITTED,
        COL_PRIORITY,
        COL_DATATYPE,
        COL_POSITION,
        COL_JOBID,
        kColumns
    };
    // The image index of a row, in this role (0 normal, 1 paused, 2 error).
    static constexpr int ImageRole = Qt::UserRole + 1;

    static const char* const kHeadings[kColumns];

    explicit CJobListModel(QObject* pParent = nullptr);
    ~CJobListModel() override;

    // The logs whose locks guard the jobs' information, and that a reload
    // reads. May stay null for jobs that no other thread touches. The rows
    // are forgotten whenever the logs are about to be emptied.
    void SetLogs(CJobChangeLogMgr* pLogs);
    // Drops every row (the jobs behind them are about to go).
    void Forget();
    // The three row images, by image index, drawn once at the size and
    // pixel ratio the list shows them at.
    void SetImages(const std::vector<QIcon>& images, int nSize, qreal dPixelRatio);

    // Asked, each time a modification is signalled, for the first and last
    // row the list shows at that moment. A modification of a row outside
    // them is not signalled: nothing of it is on screen, and the row shows
    // the job as it is when it scrolls in. Without it every row counts.
    void SetRowsOnScreen(std::function<std::pair<int, int>()> fnRows)
    {
        m_fnRowsOnScreen = std::move(fnRows);
    }

    // The list control asks these for every row each time it lays out: no
    // row ever has children, and an index needs no further checks.
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Rows dragged onto a printer of the folder tree: their jobs, as the
    // printer each is on and its number.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

    CJob* JobAt(int row) const;
    // The row of the job, or -1.
    int RowOf(const CJob* pJob) const;

    // Every job of every log, then a sort unless the criterion is 0.
    void Reload();
    // Front, act, Pop until the queue is empty; sorts once at the end when
    // rows were added and the criterion is not 0. Modifications ahead of the
    // first addition or removal are signalled row by row; from there on the
    // drain is one change of layout (persistent indexes follow their jobs).
    void Drain(CChangeQueue<CJob>& queue);
    // A row appended without a record (tests, the reload's own path, the
    // finished jobs).
    void Append(const std::vector<CJob*>& jobs);
    // Takes the rows of these jobs away (the finished jobs' rows, before
    // their jobs are destroyed); one change of layout.
    void RemoveJobs(const std::unordered_set<CJob*>& jobs);

    // The criterion (0 to 9) and the direction used by Sort.
    void SetSortOrder(DWORD dwCriterion, bool bReverse);
    DWORD Criterion() const { return m_dwCriterion; }
    bool Reverse() const { return m_bReverse; }
    // Sorts every row now (nothing for criterion 0).
    void Sort();

    // Negative when a goes first under the criterion; the reverse flag swaps
    // the two before comparing. Locks are the caller's.
    static int Compare(const CJob& a, const CJob& b, DWORD dwCriterion, bool bReverse);
    // The text of one cell and the image of a row; locks are the caller's.
    static std::string CellText(const CJob& job, int column);
    static int ImageIndex(const CJob& job);

    // The lock that guards a job's cached information, or null.
    CRITICAL_SECTION* LockOf(const CJob& job) const;

    // Shows only the rows whose document name, owner or printer contains
    // the text, in any case; empty shows every row. The order stays the
    // sort's, rows that stay keep their persistent indexes (the selection),
    // and rows that arrive later are shown only when they match.
    void SetFindText(const QString& text);
    const QString& FindText() const { return m_findText; }
    bool IsFinding() const { return !m_findText.isEmpty(); }
    // Every row, hidden ones too.
    size_t AllRowCount() const { return m_rows.size(); }
    // Whether a job matches the find text (true when there is none); locks
    // are the caller's.
    bool Matches(const CJob& job) const;

    // Counts for the tests and the benchmark.
    int m_nSorts = 0;
    size_t RowHeapBytes() const;

signals:
    // A row goes; its job is still alive while this is emitted.
    void JobLeaving(CJob* pJob);

private:
    // The jobs behind the persistent indexes (the selection, the current
    // row), so that they follow their jobs through a change of layout.
    struct CKeptIndexes {
        QModelIndexList before;
        std::vector<std::pair<CJob*, int>> jobs;
    };
    CKeptIndexes Keep(const QModelIndexList& list) const;
    void Restore(const CKeptIndexes& kept);

    void RemoveRow(int row);
    void RemoveIfUnreadable(CJob* pJob);
    void NoteModified(CJob* pJob, bool bSignal);
    // Signals a change of every cell of the row when the row is on screen.
    void SignalIfOnScreen(int row);
    // Both without signals. SortRows sorts every row; MoveUnsorted moves
    // only the new and modified rows, when the rest is known to be in order.
    void SortRows();
    void MoveUnsorted();

    struct CAllLocks;

    // The rows the list shows: every row, or while finding the matching
    // ones in the same order.
    const CJobRows& Shown() const { return IsFinding() ? m_shown : m_rows; }
    // Makes the shown rows again from every row (or, when the text only
    // grew, from the rows shown), without signals.
    void RebuildShown(bool bFromShown);

    // Every row, in the sort's order.
    CJobRows m_rows;
    CJobRows m_shown;
    QString m_findText;
    // The find text in lower case, as UTF-8 and as text.
    std::string m_sFindAscii;
    bool m_bFindAscii = true;
    CJobChangeLogMgr* m_pLogs = nullptr;
    int m_nClearListener = 0;
    std::vector<QPixmap> m_images;
    std::function<std::pair<int, int>()> m_fnRowsOnScreen;
    DWORD m_dwCriterion = 4;
    bool m_bReverse = false;
    // The rows are in the order of the criterion, except those listed here
    // (added or modified since the last sort).
    bool m_bSorted = false;
    std::unordered_set<CJob*> m_unsorted;
    mutable std::unordered_set<CJob*> m_unreadable;
};
