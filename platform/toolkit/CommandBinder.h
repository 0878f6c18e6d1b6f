// SPDX-License-Identifier: Apache-2.0
// One place that turns command numbers into QActions. Menus, toolbars and
// context menus each get their own action for a number, all bound to the
// same command: triggering runs it through the frame's router, and before
// an action is shown its update handler decides whether it is enabled or
// checked.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "platform/framework/CmdTarget.h"

class CFrameWnd;
class QAction;
class QMenu;

// The texts of one command: the status-bar prompt and the tooltip (the two
// halves of "prompt\ntooltip") and its toolbar image.
struct CCommandInfo {
    QString m_sPrompt;
    QString m_sTip;
    QString m_sButtonText;
    QIcon m_icon;
};

// An update handler's view of one action.
class CActionCmdUI : public CCmdUI
{
public:
    explicit CActionCmdUI(UINT nID, QAction* pAction);
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;

private:
    QAction* m_pAction;
};

class CCommandBinder : public QObject
{
    Q_OBJECT
public:
    explicit CCommandBinder(CFrameWnd* pRouter, QObject* parent = nullptr);

    // prompt is "status-bar text\ntooltip"; either half may be missing.
    void SetInfo(UINT nID, const QString& prompt, const QIcon& icon = QIcon(),
                 const QString& buttonText = QString());
    CCommandInfo Info(UINT nID) const;

    // A menu item: its own action with the menu text (which may carry "\t"
    // and the key to show).
    QAction* NewMenuAction(UINT nID, const QString& text, QObject* parent);
    // A toolbar button: image, tooltip, and the menu text without its
    // mnemonic and key as the text.
    QAction* NewButtonAction(UINT nID, QObject* parent);
    // A popup whose items are updated each time it is about to show.
    void WatchMenu(QMenu* pMenu);

    // Runs the update handlers of these actions / of every live action.
    void Update(const QList<QAction*>& actions);
    void UpdateAll();
    // Runs the command when its update handler leaves it enabled.
    bool Run(UINT nID);

    static UINT CommandOf(const QAction* pAction);
    std::vector<QAction*> ActionsOf(UINT nID) const;

    // The command a toolbar button runs and asks about now; by default its
    // own number. A button may stand for a key rather than a menu item.
    void SetButtonRoute(std::function<UINT(UINT)> fnRoute) { m_fnButtonRoute = std::move(fnRoute); }

private:
    void Track(QAction* a, UINT nID);
    // The number the router is asked for this action.
    UINT RouteOf(const QAction* pAction) const;

    CFrameWnd* m_pRouter;
    std::map<UINT, CCommandInfo> m_info;
    std::vector<QPointer<QAction>> m_actions;
    std::function<UINT(UINT)> m_fnButtonRoute;
};
