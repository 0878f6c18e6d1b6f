// SPDX-License-Identifier: Apache-2.0
#include "ui/jobs/JobListView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_set>

#include "app/Resource.h"
#include "app/TolvDoc.h"
#include "dialogs/DocumentPropertiesDlg.h"
#include "dialogs/MoveToDlg.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/SpoolerBackend.h"
#include "resources/Images.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/ListCtrlEx.h"
#include "ui/controls/MenuSpawn.h"
#include "ui/jobs/JobDeletion.h"
#include "ui/jobs/JobItemDelegate.h"

// Shows the print jobs of the document's current filter in a sortable, searchable list and carries
// out the commands on the selected rows. Changes come in through OnUpdate, which passes the
// document's queue to the model at a limited rate. Finished jobs are read on separate threads and
// handed back to the UI thread, where a generation number discards outdated answers. The model
// holds raw job pointers, so rows leave it before their jobs are destroyed, and the pause check, a
// running deletion and an open properties dialog are told when a job goes. Widths, order and sort
// settings live in the registry.
const int CJobListView::kDefaultWidths[kColumns] = {150, 135, 50, 45, 65, 35, 95, 0, 0, 0, 35};
// Maps a column to its sort criterion, the same number that indexes kSortTexts; -1 marks a column
// that cannot be sorted by. Column 6 gives 2, "By Time Submitted", and column 10 gives 3, "By Job
// Number". Criterion 0, unsorted, belongs to no column, so a header click cannot choose it.
const int CJobListView::kHeaderCriteria[kColumns] = {1, 4, 5, 6, 7, 9, 2, 8, -1, -1, 3};
// Indexed by criterion, which is also the command ID less ID_SORT_UNSORTED, so the order here must
// match the IDs. The texts are only marked for translation; BuildContextMenu translates them.
const char* const CJobListView::kSortTexts[10] = {
    QT_TRANSLATE_NOOP("CJobListView", "&Unsorted"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Document Name"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Time Submitted"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Job Number"),
    QT_TRANSLATE_NOOP("CJobListView", "By Printer Name"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Status"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Page Count"),
    QT_TRANSLATE_NOOP("CJobListView", "By &Owner"),
    QT_TRANSLATE_NOOP("CJobListView", "By Pr&iority"),
    QT_TRANSLATE_NOOP("CJobListView", "By Si&ze")};
const char* const CJobListView::kSettingsKey = "Software\\Vellomar Software\\Presslet\\UI Settings";

// Static, so all job views share one direction, while the criterion is a member of each view.
bool CJobListView::s_bReverseSort = false;

namespace {

constexpr const char* kWidthsValue = "JobViewColWidths";
constexpr const char* kCriteriaValue = "JobSortCriteria";
constexpr const char* kReverseValue = "JobReverseSort";
constexpr const char* kOrderValue = "JobViewColumnOrder";
constexpr const char* kShowFinishedValue = "ShowCompletedJobs";

// Fixes the byte order of the stored values whatever the host's is: 150 is written as 96 00 00 00
// in hex.
void PutLE32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

DWORD GetLE32(const BYTE* p)
{
    // Each byte is widened to DWORD before the shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 |
           static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[3]) << 24;
}

// Asks for the size first, so that an oversized or wrongly typed value is refused before anything
// is allocated. An empty value succeeds with an empty vector, which leaves the length check to the
// caller.
bool ReadBinary(HKEY hKey, const char* name, std::vector<BYTE>& out, DWORD maxBytes)
{
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(hKey, name, nullptr, &type, nullptr, &size) != 0 || type != REG_BINARY ||
        size > maxBytes)
        return false;
    out.resize(size);
    // The value may change between the two queries; a different length the second time counts as a
    // failure.
    return RegQueryValueExA(hKey, name, nullptr, &type, out.data(), &size) == 0 &&
           size == out.size();
}

// Leaves out untouched unless the value exists, is a REG_DWORD and has the full size, so a
// caller's default survives.
bool ReadDword(HKEY hKey, const char* name, DWORD& out)
{
    DWORD type = 0, v = 0, size = sizeof v;
    if (RegQueryValueExA(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != 0 ||
        type != REG_DWORD || size != sizeof v)
        return false;
    out = v;
    return true;
}

void WriteDword(HKEY hKey, const char* name, DWORD v)
{
    RegSetValueExA(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// The three row images: a normal, a paused and a failing job.
std::vector<QIcon> JobImages()
{
    return {images::JobImage(images::IMG_JOB), images::JobImage(images::IMG_JOB_PAUSED),
            images::JobImage(images::IMG_JOB_ERROR)};
}

} // namespace

// The order matters here: settings are loaded before the model and header use them, and the fitted
// widths are worked out before the sections are sized.
CJobListView::CJobListView(CTolvDoc* pDoc, QWidget* pParent) : QWidget(pParent), m_pDoc(pDoc)
{
    // Defaults go in first, because LoadSettings overwrites them only when a complete set of
    // widths is stored.
    std::copy(std::begin(kDefaultWidths), std::end(kDefaultWidths), m_colWidths);
    LoadSettings();

    m_pModel = new CJobListModel(this);
    m_pModel->SetSortOrder(m_dwSortCriteria, s_bReverseSort);
    if (m_pDoc != nullptr)
        m_pModel->SetLogs(&m_pDoc->m_jobLogs);

    m_pList = new CListCtrlEx(this);
    m_pList->setObjectName(QStringLiteral("JobList%1").arg(IDC_JOB_LIST));
    m_pList->setAccessibleName(tr("Documents"));
    m_pList->setModel(m_pModel);
    m_pList->setItemDelegate(new CJobItemDelegate(m_pList));
    m_pModel->SetImages(JobImages(), m_pList->style()->pixelMetric(QStyle::PM_SmallIconSize),
                        m_pList->devicePixelRatioF());
    m_pList->setWordWrap(false);
    m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Selected rows can be dragged onto a printer of the folder tree.
    m_pList->setDragEnabled(true);
    m_pList->setDragDropMode(QAbstractItemView::DragOnly);
    m_pList->setDefaultDropAction(Qt::MoveAction);
    m_pList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView* pHeader = m_pList->header();
    pHeader->setSectionsMovable(true);
    pHeader->setSectionsClickable(true);
    pHeader->setHighlightSections(false);
    pHeader->setMinimumSectionSize(0);
    pHeader->setStretchLastSection(false);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Needs the model, delegate and style in place, since it measures headings and sample cells;
    // the loop below uses its result.
    FitDefaultWidths();
    for (int i = 0; i < kColumns; ++i)
        pHeader->resizeSection(
            i, columnfit::Shown(m_colWidths[i], kDefaultWidths[i], m_fittedWidths[i]));
    ApplyColumnOrder();
    UpdateSortIndicator();

    m_pFind = new QLineEdit(this);
    m_pFind->setObjectName(QStringLiteral("JobFind"));
    m_pFind->setAccessibleName(tr("Find jobs"));
    m_pFind->setPlaceholderText(tr("Find by document, owner or printer (Ctrl+F)"));
    m_pFind->setClearButtonEnabled(true);
    m_pFind->installEventFilter(this);
    // Each change of the text, including the clear button and Escape, refilters the model at once.
    connect(m_pFind, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_pModel->SetFindText(text); });

    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(2);
    pLayout->addWidget(m_pFind);
    pLayout->addWidget(m_pList);

    connect(pHeader, &QHeaderView::sectionClicked, this, &CJobListView::OnHeaderClicked);
    connect(m_pList, &QWidget::customContextMenuRequested, this, &CJobListView::ShowContextMenu);
    // Emitted for a job that is going: everything in the view that still holds its address has to
    // let go of it here.
    connect(m_pModel, &CJobListModel::JobLeaving, this, [this](CJob* pJob) {
        // A job made later may get the address of one that went.
        if (std::find(m_pauseCheckJobs.begin(), m_pauseCheckJobs.end(), pJob) !=
            m_pauseCheckJobs.end())
            ForgetPauseCheck();
        if (m_pDeletion != nullptr)
            m_pDeletion->Forget(pJob);
        if (pJob != nullptr && pJob == m_pDialogJob) {
            // Set before the dialog is closed, so that OnProperties, which resumes when the
            // dialog's loop returns, knows not to touch the job again.
            m_bDialogJobGone = true;
            if (m_fnCloseDialog)
                m_fnCloseDialog();
        }
    });
    // On a reset no single job is named, so every remembered pointer is dropped.
    connect(m_pModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        ForgetPauseCheck();
        if (m_pDeletion != nullptr)
            m_pDeletion->ForgetAll();
        // A reload follows the destruction of every job of the old filter.
        if (m_pDialogJob != nullptr) {
            m_bDialogJobGone = true;
            if (m_fnCloseDialog)
                m_fnCloseDialog();
        }
    });
    m_pDrainTimer = new QTimer(this);
    // Single shot: OnUpdate starts it once for a burst of changes, and later hints find it active
    // and return.
    m_pDrainTimer->setSingleShot(true);
    connect(m_pDrainTimer, &QTimer::timeout, this, &CJobListView::DrainNow);
    m_pList->installEventFilter(this);
    // The model signals modifications of the rows on screen only, asking
    // which those are when it signals.
    m_pModel->SetRowsOnScreen([this] { return RowsOnScreen(); });

    OnCommand(
        ID_DOCUMENT_PAUSE, [this] { OnPause(); }, [this](CCmdUI* ui) { OnUpdatePause(ui); });
    OnCommand(
        ID_DOCUMENT_RESUME, [this] { OnResume(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommand(
        ID_DOCUMENT_RESTART, [this] { OnRestart(); }, [this](CCmdUI* ui) { OnUpdateRestart(ui); });
    // The menu's Delete stays enabled without a selection, and OnDelete then does nothing; the
    // key's command below also requires a selection. Both are off while a deletion runs.
    OnCommand(
        ID_DOCUMENT_DELETE, [this] { OnDelete(); },
        [this](CCmdUI* ui) { ui->Enable(m_pDeletion == nullptr ? TRUE : FALSE); });
    OnCommand(
        ID_DOCUMENT_DELETE_KEY, [this] { OnDelete(); }, [this](CCmdUI* ui) { OnUpdateDelete(ui); });
    OnCommand(
        ID_DOCUMENT_PROPERTIES, [this] { OnProperties(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommand(
        ID_DOCUMENT_MOVE_TO, [this] { OnMoveTo(); }, [this](CCmdUI* ui) { OnUpdateMoveTo(ui); });
    // The ID is captured by value, so each command keeps its own number after the loop has moved
    // on.
    for (UINT id = ID_SORT_UNSORTED; id <= ID_SORT_LAST; ++id)
        OnCommand(
            id, [this, id] { OnSortCommand(id); },
            [this, id](CCmdUI* ui) {
                ui->Enable(TRUE);
                ui->SetCheck(id - ID_SORT_UNSORTED == m_dwSortCriteria ? 1 : 0);
            });

    // Held in a function object, so the dialog can be replaced without touching OnProperties.
    m_fnShowJobProperties = [this](CJob& job) {
        CDocumentPropertiesDlg dlg(job, this, m_pModel->LockOf(job));
        dlg.SetOwnPause(m_pDialogPause);
        // Refers to the dialog on the stack, so it is valid only while exec runs and is cleared
        // straight afterwards. JobLeaving and a model reset call it from inside that nested event
        // loop.
        m_fnCloseDialog = [&dlg] {
            dlg.Detach();
            dlg.reject();
        };
        dlg.exec();
        m_fnCloseDialog = nullptr;
    };

    // Returns the chosen printer's name, or an empty string on cancel, which OnMoveTo takes as no
    // move.
    m_fnChooseMoveTarget = [this](const std::vector<std::pair<std::string, std::string>>& all) {
        std::vector<CMoveToDlg::Choice> choices;
        for (const auto& [printer, why] : all)
            choices.push_back({printer, why});
        CMoveToDlg dlg(std::move(choices), this);
        return dlg.exec() == QDialog::Accepted ? dlg.Chosen() : std::string();
    };

    // Registered last, so the document finds a fully built view when it sends updates.
    if (m_pDoc != nullptr)
        m_pDoc->AddView(this);
}

// Stops everything that could still use the view before saving its state. The header is read here
// because the child widgets still exist; the QWidget base destroys them later.
CJobListView::~CJobListView()
{
    delete m_pDeletion;
    m_pDeletion = nullptr;
    // The threads capture this, so they must end first. A join waits for a server that is still
    // answering, and calls already queued to the view are dropped when the QObject goes.
    for (CReader& r : m_readers)
        r.thread.join();
    // Columns 7 to 10 keep what was read: a width given to them while the
    // program ran is not kept.
    QHeaderView* pHeader = m_pList->header();
    for (int i = 0; i <= CJobListModel::COL_SUBMITTED; ++i)
        m_colWidths[i] =
            columnfit::Stored(pHeader->sectionSize(i), kDefaultWidths[i], m_fittedWidths[i]);
    // Position v holds the logical column shown there, the form ApplyColumnOrder expects at the
    // next start.
    m_savedOrder.clear();
    for (int v = 0; v < pHeader->count(); ++v)
        m_savedOrder.push_back(pHeader->logicalIndex(v));
    SaveSettings();
    if (CFrameWnd* pFrame = AfxGetMainWnd())
        pFrame->Forget(this);
    if (m_pDoc != nullptr)
        m_pDoc->RemoveView(this);
}

// Fills m_fittedWidths with the widths that headings and typical contents need in the current font
// and style. No section is resized here; the constructor does that afterwards.
void CJobListView::FitDefaultWidths()
{
    // What the columns typically hold: the default widths show these whole.
    static const char* const kStatuses[] = {"Printing", "Spooling", "Paused", "Paper Out"};
    std::vector<QString> typical[kColumns];
    typical[CJobListModel::COL_DOCUMENT] = {QStringLiteral("Quarterly report 2024.pdf")};
    typical[CJobListModel::COL_PRINTER] = {QStringLiteral("\\\\print-server\\Laser-2")};
    for (const char* s : kStatuses)
        typical[CJobListModel::COL_STATUS].push_back(QCoreApplication::translate("StatusText", s));
    typical[CJobListModel::COL_PAGES] = {QStringLiteral("9999")};
    typical[CJobListModel::COL_OWNER] = {QStringLiteral("Administrator")};
    // Sizes at the edges of the units: 1023 is the last below 1 KiB, 1048575 the last below 1 MiB,
    // and 999u << 20 is 999 MiB.
    for (DWORD size : {1023u, 1048575u, 999u << 20})
        typical[CJobListModel::COL_SIZE].push_back(QString::fromStdString(FormatJobSize(size)));
    typical[CJobListModel::COL_SUBMITTED] = {QStringLiteral("23:59:59 - 12/31/99")};
    typical[CJobListModel::COL_JOBID] = {QStringLiteral("99999")};

    QHeaderView* pHeader = m_pList->header();
    const bool bArrow = pHeader->isSortIndicatorShown();
    // Room for the sort arrow beside every heading: any of them can get it.
    pHeader->setSortIndicatorShown(true);
    const int nImage = m_pList->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_pList);
    for (int i = 0; i < kColumns; ++i) {
        // Starts from the heading and grows to the widest sample; a column without samples is
        // fitted to its heading alone.
        int nNeed = pHeader->sectionSizeHint(i);
        // Only the document column carries the row image, so only its cells are measured with room
        // for one.
        for (const QString& t : typical[i])
            nNeed = std::max(nNeed, CJobItemDelegate::CellWidth(
                                        m_pList, t, i == CJobListModel::COL_DOCUMENT ? nImage : 0));
        m_fittedWidths[i] = columnfit::Fitted(kDefaultWidths[i], nNeed);
    }
    // The arrow was switched on just for measuring; its former state comes back.
    pHeader->setSortIndicatorShown(bArrow);
}

// Each value is read on its own, so a missing or malformed one keeps its default without affecting
// the others.
void CJobListView::LoadSettings()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &hKey) != 0)
        return;
    std::vector<BYTE> bytes;
    // Widths are taken only as a full set, four bytes for each of the 11 columns, so 44 bytes; any
    // other length is ignored.
    if (ReadBinary(hKey, kWidthsValue, bytes, 4 * kColumns) && bytes.size() == 4 * kColumns)
        for (int i = 0; i < kColumns; ++i)
            m_colWidths[i] = static_cast<int>(GetLE32(&bytes[4 * static_cast<size_t>(i)]));
    DWORD v = 0;
    // The criterion later indexes commands and texts, so anything outside 0 to 9 is refused.
    if (ReadDword(hKey, kCriteriaValue, v) && v <= 9)
        m_dwSortCriteria = v;
    if (ReadDword(hKey, kReverseValue, v))
        s_bReverseSort = v != 0;
    if (ReadDword(hKey, kShowFinishedValue, v))
        m_bShowFinished = v != 0;
    m_savedOrder.clear();
    // Only the length is checked here. A list shorter than the column count may pass; range and
    // duplicates are left to ApplyColumnOrder.
    if (ReadBinary(hKey, kOrderValue, bytes, 4 * kColumns) && bytes.size() % 4 == 0)
        for (size_t i = 0; i < bytes.size(); i += 4)
            m_savedOrder.push_back(static_cast<int>(GetLE32(&bytes[i])));
    RegCloseKey(hKey);
}

// Writes the members, not the header's present state. The destructor copies the header into them
// first; SetShowFinished does not, so its save repeats the widths loaded at the start.
void CJobListView::SaveSettings()
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &hKey, nullptr) != 0)
        return;
    WriteDword(hKey, kCriteriaValue, m_dwSortCriteria);
    BYTE widths[4 * kColumns];
    for (int i = 0; i < kColumns; ++i)
        PutLE32(&widths[4 * i], static_cast<DWORD>(m_colWidths[i]));
    RegSetValueExA(hKey, kWidthsValue, 0, REG_BINARY, widths, sizeof widths);
    WriteDword(hKey, kReverseValue, s_bReverseSort ? 1 : 0);
    WriteDword(hKey, kShowFinishedValue, m_bShowFinished ? 1 : 0);
    // Empty from ApplyColumnOrder until the destructor fills it, so a save in between leaves the
    // stored order as it is.
    if (!m_savedOrder.empty()) {
        std::vector<BYTE> order(4 * m_savedOrder.size());
        for (size_t i = 0; i < m_savedOrder.size(); ++i)
            PutLE32(&order[4 * i], static_cast<DWORD>(m_savedOrder[i]));
        RegSetValueExA(hKey, kOrderValue, 0, REG_BINARY, order.data(),
                       static_cast<DWORD>(order.size()));
    }
    RegCloseKey(hKey);
}

// Moves the header's sections into the saved order, then clears that order whether or not it was
// usable.
void CJobListView::ApplyColumnOrder()
{
    // An order that is not a set of distinct column numbers is not applied:
    // the header would be left in some mixed state.
    std::vector<bool> seen(kColumns, false);
    bool bValid = !m_savedOrder.empty();
    for (int c : m_savedOrder) {
        // Rejects a column out of range or named twice: {0, 2, 2} fails at its third entry, before
        // any section has moved.
        if (c < 0 || c >= kColumns || seen[static_cast<size_t>(c)]) {
            bValid = false;
            break;
        }
        seen[static_cast<size_t>(c)] = true;
    }
    if (bValid) {
        QHeaderView* pHeader = m_pList->header();
        // Works from left to right, so positions before v are final and each move takes a section
        // from v or further right. With {2, 0, 1}, column 2 moves to the front and 0 and 1 are
        // then already in place. Columns missing from a short list end up behind the listed ones.
        for (size_t v = 0; v < m_savedOrder.size(); ++v)
            pHeader->moveSection(pHeader->visualIndex(m_savedOrder[v]), static_cast<int>(v));
    }
    m_savedOrder.clear();
}

// Takes the document's two kinds of notice: a new filter rebuilds the list, while queued changes
// are drained at once or after a short wait, so that a burst of them costs one drain per interval.
void CJobListView::OnUpdate(CView* /*pSender*/, LPARAM lHint, void* pHint)
{
    if (lHint == HINT_FILTER_CHANGED) {
        // The document emptied the queue before: nothing older is drained.
        m_pDrainTimer->stop();
        m_pModel->Reload();
        // The reload dropped their rows; the new filter's are read anew.
        m_finished.clear();
        // Makes the answer of any read still under way outdated, so AdoptFinished will not put the
        // old filter's jobs into the new list.
        ++m_nReadGeneration;
        m_bReading = false;
        // Queued, so the read starts from the event loop once the document has finished notifying
        // its views.
        if (m_bShowFinished)
            QMetaObject::invokeMethod(
                this, [this] { ReadFinished(); }, Qt::QueuedConnection);
    } else if (lHint == HINT_JOB_QUEUE && pHint != nullptr) {
        // Borrowed, not owned: the queue has to live until the timer has fired, because DrainNow
        // uses this pointer.
        m_pPendingQueue = static_cast<CChangeQueue<CJob>*>(pHint);
        if (m_pDrainTimer->isActive())
            return; // a drain is due already
        const auto since = std::chrono::steady_clock::now() - m_lastDrain;
        const auto interval = std::chrono::milliseconds(kDrainIntervalMs);
        if (since >= interval) {
            DrainNow();
        } else {
            // The cast cuts off fractions, so one millisecond is added to keep the timer from
            // being set short: with 12.7 ms left it is set to 13, not 12.
            m_pDrainTimer->start(static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(interval - since).count() +
                1));
        }
    }
}

// Reached both from OnUpdate and from the timer; stopping the timer first prevents a second drain
// right after a direct one.
void CJobListView::DrainNow()
{
    m_pDrainTimer->stop();
    if (m_pPendingQueue == nullptr)
        return;
    // Taken before the drain, so the interval runs from start to start and includes the time the
    // drain takes.
    m_lastDrain = std::chrono::steady_clock::now();
    m_pModel->Drain(*m_pPendingQueue);
}

// Gives the first and last visible row, both included; {0, -1} is the empty range, for a hidden
// list or one without rows.
std::pair<int, int> CJobListView::RowsOnScreen() const
{
    const QWidget* pViewport = m_pList->viewport();
    if (!m_pList->isVisible() || pViewport->height() <= 0)
        return {0, -1}; // showing it again paints every row
    const int nRows = m_pModel->rowCount();
    const int first = m_pList->rowAt(0);
    if (first < 0)
        return {0, -1};
    // Room below the last row: every row from the first one on shows.
    const int last = m_pList->rowAt(pViewport->height() - 1);
    // With five rows that leave free space below, rowAt gives -1 at the bottom edge and the result
    // is {0, 4}.
    return {first, last >= 0 ? last : nRows - 1};
}

void CJobListView::FocusFind()
{
    m_pFind->setFocus(Qt::ShortcutFocusReason);
    // Selects the old search text, so typing replaces it.
    m_pFind->selectAll();
}

// Watches the find box and the list. Focus events are only noted and passed on; the one event
// consumed is an Escape that clears the search.
bool CJobListView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // With an empty box Escape is not taken here and goes on to its usual handling.
    if (pWatched == m_pFind && pEvent->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape && !m_pFind->text().isEmpty()) {
        m_pFind->clear();
        return true;
    }
    if (pWatched == m_pFind && pEvent->type() == QEvent::FocusIn) {
        // Focus in either child makes this the active view, so the frame knows which view the user
        // is in.
        if (CFrameWnd* pFrame = AfxGetMainWnd())
            pFrame->SetActiveView(this);
    }
    if (pWatched == m_pList && pEvent->type() == QEvent::FocusIn) {
        if (CFrameWnd* pFrame = AfxGetMainWnd())
            pFrame->SetActiveView(this);
    }
    return QWidget::eventFilter(pWatched, pEvent);
}

// Returns the selected jobs from top to bottom. The pointers are the model's, so they must not be
// kept across an event loop, in which jobs can leave.
std::vector<CJob*> CJobListView::SelectedJobs() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : m_pList->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model does not promise row order; sorting makes the first entry the topmost
    // selected row, which OnProperties relies on.
    std::sort(rows.begin(), rows.end());
    std::vector<CJob*> jobs;
    jobs.reserve(rows.size());
    for (int r : rows)
        if (CJob* p = m_pModel->JobAt(r))
            jobs.push_back(p);
    return jobs;
}

namespace {

// The paused jobs among jobs, and how many of them could be read.
struct PausedCount {
    // Counted only among the readable jobs, so it never exceeds nValid.
    size_t nPaused = 0;
    size_t nValid = 0;
};

} // namespace

// Reads the status under the job's lock. The lock is gone on return, so the answer is a snapshot.
bool CJobListView::IsPaused(const CJob& job) const
{
    CMaybeLock lock(m_pModel->LockOf(job));
    return (job.m_pi2.Status & JOB_STATUS_PAUSED) != 0;
}

// Serves as a toggle: it resumes or pauses according to the check that OnUpdatePause recorded for
// the same jobs.
void CJobListView::OnPause()
{
    const std::vector<CJob*> jobs = SelectedJobs();
    if (jobs.empty())
        return;
    // The command does what its check offered when it was last shown for
    // these rows: resume when it showed them all paused, else pause. The
    // jobs may have changed on the server since, and the screen may not
    // have caught up; deciding from their state now could do the opposite
    // of what the user saw, so a job is never moved the other way.
    std::vector<CJob*> sorted = jobs;
    // Sorted by address, as m_pauseCheckJobs is, so the comparison is of sets and survives a
    // reordering of the rows.
    std::sort(sorted.begin(), sorted.end());
    // Only a full check means resume; a mixed check (2) or none (0) leads to pausing the jobs that
    // are not paused yet.
    if (m_nPauseCheckShown == 1 && sorted == m_pauseCheckJobs) {
        for (CJob* p : jobs)
            if (IsPaused(*p))
                p->Resume();
        return;
    }
    // Counts attempts, failed ones included, so the closing message appears only when every job
    // was paused already.
    size_t nPausing = 0;
    for (CJob* p : jobs) {
        if (IsPaused(*p))
            continue;
        ++nPausing;
        if (!p->Pause()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          LocalTr("CJobListView", "Error Pausing Job, ErrNbr: %d").c_str(),
                          static_cast<int>(GetLastError()));
            AfxMessageBox(text);
        }
    }
    if (nPausing == 0)
        AfxMessageBox(LocalTr("CJobListView",
                              "The selected jobs are paused already. Choose Pause again to "
                              "resume them."));
}

// Sets the command's state and records what was shown, for OnPause to act on. Without a selection
// the record is dropped, so an old check cannot decide a later command.
void CJobListView::OnUpdatePause(CCmdUI* pCmdUI)
{
    const std::vector<CJob*> jobs = SelectedJobs();
    if (jobs.empty()) {
        pCmdUI->Enable(FALSE);
        pCmdUI->SetCheck(0);
        ForgetPauseCheck();
        return;
    }
    PausedCount c;
    // Greyed when no chosen job's printer offers it (the status bar says
    // why when the printer is chosen).
    bool bOffered = false;
    for (CJob* p : jobs) {
        CMaybeLock lock(m_pModel->LockOf(*p));
        // A job whose data could not be read has no status to go by and counts neither as paused
        // nor as running.
        if (p->m_hrGetJob != 0)
            continue;
        ++c.nValid;
        const bool bPaused = (p->m_pi2.Status & JOB_STATUS_PAUSED) != 0;
        if (bPaused)
            ++c.nPaused;
        // Asks about the operation the job would need, resume for a paused one and pause for the
        // others. Once one printer accepts, the remaining ones are not asked.
        bOffered = bOffered || presslet::spooler::TakesCommand(
                                   p->m_printer.GetHandle(), true,
                                   bPaused ? JOB_CONTROL_RESUME : JOB_CONTROL_PAUSE, nullptr);
    }
    // Also enabled when no job could be read, since nothing then speaks against the command.
    pCmdUI->Enable(bOffered || c.nValid == 0 ? TRUE : FALSE);
    // With three readable jobs, none paused gives 0, three give 1 and one or two give the mixed
    // state 2. The test for zero comes first, so having no readable job gives 0 rather than a full
    // check.
    const int nCheck = c.nPaused == 0 ? 0 : (c.nPaused == c.nValid ? 1 : 2);
    pCmdUI->SetCheck(nCheck);
    m_nPauseCheckShown = nCheck;
    m_pauseCheckJobs = jobs;
    std::sort(m_pauseCheckJobs.begin(), m_pauseCheckJobs.end());
}

void CJobListView::OnResume()
{
    for (CJob* p : SelectedJobs())
        if (IsPaused(*p))
            p->Resume();
}

// Restarts live jobs and reprints finished ones. A finished job whose files were not kept is
// passed over; one that restarts loses its finished row.
void CJobListView::OnRestart()
{
    std::unordered_set<CJob*> again;
    for (CJob* p : SelectedJobs()) {
        if (p->m_bFinished && !p->m_bFilesKept)
            continue;
        if (p->Restart() && p->m_bFinished)
            again.insert(p); // it is a live job again, and comes as one
    }
    if (again.empty())
        return;
    // The rows go first and the objects after, because the model would otherwise hold pointers to
    // destroyed jobs. The set is used afterwards only to compare addresses.
    m_pModel->RemoveJobs(again);
    m_finished.erase(
        std::remove_if(m_finished.begin(), m_finished.end(),
                       [&](const std::unique_ptr<CJob>& p) { return again.count(p.get()) != 0; }),
        m_finished.end());
}

void CJobListView::OnUpdateRestart(CCmdUI* pCmdUI)
{
    // Reprint is Restart of a finished job; one whose files the server did
    // not keep cannot print again, and the status bar says why.
    std::string why;
    bool bAny = false;
    for (CJob* p : SelectedJobs()) {
        bAny = true;
        // Keeps the first reason found. A single job that cannot be reprinted disables the command
        // for the whole selection.
        if (p->m_bFinished && !p->m_bFilesKept && why.empty())
            why = ToLocal(tr("Job %1 cannot be printed again: the server did not keep its files.")
                              .arg(static_cast<uint>(p->m_dwJobId)));
    }
    pCmdUI->Enable(bAny && why.empty() ? TRUE : FALSE);
    // Update handlers run again and again, so the message is set only when the reason changes. An
    // empty reason is remembered too, so choosing the same job again later shows the message anew.
    if (why != m_sRestartWhy) {
        m_sRestartWhy = why;
        if (!why.empty())
            AfxSetMainWndMessageText(why);
    }
}

// What one read hands over. The jobs are handed over under m: the queued
// call alone orders nothing that a thread checker can see.
struct CJobListView::CFinishedRead {
    // Compared with m_nReadGeneration when the answer arrives; a mismatch means that a newer read,
    // a filter change or a switch-off came in between.
    unsigned nGeneration = 0;
    // Filled before the thread starts and only read from then on, so it needs no lock.
    std::vector<std::string> printers;
    std::mutex m;
    // Runs parallel to printers: jobs[i] belongs to printers[i].
    std::vector<std::vector<presslet::spooler::FinishedJobData>> jobs;
};

// Saves the choice at once, then reads the finished jobs or takes them out; setting the present
// value again does nothing.
void CJobListView::SetShowFinished(bool bShow)
{
    if (bShow == m_bShowFinished)
        return;
    m_bShowFinished = bShow;
    SaveSettings();
    if (bShow)
        ReadFinished();
    else
        DropFinished();
}

void CJobListView::DropFinished()
{
    // A read under way cannot be cancelled, so its answer is made outdated instead.
    ++m_nReadGeneration;
    m_bReading = false;
    std::unordered_set<CJob*> rows;
    for (const auto& p : m_finished)
        rows.insert(p.get());
    m_pModel->RemoveJobs(rows);
    m_finished.clear();
}

// Collects the printers of the current filter on the UI thread and starts a thread to query them;
// AdoptFinished takes over the answer. An unknown group or empty filter gives no printers, and the
// empty answer then just clears the old rows.
void CJobListView::ReadFinished()
{
    if (!m_bShowFinished || m_pDoc == nullptr)
        return;
    BOOL bGroup = FALSE;
    const std::string filter = m_pDoc->GetCurrentFilter(&bGroup);
    auto read = std::make_shared<CFinishedRead>();
    if (bGroup) {
        const auto it = m_pDoc->GetGroups().find(filter);
        if (it != m_pDoc->GetGroups().end())
            read->printers.assign(it->second.begin(), it->second.end());
    } else if (!filter.empty()) {
        read->printers.push_back(filter);
    }
    // Numbers this read and at the same time outdates every earlier one, so of several quick
    // requests only the last is shown.
    read->nGeneration = ++m_nReadGeneration;
    // Collects threads that have reported their end, so the list does not grow with each read.
    // Those still running are left alone, since joining them would block the UI.
    for (auto it = m_readers.begin(); it != m_readers.end();) {
        if (it->pDone->load()) {
            it->thread.join();
            it = m_readers.erase(it);
        } else {
            ++it;
        }
    }
    m_bReading = true;
    // On a thread of its own, with handles of its own: the live list goes
    // on draining while the servers answer, however slowly.
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    std::thread reader([this, read, pDone] {
        std::vector<std::vector<presslet::spooler::FinishedJobData>> jobs(read->printers.size());
        for (size_t i = 0; i < read->printers.size(); ++i) {
            // A copy, because OpenPrinterA takes a non-const string and the shared list must stay
            // unchanged.
            std::string name = read->printers[i];
            HANDLE h = nullptr;
            // A printer that cannot be opened keeps its empty slot, so the indexes still match
            // those of the printer list.
            if (!OpenPrinterA(name.data(), &h, nullptr))
                continue;
            // Reads page by page until a short page, an error or the limit. If a page held 100
            // jobs, 250 of them would take three calls, the last returning 50. An error ends this
            // printer's reading but keeps the pages already fetched.
            for (DWORD first = 0; first < kFinishedMax; first += kFinishedPage) {
                std::vector<presslet::spooler::FinishedJobData> page;
                if (presslet::spooler::EnumFinishedJobs(h, first, kFinishedPage, page) !=
                    ERROR_SUCCESS)
                    break;
                const size_t n = page.size();
                jobs[i].insert(jobs[i].end(), std::make_move_iterator(page.begin()),
                               std::make_move_iterator(page.end()));
                if (n < kFinishedPage)
                    break;
            }
            ClosePrinter(h);
        }
        {
            std::lock_guard<std::mutex> lock(read->m);
            read->jobs = std::move(jobs);
        }
        // The view joins this thread before it goes, so it is there to
        // take the answer's call (which runs on the UI thread).
        QMetaObject::invokeMethod(
            this, [this, read] { AdoptFinished(read); }, Qt::QueuedConnection);
        // Set as the last step, so a join made after seeing it has next to nothing to wait for.
        pDone->store(true);
    });
    // The flag is shared by this entry and the thread, so either may let go of it first.
    m_readers.push_back({std::move(reader), pDone});
}

// Runs on the UI thread and replaces all finished rows with those of one read. The jobs built here
// are owned by m_finished, while the model gets plain pointers.
void CJobListView::AdoptFinished(const std::shared_ptr<CFinishedRead>& read)
{
    // Drops an outdated answer before m_bReading is touched, because that flag then belongs to a
    // newer read.
    if (read->nGeneration != m_nReadGeneration || !m_bShowFinished || m_pDoc == nullptr)
        return;
    m_bReading = false;
    std::vector<std::vector<presslet::spooler::FinishedJobData>> jobs;
    {
        std::lock_guard<std::mutex> lock(read->m);
        jobs = std::move(read->jobs);
    }
    // Guarantees a slot for every printer, so jobs[i] below is in range.
    jobs.resize(read->printers.size());
    {
        std::unordered_set<CJob*> old;
        for (const auto& p : m_finished)
            old.insert(p.get());
        // As in DropFinished, the model lets go of the old rows before their jobs are destroyed.
        m_pModel->RemoveJobs(old);
        m_finished.clear();
    }
    std::vector<CJob*> rows;
    for (size_t i = 0; i < read->printers.size(); ++i) {
        // The printer may have left the document while the thread was reading; its jobs are then
        // skipped.
        CPrinter* pPrinter = m_pDoc->FindPrinter(read->printers[i]);
        if (pPrinter == nullptr)
            continue;
        for (const auto& f : jobs[i]) {
            const presslet::spooler::JobData& d = f.data;
            JOB_INFO_2 ji{};
            // A missing string becomes a null pointer and so stays distinct from an empty one. The
            // cast is needed because the structure's fields are non-const.
            auto text = [](const presslet::spooler::OptString& s) {
                return s ? const_cast<char*>(s->c_str()) : nullptr;
            };
            // The structure only borrows this string and those of f, so it must not be used beyond
            // this pass of the loop.
            const std::string shown = read->printers[i];
            ji.JobId = d.JobId;
            ji.pPrinterName = const_cast<char*>(shown.c_str());
            ji.pMachineName = text(d.MachineName);
            ji.pUserName = text(d.UserName);
            ji.pDocument = text(d.Document);
            ji.pNotifyName = text(d.NotifyName);
            ji.pDatatype = text(d.Datatype);
            ji.pPrintProcessor = text(d.PrintProcessor);
            ji.pParameters = text(d.Parameters);
            ji.pDriverName = text(d.DriverName);
            ji.pStatus = text(d.StatusText);
            ji.Status = d.Status;
            ji.Priority = d.Priority;
            ji.TotalPages = d.TotalPages;
            ji.Size = d.Size;
            ji.Submitted = d.Submitted;
            ji.PagesPrinted = d.PagesPrinted;
            // Created without a job number and then filled from the structure, as the data has
            // been read already.
            auto job = std::make_unique<CJob>(*pPrinter, CJob::kNoJob);
            job->InitFrom(ji);
            job->m_bFinished = true;
            job->m_bFilesKept = f.bFilesKept;
            job->m_completed = f.Completed;
            // The address stays valid when m_finished grows, since the vector moves the owning
            // pointers and not the jobs.
            rows.push_back(job.get());
            m_finished.push_back(std::move(job));
        }
    }
    m_pModel->Append(rows);
    // New rows are appended at the end; without a sort criterion they stay there.
    if (m_pModel->Criterion() != 0)
        m_pModel->Sort();
}

// Starts a deletion of the selected jobs, at most one at a time; a second request during it is
// ignored.
void CJobListView::OnDelete()
{
    if (m_pDeletion != nullptr)
        return;
    std::vector<CJob*> jobs = SelectedJobs();
    if (jobs.empty())
        return;
    // In turns of the event loop, so that a deletion of thousands of jobs
    // over slow servers leaves the window painting and can be stopped.
    m_pDeletion = new CJobDeletion(std::move(jobs), this);
    // Connected before Start, so even a deletion that ends at once is noticed. The queued call
    // reaches OnDeletionFinished after the sender has returned from its signal.
    connect(m_pDeletion, &CJobDeletion::Finished, this, &CJobListView::OnDeletionFinished,
            Qt::QueuedConnection);
    m_pDeletion->Start();
}

void CJobListView::OnDeletionFinished()
{
    // The call was queued, so the deletion may be gone by now, or another one may be running in
    // its place.
    if (m_pDeletion == nullptr || m_pDeletion->IsRunning())
        return;
    const std::string report = m_pDeletion->Report();
    m_pDeletion->deleteLater();
    // Cleared before the message box opens, because its event loop can bring further job removals
    // and a new Delete command. The report was copied out beforehand.
    m_pDeletion = nullptr;
    if (!report.empty())
        AfxMessageBox(report, MB_OK | MB_ICONEXCLAMATION);
}

void CJobListView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pDeletion == nullptr && m_pList->selectionModel()->hasSelection() ? TRUE
                                                                                       : FALSE);
}

void CJobListView::OnUpdateNeedsSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_pList->selectionModel()->hasSelection() ? TRUE : FALSE);
}

// Opens the properties of the topmost selected job and pauses it for as long as the dialog is
// open, unless it was paused already.
void CJobListView::OnProperties()
{
    const std::vector<CJob*> jobs = SelectedJobs();
    if (jobs.empty())
        return;
    CJob* pJob = jobs.front();
    std::unique_ptr<CDialogPause> pause;
    {
        // The block ends the wait cursor before the dialog appears.
        CWaitCursor wait;
        pause = std::make_unique<CDialogPause>(*pJob, !IsPaused(*pJob));
    }
    // From here on JobLeaving and a model reset recognise the dialog's job and can close the
    // dialog.
    m_pDialogJob = pJob;
    m_pDialogPause = pause.get();
    m_bDialogJobGone = false;
    if (m_fnShowJobProperties)
        m_fnShowJobProperties(*pJob);
    // While the dialog was open the job may have left the list and died.
    const bool bGone = m_bDialogJobGone;
    // Cleared before the pause is ended; the flag was copied first because the decision below
    // still needs it.
    m_pDialogJob = nullptr;
    m_pDialogPause = nullptr;
    m_bDialogJobGone = false;
    // The dialog's pause ends here unless OK ended it already.
    if (!bGone)
        pause->End();
}

// Lists every printer in the document's groups with the reason it cannot be a target; an empty
// reason means it is offered.
std::vector<std::pair<std::string, std::string>> CJobListView::MoveChoices() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (m_pDoc == nullptr)
        return out;
    std::set<std::string> from;
    for (CJob* p : SelectedJobs())
        from.insert(p->m_printer.GetPrinterName());
    if (from.empty())
        return out;
    // A set, because a printer may be in several folders; it also puts the choices in name order.
    std::set<std::string> printers;
    for (const auto& [folder, names] : m_pDoc->GetGroups())
        printers.insert(names.begin(), names.end());
    for (const std::string& target : printers) {
        // Offered when one of the jobs can go there and none is of another
        // server.
        std::string why;
        bool bAny = false;
        for (const std::string& f : from) {
            const std::string w = CTolvDoc::WhyNoMove(f, target);
            // A job already on the target does not rule it out. With jobs on A and B and target A,
            // the refusal of A to A is ignored and B to A decides.
            if (w.empty())
                bAny = true;
            else if (f != target)
                why = w;
        }
        // Reached when all the jobs are on the target itself: nothing was refused for another
        // printer, yet nothing can move, so the reason for moving a printer's jobs to itself is
        // given.
        if (why.empty() && !bAny)
            why = CTolvDoc::WhyNoMove(target, target);
        out.emplace_back(target, why);
    }
    return out;
}

void CJobListView::OnUpdateMoveTo(CCmdUI* pCmdUI)
{
    // Enabled when every selected job can go somewhere: there is a printer
    // of their server for them.
    bool bAny = false;
    for (const auto& c : MoveChoices())
        bAny = bAny || c.second.empty();
    // A finished job is nowhere to move from.
    for (CJob* p : SelectedJobs())
        bAny = bAny && !p->m_bFinished;
    pCmdUI->Enable(bAny ? TRUE : FALSE);
}

void CJobListView::OnMoveTo()
{
    if (m_pDoc == nullptr)
        return;
    // Named, not pointed at: the jobs may leave while the chooser is open.
    std::vector<std::pair<std::string, DWORD>> jobs;
    // Printer name and job number still identify the jobs if the pointers die during the chooser's
    // event loop.
    for (CJob* p : SelectedJobs())
        jobs.emplace_back(p->m_printer.GetPrinterName(), p->m_dwJobId);
    const auto choices = MoveChoices();
    if (jobs.empty() || choices.empty() || !m_fnChooseMoveTarget)
        return;
    const std::string target = m_fnChooseMoveTarget(choices);
    if (target.empty())
        return;
    CWaitCursor wait;
    const std::string refusals = m_pDoc->MoveJobs(jobs, target);
    if (!refusals.empty())
        AfxMessageBox(refusals, MB_OK | MB_ICONEXCLAMATION);
}

// Sorts by a menu command and keeps the direction, whereas a click on a new column's heading
// resets it.
void CJobListView::OnSortCommand(UINT nID)
{
    if (nID < ID_SORT_UNSORTED || nID > ID_SORT_LAST)
        return;
    m_dwSortCriteria = nID - ID_SORT_UNSORTED;
    m_pModel->SetSortOrder(m_dwSortCriteria, s_bReverseSort);
    UpdateSortIndicator();
    // Choosing unsorted leaves the rows in the order they have now.
    if (m_dwSortCriteria != 0)
        m_pModel->Sort();
}

// With the list sorted by status (5), a click on column 6 sorts by criterion 2, not reversed, and
// a second click on it reverses the order.
void CJobListView::OnHeaderClicked(int column)
{
    if (column < 0 || column >= kColumns)
        return;
    const int criterion = kHeaderCriteria[column];
    // The column that is already the sort key turns the order round; any
    // other column sorts from the start (and "Data Type" and "Position",
    // which have no criterion, only clear the direction).
    if (criterion >= 0 && static_cast<DWORD>(criterion) == m_dwSortCriteria)
        s_bReverseSort = !s_bReverseSort;
    else
        s_bReverseSort = false;
    if (criterion < 0) {
        m_pModel->SetSortOrder(m_dwSortCriteria, s_bReverseSort);
        UpdateSortIndicator();
        return;
    }
    m_dwSortCriteria = static_cast<DWORD>(criterion);
    SortNow();
}

// The order is given to the model before Sort, which works by it.
void CJobListView::SortNow()
{
    m_pModel->SetSortOrder(m_dwSortCriteria, s_bReverseSort);
    UpdateSortIndicator();
    m_pModel->Sort();
}

void CJobListView::UpdateSortIndicator()
{
    QHeaderView* pHeader = m_pList->header();
    int column = -1;
    // Looks up kHeaderCriteria backwards. Criteria 1 to 9 each have a column, so only unsorted
    // leaves the header without an arrow.
    for (int i = 0; i < kColumns; ++i)
        if (kHeaderCriteria[i] >= 0 && static_cast<DWORD>(kHeaderCriteria[i]) == m_dwSortCriteria)
            column = i;
    pHeader->setSortIndicatorShown(column >= 0);
    // The arrow shows the order the rows are in: status sorts downward
    // unless reversed, every other criterion upward.
    const bool bDescending = (m_dwSortCriteria == 5) != s_bReverseSort;
    if (column >= 0)
        pHeader->setSortIndicator(column, bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Built anew for each use, so that checks and enabled states match the present selection.
std::unique_ptr<QMenu> CJobListView::BuildContextMenu()
{
    auto pMenu = std::make_unique<QMenu>(this);
    const size_t nSelected = SelectedJobs().size();
    auto add = [&](QMenu* pTo, UINT nID, const char* text) {
        QAction* pAction = pTo->addAction(tr(text));
        pAction->setData(nID);
        // A null second argument carries the command out; with a CCmdUI the same call only asks
        // for its state.
        connect(pAction, &QAction::triggered, this, [this, nID] { OnCmdMsg(nID, nullptr); });
        CCmdUI ui(nID, TRUE, 0);
        // For Pause this also records the check the user is about to see, which is what OnPause
        // acts on when the entry is chosen.
        OnCmdMsg(nID, &ui);
        // A menu entry has no mixed state, so a check of 2 shows as checked too.
        if (ui.m_nCheck != 0) {
            pAction->setCheckable(true);
            pAction->setChecked(true);
        }
        pAction->setEnabled(nSelected > 0);
        return pAction;
    };
    add(pMenu.get(), ID_DOCUMENT_PAUSE, QT_TRANSLATE_NOOP("CJobListView", "P&ause"));
    add(pMenu.get(), ID_DOCUMENT_RESUME, QT_TRANSLATE_NOOP("CJobListView", "&Resume"));
    add(pMenu.get(), ID_DOCUMENT_RESTART, QT_TRANSLATE_NOOP("CJobListView", "R&estart"));
    add(pMenu.get(), ID_DOCUMENT_DELETE, QT_TRANSLATE_NOOP("CJobListView", "&Delete\tDEL"));
    pMenu->addSeparator();
    QAction* pMove =
        add(pMenu.get(), ID_DOCUMENT_MOVE_TO, QT_TRANSLATE_NOOP("CJobListView", "&Move To..."));
    {
        // The helper enables entries by the selection alone; a move also needs a possible target,
        // so its own state is asked for and applied.
        CCmdUI ui(ID_DOCUMENT_MOVE_TO, TRUE, 0);
        OnCmdMsg(ID_DOCUMENT_MOVE_TO, &ui);
        pMove->setEnabled(ui.m_bEnabled != FALSE);
    }
    pMenu->addSeparator();
    QAction* pProps = add(pMenu.get(), ID_DOCUMENT_PROPERTIES,
                          QT_TRANSLATE_NOOP("CJobListView", "Pr&operties...\tAlt+Enter"));
    // The dialog shows a single job, so several selected rows disable the entry.
    if (nSelected > 1)
        pProps->setEnabled(false);
    pMenu->addSeparator();
    QMenu* pSort = pMenu->addMenu(tr("S&ort"));
    pSort->menuAction()->setEnabled(nSelected > 0);
    for (UINT id = ID_SORT_UNSORTED; id <= ID_SORT_LAST; ++id) {
        QAction* pAction = add(pSort, id, kSortTexts[id - ID_SORT_UNSORTED]);
        // Set for every sort entry, since the helper makes only the checked one checkable.
        pAction->setCheckable(true);
        pAction->setChecked(id - ID_SORT_UNSORTED == m_dwSortCriteria);
    }
    return pMenu;
}

void CJobListView::ShowContextMenu(const QPoint& pos)
{
    // Owned here, so the menu lives until TrackPopupMenu returns and is then destroyed.
    std::unique_ptr<QMenu> pMenu = BuildContextMenu();
    CMenuSpawn spawn;
    spawn.LoadToolBarResource(128);
    // The requested position is relative to the list's viewport, not to the list or this widget,
    // so the viewport does the mapping.
    spawn.TrackPopupMenu(pMenu.get(), m_pList->viewport()->mapToGlobal(pos));
}
