// SPDX-License-Identifier: Apache-2.0
#include "ui/tree/WatchTreeModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <cstring>

#include "core/Helpers.h"
#include "core/Printer.h"
#include "platform/framework/LocalText.h"
#include "platform/win32/Kernel.h"
#include "resources/Images.h"
#include "settings/UISettings.h"

namespace {

// Keeps the tree of root, folders and printers and answers the Qt views that show it. Each parent
// owns its children, and each item carries its own row number, so inserting, removing and sorting
// must keep those numbers in step with the lists. Handles and model indexes hold bare item
// pointers; m_live lists the addresses in use, and IsItem tests a handle that may be out of date.
// A printer's texts, colour and picture are read from the CPrinter under its lock at each request,
// so a change there needs only a redraw signal. A folder's document total is stored when its text
// is asked for and decides its colour. Sorting plans the new order first and touches the lists
// only if a row would move.
const char* const kHeadings[CWatchTreeModel::kColumns] = {
    QT_TRANSLATE_NOOP("CWatchTreeModel", "Printer"), QT_TRANSLATE_NOOP("CWatchTreeModel", "Status"),
    QT_TRANSLATE_NOOP("CWatchTreeModel", "Documents"),
    QT_TRANSLATE_NOOP("CWatchTreeModel", "Comments"), ""};

// Byte order, as unsigned characters.
int CompareBytes(const std::string& a, const std::string& b)
{
    // The common length is compared first, and if it is equal the shorter string comes first:
    // "Lab" before "Lab2". Case counts, so "Z" (0x5A) comes before "a" (0x61).
    const size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Takes a Windows COLORREF, with red in the lowest byte: 0x0000FF gives red 255, and 0xFF8000
// gives red 0, green 128, blue 255.
QColor FromColorRef(DWORD cr)
{
    return QColor(int(cr & 0xFF), int((cr >> 8) & 0xFF), int((cr >> 16) & 0xFF));
}

// What a comparison needs of one row, read once under the printer's lock so
// that a printer changing on its wait thread cannot change its place in the
// middle of a sort.
struct SortKey {
    // Stays false for folders and for rows without a printer; CompareKeys then reports no
    // difference.
    bool bPrinter = false;
    std::string sText; // name or status text
    BOOL bJobError = FALSE;
    DWORD nDocs = 0;
};

// Fills in the fields that the criterion needs and leaves the others at their defaults. The text
// is copied, so comparing keys later needs no lock.
SortKey KeyOf(const CWatchItem& item, int nCriterion)
{
    SortKey k;
    CPrinter* p = item.m_data.pPrinter;
    if (item.m_data.eType != WI_PRINTER || !p)
        return k;
    k.bPrinter = true;
    CCritSecLock lock(p->m_cs);
    switch (nCriterion) {
    case SORT_BY_NAME:
        k.sText = p->m_sName;
        break;
    case SORT_BY_STATUS:
        k.bJobError = p->m_bJobError ? TRUE : FALSE;
        k.sText = p->GetStatusText(&TranslateStatusText);
        break;
    case SORT_BY_DOCUMENTS:
        // A printer without valid data counts as having no documents and sorts among the empty
        // ones.
        k.nDocs = p->IsValid() ? p->m_pi2.cJobs : 0;
        break;
    default:
        break;
    }
    return k;
}

// Names run upwards. Status puts printers with a job error first and then runs downwards by status
// text. Documents run from most to fewest, so 12 stands before 3.
int CompareKeys(const SortKey& a, const SortKey& b, int nCriterion)
{
    if (!a.bPrinter || !b.bPrinter)
        return 0;
    switch (nCriterion) {
    case SORT_BY_NAME:
        return CompareBytes(a.sText, b.sText);
    case SORT_BY_STATUS:
        if (a.bJobError != b.bJobError)
            return a.bJobError ? -1 : 1;
        return -CompareBytes(a.sText, b.sText);
    case SORT_BY_DOCUMENTS:
        return a.nDocs > b.nDocs ? -1 : a.nDocs < b.nDocs ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace

// The root exists from the start and DeleteItem refuses it, so the other methods use m_pRoot
// without a null test.
CWatchTreeModel::CWatchTreeModel(QObject* pParent) : QAbstractItemModel(pParent)
{
    m_pRoot = std::make_unique<CWatchItem>();
    m_pRoot->m_data.eType = WI_ROOT;
    m_pRoot->m_sText = kRootText;
    m_live.insert(m_pRoot.get());
}

CWatchTreeModel::~CWatchTreeModel() = default;

// Nothing but the drawn text depends on the setting, so a redraw is enough, and an unchanged value
// saves even that.
void CWatchTreeModel::SetShowServerName(bool bShow)
{
    if (bShow == m_bShowServerName)
        return;
    m_bShowServerName = bShow;
    RedrawAll();
}

void CWatchTreeModel::Reset()
{
    // The begin and end calls must enclose the swap, because views and persistent indexes hold
    // pointers to the old items and let go of them in the reset. The serial counter is left
    // running, so new items do not repeat the numbers of old ones.
    beginResetModel();
    m_live.clear();
    m_pRoot = std::make_unique<CWatchItem>();
    m_pRoot->m_data.eType = WI_ROOT;
    m_pRoot->m_sText = kRootText;
    m_live.insert(m_pRoot.get());
    endResetModel();
}

// Adds the folder as the root's last child, without testing for a duplicate name. Qt wants
// beginInsertRows while the list is unchanged, and endInsertRows once the item is complete, since
// views may ask for the new row during that call. The model keeps ownership of the returned item.
HWATCHITEM CWatchTreeModel::InsertFolder(const std::string& sName)
{
    CWatchItem& root = *m_pRoot;
    const int nRow = int(root.m_children.size());
    beginInsertRows(IndexOf(&root), nRow, nRow);
    auto item = std::make_unique<CWatchItem>();
    item->m_data.eType = WI_FOLDER;
    item->m_nSerial = m_nNextSerial++;
    item->m_sText = sName;
    item->m_pParent = &root;
    item->m_nRow = nRow;
    // Taken before the move empties the unique_ptr. The item's address stays the same when its
    // owning pointer is moved, which is what lets handles and indexes hold it.
    CWatchItem* p = item.get();
    root.m_children.push_back(std::move(item));
    m_live.insert(p);
    endInsertRows();
    return p;
}

// Returns null unless the handle is a live folder. m_sText is left unset, because CellText reads
// the name from the printer each time. The row keeps the bare pointer, so the printer must live as
// long as its row; a null printer is allowed and shows as unavailable.
HWATCHITEM CWatchTreeModel::InsertPrinter(HWATCHITEM hFolder, CPrinter* pPrinter)
{
    if (!IsItem(hFolder) || hFolder->m_data.eType != WI_FOLDER)
        return nullptr;
    const int nRow = int(hFolder->m_children.size());
    beginInsertRows(IndexOf(hFolder), nRow, nRow);
    auto item = std::make_unique<CWatchItem>();
    item->m_data.eType = WI_PRINTER;
    item->m_nSerial = m_nNextSerial++;
    item->m_data.pPrinter = pPrinter;
    item->m_pParent = hFolder;
    item->m_nRow = nRow;
    CWatchItem* p = item.get();
    hFolder->m_children.push_back(std::move(item));
    m_live.insert(p);
    endInsertRows();
    return p;
}

// Takes an item and everything below it out of m_live. It walks the children, so it has to run
// before the erase in DeleteItem destroys them.
void CWatchTreeModel::Forget(CWatchItem& item)
{
    for (auto& c : item.m_children)
        Forget(*c);
    m_live.erase(&item);
}

void CWatchTreeModel::DeleteItem(HWATCHITEM hItem)
{
    if (!IsItem(hItem) || hItem == m_pRoot.get())
        return;
    // The target may be the item or below it; a later item may get its
    // address.
    m_pDropTarget = nullptr;
    CWatchItem& parent = *hItem->m_pParent;
    const int nRow = hItem->m_nRow;
    // Qt is told before the list changes. The rows behind the removed one then move up: with row 1
    // of 4 gone, old rows 2 and 3 become 1 and 2. Renumber has to be done before endRemoveRows,
    // when views may ask for indexes again.
    beginRemoveRows(IndexOf(&parent), nRow, nRow);
    Forget(*hItem);
    parent.m_children.erase(parent.m_children.begin() + nRow);
    Renumber(parent, size_t(nRow));
    endRemoveRows();
}

// Looks the address up without following it, so a handle whose item has been destroyed may be
// passed in.
bool CWatchTreeModel::IsItem(HWATCHITEM hItem) const
{
    return hItem && m_live.count(hItem) != 0;
}

// Follows the handle to read its row, so one that may be out of date has to pass IsItem first.
// Null gives an invalid index.
QModelIndex CWatchTreeModel::IndexOf(HWATCHITEM hItem, int nCol) const
{
    if (!hItem)
        return {};
    return createIndex(hItem == m_pRoot.get() ? 0 : hItem->m_nRow, nCol, hItem);
}

// The index must come from this model, whose createIndex calls store the item's pointer in it.
HWATCHITEM CWatchTreeModel::ItemOf(const QModelIndex& index)
{
    return index.isValid() ? static_cast<CWatchItem*>(index.internalPointer()) : nullptr;
}

// Rows before nFrom keep their numbers, so nFrom must not lie beyond the first row that changed.
void CWatchTreeModel::Renumber(CWatchItem& parent, size_t nFrom)
{
    for (size_t i = nFrom; i < parent.m_children.size(); ++i)
        parent.m_children[i]->m_nRow = int(i);
}

std::string CWatchTreeModel::GetItemText(HWATCHITEM hItem) const
{
    return CellText(hItem, 0);
}

void CWatchTreeModel::SetFolderText(HWATCHITEM hFolder, const std::string& sName)
{
    if (!IsItem(hFolder) || hFolder->m_data.eType != WI_FOLDER)
        return;
    hFolder->m_sText = sName;
    const QModelIndex i = IndexOf(hFolder);
    emit dataChanged(i, i);
}

void CWatchTreeModel::RedrawItem(HWATCHITEM hItem)
{
    if (!IsItem(hItem))
        return;
    ++m_nRowsRedrawn;
    emit dataChanged(IndexOf(hItem, 0), IndexOf(hItem, kColumns - 1));
}

void CWatchTreeModel::RedrawAll()
{
    // Every row, level by level.
    std::vector<CWatchItem*> parents{m_pRoot.get()};
    const QModelIndex root = IndexOf(m_pRoot.get());
    // The root is sent on its own, being in no child list. A dataChanged range has to lie under
    // one parent, which is why the loop sends one signal for each list of children and not one for
    // the whole tree.
    emit dataChanged(root, root.siblingAtColumn(kColumns - 1));
    while (!parents.empty()) {
        CWatchItem* p = parents.back();
        parents.pop_back();
        if (p->m_children.empty())
            continue;
        emit dataChanged(IndexOf(p->m_children.front().get(), 0),
                         IndexOf(p->m_children.back().get(), kColumns - 1));
        for (auto& c : p->m_children)
            parents.push_back(c.get());
    }
}

// ---- rules ----

int CWatchTreeModel::StatusClass(const CPrinter& printer)
{
    // A job error outranks the printer's own state, so a paused printer with a failed job is
    // classed as an error. No lock is taken here; PrinterImageIndex and TextColor hold the
    // printer's lock when they call.
    if (printer.m_bJobError)
        return CLASS_ERROR;
    // Single values only: a mix of bits is shown as normal.
    switch (printer.m_pi2.Status) {
    case PRINTER_STATUS_PAUSED:
        return CLASS_PAUSED;
    case PRINTER_STATUS_ERROR:
    case PRINTER_STATUS_PAPER_JAM:
    case PRINTER_STATUS_PAPER_OUT:
    case PRINTER_STATUS_PAPER_PROBLEM:
    case PRINTER_STATUS_OFFLINE:
    case PRINTER_STATUS_BUSY:
    case PRINTER_STATUS_OUTPUT_BIN_FULL:
    case PRINTER_STATUS_NOT_AVAILABLE:
    case PRINTER_STATUS_WAITING:
    case PRINTER_STATUS_WARMING_UP:
    case PRINTER_STATUS_TONER_LOW:
    case PRINTER_STATUS_NO_TONER:
    case PRINTER_STATUS_PAGE_PUNT:
    case PRINTER_STATUS_USER_INTERVENTION:
    case PRINTER_STATUS_OUT_OF_MEMORY:
    case PRINTER_STATUS_DOOR_OPEN:
        return CLASS_ERROR;
    default:
        return CLASS_NORMAL;
    }
}

int CWatchTreeModel::PrinterImageIndex(const CPrinter* pPrinter)
{
    if (!pPrinter)
        return images::IMG_PRINTER_UNAVAILABLE;
    CCritSecLock lock(pPrinter->m_cs);
    if (!pPrinter->IsValid())
        return images::IMG_PRINTER_UNAVAILABLE;
    const int nClass = StatusClass(*pPrinter);
    const DWORD dwAttr = pPrinter->m_pi2.Attributes;
    const bool bDefault = dwAttr & PRINTER_ATTRIBUTE_DEFAULT;
    // Tested before the local bit, so a printer with a server name gets a network picture even if
    // it is marked local as well.
    if ((dwAttr & PRINTER_ATTRIBUTE_NETWORK) || pPrinter->m_pi2.pServerName) {
        // Network pictures run from 12 to 23: 6 more for working offline, 2 for paused or 4 for an
        // error, and 1 for the default printer. An offline default printer with an error gives 12
        // + 6 + 4 + 1 = 23.
        int n = 12;
        if (dwAttr & PRINTER_ATTRIBUTE_WORK_OFFLINE)
            n += 6;
        n += nClass == CLASS_PAUSED ? 2 : nClass == CLASS_ERROR ? 4 : 0;
        return n + (bDefault ? 1 : 0);
    }
    if (dwAttr & PRINTER_ATTRIBUTE_LOCAL) {
        // Local pictures run from 0 to 11: 4 for paused or 8 for an error, 2 for shared and 1 for
        // the default printer. Paused, shared and default gives 4 + 2 + 1 = 7. The steps are sized
        // so that no two combinations share a number.
        int n = nClass == CLASS_PAUSED ? 4 : nClass == CLASS_ERROR ? 8 : 0;
        if (bDefault)
            n += 1;
        if (dwAttr & PRINTER_ATTRIBUTE_SHARED)
            n += 2;
        return n;
    }
    return 0;
}

QIcon CWatchTreeModel::PrinterIcon(const CPrinter* pPrinter)
{
    const int n = PrinterImageIndex(pPrinter);
    // Stays 0 for a missing or invalid printer, so the picture for an unavailable one carries
    // neither the class mark nor the server default mark.
    DWORD dwAttr = 0;
    if (pPrinter != nullptr) {
        CCritSecLock lock(pPrinter->m_cs);
        if (pPrinter->IsValid())
            dwAttr = pPrinter->m_pi2.Attributes;
    }
    return images::PrinterImage(n, (dwAttr & PRINTER_ATTRIBUTE_CLASS) != 0,
                                (dwAttr & PRINTER_ATTRIBUTE_SERVER_DEFAULT) != 0);
}

std::string CWatchTreeModel::CellText(HWATCHITEM hItem, int nCol) const
{
    if (!hItem)
        return {};
    switch (hItem->m_data.eType) {
    case WI_ROOT:
        return nCol == 0 ? LocalTr("CWatchTreeModel", kRootText) : std::string();
    case WI_FOLDER: {
        if (nCol == 0)
            return hItem->m_sText;
        if (nCol != 2)
            return {};
        UINT nTotal = 0;
        for (const auto& c : hItem->m_children) {
            const CPrinter* p = c->m_data.pPrinter;
            if (!p)
                continue;
            CCritSecLock lock(p->m_cs);
            if (p->IsValid())
                nTotal += p->m_pi2.cJobs;
        }
        // The new total is stored before the comparison, so asking again with the same count
        // queues nothing more. With a limit of 10, going from 8 to 12 queues one redraw, and going
        // from 12 to 15 queues none.
        const UINT nOld = hItem->m_data.nFolderDocs;
        hItem->m_data.nFolderDocs = nTotal;
        // The colour follows the total stored here; when it now falls on the
        // other side of the threshold, the row is drawn once more so that
        // all its cells agree.
        if (m_pSettings) {
            const UINT nMax = UINT(m_pSettings->nFolderDocMax);
            if ((nOld > nMax) != (nTotal > nMax)) {
                auto* self = const_cast<CWatchTreeModel*>(this);
                // Queued because this runs inside a view's request for data, where a change signal
                // could lead back into the drawing. The item may be gone on delivery, hence the
                // IsItem test. With self as the context object, Qt drops the call if the model is
                // destroyed first.
                QMetaObject::invokeMethod(
                    self,
                    [self, hItem] {
                        if (self->IsItem(hItem))
                            emit self->dataChanged(self->IndexOf(hItem, 0),
                                                   self->IndexOf(hItem, kColumns - 1),
                                                   {Qt::ForegroundRole});
                    },
                    Qt::QueuedConnection);
            }
        }
        return std::to_string(nTotal);
    }
    case WI_PRINTER: {
        const CPrinter* p = hItem->m_data.pPrinter;
        if (!p)
            return nCol == 0 ? std::string() : LocalTr("CWatchTreeModel", "Unavailable");
        // Held until the returned string has been built. That matters most for pComment, which
        // points into the printer's own data.
        CCritSecLock lock(p->m_cs);
        switch (nCol) {
        case 0:
            // A leading backslash marks a name of the form \\server\queue, of which the last part
            // is kept. Other names are shown whole under either setting.
            if (!m_bShowServerName && !p->m_sName.empty() && p->m_sName[0] == '\\')
                return GetLastPathComponent(p->m_sName);
            return p->m_sName;
        case 1:
            return p->GetStatusText(&TranslateStatusText);
        case 2:
            return std::to_string(p->m_pi2.cJobs);
        case 3:
            return p->m_pi2.pComment ? p->m_pi2.pComment : "";
        default:
            return {};
        }
    }
    default:
        return {};
    }
}

// An invalid colour means no special colour; data() then returns an empty value and the view uses
// its default.
QColor CWatchTreeModel::TextColor(HWATCHITEM hItem) const
{
    if (!hItem || !m_pSettings)
        return {};
    if (hItem->m_data.eType == WI_FOLDER) {
        // Uses the total last stored by CellText and does not count again. The limit itself still
        // passes: with a limit of 10, a total of 10 keeps the default colour and 11 changes it.
        if (hItem->m_data.nFolderDocs > UINT(m_pSettings->nFolderDocMax))
            return FromColorRef(m_pSettings->crFolderDocMax);
        return {};
    }
    const CPrinter* p = hItem->m_data.pPrinter;
    if (hItem->m_data.eType != WI_PRINTER || !p)
        return {};
    CCritSecLock lock(p->m_cs);
    if (!p->IsValid())
        return {};
    // Comes before the document limit, so a printer that meets both conditions shows the error
    // colour.
    if (StatusClass(*p) == CLASS_ERROR)
        return FromColorRef(m_pSettings->crPrinterError);
    if (p->m_pi2.cJobs > UINT(m_pSettings->nPrinterDocMax))
        return FromColorRef(m_pSettings->crPrinterDocMax);
    return {};
}

// The two keys are read one after the other, each under its own printer's lock. Two locks are not
// held at once, so no locking order between printers is needed.
int CWatchTreeModel::Compare(const CWatchItem& a, const CWatchItem& b, int nCriterion)
{
    return CompareKeys(KeyOf(a, nCriterion), KeyOf(b, nCriterion), nCriterion);
}

bool CWatchTreeModel::PlanSort(
    CWatchItem& parent, int nCriterion,
    std::vector<std::pair<CWatchItem*, std::vector<CWatchItem*>>>& orders) const
{
    // Plans without moving anything. A parent enters orders only if its own children change
    // places, and the result is true if that happens here or on a level below.
    bool bMoved = false;
    if (parent.m_children.empty())
        return false;
    std::vector<std::pair<SortKey, CWatchItem*>> keyed;
    keyed.reserve(parent.m_children.size());
    for (auto& c : parent.m_children)
        keyed.emplace_back(KeyOf(*c, nCriterion), c.get());
    // Stable: rows that compare equal keep their order, so folders never
    // move.
    std::stable_sort(keyed.begin(), keyed.end(), [nCriterion](const auto& a, const auto& b) {
        return CompareKeys(a.first, b.first, nCriterion) < 0;
    });
    std::vector<CWatchItem*> order;
    order.reserve(keyed.size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        order.push_back(keyed[i].second);
        // m_nRow still holds the old row, so a difference means a move. If rows A, B, C are to
        // become C, A, B, then C stands at 0 with old row 2.
        bMoved |= keyed[i].second->m_nRow != int(i);
    }
    if (bMoved)
        orders.emplace_back(&parent, std::move(order));
    // The right side of |= is evaluated each time, so lower levels are planned even after a move
    // has been found. A short-circuit || would skip them.
    for (auto& c : parent.m_children)
        bMoved |= PlanSort(*c, nCriterion, orders);
    return bMoved;
}

// Null sorts the whole tree from the root down, each folder's printers among themselves. A
// criterion that CompareKeys does not know moves nothing, as the sort is stable.
void CWatchTreeModel::SortChildren(HWATCHITEM hParent, int nCriterion)
{
    if (!hParent)
        hParent = m_pRoot.get();
    if (!IsItem(hParent))
        return;
    ++m_nSorts;
    std::vector<std::pair<CWatchItem*, std::vector<CWatchItem*>>> orders;
    if (!PlanSort(*hParent, nCriterion, orders))
        return;
    // Qt expects this signal before the persistent indexes are collected and the rows moved. It is
    // reached only if something moves, so a sort that changes nothing leaves the views alone.
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    for (auto& [pParent, order] : orders) {
        std::vector<std::unique_ptr<CWatchItem>> sorted;
        sorted.reserve(order.size());
        // Each item is fetched by its old row, so Renumber has to wait until the whole list has
        // been rebuilt.
        for (CWatchItem* c : order)
            sorted.push_back(std::move(pParent->m_children[size_t(c->m_nRow)]));
        pParent->m_children = std::move(sorted);
        Renumber(*pParent);
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Only the owning pointers were moved, so an old index still leads to its item, and IndexOf
    // gives the row it has now. Without this step the selection and the open folders would stay
    // with row numbers and not with their items.
    for (const QModelIndex& i : before)
        after.push_back(IndexOf(ItemOf(i), i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// ---- QAbstractItemModel ----

QModelIndex CWatchTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= kColumns)
        return {};
    // The root is itself a row, the single one at the top level, as rowCount reports for an
    // invalid parent.
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, m_pRoot.get()) : QModelIndex();
    // Children hang on column 0 alone. rowCount applies the same rule, and the two must agree.
    if (parent.column() != 0)
        return {};
    const CWatchItem* p = ItemOf(parent);
    if (size_t(row) >= p->m_children.size())
        return {};
    return createIndex(row, column, p->m_children[size_t(row)].get());
}

QModelIndex CWatchTreeModel::parent(const QModelIndex& child) const
{
    const CWatchItem* c = ItemOf(child);
    // The root has no parent item, which makes it the top-level row.
    if (!c || !c->m_pParent)
        return {};
    return IndexOf(c->m_pParent, 0);
}

int CWatchTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    return int(ItemOf(parent)->m_children.size());
}

int CWatchTreeModel::columnCount(const QModelIndex&) const
{
    return kColumns;
}

QVariant CWatchTreeModel::data(const QModelIndex& index, int role) const
{
    HWATCHITEM h = ItemOf(index);
    if (!h)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(CellText(h, index.column()));
    case Qt::EditRole:
        return index.column() == 0 ? QString::fromStdString(CellText(h, 0)) : QVariant();
    case Qt::DecorationRole:
        if (index.column() != 0)
            return {};
        if (h->m_data.eType == WI_ROOT)
            return images::PrinterImage(images::IMG_ROOT);
        if (h->m_data.eType == WI_FOLDER)
            return images::PrinterImage(images::IMG_FOLDER);
        return PrinterIcon(h->m_data.pPrinter);
    case Qt::ForegroundRole:
        if (const QColor c = TextColor(h); c.isValid())
            return QBrush(c);
        return {};
    case Qt::BackgroundRole:
        // The column is not tested, so the wash covers the whole row.
        if (h != m_pDropTarget)
            return {};
        // Where dragged jobs would go, or a red wash where they cannot.
        return m_bDropRefused ? QBrush(QColor(220, 38, 38, 70)) : QBrush(QColor(37, 99, 235, 90));
    default:
        return {};
    }
}

// Moves the drag highlight to another row; null takes it away. Both members are set before the
// signals, because views read the background back through data(). The old row is sent as well as
// the new one, so that its colour goes.
void CWatchTreeModel::SetDropTarget(HWATCHITEM hItem, bool bRefused)
{
    if (hItem == m_pDropTarget && bRefused == m_bDropRefused)
        return;
    HWATCHITEM hOld = m_pDropTarget;
    m_pDropTarget = hItem;
    m_bDropRefused = bRefused;
    for (HWATCHITEM h : {hOld, hItem})
        if (h != nullptr && IsItem(h))
            emit dataChanged(IndexOf(h, 0), IndexOf(h, kColumns - 1), {Qt::BackgroundRole});
}

// Takes a new name for a folder, in column 0 only. Unchanged text succeeds without asking anyone.
// Otherwise m_fnRenameFolder decides, and a refusal or an unset callback leaves the old name in
// place.
bool CWatchTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    HWATCHITEM h = ItemOf(index);
    if (role != Qt::EditRole || !h || index.column() != 0 || h->m_data.eType != WI_FOLDER)
        return false;
    const std::string sNew = value.toString().toStdString();
    if (sNew == h->m_sText)
        return true;
    if (!m_fnRenameFolder || !m_fnRenameFolder(h, sNew))
        return false;
    h->m_sText = sNew;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CWatchTreeModel::flags(const QModelIndex& index) const
{
    HWATCHITEM h = ItemOf(index);
    if (!h)
        return Qt::NoItemFlags;
    // The root can be neither selected nor edited. Folders can be edited in the one column that
    // setData accepts. ItemNeverHasChildren lets a view skip looking for rows below a printer.
    switch (h->m_data.eType) {
    case WI_ROOT:
        return Qt::ItemIsEnabled;
    case WI_FOLDER:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               (index.column() == 0 ? Qt::ItemIsEditable : Qt::NoItemFlags);
    default:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }
}

QVariant CWatchTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section is checked here before it is used to index kHeadings.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns)
        return {};
    return *kHeadings[section] != '\0'
               ? QCoreApplication::translate("CWatchTreeModel", kHeadings[section])
               : QString();
}
