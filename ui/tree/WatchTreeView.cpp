// SPDX-License-Identifier: Apache-2.0
#include "ui/tree/WatchTreeView.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMetaObject>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "app/FilterChangedHint.h"
#include "app/JobMoveData.h"
#include "app/TolvApp.h"
#include "app/TolvDoc.h"
#include "diag/CoolDebug.h"
#include "notify/ChangeQueue.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/win32/Registry.h"
#include "settings/UISettings.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/MenuSpawn.h"

// Builds the view in dependent steps: the stored values come first because the model and the
// column widths use them, then the model, the tree control on top of it, and the signals. No
// folders are inserted here; they arrive later through OnUpdate.
CWatchTreeView::CWatchTreeView(QWidget* pParent, CTolvUISettings* pSettings)
    : QWidget(pParent), m_pSettings(pSettings)
{
    // Without settings from the caller, the application's are used; with no application either,
    // the pointer stays null, which HINT_DOCUMENT_LOADED checks for.
    if (!m_pSettings && TolvApp())
        m_pSettings = &TolvApp()->m_settings;
    // Has to run before the SetColumnWidth loop below, which turns these stored widths into shown
    // ones.
    ReadColumnWidths();
    SetRoot(HKEY_CURRENT_USER, kUISettingsKey);
    Load(nullptr);
    // Holds the start tick for now; HINT_INIT_FINISHED replaces it with the elapsed milliseconds.
    m_dwLoadTime = GetTickCount();

    m_pModel = new CWatchTreeModel(this);
    m_pModel->SetSettings(m_pSettings);
    m_pModel->SetShowServerName(bShowServerName != 0);
    // The model calls this when a folder label edit ends, and the returned bool decides whether it
    // takes the new text.
    m_pModel->m_fnRenameFolder = [this](HWATCHITEM h, const std::string& s) {
        return OnEndLabelEdit(h, s);
    };

    m_pTree = new SECTreeCtrlEx(this);
    m_pTree->setObjectName(QStringLiteral("tree%1").arg(kTreeCtrlId));
    m_pTree->setModel(m_pModel);
    m_pTree->setRootIsDecorated(false);
    m_pTree->setItemsExpandable(true);
    m_pTree->setIconSize(QSize(16, 16));
    m_pTree->HideLastColumn();
    // Fills m_anFittedWidths, which columnfit::Shown needs in the next loop and columnfit::Stored
    // needs again in the destructor.
    FitDefaultWidths();
    for (int i = 0; i < 4; ++i)
        m_pTree->SetColumnWidth(
            i, columnfit::Shown(int(m_anColWidths[i]), kDefaultWidths[i], m_anFittedWidths[i]));
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pTree->m_fnBeginLabelEdit = [this](const QModelIndex& i) { return OnBeginLabelEdit(i); };
    m_pTree->m_fnSelChanging = [this](const QModelIndex& i) {
        // The root never becomes the selected item.
        HWATCHITEM h = CWatchTreeModel::ItemOf(i);
        return h && h->m_data.eType != WI_ROOT;
    };
    m_pTree->installEventFilter(this);
    // Jobs dragged from the job list move to the printer they are dropped on.
    m_pTree->setAcceptDrops(true);
    m_pTree->viewport()->setAcceptDrops(true);
    // Drag and drop events of a scroll area arrive at its viewport and not at the tree widget, so
    // both get this filter: the viewport for drags, the tree for FocusIn.
    m_pTree->viewport()->installEventFilter(this);
    m_pViewport = m_pTree->viewport();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pTree);

    connect(m_pTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { OnSelChanged(); });
    // Shared by expanded and collapsed. A collapsed root is opened again through Expand, whose own
    // expanded signal comes back here with m_bExpandingInCode set, so it neither loops nor marks
    // the document.
    auto onExpandChange = [this](const QModelIndex& i) {
        HWATCHITEM h = CWatchTreeModel::ItemOf(i);
        if (h && h->m_data.eType == WI_ROOT && !m_pTree->isExpanded(i)) {
            Expand(h); // always open
            return;
        }
        // Only folders opened or closed by the user change the document; Expand sets the flag to
        // keep its own calls out.
        if (!m_bExpandingInCode)
            if (CTolvDoc* pDoc = GetDocument())
                pDoc->SetModifiedFlag(TRUE);
    };
    connect(m_pTree, &QTreeView::expanded, this, onExpandChange);
    connect(m_pTree, &QTreeView::collapsed, this, onExpandChange);
    connect(m_pTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pt) { OnContextMenu(m_pTree->viewport()->mapToGlobal(pt)); });

    m_sortTimer.setSingleShot(true);
    m_sortTimer.setInterval(kSortTimerMs);
    connect(&m_sortTimer, &QTimer::timeout, this, [this] { OnTimer(); });

    Expand(m_pModel->GetRoot());
    RegisterFolderCommands();
}

// Reads the widths while the tree still exists, writes them and the described fields out, then
// takes the control and the model down before leaving the frame and the document.
CWatchTreeView::~CWatchTreeView()
{
    m_sortTimer.stop();
    // Undoes the conversion made in the constructor, with the same default and fitted widths, so
    // the stored number does not drift from session to session.
    for (int i = 0; i < 4; ++i)
        m_anColWidths[i] = DWORD(
            columnfit::Stored(m_pTree->GetColumnWidth(i), kDefaultWidths[i], m_anFittedWidths[i]));
    WriteColumnWidths();
    Save(nullptr, TRUE);
    // The control and the model go now, while every part of this object is
    // still whole: nothing they signal on their way out may reach a view
    // that is half gone.
    m_pTree->disconnect(this);
    m_pTree->selectionModel()->disconnect(this);
    // The tree goes before the model it displays, so the control never holds a deleted model.
    delete m_pTree;
    m_pTree = nullptr;
    delete m_pModel;
    m_pModel = nullptr;
    if (CFrameWnd* pFrame = AfxGetMainWnd(); pFrame && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr);
    // Uses the base class's GetDocument, since RemoveView is needed for whatever kind of document
    // the view is attached to, not just a CTolvDoc.
    if (CDocument* pDoc = CView::GetDocument())
        pDoc->RemoveView(this);
}

// Names the members that are kept as settings. Both are declared as REG_DWORD with their own size,
// so they have to stay 32 bits wide.
HRESULT CWatchTreeView::DescribeFields()
{
    AddField(REG_DWORD, &eSortCriteria, sizeof eSortCriteria, 0, "eSortCriteria");
    AddField(REG_DWORD, &bShowServerName, sizeof bShowServerName, 0, "bShowServerName");
    return S_OK;
}

void CWatchTreeView::FitDefaultWidths()
{
    // What the columns typically hold: the default widths show these whole.
    // A printer row is two levels down, under the root and a folder.
    const QString sPrinter = QStringLiteral("\\\\print-server\\Laser-2");
    // Order matches the tree's first four columns. The second takes the widest of four status
    // texts, measured in their translated form, so a longer translation widens the column.
    const int nNeed[4] = {
        m_pTree->CellWidth(sPrinter, true, 2),
        std::max(
            {m_pTree->CellWidth(QCoreApplication::translate("StatusText", "Printing"), false, 0),
             m_pTree->CellWidth(QCoreApplication::translate("StatusText", "Offline"), false, 0),
             m_pTree->CellWidth(QCoreApplication::translate("StatusText", "<Opening>"), false, 0),
             m_pTree->CellWidth(QCoreApplication::translate("StatusText", "<Unable to connect>"),
                                false, 0)}),
        m_pTree->CellWidth(QStringLiteral("999"), false, 0),
        m_pTree->CellWidth(QStringLiteral("Second floor"), false, 0),
    };
    // The header's own size hint counts too: if the content needs 60 pixels and the header 75,
    // columnfit::Fitted gets 75.
    for (int i = 0; i < 4; ++i)
        m_anFittedWidths[i] = columnfit::Fitted(
            kDefaultWidths[i], std::max(nNeed[i], m_pTree->header()->sectionSizeHint(i)));
}

// Takes the four widths from one 16-byte binary value. If the key or value is missing, or has
// another type or size, m_anColWidths keeps what it held before.
void CWatchTreeView::ReadColumnWidths()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUISettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    BYTE data[16] = {};
    DWORD dwType = 0, cb = sizeof data;
    // A longer value fails the query itself, because the buffer is too small, and a shorter one
    // fails the cb test, so data is decoded only when all four widths are there.
    if (RegQueryValueExA(hKey, kWatchTreeColWidthsValue, nullptr, &dwType, data, &cb) ==
            ERROR_SUCCESS &&
        dwType == REG_BINARY && cb == sizeof data) {
        // Each width is four bytes, lowest first: 2C 01 00 00 gives 0x2C + (0x01 << 8) = 300.
        for (int i = 0; i < 4; ++i)
            m_anColWidths[i] = DWORD(data[i * 4]) | DWORD(data[i * 4 + 1]) << 8 |
                               DWORD(data[i * 4 + 2]) << 16 | DWORD(data[i * 4 + 3]) << 24;
    }
    RegCloseKey(hKey);
}

// Counterpart of ReadColumnWidths; byte order and total size must match there. If the key cannot
// be opened or created, the widths are dropped without a message.
void CWatchTreeView::WriteColumnWidths()
{
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kUISettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return;
    BYTE data[16];
    // Byte b is the width shifted right by 8 * b: 300 is 0x12C and becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            data[i * 4 + b] = BYTE(m_anColWidths[i] >> (8 * b));
    RegSetValueExA(hKey, kWatchTreeColWidthsValue, 0, REG_BINARY, data, sizeof data);
    RegCloseKey(hKey);
}

// Null both when no document is attached and when it is of another class, so callers test the
// result before using it.
CTolvDoc* CWatchTreeView::GetDocument() const
{
    return dynamic_cast<CTolvDoc*>(CView::GetDocument());
}

// Returning true keeps the event from the tree. Drags that do not carry jobs make the handlers
// return false and go on to the tree's normal handling.
bool CWatchTreeView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pViewport)
        switch (pEvent->type()) {
        case QEvent::DragEnter:
            // Entering is always taken, so that each move over the tree is
            // asked about: the printer under the pointer decides.
            if (OnJobsDragOver(static_cast<QDragMoveEvent*>(pEvent))) {
                // Overrides the ignore() that OnJobsDragOver sets when the pointer is not over a
                // suitable printer; a refused enter would stop the later move events.
                pEvent->accept();
                return true;
            }
            break;
        case QEvent::DragMove:
            if (OnJobsDragOver(static_cast<QDragMoveEvent*>(pEvent)))
                return true;
            break;
        // Clears the highlight but does not consume the event, so the tree still sees the drag
        // leave.
        case QEvent::DragLeave:
            m_pModel->SetDropTarget(nullptr, false);
            break;
        case QEvent::Drop:
            if (OnJobsDrop(static_cast<QDropEvent*>(pEvent)))
                return true;
            break;
        default:
            break;
        }
    if (pWatched == m_pTree && pEvent->type() == QEvent::FocusIn)
        if (CFrameWnd* pFrame = AfxGetMainWnd())
            pFrame->SetActiveView(this);
    return QWidget::eventFilter(pWatched, pEvent);
}

// ---- filling ----

void CWatchTreeView::Expand(HWATCHITEM hItem)
{
    if (!m_pModel->IsItem(hItem))
        return;
    // The old value is put back instead of false, so a nested call, such as the root being
    // reopened from onExpandChange, does not end the outer call's protection.
    const bool bWas = m_bExpandingInCode;
    m_bExpandingInCode = true;
    m_pTree->expand(m_pModel->IndexOf(hItem));
    m_bExpandingInCode = bWas;
}

// Drops both maps before Reset frees the items their handles point to. Reset makes a new root,
// which has to be expanded again.
void CWatchTreeView::EmptyTree()
{
    m_mapFolderItems.clear();
    m_mapFolderPrinters.clear();
    m_pModel->Reset();
    Expand(m_pModel->GetRoot());
}

HWATCHITEM CWatchTreeView::AddFolderItem(const std::string& sName)
{
    HWATCHITEM h = m_pModel->InsertFolder(sName);
    m_mapFolderItems[sName] = h;
    // Creates an empty entry on purpose: SelectItemByName looks for folders in this map, so a
    // folder without printers must be in it too.
    m_mapFolderPrinters[h];
    return h;
}

// Adds nothing when the document does not know the printer or the model returns no item.
void CWatchTreeView::AddPrinterItem(HWATCHITEM hFolder, const std::string& sPrinter)
{
    CTolvDoc* pDoc = GetDocument();
    CPrinter* pPrinter = pDoc ? pDoc->FindPrinter(sPrinter) : nullptr;
    if (!pPrinter)
        return;
    HWATCHITEM h = m_pModel->InsertPrinter(hFolder, pPrinter);
    if (!h)
        return;
    m_mapFolderPrinters[hFolder][sPrinter] = h;
    // Runs for each printer added, so bulk fills switch m_bSortEnabled off first and sort once at
    // the end, as HINT_REBUILD_TREE does.
    SortPrinters(int(eSortCriteria), nullptr);
}

// Only adds; it does not clear what is there, which is why HINT_REBUILD_TREE calls EmptyTree
// first. Redrawing is held back until all folders are in.
void CWatchTreeView::RebuildTree()
{
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    m_pTree->SetRedraw(false);
    for (const auto& entry : pDoc->m_groups) {
        const std::string& sName = entry.first;
        HWATCHITEM hFolder = AddFolderItem(sName);
        for (const std::string& sPrinter : pDoc->GetFolderPrinters(sName))
            AddPrinterItem(hFolder, sPrinter);
        // Going through Expand keeps this restoring of the saved state from marking the document
        // as modified.
        if (!pDoc->IsMarkedCollapsed(sName))
            Expand(hFolder);
    }
    Expand(m_pModel->GetRoot());
    m_pTree->SetRedraw(true);
}

// Removes the item from the maps first and from the model last, because the handle is dangling
// once DeleteItem returns. The root is left alone.
void CWatchTreeView::DeleteTreeItem(HWATCHITEM hItem)
{
    if (!m_pModel->IsItem(hItem))
        return;
    if (hItem->m_data.eType == WI_FOLDER) {
        // Also forgets the handles of the folder's printers, which the model deletes together with
        // the folder.
        m_mapFolderPrinters.erase(hItem);
        // This map is keyed by name, so the entry is looked up by its handle.
        for (auto it = m_mapFolderItems.begin(); it != m_mapFolderItems.end(); ++it)
            if (it->second == hItem) {
                m_mapFolderItems.erase(it);
                break;
            }
    } else if (hItem->m_data.eType == WI_PRINTER) {
        auto f = m_mapFolderPrinters.find(hItem->m_pParent);
        if (f != m_mapFolderPrinters.end())
            for (auto it = f->second.begin(); it != f->second.end(); ++it)
                if (it->second == hItem) {
                    f->second.erase(it);
                    break;
                }
    } else {
        return;
    }
    m_pModel->DeleteItem(hItem);
}

// ---- hints ----

void CWatchTreeView::OnUpdate(CView*, LPARAM lHint, void* pHint)
{
    CTolvDoc* pDoc = GetDocument();
    switch (lHint) {
    case HINT_PRINTER_QUEUE:
        if (pHint)
            DrainPrinterQueue(*static_cast<CChangeQueue<CPrinter>*>(pHint));
        break;
    case HINT_CONTENTS_RESET:
        m_bSortEnabled = false;
        EmptyTree();
        break;
    case HINT_FOLDER_CHANGE: {
        // Takes ownership: the hint must come from new, and it is deleted at the end of this case
        // even when ApplyFolderHint does nothing with it.
        std::unique_ptr<CFilterChangedHint> hint(static_cast<CFilterChangedHint*>(pHint));
        if (hint)
            ApplyFolderHint(*hint);
        break;
    }
    // Opens a bulk add; HINT_END_ADD must follow, since it turns both sorting and redrawing on
    // again.
    case HINT_BEGIN_ADD:
        m_bSortEnabled = false;
        m_pTree->SetRedraw(false);
        break;
    case HINT_END_ADD: {
        // The handle came through a posted message: use it only while the
        // item still exists.
        HWATCHITEM h = static_cast<HWATCHITEM>(pHint);
        const bool bLive = m_pModel->IsItem(h);
        // Must be set before the SortPrinters call below, which returns at once while sorting is
        // off.
        m_bSortEnabled = true;
        if (bLive)
            Expand(h);
        m_pTree->SetRedraw(true);
        SortPrinters(int(eSortCriteria), bLive ? h : nullptr);
        break;
    }
    case HINT_DOCUMENT_LOADED:
        // Comes before the selection, because SelectItemByName searches the maps that the rebuild
        // fills.
        RebuildTree();
        if (m_pSettings)
            SelectItemByName(m_pSettings->sCurrentFilter, m_pSettings->bFilterIsGroup);
        // Sorting by name is done right after loading; for other criteria HINT_INIT_FINISHED turns
        // sorting on and runs it.
        if (eSortCriteria == SORT_BY_NAME) {
            m_bSortEnabled = true;
            SortPrinters(SORT_BY_NAME, nullptr);
        }
        break;
    case HINT_INIT_FINISHED:
        if (HWATCHITEM h = GetSelectedItem(); h && pDoc)
            pDoc->SetCurrentPrinterFilter(GetItemName(h), h->m_data.eType == WI_FOLDER, TRUE);
        if (eSortCriteria != SORT_BY_NAME) {
            m_bSortEnabled = true;
            SortPrinters(int(eSortCriteria), nullptr);
        }
        // Turns the start tick from the constructor into a duration; after this the member is no
        // longer a point in time.
        m_dwLoadTime = GetTickCount() - m_dwLoadTime;
        break;
    case HINT_RULE_FOLDER_CHANGED:
        if (pHint)
            SyncFolderPrinters(*static_cast<const std::string*>(pHint));
        break;
    case HINT_REBUILD_TREE: {
        m_bSortEnabled = false;
        EmptyTree();
        RebuildTree();
        m_bSortEnabled = true;
        SortPrinters(int(eSortCriteria), nullptr);
        // The rebuild replaced every item, so the selection is found again by name from the
        // document's current filter.
        if (pDoc) {
            BOOL bIsGroup = FALSE;
            const std::string sFilter = pDoc->GetCurrentFilter(&bIsGroup);
            SelectItemByName(sFilter, bIsGroup);
        }
        break;
    }
    default:
        break;
    }
}

// Empties the queue one record at a time. Changes alter rows already shown; adding rows to folders
// is left to the folder hints.
void CWatchTreeView::DrainPrinterQueue(CChangeQueue<CPrinter>& queue)
{
    CObjectChange<CPrinter> rec;
    while (queue.Front(&rec)) {
        if (rec.m_dwChange == CHANGE_ADDED) {
            InvalidatePrinterRows(rec.m_pItem);
        } else if (rec.m_dwChange == CHANGE_MODIFIED) {
            InvalidatePrinterRows(rec.m_pItem);
            // A modified printer can change its place only under these two criteria. The sort is
            // throttled because one drain may bring many such records.
            if (eSortCriteria == SORT_BY_STATUS || eSortCriteria == SORT_BY_DOCUMENTS)
                RequestThrottledSort();
        }
        // Stands outside the branches so that records of other kinds are removed too; otherwise
        // Front would return the same one forever.
        queue.Pop(nullptr);
    }
}

void CWatchTreeView::InvalidatePrinterRows(CPrinter* pPrinter)
{
    if (!pPrinter)
        return;
    std::string sName;
    {
        // The lock is held just long enough to copy the name, not during the lookups and redraws.
        CCritSecLock lock(pPrinter->m_cs);
        sName = pPrinter->m_sName;
    }
    // The same printer may be listed in several folders, so the search does not stop at the first
    // match.
    for (auto& [hFolder, printers] : m_mapFolderPrinters) {
        auto it = printers.find(sName);
        if (it == printers.end())
            continue;
        // Rows out of view are asked again when they come into view.
        if (!m_pTree->IsRowInView(m_pModel->IndexOf(it->second)))
            continue;
        m_pModel->RedrawItem(it->second);
        m_pModel->RedrawItem(hFolder);
    }
}

// The first request sorts at once and starts the timer; later ones are only counted until it
// fires. Five requests within one interval give one sort now, four misses, and one sort in
// OnTimer.
void CWatchTreeView::RequestThrottledSort()
{
    if (m_bSortTimerRunning) {
        ++m_nMissedSorts;
        return;
    }
    m_bSortTimerRunning = true;
    m_nMissedSorts = 0;
    SortPrinters(int(eSortCriteria), nullptr);
    m_sortTimer.start();
}

// Makes up for all the missed requests with a single sort. The timer is not restarted here; the
// next request does that.
void CWatchTreeView::OnTimer()
{
    m_sortTimer.stop();
    m_bSortTimerRunning = false;
    if (m_nMissedSorts > 0) {
        DebugLog("CWatchTreeView::OnTimer - %d calls to SortPrinters missed, Sorting...",
                 m_nMissedSorts);
        SortPrinters(int(eSortCriteria), nullptr);
        m_nMissedSorts = 0;
    }
}

// Handles an added folder, a printer added to a folder and a deleted printer; other combinations
// are ignored.
void CWatchTreeView::ApplyFolderHint(const CFilterChangedHint& hint)
{
    if (hint.nKind == CFilterChangedHint::KIND_FOLDER &&
        hint.nAction == CFilterChangedHint::ACTION_ADDED) {
        HWATCHITEM h = AddFolderItem(hint.sGroup);
        // A rule folder comes with its members.
        SyncFolderPrinters(hint.sGroup);
        Expand(m_pModel->GetRoot());
        Expand(h);
        // Editing a label implies selecting the folder, so either flag leads to the selection.
        if (hint.nFlags & (CFilterChangedHint::FLAG_SELECT | CFilterChangedHint::FLAG_EDIT_LABEL))
            m_pTree->SelectItem(m_pModel->IndexOf(h));
        if (hint.nFlags & CFilterChangedHint::FLAG_EDIT_LABEL)
            m_pTree->EditLabel(m_pModel->IndexOf(h));
    } else if (hint.nKind == CFilterChangedHint::KIND_PRINTER &&
               hint.nAction == CFilterChangedHint::ACTION_ADDED) {
        // A printer for a folder that has no row is ignored.
        auto it = m_mapFolderItems.find(hint.sGroup);
        if (it == m_mapFolderItems.end())
            return;
        AddPrinterItem(it->second, hint.sPrinter);
        Expand(it->second);
    } else if (hint.nKind == CFilterChangedHint::KIND_PRINTER &&
               hint.nAction == CFilterChangedHint::ACTION_DELETED) {
        // Goes through all folders and does not look at hint.sGroup: a deleted printer loses every
        // row it has.
        for (auto& [hFolder, printers] : m_mapFolderPrinters) {
            auto it = printers.find(hint.sPrinter);
            if (it == printers.end())
                continue;
            // The handle is copied and the map entry erased before the item is deleted, so nothing
            // that runs during the deletion finds a dead handle in the map.
            HWATCHITEM hItem = it->second;
            printers.erase(it);
            m_pModel->DeleteItem(hItem);
        }
        // Deleting rows may have moved the selection, so the document is told what is selected
        // now.
        if (HWATCHITEM h = GetSelectedItem())
            if (CTolvDoc* pDoc = GetDocument())
                pDoc->SetCurrentPrinterFilter(GetItemName(h), h->m_data.eType == WI_FOLDER, TRUE);
    }
}

// Brings a folder's rows in line with the document by changing only the differences. With B and D
// shown and A, B and C wanted, D is deleted, A and C are added, and B keeps its item.
void CWatchTreeView::SyncFolderPrinters(const std::string& sFolder)
{
    CTolvDoc* pDoc = GetDocument();
    auto f = m_mapFolderItems.find(sFolder);
    if (!pDoc || f == m_mapFolderItems.end() || !m_pModel->IsItem(f->second))
        return;
    HWATCHITEM hFolder = f->second;
    const std::set<std::string> wanted = pDoc->GetFolderPrinters(sFolder);
    std::map<std::string, HWATCHITEM>& shown = m_mapFolderPrinters[hFolder];
    for (auto it = shown.begin(); it != shown.end();) {
        if (wanted.count(it->first) != 0) {
            ++it;
            continue;
        }
        HWATCHITEM hItem = it->second;
        // erase returns the following entry, which keeps the loop valid while entries are removed.
        it = shown.erase(it);
        m_pModel->DeleteItem(hItem);
    }
    for (const std::string& sPrinter : wanted)
        if (shown.count(sPrinter) == 0)
            AddPrinterItem(hFolder, sPrinter);
    m_pModel->RedrawItem(hFolder);
}

// ---- sorting ----

void CWatchTreeView::SortPrinters(int nCriterion, HWATCHITEM hParent)
{
    if (!m_bSortEnabled)
        return;
    // SORT_CURRENT stands for the remembered criterion and is replaced here, so it is never stored
    // itself.
    if (nCriterion == SORT_CURRENT)
        nCriterion = int(eSortCriteria);
    else
        eSortCriteria = DWORD(nCriterion);
    // Leaves the rows in their present order; the choice has already been remembered.
    if (nCriterion == SORT_NONE)
        return;
    AfxBeginBusyCursor();
    AfxSetMainWndMessageText(LocalTr("CWatchTreeView", "Sorting Printers..."));
    m_pModel->SortChildren(m_pModel->IsItem(hParent) ? hParent : nullptr, nCriterion);
    ++m_nSortsRun;
    AfxSetMainWndMessageText(LocalTr("CMainFrame", "Ready"));
    AfxEndBusyCursor();
}

// ---- selection, names, labels ----

HWATCHITEM CWatchTreeView::GetSelectedItem() const
{
    const QModelIndexList rows = m_pTree->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : CWatchTreeModel::ItemOf(rows.first());
}

// Returns an empty string if the drop may go ahead, which takes just one movable job. An empty
// list gives an empty string as well, so OnJobsDragOver tests for that separately.
std::string CWatchTreeView::WhyNoDrop(const std::vector<std::pair<std::string, DWORD>>& jobs,
                                      const std::string& target)
{
    std::string why;
    for (const auto& job : jobs) {
        const std::string w = CTolvDoc::WhyNoMove(job.first, target);
        if (w.empty())
            return std::string(); // at least this one moves
        // A job of another server says more than one already there.
        if (why.empty() || job.first != target)
            why = w;
    }
    return why;
}

// Returns whether the drag carries jobs, not whether they may be dropped; the answer to that goes
// into the event and the highlight.
bool CWatchTreeView::OnJobsDragOver(QDragMoveEvent* pEvent)
{
    if (!pEvent->mimeData()->hasFormat(QLatin1String(jobmove::kMimeType)))
        return false;
    const jobmove::Jobs jobs =
        jobmove::Decode(pEvent->mimeData()->data(QLatin1String(jobmove::kMimeType)));
    HWATCHITEM h = CWatchTreeModel::ItemOf(m_pTree->indexAt(pEvent->position().toPoint()));
    if (h == nullptr || h->m_data.eType != WI_PRINTER || jobs.empty()) {
        m_pModel->SetDropTarget(nullptr, false);
        pEvent->ignore();
        return true;
    }
    const std::string target = GetItemName(h);
    const std::string why = WhyNoDrop(jobs, target);
    m_pModel->SetDropTarget(h, !why.empty());
    const QRect row = m_pTree->visualRect(m_pModel->IndexOf(h));
    if (why.empty()) {
        pEvent->setDropAction(Qt::MoveAction);
        // The answer is given for the whole row, since it depends on the printer and not on the
        // exact point; Qt can then skip asking again inside it.
        pEvent->accept(row);
        AfxSetMainWndMessageText(ToLocal(tr("Move to %1").arg(FromLocal(target))));
    } else {
        pEvent->ignore(row);
        AfxSetMainWndMessageText(
            ToLocal(tr("Cannot move to %1: %2").arg(FromLocal(target), FromLocal(why))));
    }
    return true;
}

bool CWatchTreeView::OnJobsDrop(QDropEvent* pEvent)
{
    if (!pEvent->mimeData()->hasFormat(QLatin1String(jobmove::kMimeType)))
        return false;
    // Done before any check, so the highlight goes away whether the drop is taken or refused.
    m_pModel->SetDropTarget(nullptr, false);
    const jobmove::Jobs jobs =
        jobmove::Decode(pEvent->mimeData()->data(QLatin1String(jobmove::kMimeType)));
    HWATCHITEM h = CWatchTreeModel::ItemOf(m_pTree->indexAt(pEvent->position().toPoint()));
    CTolvDoc* pDoc = GetDocument();
    // The target is checked again here rather than relying on the last move event.
    if (h == nullptr || h->m_data.eType != WI_PRINTER || pDoc == nullptr ||
        !WhyNoDrop(jobs, GetItemName(h)).empty()) {
        pEvent->ignore();
        return true;
    }
    pEvent->setDropAction(Qt::MoveAction);
    pEvent->accept();
    const std::string target = GetItemName(h);
    // After the drag has ended: the move's refusals may open a message box.
    QMetaObject::invokeMethod(
        this,
        [this, jobs, target] {
            if (CTolvDoc* pDoc = GetDocument()) {
                const std::string refusals = pDoc->MoveJobs(jobs, target);
                if (!refusals.empty())
                    AfxMessageBox(refusals, MB_OK | MB_ICONEXCLAMATION);
                else
                    AfxSetMainWndMessageText(ToLocal(tr("Moved to %1").arg(FromLocal(target))));
            }
        },
        Qt::QueuedConnection);
    return true;
}

// Gives an empty name for the root and for handles that are no longer live. A printer's name is
// copied under its lock, so the caller needs no lock for the result.
std::string CWatchTreeView::GetItemName(HWATCHITEM hItem) const
{
    if (!m_pModel->IsItem(hItem))
        return {};
    if (hItem->m_data.eType == WI_FOLDER)
        return hItem->m_sText;
    if (hItem->m_data.eType == WI_PRINTER && hItem->m_data.pPrinter) {
        CCritSecLock lock(hItem->m_data.pPrinter->m_cs);
        return hItem->m_data.pPrinter->m_sName;
    }
    return {};
}

// Makes the selected folder or printer the document's filter. When nothing is selected, the
// document keeps the filter it has.
void CWatchTreeView::OnSelChanged()
{
    HWATCHITEM h = GetSelectedItem();
    CTolvDoc* pDoc = GetDocument();
    if (!h || !pDoc)
        return;
    if (h->m_data.eType == WI_FOLDER)
        pDoc->SetCurrentPrinterFilter(h->m_sText, TRUE, FALSE);
    else if (h->m_data.eType == WI_PRINTER && h->m_data.pPrinter)
        pDoc->SetCurrentPrinterFilter(GetItemName(h), FALSE, FALSE);
}

void CWatchTreeView::SelectItemByName(const std::string& sName, BOOL bIsFolder)
{
    HWATCHITEM hFound = nullptr;
    // With no name to look for, the root's first child is chosen, or nothing when the tree has no
    // folders.
    if (sName.empty()) {
        HWATCHITEM hRoot = m_pModel->GetRoot();
        if (!hRoot->m_children.empty())
            hFound = hRoot->m_children.front().get();
    } else {
        // Reads hFolder directly, so the map must hold live handles only. For a printer listed in
        // several folders, the first match in map order is selected.
        for (const auto& [hFolder, printers] : m_mapFolderPrinters) {
            if (bIsFolder) {
                if (hFolder->m_sText == sName) {
                    hFound = hFolder;
                    break;
                }
            } else if (auto it = printers.find(sName); it != printers.end()) {
                hFound = it->second;
                break;
            }
        }
    }
    m_pTree->SelectItem(hFound ? m_pModel->IndexOf(hFound) : QModelIndex());
}

bool CWatchTreeView::OnBeginLabelEdit(const QModelIndex& index)
{
    HWATCHITEM h = CWatchTreeModel::ItemOf(index);
    if (!h || h->m_data.eType != WI_FOLDER)
        return false;
    // Kept so that OnEndLabelEdit can recognise an edit that changed nothing.
    m_sEditFolderName = h->m_sText;
    return true;
}

// Lets the document decide on the new name; false makes the model keep the old label. An unchanged
// name is accepted without asking the document.
bool CWatchTreeView::OnEndLabelEdit(HWATCHITEM hFolder, const std::string& sNewName)
{
    if (sNewName == m_sEditFolderName)
        return true;
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc)
        return false;
    const std::string sOld = hFolder->m_sText;
    if (pDoc->RenameGroup(sOld, sNewName) != S_OK)
        return false;
    // Only the map keyed by name needs the new key; m_mapFolderPrinters is keyed by handle, and
    // the handle survives a rename.
    m_mapFolderItems.erase(sOld);
    m_mapFolderItems[sNewName] = hFolder;
    return true;
}

// Folders without a live row count as collapsed.
bool CWatchTreeView::IsFolderCollapsed(const std::string& sFolder) const
{
    auto it = m_mapFolderItems.find(sFolder);
    if (it == m_mapFolderItems.end() || !m_pModel->IsItem(it->second))
        return true;
    return !m_pTree->isExpanded(m_pModel->IndexOf(it->second));
}

void CWatchTreeView::SetShowServerName(BOOL bShow)
{
    // Stored as 0 or 1 whatever nonzero value the caller passes; this is the field that the
    // destructor saves.
    bShowServerName = bShow ? 1 : 0;
    m_pModel->SetShowServerName(bShow != FALSE);
}

void CWatchTreeView::RedrawTree()
{
    m_pModel->RedrawAll();
    // Also repaints the area of the viewport that no row covers.
    m_pTree->viewport()->update();
}
