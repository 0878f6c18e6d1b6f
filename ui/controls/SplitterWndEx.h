// SPDX-License-Identifier: Apache-2.0
// A splitter whose panes can be added and removed while it runs: the main
// view hides the printer list pane by deleting its column and shows it
// again by inserting a fresh view. The bar is never dragged past the first
// pane's minimum size (SetFirstPaneMinimum, or the pane's own minimum width).
#pragma once

#include <QSplitter>
#include <functional>

class CSplitterWndEx : public QSplitter
{
    Q_OBJECT
public:
    explicit CSplitterWndEx(Qt::Orientation orientation = Qt::Horizontal,
                            QWidget* pParent = nullptr);

    // Makes the view with makeView(this) and puts it at nIndex (clamped to
    // 0..count) with the width (height, for a vertical splitter) cx; the
    // other panes share what is left. Returns the view.
    QWidget* InsertColumn(int nIndex, const std::function<QWidget*(QWidget*)>& makeView, int cx);
    // The same with a view made already; the splitter takes it over.
    QWidget* InsertColumn(int nIndex, QWidget* pView, int cx);
    // Removes the pane at nIndex and deletes its view; FALSE when there is
    // no such pane.
    bool DeleteColumn(int nIndex);
    int GetColumnCount() const { return count(); }
    // The width (height) of the pane at nIndex, -1 when there is none.
    int GetColumnWidth(int nIndex) const;

    void SetFirstPaneMinimum(int cx);
    // Moves the bar after the first pane as a drag would, to position pos.
    void MoveBar(int pos);
};
