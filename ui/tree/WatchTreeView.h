// SPDX-License-Identifier: Apache-2.0
// The printer folder tree: the workspace's folders and the printer
// shortcuts in them, kept current from the printer change queue, coloured,
// sorted inside each folder, and turning the selection into the document's
// current filter. A widget and a view of the workspace document; put it in
// a pane and add it to the document (CDocument::AddView), and it fills
// itself from the document's update hints (HINT_REBUILD_TREE fills a fresh
// view at once).
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FolderCollapseQuery.h"
#include "platform/framework/View.h"
#include "settings/Persist.h"
#include "ui/tree/SECTreeCtrlEx.h"
#include "ui/tree/WatchTreeModel.h"

class CFilterChangedHint;
class CFolderRule;
class CMenuSpawn;
class QMenu;
class CPrinter;
class CTolvDoc;
class QDragMoveEvent;
class QDropEvent;
class CTolvUISettings;
template <class T> class CChangeQueue;

constexpr const char* kWatchTreeColWidthsValue = "WatchTreeViewColWidths";

class CWatchTreeView : public QWidget, public CView, public CPersistReg, public IFolderCollapseQuery
{
    Q_OBJECT
public:
    static constexpr int kTreeCtrlId = 100;
    static constexpr int kSortTimerId = 0;
    static constexpr int kSortTimerMs = 1000;
    static constexpr int kDefaultWidths[4] = {150, 60, 65, 75};

    // pSettings: the colours, thresholds and last filter; null takes the
    // application's.
    explicit CWatchTreeView(QWidget* pParent = nullptr, CTolvUISettings* pSettings = nullptr);
    ~CWatchTreeView() override;

    HRESULT DescribeFields() override;

    // ---- operations ----
    // Criterion 0..4 (SORT_CURRENT: the stored one); parent null: the whole
    // tree. Does nothing while sorting is switched off.
    void SortPrinters(int nCriterion, HWATCHITEM hParent = nullptr);
    bool IsFolderCollapsed(const std::string& sFolder) const override;
    void SelectItemByName(const std::string& sName, BOOL bIsFolder);
    void RebuildTree();
    // Makes a folder's printer items what the document says the folder
    // shows now (a rule folder's members come and go).
    void SyncFolderPrinters(const std::string& sFolder);

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;

    // ---- for the folder and printer commands ----
    CTolvDoc* GetDocument() const;
    SECTreeCtrlEx& GetTreeCtrl() { return *m_pTree; }
    CWatchTreeModel& GetModel() { return *m_pModel; }
    CTolvUISettings* GetSettings() const { return m_pSettings; }
    // The selected item, or null.
    HWATCHITEM GetSelectedItem() const;
    // A folder's name, a printer item's printer name, else empty.
    std::string GetItemName(HWATCHITEM hItem) const;
    void SetShowServerName(BOOL bShow);
    // The width a column shows in place of its stored default: fitted to
    // its heading and typical values in the tree's font.
    int FittedWidth(int nCol) const { return m_anFittedWidths[nCol]; }
    // Repaints every row at once (after the colours changed).
    void RedrawTree();
    // Removes a folder item and what is under it from the tree and the
    // maps; or a printer item from its folder.
    void DeleteTreeItem(HWATCHITEM hItem);

    // The folder and printer commands and the context menu live in their
    // own source file (WatchTreeCommands.cpp). RegisterFolderCommands is
    // called once at construction; OnContextMenu on a right click, with the
    // position on the screen.
    void RegisterFolderCommands();
    void OnContextMenu(const QPoint& ptGlobal);
    // Popup 0 "InWhiteSpace", 1 "OnAFolder" or 2 "OnAPrinter" of menu 144,
    // prepared for hItem (checks and greyed items).
    std::unique_ptr<QMenu> MakeContextPopup(int nPopup, HWATCHITEM hItem);
    void OnNewFolder();
    // "New Rule Folder...": asks for the rule and the name, then makes the
    // folder and selects it.
    static constexpr UINT kNewRuleFolderCmd = 32930;
    void OnNewRuleFolder();
    static bool AskForRuleFolder(QWidget* pParent, CFolderRule& rule, std::string& sName);
    static HRESULT MakeRuleFolder(CTolvDoc& doc, const CFolderRule& rule, const std::string& sName);
    // What the rule folder dialog answers; by default it asks.
    std::function<bool(CFolderRule& rule, std::string& sName)> m_fnAskForRuleFolder;
    void OnRenameFolder();
    void OnDeleteItem();
    void OnAddPrinterToFolder();
    void OnInstallCopy();
    // "Rename...": the new name (the dialog, or m_fnAskNewName), then the
    // steps with their progress; the folders follow the new name.
    void OnRenamePrinter();
    std::function<bool(const std::string& sPrinter, std::string& sNewName)> m_fnAskNewName;
    void OnShowServerNames();
    void OnCustomizeColors();
    void OnShowLoadTime();
    // The folder that additions go to: the selected folder, or the folder
    // of the selected printer; null when the root or nothing is selected.
    HWATCHITEM TargetFolder() const;
    // A printer item that a rule folder shows by its rule (not listed in
    // it): Delete cannot take it out.
    bool IsRuleMember(HWATCHITEM hItem) const;
    // What the dialogs of the commands answer; by default the dialogs ask.
    // Browse: the printer names, false when cancelled. Copies: fills the
    // dialog's answers, false when cancelled.
    std::function<bool(std::vector<std::string>&)> m_fnBrowseForPrinters;
    std::function<bool(std::string& sNewName, std::string& sShareName, unsigned& nCopies)>
        m_fnAskForCopies;

    // ---- state (names as the rest of the program knows them) ----
    std::map<std::string, HWATCHITEM> m_mapFolderItems;
    std::map<HWATCHITEM, std::map<std::string, HWATCHITEM>, WatchItemOrder> m_mapFolderPrinters;
    DWORD eSortCriteria = SORT_BY_NAME;
    DWORD bShowServerName = 1;
    // As stored: a column at its default holds the default, not the fitted
    // width it shows.
    DWORD m_anColWidths[4] = {150, 60, 65, 75};
    bool m_bSortEnabled = true;
    bool m_bSortTimerRunning = false;
    int m_nMissedSorts = 0;
    std::string m_sEditFolderName;
    DWORD m_dwLoadTime = 0;
    std::unique_ptr<CMenuSpawn> m_pMenuSpawn;
    // Sorts that ran (for the benchmark and the tests).
    int m_nSortsRun = 0;

protected:
    void OnTimer();
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // Jobs dragged from the job list: the printer under the pointer is
    // highlighted as the target, or shown refused with the reason in the
    // status bar; a drop moves them. False for anything else dragged.
    bool OnJobsDragOver(QDragMoveEvent* pEvent);
    bool OnJobsDrop(QDropEvent* pEvent);
    // Why none of the jobs can go to target; empty when one can.
    static std::string WhyNoDrop(const std::vector<std::pair<std::string, DWORD>>& jobs,
                                 const std::string& target);

private:
    void EmptyTree();
    HWATCHITEM AddFolderItem(const std::string& sName);
    void AddPrinterItem(HWATCHITEM hFolder, const std::string& sPrinter);
    void DrainPrinterQueue(CChangeQueue<CPrinter>& queue);
    void InvalidatePrinterRows(CPrinter* pPrinter);
    void RequestThrottledSort();
    void ApplyFolderHint(const CFilterChangedHint& hint);
    void OnSelChanged();
    bool OnBeginLabelEdit(const QModelIndex& index);
    bool OnEndLabelEdit(HWATCHITEM hFolder, const std::string& sNewName);
    void Expand(HWATCHITEM hItem);
    void ReadColumnWidths();
    void FitDefaultWidths();
    void WriteColumnWidths();

    int m_anFittedWidths[4] = {};
    CTolvUISettings* m_pSettings = nullptr;
    CWatchTreeModel* m_pModel = nullptr;
    SECTreeCtrlEx* m_pTree = nullptr;
    // Compared only, never called: while the tree is destroyed its viewport
    // still sends events through the filter.
    const QObject* m_pViewport = nullptr;
    QTimer m_sortTimer;
    // Set while the view itself expands items: only the user's expanding
    // and collapsing change the workspace.
    bool m_bExpandingInCode = false;
};
