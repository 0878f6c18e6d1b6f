// SPDX-License-Identifier: Apache-2.0
// Which window a message box or a wait window is centred on. A box asked
// for by a dialog that is still being made (a property sheet reading its
// printer before it shows) would otherwise be centred on a window that has
// no place yet, and land in a corner of the screen. Qt only, header only,
// so that the printer user-interface library can use it too.
#pragma once

#include <QApplication>
#include <QWidget>

namespace presslet::framework {

// The window of owner when it shows, else that of the nearest ancestor that
// shows, else the active modal window or the active window; null when no
// window shows.
inline QWidget* VisibleOwnerWindow(QWidget* owner)
{
    for (QWidget* w = owner; w != nullptr; w = w->parentWidget()) {
        QWidget* top = w->window();
        if (top->isVisible())
            return top;
        w = top;
    }
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace presslet::framework
