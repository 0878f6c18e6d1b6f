// SPDX-License-Identifier: Apache-2.0
// Context menus drawn by the program: each item shows its command's image
// at the left (embossed when the item is greyed), the selection highlight,
// a check mark, the text and the accelerator text after the tab.
//
// Use:
//   CMenuSpawn spawn;                  // colours, font, check mark
//   spawn.LoadToolBarResource(128);    // the command images
//   QMenu menu;  ...add actions; each action's data() is its command number
//   spawn.RemapMenu(&menu);            // every item drawn by spawn
//   QAction* chosen = spawn.TrackPopupMenu(&menu, globalPos);
// The object must outlive the menu while it is shown.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPoint>
#include <map>
#include <memory>
#include <vector>

#include "platform/win32/Win32Types.h"

class QAction;
class QMenu;
class QStyle;

class CMenuSpawn
{
public:
    CMenuSpawn();
    ~CMenuSpawn();
    CMenuSpawn(const CMenuSpawn&) = delete;
    CMenuSpawn& operator=(const CMenuSpawn&) = delete;

    // The command images of the toolbar (only 128 exists): each command
    // with an image is paired with it. FALSE for an unknown toolbar.
    BOOL LoadToolBarResource(UINT nToolBarId);
    // Adds or replaces one command's image.
    void AddCommandImage(UINT nCommand, const QIcon& icon);
    // The image index of a command, -1 when it has none.
    int FindImageIndex(UINT nCommand) const;
    QIcon CommandImage(UINT nCommand) const;

    // The command number an action carries (its data() as an unsigned int;
    // 0 when it has none).
    static UINT CommandOf(const QAction* pAction);

    // Every item of the menu and of its submenus becomes drawn by this
    // object, keeping its text; items of commands with an image show it.
    void RemapMenu(QMenu* pMenu);
    // RemapMenu, then shows the menu at the global position; the chosen
    // action or null.
    QAction* TrackPopupMenu(QMenu* pMenu, const QPoint& ptGlobal);

    // The colours taken at construction.
    QColor m_crMenuText, m_crHighlightText, m_crButtonFace, m_crMenu, m_crHighlight,
        m_crButtonHighlight, m_crButtonShadow, m_crGrayText;
    QFont m_menuFont;
    QIcon m_checkImage;
    std::vector<QIcon> m_imageList;
    std::map<UINT, int> m_mapCommandImage;

private:
    class Style;
    std::unique_ptr<Style> m_pStyle;
};
