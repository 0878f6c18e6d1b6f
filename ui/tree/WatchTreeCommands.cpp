// SPDX-License-Identifier: Apache-2.0
// The folder and printer commands of the tree and its context menu.
#include <QMenu>
#include <QMessageBox>

#include <cstdio>

#include "app/FilterChangedHint.h"
#include "app/PrinterCopies.h"
#include "app/PrinterRename.h"
#include "app/ReasonText.h"
#include "app/Resource.h"
#include "app/TolvDoc.h"
#include "core/Helpers.h"
#include "core/Printer.h"
#include "diag/CoolDebug.h"
#include "dialogs/BrowseForPrinterDlg.h"
#include "dialogs/InstallDupPrinterDlg.h"
#include "dialogs/NewRuleFolderDlg.h"
#include "dialogs/PrintFoldersProperties.h"
#include "dialogs/RenamePrinterDlg.h"
#include "dialogs/RenameProgressWnd.h"
#include "platform/framework/LocalText.h"
#include "platform/framework/Prompt.h"
#include "platform/win32/SpoolerAdmin.h"
#include "platform/win32/SpoolerBackend.h"
#include "settings/UISettings.h"
#include "ui/controls/MenuSpawn.h"
#include "ui/controls/WaitDialog.h"
#include "ui/tree/WatchTreeView.h"

namespace {

// Binds the tree's command numbers to handlers and to the state their menu items show, builds the
// context menu, and carries out the folder, printer and display commands. A right click picks one
// of three menus, asks the command route whether each item is enabled and checked, and then sends
// the chosen number down that same route: the view first, its document second. The handlers act on
// the selected tree item or on the document's current filter, and leave changes to the stored
// folders to the document. Where a callback member is set, it answers in place of the dialog.
constexpr UINT ID_RENAME_FOLDER = 32802;
constexpr UINT ID_NEW_FOLDER = 32803;
constexpr UINT ID_ADD_PRINTER_TO_FOLDER = 32805;
constexpr UINT ID_DELETE = 32843;
constexpr UINT ID_INSTALL_COPY = 32877;
// A sort command's number less this one is its criterion, so the four numbers must stay
// consecutive: 32882 - 32880 gives criterion 2. The registration loop relies on this for the
// sorting and for the check mark.
constexpr UINT ID_SORT_FIRST = 32880; // 32880 + criterion
constexpr UINT ID_SORT_LAST = 32883;
constexpr UINT ID_SHOW_SERVER_NAMES = 32885;
constexpr UINT ID_CUSTOMIZE_COLORS = 32898;
constexpr UINT ID_SHOW_LOAD_TIME = 32903;
constexpr UINT ID_NEW_RULE_FOLDER = CWatchTreeView::kNewRuleFolderCmd;

// String resource 32802.
constexpr const char* kNewFolderBase = QT_TRANSLATE_NOOP("CMainFrame", "New Folder");
constexpr const char* kNewRuleFolderText =
    QT_TRANSLATE_NOOP("CWatchTreeView", "New R&ule Folder...");

// Which menu MakeContextPopup builds. The root item counts as white space, because OnContextMenu
// changes the choice only for items below it.
enum { POPUP_WHITESPACE = 0, POPUP_FOLDER = 1, POPUP_PRINTER = 2 };

// The text is translated here, at run time; QT_TRANSLATE_NOOP at the callers merely marks it for
// extraction. The context has to be CWatchTreeView in both places, or the lookup finds no
// translation.
QAction* AddItem(QMenu* menu, UINT nID, const char* text)
{
    QAction* a = menu->addAction(QCoreApplication::translate("CWatchTreeView", text));
    a->setData(nID);
    return a;
}

// Adds the part that ends each context menu. The items are made checkable here, and
// MakeContextPopup sets their marks later.
void AddSortAndOptions(QMenu* menu)
{
    QMenu* sort = menu->addMenu(QCoreApplication::translate("CWatchTreeView", "S&ort"));
    AddItem(sort, 32880, QT_TRANSLATE_NOOP("CWatchTreeView", "&Unsorted"));
    AddItem(sort, 32881, QT_TRANSLATE_NOOP("CWatchTreeView", "By Printer Name"));
    // Stands before status although its number is the higher one. Menu order and criterion are
    // separate, so moving a line here does not change what it sorts by.
    AddItem(sort, 32883, QT_TRANSLATE_NOOP("CWatchTreeView", "By &Document Count"));
    AddItem(sort, 32882, QT_TRANSLATE_NOOP("CWatchTreeView", "By &Status"));
    for (QAction* a : sort->actions())
        a->setCheckable(true);
    AddItem(menu, ID_SHOW_SERVER_NAMES, QT_TRANSLATE_NOOP("CWatchTreeView", "&Show Server Names"))
        ->setCheckable(true);
    AddItem(menu, ID_CUSTOMIZE_COLORS, QT_TRANSLATE_NOOP("CWatchTreeView", "&Customize Colors..."));
}

// Flattens a menu depth first. An action that opens a submenu is replaced by the submenu's own
// actions, so "Sort" itself is not asked about as a command, while its four entries are.
std::vector<QAction*> AllActions(QMenu* menu)
{
    std::vector<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            for (QAction* sub : AllActions(a->menu()))
                out.push_back(sub);
        else if (!a->isSeparator())
            out.push_back(a);
    }
    return out;
}

// Yes/No with the warning icon; true unless the answer is No.
bool AskYesNo(QWidget* parent, const QString& text, const QString& caption)
{
    return QMessageBox::warning(parent, caption, text, QMessageBox::Yes | QMessageBox::No) !=
           QMessageBox::No;
}

} // namespace

// Gives each command a handler and, for all but the folder rename, a second function that answers
// for the enabled and checked state. The lambdas hold this, so the registrations must not outlive
// the view.
void CWatchTreeView::RegisterFolderCommands()
{
    // The root counts as no selection here, since it is neither a folder nor a printer.
    auto itemSelected = [this](CCmdUI* ui) {
        HWATCHITEM h = GetSelectedItem();
        ui->Enable(h && h != m_pModel->GetRoot());
    };
    OnCommand(ID_RENAME_FOLDER, [this] { OnRenameFolder(); });
    OnCommand(
        ID_NEW_FOLDER, [this] { OnNewFolder(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommand(
        ID_NEW_RULE_FOLDER, [this] { OnNewRuleFolder(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommand(
        ID_ADD_PRINTER_TO_FOLDER, [this] { OnAddPrinterToFolder(); }, itemSelected);
    OnCommand(
        ID_DELETE, [this] { OnDeleteItem(); },
        [this](CCmdUI* ui) {
            // A printer that its folder's rule put there cannot be deleted by hand. OnDeleteItem
            // makes the same test again, so the rule holds however the handler is reached.
            HWATCHITEM h = GetSelectedItem();
            ui->Enable(h && h != m_pModel->GetRoot() && !IsRuleMember(h));
        });
    OnCommand(
        ID_INSTALL_COPY, [this] { OnInstallCopy(); },
        [this](CCmdUI* ui) {
            HWATCHITEM h = GetSelectedItem();
            bool valid = false;
            // Type and pointer are tested before locking, because a row may have no printer behind
            // it. IsValid is read under the lock because a printer can change on its wait thread.
            if (h && h->m_data.eType == WI_PRINTER && h->m_data.pPrinter) {
                CCritSecLock lock(h->m_data.pPrinter->m_cs);
                valid = h->m_data.pPrinter->IsValid();
            }
            ui->Enable(valid);
        });
    OnCommand(
        ID_PRINTER_RENAME, [this] { OnRenamePrinter(); },
        [this](CCmdUI* ui) {
            CTolvDoc* pDoc = GetDocument();
            // Starting as a group covers the case of no document: the test of bIsGroup then fails
            // first and pDoc is not followed. Like OnRenamePrinter, this goes by the document's
            // current filter and not by the selected row.
            BOOL bIsGroup = TRUE;
            const std::string sName = pDoc ? pDoc->GetCurrentFilter(&bIsGroup) : std::string();
            CPrinter* p = !bIsGroup && !sName.empty() ? pDoc->FindPrinter(sName) : nullptr;
            bool valid = false;
            if (p) {
                CCritSecLock lock(p->m_cs);
                valid = p->IsValid();
            }
            // Who may rename is for the server to say.
            ui->Enable(valid && CTolvDoc::AdministersRemoteServers());
        });
    for (UINT id = ID_SORT_FIRST; id <= ID_SORT_LAST; ++id) {
        // Captured by value, as id is, since the lambdas run long after the loop has moved on.
        const int criterion = static_cast<int>(id - ID_SORT_FIRST);
        OnCommand(
            id, [this, criterion] { SortPrinters(criterion, nullptr); },
            [this, id](CCmdUI* ui) {
                ui->Enable(TRUE);
                // With eSortCriteria at 1, only 32881 matches, so at most one sort item carries
                // the mark.
                ui->SetCheck(id == ID_SORT_FIRST + eSortCriteria ? 1 : 0);
            });
    }
    OnCommand(
        ID_SHOW_SERVER_NAMES, [this] { OnShowServerNames(); },
        [this](CCmdUI* ui) {
            ui->Enable(TRUE);
            ui->SetCheck(bShowServerName ? 1 : 0);
        });
    OnCommand(
        ID_CUSTOMIZE_COLORS, [this] { OnCustomizeColors(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
    OnCommand(
        ID_SHOW_LOAD_TIME, [this] { OnShowLoadTime(); }, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

// ---- the context menu ----

std::unique_ptr<QMenu> CWatchTreeView::MakeContextPopup(int nPopup, HWATCHITEM /*hItem*/)
{
    // Returns a menu that is ready to show, with the state of its items filled in. That state
    // comes from the selection and the current filter, not from the item parameter, so the caller
    // must select the clicked item first. The view is the menu's Qt parent, but the unique_ptr
    // decides when it is deleted.
    auto menu = std::make_unique<QMenu>(this);
    switch (nPopup) {
    case POPUP_FOLDER:
        menu->setObjectName(QStringLiteral("OnAFolder"));
        AddItem(menu.get(), ID_NEW_FOLDER, QT_TRANSLATE_NOOP("CWatchTreeView", "&New Folder"));
        AddItem(menu.get(), ID_NEW_RULE_FOLDER, kNewRuleFolderText);
        AddItem(menu.get(), ID_ADD_PRINTER_TO_FOLDER,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Add Printer To Folder...\tINS"));
        menu->addSeparator();
        AddItem(menu.get(), ID_RENAME_FOLDER,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Rename...\tF2"));
        AddItem(menu.get(), ID_DELETE, QT_TRANSLATE_NOOP("CWatchTreeView", "&Delete\tDEL"));
        menu->addSeparator();
        break;
    case POPUP_PRINTER:
        menu->setObjectName(QStringLiteral("OnAPrinter"));
        // Shares its number with Delete in the folder menu; OnDeleteItem tells the two apart by
        // the type of the selected item.
        AddItem(menu.get(), ID_DELETE,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Remove Printer From Folder\tDEL"));
        menu->addSeparator();
        AddItem(menu.get(), ID_PRINTER_PAUSE,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Pause Printing"))
            ->setCheckable(true);
        AddItem(menu.get(), ID_PRINTER_SET_DEFAULT,
                QT_TRANSLATE_NOOP("CWatchTreeView", "Set &as Default"))
            ->setCheckable(true);
        // For administrators: the server's own default, beside the user's.
        if (CTolvDoc::AdministersRemoteServers())
            AddItem(menu.get(), ID_PRINTER_SET_SERVER_DEFAULT,
                    QT_TRANSLATE_NOOP("CWatchTreeView", "Set as Server Default"))
                ->setCheckable(true);
        menu->addSeparator();
        AddItem(menu.get(), ID_PRINTER_PURGE,
                QT_TRANSLATE_NOOP("CWatchTreeView", "P&urge Print Documents"));
        AddItem(menu.get(), ID_PRINTER_TEST_PAGE,
                QT_TRANSLATE_NOOP("CWatchTreeView", "Print &Test Page"));
        menu->addSeparator();
        AddItem(menu.get(), ID_INSTALL_COPY,
                QT_TRANSLATE_NOOP("CWatchTreeView", "Install Copy of this Printer"));
        if (CTolvDoc::AdministersRemoteServers())
            AddItem(menu.get(), ID_PRINTER_RENAME,
                    QT_TRANSLATE_NOOP("CWatchTreeView", "Re&name Printer..."));
        AddItem(menu.get(), ID_PRINTER_UNINSTALL,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Uninstall Printer"));
        // A class of printers on the server of this one.
        if (CTolvDoc::AdministersRemoteServers())
            AddItem(menu.get(), ID_NEW_CLASS, QT_TRANSLATE_NOOP("CWatchTreeView", "New &Class..."));
        menu->addSeparator();
        AddItem(menu.get(), ID_PRINTER_DOCUMENT_DEFAULTS,
                QT_TRANSLATE_NOOP("CWatchTreeView", "D&ocument Defaults..."));
        AddItem(menu.get(), ID_PRINTER_PROPERTIES,
                QT_TRANSLATE_NOOP("CWatchTreeView", "&Properties...\tALT+Enter"));
        menu->addSeparator();
        break;
    // Taken for white space and for a number without a case of its own. Making a folder needs no
    // item under the mouse, so both folder commands are offered here too.
    default:
        menu->setObjectName(QStringLiteral("InWhiteSpace"));
        AddItem(menu.get(), ID_NEW_FOLDER, QT_TRANSLATE_NOOP("CWatchTreeView", "&New Folder"));
        AddItem(menu.get(), ID_NEW_RULE_FOLDER, kNewRuleFolderText);
        menu->addSeparator();
        break;
    }
    AddSortAndOptions(menu.get());

    // Each item is enabled and checked as the main menu's item of the same
    // number: the same route (this view, then the document) answers both,
    // and a command nobody answers is greyed.
    CTolvDoc* pDoc = GetDocument();
    for (QAction* a : AllActions(menu.get())) {
        const UINT id = CMenuSpawn::CommandOf(a);
        CCmdUI ui(id, FALSE, a->isChecked() ? 1 : 0);
        if (!OnCmdMsg(id, &ui) && !(pDoc != nullptr && pDoc->OnCmdMsg(id, &ui)))
            ui.m_bEnabled = FALSE;
        a->setEnabled(ui.m_bEnabled != FALSE);
        // A check mark shows on a checkable action only, so an item whose command reports a check
        // is made checkable before the mark is set.
        if (ui.m_nCheck != 0)
            a->setCheckable(true);
        if (a->isCheckable())
            a->setChecked(ui.m_nCheck != 0);
    }
    return menu;
}

void CWatchTreeView::OnContextMenu(const QPoint& ptGlobal)
{
    // indexAt expects viewport coordinates while the click is given in screen coordinates. Mapping
    // through the viewport, not the tree widget, keeps the header's height out of the result.
    const QModelIndex hit = m_pTree->indexAt(m_pTree->viewport()->mapFromGlobal(ptGlobal));
    HWATCHITEM h = hit.isValid() ? CWatchTreeModel::ItemOf(hit) : nullptr;
    int nPopup = POPUP_WHITESPACE;
    if (h && h != m_pModel->GetRoot()) {
        // Selecting first makes the clicked item the one that the enabling tests and the handlers
        // see. A click on white space or on the root leaves the earlier selection in place.
        m_pTree->SelectItem(m_pModel->IndexOf(h));
        m_pModel->RedrawItem(h);
        nPopup = h->m_data.eType == WI_FOLDER ? POPUP_FOLDER : POPUP_PRINTER;
    }
    std::unique_ptr<QMenu> menu = MakeContextPopup(nPopup, h);
    // Made for the first context menu and kept for later ones.
    if (!m_pMenuSpawn) {
        m_pMenuSpawn = std::make_unique<CMenuSpawn>();
        m_pMenuSpawn->LoadToolBarResource(128);
    }
    QAction* chosen = m_pMenuSpawn->TrackPopupMenu(menu.get(), ptGlobal);
    // The number has to be read before menu.reset(), since the chosen action belongs to the menu.
    // The menu is gone by the time the command runs, so a handler can open a dialog without it.
    // Zero means that nothing was chosen.
    const UINT id = chosen ? CMenuSpawn::CommandOf(chosen) : 0;
    menu.reset();
    if (id == 0)
        return;
    // The view first, then its document, as the framework routes commands.
    if (!OnCmdMsg(id, nullptr))
        if (CTolvDoc* pDoc = GetDocument())
            pDoc->OnCmdMsg(id, nullptr);
}

// ---- folders ----

void CWatchTreeView::OnNewFolder()
{
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    // Tries the plain name, then the name with 1, 2 and so on until the document reports one as
    // free. With "New Folder" and "New Folder1" taken, the result is "New Folder2". The base is
    // translated first, so the test runs on the name the user will see.
    const std::string base = LocalTr("CMainFrame", kNewFolderBase);
    std::string candidate = base;
    for (unsigned n = 1; !pDoc->IsGroupNameFree(candidate); ++n)
        candidate = base + std::to_string(n);
    pDoc->AddGroup(candidate, 0x100, TRUE);
}

// Runs the dialog and hands back its rule and name. On cancel both outputs keep what the caller
// had in them.
bool CWatchTreeView::AskForRuleFolder(QWidget* pParent, CFolderRule& rule, std::string& sName)
{
    CNewRuleFolderDlg dlg(pParent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    rule = dlg.m_rule;
    sName = dlg.m_sName;
    return true;
}

HRESULT CWatchTreeView::MakeRuleFolder(CTolvDoc& doc, const CFolderRule& rule,
                                       const std::string& sName)
{
    // A name taken already gets a number, as a new folder's does.
    std::string candidate = sName;
    // The number is added to sName and not to the last try, so "Office" leads to "Office2" and not
    // to "Office12".
    for (unsigned n = 1; !doc.IsGroupNameFree(candidate); ++n)
        candidate = sName + std::to_string(n);
    return doc.AddRuleFolder(candidate, rule, CFilterChangedHint::FLAG_SELECT, TRUE);
}

void CWatchTreeView::OnNewRuleFolder()
{
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    CFolderRule rule;
    std::string sName;
    // A callback that returns true must have filled in both values, as the dialog does.
    const bool bOk = m_fnAskForRuleFolder ? m_fnAskForRuleFolder(rule, sName)
                                          : AskForRuleFolder(this, rule, sName);
    if (bOk)
        MakeRuleFolder(*pDoc, rule, sName);
}

// On a printer this edits the name of the folder that holds it. Nothing is renamed here: a Qt item
// view commits its editor through the model's setData, which asks m_fnRenameFolder whether the new
// name is accepted.
void CWatchTreeView::OnRenameFolder()
{
    HWATCHITEM h = GetSelectedItem();
    if (!h || h == m_pModel->GetRoot())
        return;
    if (h->m_data.eType == WI_PRINTER)
        h = h->m_pParent;
    if (h && h->m_data.eType == WI_FOLDER)
        m_pTree->EditLabel(m_pModel->IndexOf(h));
}

// Deletes a folder, or takes a printer's shortcut out of its folder; uninstalling a printer is a
// separate command. The document is changed first, then the row is removed, and last the selection
// and the filter are brought up to date.
void CWatchTreeView::OnDeleteItem()
{
    HWATCHITEM h = GetSelectedItem();
    CTolvDoc* pDoc = GetDocument();
    if (!h || h == m_pModel->GetRoot() || !pDoc)
        return;
    if (h->m_data.eType == WI_FOLDER) {
        // Copied before the question is asked, because h may not point to an item any more once
        // the answer is in.
        const std::string sFolder = h->m_sText;
        if (!AskYesNo(this,
                      tr("Are you sure you want to delete the folder %1?")
                          .arg(QString::fromStdString(sFolder)),
                      tr("Remove Folder?")))
            return;
        pDoc->DeleteGroup(sFolder);
    } else if (h->m_data.eType == WI_PRINTER) {
        // Its rule put it there; only the rule takes it out.
        if (IsRuleMember(h))
            return;
        const std::string sPrinter = GetItemName(h);
        const std::string sFolder = h->m_pParent ? h->m_pParent->m_sText : std::string();
        if (!AskYesNo(this,
                      tr("Are you sure you want to delete the shortcut to \"%1\" from this group?")
                          .arg(QString::fromStdString(sPrinter)),
                      tr("Remove Printer Shortcut?")))
            return;
        pDoc->RemovePrinterFromGroup(sFolder, sPrinter);
    } else {
        return;
    }
    // The answer ran an event loop: the item may have gone meanwhile.
    DeleteTreeItem(h);
    // The filter follows what is selected now.
    const QModelIndex current = m_pTree->currentIndex();
    // Removing a row can make a neighbour current. Selecting that row makes it the one
    // OnSelChanged finds.
    if (current.isValid())
        m_pTree->SelectItem(current);
    OnSelChanged();
    RedrawTree();
}

// True when a printer sits in a rule folder without being in that folder's stored names, so that
// the rule alone brought it in. With {A} stored and a rule that also matches B, A gives false and
// can be removed by hand, while B gives true. IsItem is tested before the first dereference, so a
// handle to an item that has gone gives false.
bool CWatchTreeView::IsRuleMember(HWATCHITEM hItem) const
{
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc || !m_pModel->IsItem(hItem) || hItem->m_data.eType != WI_PRINTER ||
        !hItem->m_pParent || !pDoc->GetFolderRule(hItem->m_pParent->m_sText))
        return false;
    auto it = pDoc->GetGroups().find(hItem->m_pParent->m_sText);
    return it == pDoc->GetGroups().end() || it->second.count(GetItemName(hItem)) == 0;
}

// Relies on the tree being two levels deep: an item directly under the root is a folder and is
// returned itself, and for a printer its parent is returned. Null means that there is no folder to
// work on, and callers must expect it.
HWATCHITEM CWatchTreeView::TargetFolder() const
{
    HWATCHITEM h = GetSelectedItem();
    if (!h || h == m_pModel->GetRoot())
        return nullptr;
    return h->m_pParent == m_pModel->GetRoot() ? h : h->m_pParent;
}

void CWatchTreeView::OnAddPrinterToFolder()
{
    CTolvDoc* pDoc = GetDocument();
    HWATCHITEM hFolder = TargetFolder();
    if (!pDoc || !hFolder)
        return;
    // The name is a copy, so it stays usable whatever happens to the folder's item while the
    // dialog is open.
    const std::string sFolder = hFolder->m_sText;
    std::vector<std::string> names;
    if (m_fnBrowseForPrinters) {
        if (!m_fnBrowseForPrinters(names))
            return;
    } else {
        CBrowseForPrinterDlg dlg(this);
        if (dlg.exec() != QDialog::Accepted)
            return;
        names = dlg.m_list;
    }
    // The dialog ran an event loop: the folder may have gone meanwhile.
    if (!m_pModel->IsItem(hFolder))
        return;
    CWaitDialog wait(this);
    // The loop below does not look for a cancel, so none is offered.
    wait.SetCancellable(false);
    wait.SetText(tr("Adding and initializing printers..."));
    wait.ShowNow();
    // The begin and end calls enclose the whole batch and take the same folder value. No return
    // stands between them, so an empty list also closes what was opened.
    pDoc->BeginBulkAdd(reinterpret_cast<LPARAM>(hFolder));
    for (const std::string& name : names)
        pDoc->AddPrinterToGroup(sFolder, name, TRUE);
    pDoc->EndBulkAdd(reinterpret_cast<LPARAM>(hFolder));
    wait.hide();
}

// ---- printers ----

void CWatchTreeView::OnInstallCopy()
{
    CTolvDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    BOOL bIsGroup = FALSE;
    CPrinter* pSource = pDoc->FindPrinter(pDoc->GetCurrentFilter(&bIsGroup));
    if (!pSource)
        return;
    std::unique_ptr<CPrinterInfoCopy> copy;
    {
        // A private copy is taken under the lock, which is released before the dialog opens.
        // Holding the lock through the dialog and the installation could stall the printer's wait
        // thread, and reading the printer's own strings without it could catch them in the middle
        // of a change.
        CCritSecLock lock(pSource->m_cs);
        copy = std::make_unique<CPrinterInfoCopy>(pSource->GetPrinterInfo());
    }
    const PRINTER_INFO_2A& info = copy->Info();
    // The name and the share name may be null, and a std::string must not be built from a null
    // pointer.
    const std::string sOriginal = info.pPrinterName ? info.pPrinterName : "";
    std::string sNewName = GetLastPathComponent(sOriginal);
    std::string sShareName = info.pShareName ? info.pShareName : "";
    unsigned nCopies = 1;
    if (m_fnAskForCopies) {
        if (!m_fnAskForCopies(sNewName, sShareName, nCopies))
            return;
    } else {
        CInstallDupPrinterDlg dlg(this);
        dlg.m_sOriginalName = sOriginal;
        dlg.m_sNewName = sNewName;
        dlg.m_sShareName = sShareName;
        dlg.m_nCopies = 1;
        if (dlg.exec() != QDialog::Accepted)
            return;
        sNewName = dlg.m_sNewName;
        sShareName = dlg.m_sShareName;
        nCopies = dlg.m_nCopies;
    }
    std::string sMessage;
    // The callback looks up TargetFolder anew for each shortcut, so no item pointer is held while
    // the installation runs. With the root or nothing selected, the shortcut is not added to a
    // folder.
    const DWORD e = CPrinterCopies::Install(
        info, sNewName, sShareName, nCopies,
        [&](const std::string& sShortcut) {
            if (HWATCHITEM hFolder = TargetFolder())
                pDoc->AddPrinterToGroup(hFolder->m_sText, sShortcut, TRUE);
        },
        sMessage);
    if (e != ERROR_SUCCESS && !sMessage.empty()) {
        DebugLog("%s", sMessage.c_str());
        AfxMessageBox(sMessage, MB_OK | MB_ICONSTOP);
    }
}

// Asks for the new name, then lets CPrinterRename do the work while the progress window shows the
// state of each step. It needs the admin interface of the active spooler backend and does nothing
// without one.
void CWatchTreeView::OnRenamePrinter()
{
    CTolvDoc* pDoc = GetDocument();
    presslet::spooler::CSpoolerBackend* backend = presslet::spooler::ActiveBackend();
    presslet::spooler::CSpoolerAdmin* admin = backend ? backend->Admin() : nullptr;
    if (!pDoc || !admin)
        return;
    BOOL bIsGroup = TRUE;
    const std::string sPrinter = pDoc->GetCurrentFilter(&bIsGroup);
    if (bIsGroup || sPrinter.empty() || !pDoc->FindPrinter(sPrinter))
        return;
    std::string sNewName;
    if (m_fnAskNewName) {
        if (!m_fnAskNewName(sPrinter, sNewName))
            return;
    } else {
        // The dialog checks names through this function, which holds the admin pointer; the
        // backend has to stay in place while the dialog is open.
        CRenamePrinterDlg dlg(this, sPrinter, [admin, sPrinter](const std::string& name) {
            return CPrinterRename::CheckNewName(*admin, sPrinter, name);
        });
        if (dlg.exec() != QDialog::Accepted)
            return;
        sNewName = dlg.NewName();
    }
    CPrinterRename rename(*admin, sPrinter, sNewName);
    // From here on the name comes from the rename object and not from sNewName, so the window, the
    // folders and the messages agree on one spelling.
    CRenameProgressWnd progress(window(), FromLocal(sPrinter), FromLocal(rename.NewName()));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.ShowNow();
    const DWORD e = rename.Run(
        &progress,
        [&](CPrinterRename::Step step, CPrinterRename::State state) {
            progress.SetState(step, state);
        },
        [&] { pDoc->RenamePrinterInFolders(sPrinter, rename.NewName()); });
    // A cancelled rename ends as quietly as a successful one, since the user asked for it.
    if (e == ERROR_SUCCESS || e == ERROR_CANCELLED) {
        progress.hide();
        return;
    }
    QString text = tr("Could not rename %1: %2")
                       .arg(FromLocal(sPrinter), FromLocal(ReasonText(e, rename.Message())));
    text += QLatin1Char('\n');
    text += rename.NewQueueLeft() ? tr("The printer %1 made on the way could not be deleted again.")
                                        .arg(FromLocal(rename.NewName()))
                                  : tr("%1 is left as it was.").arg(FromLocal(sPrinter));
    DebugLog("%s", ToLocal(text).c_str());
    // The work is over, so there is nothing left to cancel. The window stays up with the reason as
    // its note until the message box is closed.
    progress.SetCancellable(false);
    progress.SetNote(text);
    AfxMessageBox(ToLocal(text), MB_OK | MB_ICONSTOP);
    progress.hide();
}

// ---- options ----

void CWatchTreeView::OnShowServerNames()
{
    // A redraw is enough, because the model cuts off the server part when it is asked for the text
    // and stores no shortened names. The repaint draws at once and does not wait for the next
    // paint event.
    SetShowServerName(!bShowServerName);
    RedrawTree();
    m_pTree->viewport()->repaint();
}

void CWatchTreeView::OnCustomizeColors()
{
    if (!m_pSettings)
        return;
    // The model's TextColor reads colours and limits from its settings at each request, so rows
    // need only be drawn again after OK.
    if (CPrintFoldersProperties::RunColorsSheet(*m_pSettings, this) == IDOK) {
        RedrawTree();
        m_pTree->viewport()->repaint();
    }
}

void CWatchTreeView::OnShowLoadTime()
{
    // The number is shown as stored, with no unit beside it.
    AfxMessageBox(ToLocal(tr("Application load time = %1").arg(static_cast<int>(m_dwLoadTime))),
                  MB_OK | MB_ICONINFORMATION);
}
