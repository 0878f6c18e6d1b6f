// SPDX-License-Identifier: Apache-2.0
// The tooltip an item view shows for a cell when the mouse rests on it.
#pragma once

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QToolTip>

namespace viewtest {

// The text of the tooltip the cell shows, empty when it shows none. The
// view must be on screen.
inline QString ToolTipOf(QAbstractItemView& view, const QModelIndex& index)
{
    // A tooltip that was shown takes a moment to go.
    QToolTip::hideText();
    QElapsedTimer t;
    t.start();
    while (QToolTip::isVisible() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QWidget* pViewport = view.viewport();
    const QPoint at = view.visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, pViewport->mapToGlobal(at));
    QCoreApplication::sendEvent(pViewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace viewtest
