// SPDX-License-Identifier: Apache-2.0
#include "ui/jobs/JobListModel.h"

#include <strings.h>

#include <QMetaObject>
#include <QMimeData>
#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/JobMoveData.h"
#include "notify/JobChangeLogMgr.h"
#include "platform/framework/LocalText.h"

// Presents print jobs as table rows, holding borrowed job pointers and making cell texts when a
// view asks. Reload, Append and Drain fill m_rows, which the sort keeps in order; with a find text
// set, m_shown holds the matching subset, and Shown() picks the list that row numbers refer to.
// Changes of layout run in a fixed order: announce, Keep the persistent indexes as jobs, alter the
// rows, Restore, announce again. Job fields are read under the locks of the change logs, one log's
// for a cell and all of them for a scan or sort. SetLogs has to come before Reload, which
// otherwise leaves the list empty.
const char* const CJobListModel::kHeadings[kColumns] = {
    QT_TRANSLATE_NOOP("CJobListModel", "Document"),  QT_TRANSLATE_NOOP("CJobListModel", "Printer"),
    QT_TRANSLATE_NOOP("CJobListModel", "Status"),    QT_TRANSLATE_NOOP("CJobListModel", "Pages"),
    QT_TRANSLATE_NOOP("CJobListModel", "Owner"),     QT_TRANSLATE_NOOP("CJobListModel", "Size"),
    QT_TRANSLATE_NOOP("CJobListModel", "Submitted"), QT_TRANSLATE_NOOP("CJobListModel", "Priority"),
    QT_TRANSLATE_NOOP("CJobListModel", "Data Type"), QT_TRANSLATE_NOOP("CJobListModel", "Position"),
    QT_TRANSLATE_NOOP("CJobListModel", "Job #")};

namespace {

// The words of a finished job's status, for the translation.
[[maybe_unused]] const char* const kFinishedWords[] = {QT_TRANSLATE_NOOP("StatusText", "Completed"),
                                                       QT_TRANSLATE_NOOP("StatusText", "Cancelled"),
                                                       QT_TRANSLATE_NOOP("StatusText", "Aborted")};

// A missing text compares as an empty one, so it sorts ahead of any other text and equal to "".
int CompareText(const char* a, const char* b)
{
    return ::strcasecmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// Compared rather than subtracted, because DWORD is unsigned: 3 - 5 would wrap to a huge value,
// while this gives -1.
int CompareNumber(DWORD a, DWORD b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether hay contains the lower-case needle in any case. Texts of plain
// ASCII are compared byte by byte; any other text goes through Qt's case
// folding, which is slower but knows every script.
bool ContainsFolded(const char* hay, const std::string& needle, bool bNeedleAscii,
                    const QString& needleText)
{
    if (hay == nullptr)
        return false;
    // The byte path needs both texts to be plain ASCII; a single byte with the high bit set in
    // either one sends the pair to Qt.
    bool bAscii = bNeedleAscii;
    for (const char* p = hay; bAscii && *p != 0; ++p)
        if ((static_cast<unsigned char>(*p) & 0x80) != 0)
            bAscii = false;
    if (!bAscii)
        return QString::fromLocal8Bit(hay).contains(needleText, Qt::CaseInsensitive);
    const size_t n = needle.size();
    const char first = needle[0];
    for (const char* p = hay; *p != 0; ++p) {
        if (LowerAscii(*p) != first)
            continue;
        size_t i = 1;
        // The test for the terminator comes before the comparison, so a match begun near the end
        // of hay does not read past it.
        while (i < n && p[i] != 0 && LowerAscii(p[i]) == needle[i])
            ++i;
        if (i == n)
            return true;
        // The text ran out inside a partial match, so fewer characters are left than the needle
        // has, and a later start would have fewer still. Looking for "abcd" in "xxabc" ends here
        // at the first "a", with i at 3.
        if (p[i] == 0)
            return false;
    }
    return false;
}

} // namespace

// Every log's lock, in the manager's order, for as long as a sort reads the
// jobs.
struct CJobListModel::CAllLocks {
    explicit CAllLocks(CJobChangeLogMgr* pLogs)
    {
        // Without a manager nothing is locked and held stays empty, so the destructor has nothing
        // to release.
        if (pLogs == nullptr)
            return;
        pLogs->ForEachLog([this](const std::string&, CJobChangeLog& log) {
            EnterCriticalSection(&log.m_cs);
            held.push_back(&log.m_cs);
        });
    }
    ~CAllLocks()
    {
        // Released in the reverse of the order they were entered.
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            LeaveCriticalSection(*it);
    }
    // A copy would leave the same sections a second time when it is destroyed.
    CAllLocks(const CAllLocks&) = delete;
    CAllLocks& operator=(const CAllLocks&) = delete;
    std::vector<CRITICAL_SECTION*> held;
};

CJobListModel::CJobListModel(QObject* pParent) : QAbstractTableModel(pParent) {}

CJobListModel::~CJobListModel()
{
    // Takes the clear listener back out of the manager; its lambda holds this and must not outlive
    // the model.
    SetLogs(nullptr);
}

void CJobListModel::SetLogs(CJobChangeLogMgr* pLogs)
{
    // Zero stands for no listener. The old manager is told before m_pLogs is replaced, since the
    // number belongs to that manager.
    if (m_pLogs != nullptr && m_nClearListener != 0)
        m_pLogs->RemoveClearListener(m_nClearListener);
    m_nClearListener = 0;
    m_pLogs = pLogs;
    if (m_pLogs != nullptr)
        m_nClearListener = m_pLogs->AddClearListener([this] { Forget(); });
}

void CJobListModel::Forget()
{
    // Cleared even when there are no rows: a leftover address would make data() believe that a
    // removal is already queued for a later job at the same address.
    m_unreadable.clear();
    if (m_rows.empty())
        return;
    beginResetModel();
    // m_bSorted keeps its value. An empty list is in order under any criterion, and rows that
    // arrive later are entered in m_unsorted.
    m_rows.clear();
    m_shown.clear();
    m_unsorted.clear();
    endResetModel();
}

void CJobListModel::SetImages(const std::vector<QIcon>& images, int nSize, qreal dPixelRatio)
{
    m_images.clear();
    for (const QIcon& icon : images)
        m_images.push_back(icon.pixmap(QSize(nSize, nSize), dPixelRatio));
}

QModelIndex CJobListModel::index(int row, int column, const QModelIndex& parent) const
{
    // Negative rows are turned away before the cast to size_t, which would make them huge. A valid
    // parent has no children in this flat table.
    if (parent.isValid() || row < 0 || column < 0 || column >= kColumns ||
        static_cast<size_t>(row) >= Shown().size())
        return {};
    // The index carries no job pointer, just the position; JobAt finds the job through Shown()
    // when it is needed.
    return createIndex(row, column);
}

Qt::ItemFlags CJobListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren |
           Qt::ItemIsDragEnabled;
}

bool CJobListModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !Shown().empty();
}

int CJobListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Shown().size());
}

int CJobListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

CJob* CJobListModel::JobAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= Shown().size())
        return nullptr;
    return Shown().at(static_cast<size_t>(row));
}

int CJobListModel::RowOf(const CJob* pJob) const
{
    // Searches the shown rows, so a job hidden by the find text gives a negative result although
    // it is still in m_rows.
    return static_cast<int>(Shown().find(pJob));
}

bool CJobListModel::Matches(const CJob& job) const
{
    // This early return also keeps an empty needle away from ContainsFolded.
    if (!IsFinding())
        return true;
    const JOB_INFO_2& ji = job.m_pi2;
    for (const char* s : {ji.pDocument, ji.pUserName, ji.pPrinterName})
        if (ContainsFolded(s, m_sFindAscii, m_bFindAscii, m_findText))
            return true;
    return false;
}

void CJobListModel::SetFindText(const QString& text)
{
    if (text == m_findText)
        return;
    // Both the old text and the new one are in lower case when compared. Going from "ab" to "xabc"
    // keeps "ab", so searching the shown rows is enough; going from "ab" to "ac" needs all rows
    // again.
    const std::string folded = text.toLower().toStdString();
    // A longer text that keeps the old one can only hide rows.
    const bool bNarrower =
        IsFinding() && !text.isEmpty() && folded.find(m_sFindAscii) != std::string::npos;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Has to run before m_findText changes: the text decides which list Shown() returns, and the
    // old row numbers fit only the old list.
    const CKeptIndexes kept = Keep(persistentIndexList());
    m_findText = text;
    m_sFindAscii = folded;
    m_bFindAscii = std::all_of(folded.begin(), folded.end(),
                               [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    // With an empty text Shown() switches to m_rows by itself, so the subset can simply be
    // dropped.
    if (IsFinding())
        RebuildShown(bNarrower);
    else
        m_shown.clear();
    Restore(kept);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CJobListModel::RebuildShown(bool bFromShown)
{
    // A copy of the pointers, so that m_shown can be both the source and the target. The scan
    // follows this order, which keeps the matches in the sort's order.
    const std::vector<CJob*> from = bFromShown ? m_shown.all() : m_rows.all();
    std::vector<CJob*> shown;
    shown.reserve(from.size());
    {
        CAllLocks locks(m_pLogs);
        // The texts lie all over the heap: they are asked for well ahead,
        // the job first, then its three strings, so that the scan does not
        // wait on memory at every job.
        constexpr size_t kJobsAhead = 16, kTextsAhead = 8;
        const size_t n = from.size();
        for (size_t i = 0; i < n; ++i) {
            // Only an address is computed here, the job itself is not read. By the time it is 8
            // places ahead, its string pointers are read below, and they should have reached the
            // cache.
            if (i + kJobsAhead < n)
                __builtin_prefetch(&from[i + kJobsAhead]->m_pi2);
            if (i + kTextsAhead < n) {
                const JOB_INFO_2& ahead = from[i + kTextsAhead]->m_pi2;
                __builtin_prefetch(ahead.pDocument);
                __builtin_prefetch(ahead.pUserName);
                __builtin_prefetch(ahead.pPrinterName);
            }
            if (Matches(*from[i]))
                shown.push_back(from[i]);
        }
    }
    m_shown.assign(shown);
}

CRITICAL_SECTION* CJobListModel::LockOf(const CJob& job) const
{
    // A null result means there is nothing to lock; data() passes it on to CMaybeLock as it is.
    if (m_pLogs == nullptr)
        return nullptr;
    // The log is looked up by the name of the job's printer, so all jobs of one printer share one
    // lock.
    CJobChangeLog* pLog = m_pLogs->FindChangeLog(job.m_printer.GetPrinterName());
    return pLog != nullptr ? &pLog->m_cs : nullptr;
}

std::string CJobListModel::CellText(const CJob& job, int column)
{
    const JOB_INFO_2& ji = job.m_pi2;
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    auto number = [](DWORD v) { return std::to_string(static_cast<int>(v)); };
    switch (column) {
    case COL_DOCUMENT:
        return text(ji.pDocument);
    case COL_PRINTER:
        return text(ji.pPrinterName);
    case COL_STATUS:
        // A finished job says when it finished.
        if (job.m_bFinished && !job.GetCompletedText().empty())
            return job.GetStatusText(&TranslateStatusText) + " " + job.GetCompletedText();
        return job.GetStatusText(&TranslateStatusText);
    case COL_PAGES:
        return number(ji.TotalPages);
    case COL_OWNER:
        return text(ji.pUserName);
    case COL_SIZE:
        return FormatJobSize(ji.Size);
    case COL_SUBMITTED:
        return job.GetSubmittedText();
    case COL_PRIORITY:
        return number(ji.Priority);
    case COL_DATATYPE:
        return text(ji.pDatatype);
    case COL_POSITION:
        return number(ji.Position);
    case COL_JOBID:
        return number(ji.JobId);
    default:
        return {};
    }
}

// Paused is tested first and wins: a job that is both paused and out of paper gets image 1, not 2.
int CJobListModel::ImageIndex(const CJob& job)
{
    const DWORD s = job.m_pi2.Status;
    if (s & JOB_STATUS_PAUSED)
        return 1;
    if (s & (JOB_STATUS_ERROR | JOB_STATUS_OFFLINE | JOB_STATUS_PAPEROUT |
             JOB_STATUS_USER_INTERVENTION))
        return 2;
    return 0;
}

QVariant CJobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= kColumns)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
    // ImageRole answers in any column, the decoration in the document column alone, so the picture
    // is drawn once per row.
    const bool bImage =
        role == ImageRole || (role == Qt::DecorationRole && index.column() == COL_DOCUMENT);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && !bImage)
        return {};
    CJob* pJob = JobAt(index.row());
    if (pJob == nullptr)
        return {};
    // Held until the return, because both the image and the text read fields that the lock guards.
    CMaybeLock lock(LockOf(*pJob));
    if (pJob->m_hrGetJob != 0) {
        // A row cannot go while the view paints: it goes on the next turn
        // of the event loop, and shows nothing until then.
        if (m_unreadable.insert(pJob).second) {
            // The insert above succeeds once per job, so painting all cells of a row queues a
            // single removal. The cast is needed because data() is const. With self as the context
            // object, Qt drops the queued call if the model is destroyed first.
            auto* self = const_cast<CJobListModel*>(this);
            QMetaObject::invokeMethod(
                self, [self, pJob] { self->RemoveIfUnreadable(pJob); }, Qt::QueuedConnection);
        }
        return {};
    }
    if (bImage) {
        const int n = ImageIndex(*pJob);
        if (role == ImageRole)
            return n;
        // Before SetImages has supplied a picture for this number the cell simply has none.
        return static_cast<size_t>(n) < m_images.size() ? QVariant(m_images[n]) : QVariant();
    }
    return QString::fromLocal8Bit(CellText(*pJob, index.column()).c_str());
}

QVariant CJobListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Translated when asked for, so the headings follow the translator installed at that moment.
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate("CJobListModel", kHeadings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant(static_cast<int>(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QStringList CJobListModel::mimeTypes() const
{
    return {QString::fromLatin1(jobmove::kMimeType)};
}

QMimeData* CJobListModel::mimeData(const QModelIndexList& indexes) const
{
    jobmove::Jobs jobs;
    // A selection of whole rows brings one index per column, up to 11 for the same job; the set
    // lets each job in once.
    std::unordered_set<const CJob*> seen;
    for (const QModelIndex& i : indexes) {
        const CJob* p = JobAt(i.row());
        if (p != nullptr && !p->m_bFinished && seen.insert(p).second)
            jobs.emplace_back(p->m_printer.GetPrinterName(), p->m_dwJobId);
    }
    // Qt's views start no drag when they get null, so a selection of finished jobs alone cannot be
    // dragged.
    if (jobs.empty())
        return nullptr;
    // The caller takes ownership of the object, as Qt expects from mimeData.
    auto* pData = new QMimeData;
    pData->setData(QString::fromLatin1(jobmove::kMimeType), jobmove::Encode(jobs));
    return pData;
}

int CJobListModel::Compare(const CJob& a0, const CJob& b0, DWORD dwCriterion, bool bReverse)
{
    // Reversal swaps the operands instead of negating the result. Jobs numbered 5 and 7 compare as
    // 5 with 7, giving -1, or reversed as 7 with 5, giving 1; equal rows stay equal both ways.
    const JOB_INFO_2& a = bReverse ? b0.m_pi2 : a0.m_pi2;
    const JOB_INFO_2& b = bReverse ? a0.m_pi2 : b0.m_pi2;
    switch (dwCriterion) {
    case 1:
        return CompareText(a.pDocument, b.pDocument);
    // Three criteria share one order: the printer, then the job number. Job 9 on "A" comes before
    // job 2 on "B".
    case 2:
    case 3:
    case 4: {
        const int n = CompareText(a.pPrinterName, b.pPrinterName);
        return n != 0 ? n : CompareNumber(a.JobId, b.JobId);
    }
    // The operands are crossed once more, so the unreversed order runs backwards through the
    // alphabet: "Printing" comes before "Paused". SortRows has its own form of this comparison,
    // and the two must agree.
    case 5: {
        const CJob& ja = bReverse ? b0 : a0;
        const CJob& jb = bReverse ? a0 : b0;
        return CompareText(jb.GetStatusText(&TranslateStatusText).c_str(),
                           ja.GetStatusText(&TranslateStatusText).c_str());
    }
    case 6:
        return CompareNumber(a.TotalPages, b.TotalPages);
    // A row without owner goes ahead of any row with one, even an empty one. The sum below gives
    // -1 when only a lacks it, 1 when only b does, and -1 + 1 = 0 when both do.
    case 7:
        // Two rows without owner are equal: anything else would make the
        // order depend on which one the sort happens to ask about first.
        if (a.pUserName == nullptr || b.pUserName == nullptr)
            return (a.pUserName == nullptr ? -1 : 0) + (b.pUserName == nullptr ? 1 : 0);
        return CompareText(a.pUserName, b.pUserName);
    case 8:
        return CompareNumber(a.Priority, b.Priority);
    case 9:
        return CompareNumber(a.Size, b.Size);
    // Criteria outside the list make all rows equal, which leaves a stable sort's input order as
    // it was.
    default:
        return 0;
    }
}

void CJobListModel::SetSortOrder(DWORD dwCriterion, bool bReverse)
{
    if (dwCriterion != m_dwCriterion || bReverse != m_bReverse) {
        // m_unsorted lists exceptions to one particular order and means nothing under another. No
        // row moves here; that waits for Sort or for a Drain that adds rows.
        m_bSorted = false;
        m_unsorted.clear();
    }
    m_dwCriterion = dwCriterion;
    m_bReverse = bReverse;
}

void CJobListModel::Append(const std::vector<CJob*>& jobs)
{
    std::vector<CJob*> fresh;
    fresh.reserve(jobs.size());
    {
        // m_rows is not changed until later, so a job given twice in the same call has to be
        // caught by a set of its own.
        std::unordered_set<CJob*> seen;
        for (CJob* p : jobs)
            if (p != nullptr && !m_rows.contains(p) && seen.insert(p).second)
                fresh.push_back(p);
    }
    if (fresh.empty())
        return;
    std::vector<CJob*> shown;
    // The matches are worked out first because beginInsertRows needs their exact number. The locks
    // are released before any signal goes out.
    if (IsFinding()) {
        CAllLocks locks(m_pLogs);
        for (CJob* p : fresh)
            if (Matches(*p))
                shown.push_back(p);
    }
    const std::vector<CJob*>& appear = IsFinding() ? shown : fresh;
    // New rows go to the end, and Qt's range includes its last row: with 10 rows shown and 3
    // appearing it is 10 to 12.
    const int first = static_cast<int>(Shown().size());
    if (!appear.empty())
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(appear.size()) - 1);
    // Hidden jobs are stored as well, so that a later change of the find text can show them. The
    // new rows are noted as out of place, not sorted in.
    for (CJob* p : fresh) {
        m_rows.push_back(p);
        if (m_bSorted)
            m_unsorted.insert(p);
    }
    if (IsFinding())
        for (CJob* p : shown)
            m_shown.push_back(p);
    if (!appear.empty())
        endInsertRows();
}

void CJobListModel::RemoveJobs(const std::unordered_set<CJob*>& jobs)
{
    if (jobs.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    CKeptIndexes kept = Keep(persistentIndexList());
    // One pass copies the rows that stay, in their order, instead of erasing row by row; a list
    // that loses nothing is left untouched.
    auto drop = [&](CJobRows& rows) {
        std::vector<CJob*> stay;
        stay.reserve(rows.size());
        for (CJob* p : rows.all())
            if (!jobs.count(p))
                stay.push_back(p);
        if (stay.size() != rows.size())
            rows.assign(stay);
    };
    // Announced while the rows are still in place, and only for jobs that have one.
    for (CJob* p : jobs)
        if (m_rows.contains(p))
            emit JobLeaving(p);
    drop(m_rows);
    if (IsFinding())
        drop(m_shown);
    for (CJob* p : jobs) {
        m_unsorted.erase(p);
        m_unreadable.erase(p);
    }
    // Restore turns a null job into an invalid index, so a selected row that goes loses its
    // selection instead of passing it to a neighbour.
    for (auto& k : kept.jobs)
        if (k.first != nullptr && jobs.count(k.first))
            k.first = nullptr;
    Restore(kept);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CJobListModel::Reload()
{
    beginResetModel();
    m_rows.clear();
    m_shown.clear();
    m_unsorted.clear();
    // The jobs come in the order of the logs' sets, so no earlier sort holds for them.
    m_bSorted = false;
    std::vector<CJob*> jobs;
    if (m_pLogs != nullptr) {
        m_pLogs->ForEachLog([&jobs](const std::string&, CJobChangeLog& log) {
            // One log is locked at a time, just long enough to copy its pointers.
            CCritSecLock lock(log.m_cs);
            jobs.insert(jobs.end(), log.m_setItems.begin(), log.m_setItems.end());
        });
    }
    m_rows.assign(jobs);
    // Done inside the reset, so that the view finds the right number of rows as soon as it ends.
    if (IsFinding())
        RebuildShown(false);
    endResetModel();
    // Sort announces its own change of layout, so it has to wait until the reset is over.
    if (m_dwCriterion != 0)
        Sort();
}

// The row must exist, counted in the shown rows: the job behind it is used without a check for
// null.
void CJobListModel::RemoveRow(int row)
{
    CJob* pJob = JobAt(row);
    emit JobLeaving(pJob);
    beginRemoveRows(QModelIndex(), row, row);
    if (IsFinding()) {
        // While finding, the row number fits m_shown alone; the place in m_rows has to be looked
        // up from the job.
        m_shown.erase(static_cast<size_t>(row));
        const long all = m_rows.find(pJob);
        if (all >= 0)
            m_rows.erase(static_cast<size_t>(all));
    } else {
        m_rows.erase(static_cast<size_t>(row));
    }
    m_unsorted.erase(pJob);
    m_unreadable.erase(pJob);
    endRemoveRows();
}

void CJobListModel::RemoveIfUnreadable(CJob* pJob)
{
    // Taken out first, so that a job found readable now can be queued again should it become
    // unreadable later.
    m_unreadable.erase(pJob);
    // The job may have been destroyed since the call was queued. Its address is only searched for
    // here, and it is not read unless it still has a row.
    const int row = RowOf(pJob);
    if (row < 0)
        return; // gone already
    bool bUnreadable;
    {
        // Read again under the lock, since the job may have become readable since the paint. The
        // block ends the lock before RemoveRow emits its signals.
        CMaybeLock lock(LockOf(*pJob));
        bUnreadable = pJob->m_hrGetJob != 0;
    }
    if (bUnreadable)
        RemoveRow(row);
}

void CJobListModel::Drain(CChangeQueue<CJob>& queue)
{
    CObjectChange<CJob> rec;
    // Modifications before the first addition or removal are signalled row
    // by row. While finding, a modification may show or hide its row, so
    // every record goes the long way.
    while (!IsFinding() && queue.Front(&rec)) {
        // Left in the queue without a Pop, so that the second loop starts with this very record.
        if (rec.m_dwChange == CHANGE_ADDED || rec.m_dwChange == CHANGE_ERASED)
            break;
        if (rec.m_dwChange == CHANGE_MODIFIED)
            NoteModified(rec.m_pItem, true);
        queue.Pop(nullptr);
    }
    if (queue.IsEmpty())
        return;
    // The rest comes and goes as one change of layout. A list control
    // re-reads its row count and repaints once for it, where a signal for
    // each row that comes or goes costs it a pass over all its rows. Only
    // rows change, so the column header is told to leave its sections be.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    CKeptIndexes kept = Keep(persistentIndexList());
    bool bAdded = false;
    std::vector<CJob*> modified;
    while (queue.Front(&rec)) {
        CJob* pJob = rec.m_pItem;
        switch (rec.m_dwChange) {
        case CHANGE_ADDED:
            // A job can already have its row, for instance from a Reload that ran before its
            // record was drained.
            if (pJob != nullptr && !m_rows.contains(pJob)) {
                m_rows.push_back(pJob);
                if (m_bSorted)
                    m_unsorted.insert(pJob);
                bAdded = true;
            }
            break;
        case CHANGE_MODIFIED:
            // Signalled after the change of layout, when it is on screen.
            NoteModified(pJob, false);
            modified.push_back(pJob);
            break;
        case CHANGE_ERASED: {
            // The row goes before the record: popping it may destroy the job,
            // and a job made later may get its address.
            const long row = m_rows.find(pJob);
            if (row >= 0) {
                emit JobLeaving(pJob);
                m_rows.erase(static_cast<size_t>(row));
                if (IsFinding()) {
                    const long shown = m_shown.find(pJob);
                    if (shown >= 0)
                        m_shown.erase(static_cast<size_t>(shown));
                }
                m_unsorted.erase(pJob);
                m_unreadable.erase(pJob);
                // Cleared before the Pop, because Restore would otherwise look up an address that
                // a new job may have taken over by then.
                for (auto& k : kept.jobs)
                    if (k.first == pJob)
                        k.first = nullptr;
                // Changes noted earlier in this drain are blanked for the same reason; the loop at
                // the end passes over nulls.
                std::replace(modified.begin(), modified.end(), pJob, static_cast<CJob*>(nullptr));
            }
            break;
        }
        default:
            break;
        }
        queue.Pop(nullptr);
    }
    // Modifications alone do not reorder the list; modified rows move along when something was
    // added. With 100 rows, 12 out of place make 96 and are moved singly, while 13 make 104 and
    // the whole list is sorted.
    if (bAdded && m_dwCriterion != 0) {
        // A large share out of place costs less sorted whole.
        if (!m_bSorted || m_unsorted.size() * 8 > m_rows.size())
            SortRows();
        else
            MoveUnsorted();
        ++m_nSorts;
    }
    // Added jobs went into m_rows alone and modified ones may match differently now, so the subset
    // is made again from all rows, after the sort.
    if (IsFinding())
        RebuildShown(false);
    Restore(kept);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // A list that kept its rows on screen through the change repaints only
    // these.
    for (CJob* p : modified)
        if (p != nullptr)
            SignalIfOnScreen(RowOf(p));
}

void CJobListModel::NoteModified(CJob* pJob, bool bSignal)
{
    // A row hidden by the find text still keeps its place in the order.
    if (!m_rows.contains(pJob))
        return;
    // The row stays where it is and is only noted, so that it does not jump while the user looks
    // at it. Before the first sort there is no order to be an exception to.
    if (m_bSorted)
        m_unsorted.insert(pJob);
    if (bSignal)
        SignalIfOnScreen(RowOf(pJob));
}

void CJobListModel::SignalIfOnScreen(int row)
{
    if (row < 0)
        return;
    if (m_fnRowsOnScreen) {
        // Both ends count as on screen: with 5 and 9, rows 5 to 9 are signalled.
        const auto [first, last] = m_fnRowsOnScreen();
        if (row < first || row > last)
            return;
    }
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

// The two lists run in parallel: entry i of jobs belongs to entry i of before. It has to be called
// while the row numbers are still the old ones.
CJobListModel::CKeptIndexes CJobListModel::Keep(const QModelIndexList& list) const
{
    CKeptIndexes k;
    k.before = list;
    k.jobs.reserve(static_cast<size_t>(list.size()));
    for (const QModelIndex& i : list)
        k.jobs.emplace_back(JobAt(i.row()), i.column());
    return k;
}

void CJobListModel::Restore(const CKeptIndexes& kept)
{
    QModelIndexList after;
    after.reserve(kept.before.size());
    for (const auto& [pJob, column] : kept.jobs) {
        const int row = pJob != nullptr ? RowOf(pJob) : -1;
        // Jobs without a row get an invalid index in their place instead of being left out,
        // because Qt pairs the two lists by position.
        after.push_back(row >= 0 ? index(row, column) : QModelIndex());
    }
    changePersistentIndexList(kept.before, after);
}

void CJobListModel::Sort()
{
    if (m_dwCriterion == 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const CKeptIndexes kept = Keep(persistentIndexList());
    SortRows();
    if (IsFinding())
        RebuildShown(false);
    Restore(kept);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    ++m_nSorts;
}

void CJobListModel::SortRows()
{
    // Sorts a copy, so m_rows and its index are replaced in one step at the end.
    std::vector<CJob*> jobs = m_rows.all();
    {
        CAllLocks locks(m_pLogs);
        if (m_dwCriterion == 5) {
            // The status text is made once per row, not once per comparison.
            std::vector<std::pair<std::string, CJob*>> keyed;
            keyed.reserve(jobs.size());
            for (CJob* p : jobs)
                keyed.emplace_back(p->GetStatusText(&TranslateStatusText), p);
            const bool bReverse = m_bReverse;
            // This must order rows exactly as Compare does for criterion 5, since MoveUnsorted
            // later uses Compare to search the order made here.
            std::stable_sort(keyed.begin(), keyed.end(), [bReverse](const auto& x, const auto& y) {
                return (bReverse ? CompareText(x.first.c_str(), y.first.c_str())
                                 : CompareText(y.first.c_str(), x.first.c_str())) < 0;
            });
            for (size_t i = 0; i < jobs.size(); ++i)
                jobs[i] = keyed[i].second;
        } else {
            const DWORD c = m_dwCriterion;
            const bool r = m_bReverse;
            std::stable_sort(jobs.begin(), jobs.end(),
                             [c, r](CJob* x, CJob* y) { return Compare(*x, *y, c, r) < 0; });
        }
    }
    m_rows.assign(jobs);
    m_bSorted = true;
    m_unsorted.clear();
}

// Relies on the rows outside m_unsorted being in order already. The listed rows are taken out
// first, because upper_bound needs a fully ordered range.
void CJobListModel::MoveUnsorted()
{
    std::vector<CJob*> moving;
    moving.reserve(m_unsorted.size());
    {
        CAllLocks locks(m_pLogs);
        // In row order, so that equal rows keep their order as a stable
        // sort of the whole list would.
        std::vector<std::pair<long, CJob*>> byRow;
        byRow.reserve(m_unsorted.size());
        for (CJob* p : m_unsorted)
            byRow.emplace_back(m_rows.find(p), p);
        std::sort(byRow.begin(), byRow.end());
        // Erased from the highest row down, so that the numbers still to come stay right. With
        // rows 2 and 5, erasing 2 first would move the other to 4.
        for (auto it = byRow.rbegin(); it != byRow.rend(); ++it)
            m_rows.erase(static_cast<size_t>(it->first));
        for (const auto& e : byRow)
            moving.push_back(e.second);
        const DWORD c = m_dwCriterion;
        const bool r = m_bReverse;
        auto less = [c, r](CJob* x, CJob* y) { return Compare(*x, *y, c, r) < 0; };
        std::stable_sort(moving.begin(), moving.end(), less);
        // upper_bound puts a row behind those equal to it, so equal rows in moving also keep their
        // order among themselves.
        for (CJob* p : moving)
            m_rows.insert(m_rows.upper_bound(p, less), p);
    }
    m_unsorted.clear();
}

// Counts the full list only; the subset in m_shown is not included.
size_t CJobListModel::RowHeapBytes() const
{
    return m_rows.HeapBytes();
}
