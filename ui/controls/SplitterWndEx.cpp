// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/SplitterWndEx.h"

// Adds, removes and measures panes by index on top of QSplitter. Inserting redistributes the sizes
// of the panes already there, whereas deleting leaves the new layout to QSplitter. Sizes run along
// the splitter's orientation, so a "column" is a row when it is vertical.
CSplitterWndEx::CSplitterWndEx(Qt::Orientation orientation, QWidget* pParent)
    : QSplitter(orientation, pParent)
{
    // A pane never collapses below its minimum size under the bar.
    setChildrenCollapsible(false);
}

QWidget* CSplitterWndEx::InsertColumn(int nIndex, const std::function<QWidget*(QWidget*)>& makeView,
                                      int cx)
{
    return makeView ? InsertColumn(nIndex, makeView(this), cx) : nullptr;
}

QWidget* CSplitterWndEx::InsertColumn(int nIndex, QWidget* pView, int cx)
{
    if (!pView)
        return nullptr;
    nIndex = qBound(0, nIndex, count());
    // Read before insertWidget, which changes the list.
    QList<int> old = sizes();
    const int total = orientation() == Qt::Horizontal ? width() : height();
    insertWidget(nIndex, pView);
    pView->show();
    // Give the new pane its width and shrink the others in proportion.
    int rest = 0;
    for (int s : old)
        rest += s;
    const int avail = qMax(0, qMax(total, rest) - cx - handleWidth());
    QList<int> wanted;
    for (int i = 0, j = 0; i < count(); ++i) {
        if (i == nIndex) {
            wanted << cx;
            continue;
        }
        const int s = j < old.size() ? old[j++] : 0;
        // Panes of 300 and 100 in a width of 404, with cx 100 and a handle of 4, leave 300 and
        // become 225 and 75.
        wanted << (rest > 0 ? int(qint64(s) * avail / rest) : avail);
    }
    setSizes(wanted);
    return pView;
}

bool CSplitterWndEx::DeleteColumn(int nIndex)
{
    QWidget* w = widget(nIndex);
    if (!w)
        return false;
    w->hide();
    w->setParent(nullptr);
    // The view dies at once, so pointers to it must not be used afterwards.
    delete w;
    return true;
}

int CSplitterWndEx::GetColumnWidth(int nIndex) const
{
    const QList<int> s = sizes();
    return nIndex >= 0 && nIndex < s.size() ? s[nIndex] : -1;
}

void CSplitterWndEx::SetFirstPaneMinimum(int cx)
{
    if (QWidget* w = widget(0)) {
        if (orientation() == Qt::Horizontal)
            w->setMinimumWidth(cx);
        else
            w->setMinimumHeight(cx);
    }
}

void CSplitterWndEx::MoveBar(int pos)
{
    if (count() > 1)
        moveSplitter(pos, 1);
}
