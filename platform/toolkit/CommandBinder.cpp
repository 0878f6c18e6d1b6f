// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/CommandBinder.h"

#include <QAction>
#include <QMenu>
#include <algorithm>

#include "platform/framework/FrameWnd.h"

namespace {
// Creates the actions for menus and toolbars and ties each to a command number stored as a
// property on the action itself. SetInfo has to come before the action is made, because the texts
// and icon are copied into it then. Updating and triggering both ask the frame's router by way of
// RouteOf, so a button's state and effect follow the same number. Actions are held through weak
// pointers and belong to the parent they were given.
const char* const kCommandProperty = "presslet_command";
const char* const kButtonProperty = "presslet_button";
} // namespace

CActionCmdUI::CActionCmdUI(UINT nID, QAction* pAction)
    : CCmdUI(nID, pAction->isEnabled() ? TRUE : FALSE, pAction->isChecked() ? 1 : 0),
      m_pAction(pAction)
{
}

void CActionCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    m_pAction->setEnabled(bOn != FALSE);
}

void CActionCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    // Qt ignores setChecked on an action that is not checkable, so this comes first. The action
    // stays checkable afterwards.
    if (nCheck != 0)
        m_pAction->setCheckable(true);
    m_pAction->setChecked(nCheck != 0);
}

CCommandBinder::CCommandBinder(CFrameWnd* pRouter, QObject* parent)
    : QObject(parent), m_pRouter(pRouter)
{
}

void CCommandBinder::SetInfo(UINT nID, const QString& prompt, const QIcon& icon,
                             const QString& buttonText)
{
    // "Open a file\nOpen" gives the prompt "Open a file" and the tip "Open". A second call
    // replaces both, but an empty icon or button text leaves the earlier one.
    CCommandInfo& info = m_info[nID];
    const int nl = prompt.indexOf('\n');
    info.m_sPrompt = nl < 0 ? prompt : prompt.left(nl);
    info.m_sTip = nl < 0 ? QString() : prompt.mid(nl + 1);
    if (!icon.isNull())
        info.m_icon = icon;
    if (!buttonText.isEmpty())
        info.m_sButtonText = buttonText;
}

CCommandInfo CCommandBinder::Info(UINT nID) const
{
    auto it = m_info.find(nID);
    return it == m_info.end() ? CCommandInfo() : it->second;
}

void CCommandBinder::Track(QAction* a, UINT nID)
{
    a->setProperty(kCommandProperty, nID);
    // Stays disabled until an update asks the router about it.
    a->setEnabled(false);
    // The route is worked out at the click, so a route changed after the button was made still
    // applies.
    connect(a, &QAction::triggered, this, [this, a]() { Run(RouteOf(a)); });
    // Forget the dead ones now and then so the list stays short.
    if (m_actions.size() > 64 && m_actions.size() % 64 == 0)
        m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(),
                                       [](const QPointer<QAction>& p) { return p.isNull(); }),
                        m_actions.end());
    m_actions.emplace_back(a);
}

QAction* CCommandBinder::NewMenuAction(UINT nID, const QString& text, QObject* parent)
{
    auto* a = new QAction(text, parent);
    const CCommandInfo info = Info(nID);
    a->setStatusTip(info.m_sPrompt);
    if (!info.m_icon.isNull())
        a->setIcon(info.m_icon);
    a->setIconVisibleInMenu(false);
    Track(a, nID);
    return a;
}

QAction* CCommandBinder::NewButtonAction(UINT nID, QObject* parent)
{
    const CCommandInfo info = Info(nID);
    auto* a = new QAction(info.m_icon, info.m_sButtonText, parent);
    a->setStatusTip(info.m_sPrompt);
    a->setToolTip(info.m_sTip.isEmpty() ? info.m_sButtonText : info.m_sTip);
    a->setProperty(kButtonProperty, true);
    Track(a, nID);
    return a;
}

void CCommandBinder::WatchMenu(QMenu* pMenu)
{
    connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu]() { Update(pMenu->actions()); });
}

UINT CCommandBinder::CommandOf(const QAction* pAction)
{
    const QVariant v = pAction->property(kCommandProperty);
    return v.isValid() ? v.toUInt() : 0;
}

UINT CCommandBinder::RouteOf(const QAction* pAction) const
{
    const UINT nID = CommandOf(pAction);
    if (m_fnButtonRoute && pAction->property(kButtonProperty).toBool())
        return m_fnButtonRoute(nID);
    return nID;
}

// Compares the action's own number, not the one a button is routed to.
std::vector<QAction*> CCommandBinder::ActionsOf(UINT nID) const
{
    std::vector<QAction*> out;
    for (const QPointer<QAction>& p : m_actions)
        if (!p.isNull() && CommandOf(p) == nID)
            out.push_back(p);
    return out;
}

void CCommandBinder::Update(const QList<QAction*>& actions)
{
    for (QAction* a : actions) {
        const UINT nID = RouteOf(a);
        // Covers actions without a command, such as separators, and buttons whose route gives 0.
        if (nID == 0)
            continue;
        CActionCmdUI ui(nID, a);
        m_pRouter->UpdateCommand(nID, &ui);
    }
}

void CCommandBinder::UpdateAll()
{
    QList<QAction*> live;
    for (const QPointer<QAction>& p : m_actions)
        if (!p.isNull())
            live.push_back(p);
    Update(live);
}

bool CCommandBinder::Run(UINT nID)
{
    // A plain CCmdUI that starts enabled, so the question is asked afresh and no action on screen
    // is touched.
    CCmdUI ui(nID, TRUE, 0);
    m_pRouter->UpdateCommand(nID, &ui);
    if (!ui.m_bEnabled)
        return false;
    return m_pRouter->RunCommand(nID) != FALSE;
}
