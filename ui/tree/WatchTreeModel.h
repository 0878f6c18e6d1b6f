// SPDX-License-Identifier: Apache-2.0
// The item model under the printer folder tree: one root row, the folders
// under it and the printer shortcuts under each folder. Rows hold only a
// pointer to the document's printer; texts, images and colours are worked
// out in data() each time the tree asks, so a changed printer costs a
// dataChanged of its rows and nothing else. The model keeps its own order
// and sorts itself with the tree's comparison.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/win32/Win32Types.h"

class CPrinter;
class CTolvUISettings;

constexpr int WI_ROOT = 0;
constexpr int WI_FOLDER = 1;
constexpr int WI_PRINTER = 2;

constexpr int SORT_NONE = 0;
constexpr int SORT_BY_NAME = 1;
constexpr int SORT_BY_STATUS = 2;
constexpr int SORT_BY_DOCUMENTS = 3;
constexpr int SORT_CURRENT = 4;

struct WatchItemData {
    int eType = WI_ROOT;
    UINT nFolderDocs = 0;
    CPrinter* pPrinter = nullptr;
};

// One row of the tree; its address is the item's handle.
class CWatchItem
{
public:
    WatchItemData m_data;
    std::string m_sText; // the root's and a folder's label
    CWatchItem* m_pParent = nullptr;
    std::vector<std::unique_ptr<CWatchItem>> m_children;
    int m_nRow = 0;
    // Order of creation: folders are searched in this order.
    quint64 m_nSerial = 0;
};

// Orders items by their creation.
struct WatchItemOrder {
    bool operator()(const CWatchItem* a, const CWatchItem* b) const
    {
        return a->m_nSerial < b->m_nSerial;
    }
};
using HWATCHITEM = CWatchItem*;

class CWatchTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    // The root's source text; shown translated.
    static constexpr const char* kRootText = QT_TRANSLATE_NOOP("CWatchTreeModel", "RavedOduvuvi");

    explicit CWatchTreeModel(QObject* pParent = nullptr);
    ~CWatchTreeModel() override;

    // The colours and thresholds, read on every request (may be null: no
    // colouring).
    void SetSettings(const CTolvUISettings* pSettings) { m_pSettings = pSettings; }
    // Whether printer names keep their server part; all rows are redrawn.
    void SetShowServerName(bool bShow);
    bool GetShowServerName() const { return m_bShowServerName; }
    // Called when a folder label edit ends with a new text; returns whether
    // the new name is taken. The model changes the label only then.
    std::function<bool(HWATCHITEM hFolder, const std::string& sNewName)> m_fnRenameFolder;

    // ---- the items ----
    HWATCHITEM GetRoot() const { return m_pRoot.get(); }
    // Empties the tree and puts a fresh root in.
    void Reset();
    HWATCHITEM InsertFolder(const std::string& sName);
    HWATCHITEM InsertPrinter(HWATCHITEM hFolder, CPrinter* pPrinter);
    // Deletes the item and everything below it. The root cannot go.
    void DeleteItem(HWATCHITEM hItem);
    // Whether the handle is a live item of this model.
    bool IsItem(HWATCHITEM hItem) const;
    QModelIndex IndexOf(HWATCHITEM hItem, int nCol = 0) const;
    static HWATCHITEM ItemOf(const QModelIndex& index);
    // The label shown in column 0.
    std::string GetItemText(HWATCHITEM hItem) const;
    // The item that jobs dragged over the tree would go to, drawn
    // highlighted, or refused (drawn as such); null for none.
    void SetDropTarget(HWATCHITEM hItem, bool bRefused);
    HWATCHITEM DropTarget() const { return m_pDropTarget; }
    bool DropRefused() const { return m_bDropRefused; }
    void SetFolderText(HWATCHITEM hFolder, const std::string& sName);
    // Redraws the row (all its cells are asked again).
    void RedrawItem(HWATCHITEM hItem);
    // Every row is asked again.
    void RedrawAll();

    // ---- the rules of the tree ----
    // Sorts the children of hParent and, below them, the children of every
    // item that has some; stable. Criterion SORT_BY_NAME, _STATUS or
    // _DOCUMENTS.
    void SortChildren(HWATCHITEM hParent, int nCriterion);
    // <0: a before b; >0: b before a.
    static int Compare(const CWatchItem& a, const CWatchItem& b, int nCriterion);
    // The image index of a printer row.
    static int PrinterImageIndex(const CPrinter* pPrinter);
    // The image of that index, drawn for a printer class and marked when the
    // printer is its server's default.
    static QIcon PrinterIcon(const CPrinter* pPrinter);
    // 0 normal, 1 paused, 2 error.
    static int StatusClass(const CPrinter& printer);
    enum { CLASS_NORMAL = 0, CLASS_PAUSED = 1, CLASS_ERROR = 2 };
    // The text of a cell, as the tree shows it; a folder's documents cell
    // also stores the total in its nFolderDocs.
    std::string CellText(HWATCHITEM hItem, int nCol) const;
    // The colour rule; an invalid colour keeps the control's own.
    QColor TextColor(HWATCHITEM hItem) const;

    // How many row redraws were asked since the last reset of the count.
    qint64 m_nRowsRedrawn = 0;
    int m_nSorts = 0;

    // ---- QAbstractItemModel ----
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void Renumber(CWatchItem& parent, size_t nFrom = 0);
    // The new order of parent's children and of those below, kept in
    // orders; whether anything moves.
    bool PlanSort(CWatchItem& parent, int nCriterion,
                  std::vector<std::pair<CWatchItem*, std::vector<CWatchItem*>>>& orders) const;
    void Forget(CWatchItem& item);

    std::unique_ptr<CWatchItem> m_pRoot;

    HWATCHITEM m_pDropTarget = nullptr;

    bool m_bDropRefused = false;
    // Every live item, for checking handles that come back through posted
    // messages.
    std::unordered_set<const CWatchItem*> m_live;
    const CTolvUISettings* m_pSettings = nullptr;
    quint64 m_nNextSerial = 1;
    bool m_bShowServerName = true;
};
