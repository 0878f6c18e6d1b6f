// SPDX-License-Identifier: Apache-2.0
// The toolkit's frame window: a QMainWindow that is also the framework's
// frame (posted messages, command routing), with a menu bar built from a
// table, accelerators, dockable customisable toolbars, a status bar with a
// message pane and lock-key indicators, and user tools.
#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <set>
#include <vector>

#include "platform/framework/FrameWnd.h"
#include "platform/toolkit/CommandBinder.h"
#include "platform/toolkit/ToolBarManager.h"
#include "platform/toolkit/UserTool.h"

class QLabel;
class QProgressBar;
class QMenu;
class QTimer;
class CCustomizeDialog;

// One entry of a menu table: a command (nID, text), a separator (nID 0 and
// no items) or a popup (items).
struct CMenuItemDef {
    UINT nID = 0;
    QString sText;
    std::vector<CMenuItemDef> items;

    static CMenuItemDef Command(UINT id, const char* text) { return {id, text, {}}; }
    static CMenuItemDef Separator() { return {}; }
    static CMenuItemDef Popup(const char* text, std::vector<CMenuItemDef> items)
    {
        return {0, text, std::move(items)};
    }
    bool IsPopup() const { return !items.empty(); }
};

struct CAccelDef {
    QKeySequence key;
    UINT nID;
};

class SECFrameWnd : public QMainWindow, public CFrameWnd
{
    Q_OBJECT
public:
    explicit SECFrameWnd(QWidget* parent = nullptr);
    ~SECFrameWnd() override;

    CCommandBinder& Binder() { return *m_pBinder; }
    CToolBarManager& ToolBars() { return *m_pToolBars; }
    CUserToolList& UserTools() { return m_userTools; }

    // The menu bar from the table; its popups are updated as they open.
    void LoadMenuBar(const std::vector<CMenuItemDef>& menu);
    QMenu* MenuBarPopup(int nPos) const;
    int MenuBarPopupCount() const { return static_cast<int>(m_popups.size()); }
    // The customised menu bar: which popups are hidden.
    void SetPopupHidden(int nPos, bool bHidden);
    bool IsPopupHidden(int nPos) const { return m_hiddenPopups.count(nPos) != 0; }
    QString PopupTitle(int nPos) const;
    // Builds a popup of a table entry (for context menus too).
    QMenu* BuildMenu(const CMenuItemDef& def, QWidget* parent);

    void LoadAccelerators(const std::vector<CAccelDef>& table);

    // The status bar: a message pane, a progress bar hidden while no long
    // work runs, and the named indicators.
    void CreateStatusBar(const QStringList& indicators);
    QString StatusText() const;
    QProgressBar* ProgressBar() const { return m_pProgress; }

    // Bar and menu-bar state under a profile section.
    void SaveBarState(const char* section) const;
    void LoadBarState(const char* section);

    // The customisation dialog (modeless); its title and the groups come
    // from the toolbar manager.
    void ShowCustomizeDialog(const QString& title);
    CCustomizeDialog* CustomizeDialog() const;

    // User tools: load from the file, edit in the dialog (saves after OK),
    // list in a popup with command numbers from nFirstID, run one.
    void LoadUserTools(const QString& path);
    void SetUserToolsPath(const QString& path) { m_sToolsPath = path; }
    const QString& UserToolsPath() const { return m_sToolsPath; }
    // Replaces the list and saves it (removing the file when it is empty).
    void ApplyUserTools(const std::vector<CUserTool>& tools);
    bool ShowUserToolsDialog();
    void ListUserTools(QMenu* pMenu, UINT nFirstID);
    // With the wait cursor; false when the tool could not be started.
    bool RunUserTool(int i);

    // CFrameWnd
    QWidget* GetWindow() const override { return const_cast<SECFrameWnd*>(this); }
    void OnSetMessageText(const std::string& text) override;
    void OnSetProgress(UINT nDone, UINT nTotal) override;

    // Every update handler of the visible bars, as the idle timer does.
    void UpdateToolBars();

protected:
    // After a popup of the menu bar is updated and before it shows.
    virtual void OnInitMenuPopup(QMenu* pMenu, int nPos);
    // The view under the focused widget became active.
    virtual void OnActivateView(CView* pView);
    // The command an accelerator key runs now; by default the table's.
    virtual UINT MapAccelerator(UINT nID) const { return nID; }
    // The command a toolbar button runs now; by default its own.
    virtual UINT MapButton(UINT nID) const { return nID; }
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void OnFocusChanged(QWidget* old, QWidget* now);
    void UpdateIndicators();

    CCommandBinder* m_pBinder;
    CToolBarManager* m_pToolBars;
    std::vector<QMenu*> m_popups;
    std::set<int> m_hiddenPopups;
    std::vector<QAction*> m_toolActions;
    QLabel* m_pMessage = nullptr;
    QProgressBar* m_pProgress = nullptr;
    std::vector<QLabel*> m_indicators;
    QTimer* m_pIdle = nullptr;
    QPointer<CCustomizeDialog> m_pCustomize;
    CUserToolList m_userTools;
    QString m_sToolsPath;
};
