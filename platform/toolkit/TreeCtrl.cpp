// SPDX-License-Identifier: Apache-2.0
#include "platform/toolkit/TreeCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

// Lets the control's colour rule have the last word on the text colour.
class SECTreeCtrl::Delegate : public QStyledItemDelegate
{
public:
    // The tree is passed as parent because setItemDelegate does not take ownership; the delegate
    // is deleted with the tree, so m_tree stays valid for its whole life.
    explicit Delegate(SECTreeCtrl& tree) : QStyledItemDelegate(&tree), m_tree(tree) {}

    // The label editor is filled once, when it opens. Rows of a live tree
    // are redrawn all the time, and each redraw would otherwise put the old
    // label back over what the user is typing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (editor->property(kFilled).toBool())
            return;
        QStyledItemDelegate::setEditorData(editor, index);
        // The mark sits on the editor widget itself, so a newly made editor starts unmarked and
        // gets its own first filling.
        editor->setProperty(kFilled, true);
    }

    bool helpEvent(QHelpEvent* pEvent, QAbstractItemView* pView, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (pEvent != nullptr && pView != nullptr && pEvent->type() == QEvent::ToolTip &&
            index.isValid()) {
            // Runs the same initStyleOption as painting does, so opt.text comes back exactly as
            // cut on screen. If it differs from the whole text, the user cannot read all of it and
            // the tip is shown; otherwise the base handles the event.
            QStyleOptionViewItem opt = option;
            initStyleOption(&opt, index);
            const QString whole = index.data(Qt::DisplayRole).toString();
            if (!whole.isEmpty() && opt.text != whole) {
                QToolTip::showText(pEvent->globalPos(), whole, pView->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(pEvent, pView, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        // Has to follow the base call, which fills in the text, font and features that the cut
        // depends on. It comes before the selection test so that selected rows are cut too.
        CutText(opt, index);
        // Selected rows keep the highlight colours, so the owner's rule is not asked for them.
        if (opt->state & QStyle::State_Selected)
            return;
        const QColor crDefault = opt->palette.color(QPalette::Text);
        const QColor cr = m_tree.GetItemTextColor(index, crDefault);
        if (cr.isValid() && cr != crDefault)
            opt->palette.setColor(QPalette::Text, cr);
    }

private:
    // Cuts the text to the room the style gives it, the way the control
    // wants it cut; the style then draws it as it is. Sizes are asked with
    // no room, and get the whole text.
    void CutText(QStyleOptionViewItem* opt, const QModelIndex& index) const
    {
        if (!(opt->features & QStyleOptionViewItem::HasDisplay) || opt->text.isEmpty() ||
            opt->rect.width() <= 0)
            return;
        const QWidget* pWidget = opt->widget;
        const QStyle* pStyle = pWidget != nullptr ? pWidget->style() : QApplication::style();
        // The margin is taken off both sides. With a style metric of 2 it is 3, so a text
        // rectangle 100 pixels wide leaves a room of 94.
        const int margin = pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pWidget) + 1;
        const int room =
            pStyle->subElementRect(QStyle::SE_ItemViewItemText, opt, pWidget).width() - 2 * margin;
        // With no room left the text stays whole, and ElideItemText never sees a zero or negative
        // width.
        if (room > 0)
            opt->text = m_tree.ElideItemText(index, opt->text, opt->fontMetrics, room);
    }

private:
    static constexpr const char* kFilled = "labelEditorFilled";
    SECTreeCtrl& m_tree;
};

SECTreeCtrl::SECTreeCtrl(QWidget* pParent) : QTreeView(pParent)
{
    setItemDelegate(new Delegate(*this));
    // The row arithmetic below divides pixel offsets by the height of a single row, which works
    // only while the rows share one height.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A stretched last section would be widened to fill the header, which would undo the zero
    // width set by HideLastColumn.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Expanding and collapsing move rows without any signal from the model, so the list of rows in
    // view is dropped from here.
    connect(this, &QTreeView::expanded, this, [this] { ForgetRowsInView(); });
    connect(this, &QTreeView::collapsed, this, [this] { ForgetRowsInView(); });
}

void SECTreeCtrl::SetColumnWidth(int nCol, int cx)
{
    // Keeps callers that set widths for a run of columns from opening the hidden one. The value is
    // -1 until HideLastColumn has run, so no real column is blocked before that.
    if (nCol == m_nHiddenColumn)
        return;
    setColumnWidth(nCol, cx);
}

int SECTreeCtrl::GetColumnWidth(int nCol) const
{
    return columnWidth(nCol);
}

void SECTreeCtrl::HideLastColumn()
{
    if (!model())
        return;
    m_nHiddenColumn = model()->columnCount() - 1;
    if (m_nHiddenColumn < 0)
        return;
    // The header's usual minimum is above zero. This setting holds for the whole header, not just
    // for the hidden section.
    header()->setMinimumSectionSize(0);
    // Fixed stops the user from dragging the section but still allows resizeSection from code,
    // which the next step uses.
    header()->setSectionResizeMode(m_nHiddenColumn, QHeaderView::Fixed);
    header()->resizeSection(m_nHiddenColumn, 0);
}

void SECTreeCtrl::SetRedraw(bool bRedraw)
{
    // The switch is a flag and not a counter: after two calls with false, a single call with true
    // turns drawing on again.
    if (bRedraw == m_bRedraw)
        return;
    m_bRedraw = bRedraw;
    viewport()->setUpdatesEnabled(bRedraw);
    if (bRedraw) {
        // Lays out before asking for the repaint, so that the first picture after a bulk change
        // shows the new rows in their places.
        doItemsLayout();
        viewport()->update();
    }
}

void SECTreeCtrl::paintEvent(QPaintEvent* e)
{
    if (m_bRedraw)
        QTreeView::paintEvent(e);
}

int SECTreeCtrl::GetDisplayRow(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    // Shown only when every ancestor is expanded.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        if (!isExpanded(p))
            return -1;
    // Column 0 stands for the row, whichever cell was passed in. The minimum of 1 keeps the
    // division below from dividing by zero.
    const int cy = qMax(1, rowHeight(index.siblingAtColumn(0)));
    const QRect r = visualRect(index.siblingAtColumn(0));
    if (!r.isValid())
        return -1;
    // The top is relative to the view, so it is counted from the first row in view. With rows of
    // 20 pixels and first row 10, a top of 60 gives row 13, and a top of -40, above the view,
    // gives row 8.
    return GetFirstVisibleRow() + r.top() / cy;
}

int SECTreeCtrl::GetFirstVisibleRow() const
{
    // An invalid index at the top corner means that the tree shows no rows; the answer is then 0.
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return 0;
    // Count the shown rows above the first one in view.
    const int cy = qMax(1, rowHeight(top));
    // With rows of 20 pixels, a view scrolled down by 200 pixels has 10 rows above it, so the
    // first in view is row 10.
    return qMax(0, verticalScrollBar() ? verticalOffset() / cy : 0);
}

int SECTreeCtrl::GetVisibleCount() const
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    // An empty tree has no row to measure, so the height is estimated from the font.
    const int cy = top.isValid() ? qMax(1, rowHeight(top)) : qMax(1, fontMetrics().height() + 2);
    // The division drops a row that fits only in part: 210 pixels with rows of 20 give 10.
    return viewport()->height() / cy;
}

bool SECTreeCtrl::IsRowInView(const QModelIndex& index) const
{
    if (!index.isValid())
        return false;
    // The list is rebuilt only on the first question after ForgetRowsInView; later questions are a
    // set lookup. The members are mutable so that this const method can do it.
    if (!m_bRowsInViewValid) {
        m_rowsInView.clear();
        const QRect area = viewport()->rect();
        // Walks down the shown rows from the top corner until one starts below the view. A row cut
        // by the bottom edge still counts as in view, unlike in GetVisibleCount.
        for (QModelIndex i = indexAt(QPoint(1, 1)); i.isValid(); i = indexBelow(i)) {
            const QRect r = visualRect(i);
            if (!r.isValid() || r.top() > area.bottom())
                break;
            // The walk may run along another column when the view is scrolled sideways, so rows
            // are stored by their column 0 index, and the lookup below converts its index the same
            // way.
            m_rowsInView.insert(i.siblingAtColumn(0));
        }
        m_bRowsInViewValid = true;
    }
    return m_rowsInView.contains(index.siblingAtColumn(0));
}

void SECTreeCtrl::setModel(QAbstractItemModel* pModel)
{
    // A former model may live on; without this its signals would go on dropping the list built for
    // the new one.
    for (const QMetaObject::Connection& c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    QTreeView::setModel(pModel);
    // The stored indexes belong to the former model and must not be compared with those of the new
    // one.
    ForgetRowsInView();
    if (!pModel)
        return;
    // Anything that moves rows makes the list of rows in view stale.
    auto forget = [this] { ForgetRowsInView(); };
    // Insertions and coming removals are missing here because the view's own slots, overridden
    // below, report them. The finished removal is needed as well: a question asked between the two
    // signals would rebuild the list with rows that are about to go.
    m_modelConnections = {
        connect(pModel, &QAbstractItemModel::layoutChanged, this, forget),
        connect(pModel, &QAbstractItemModel::modelReset, this, forget),
        connect(pModel, &QAbstractItemModel::rowsMoved, this, forget),
        connect(pModel, &QAbstractItemModel::rowsRemoved, this, forget),
    };
}

void SECTreeCtrl::resizeEvent(QResizeEvent* e)
{
    ForgetRowsInView();
    QTreeView::resizeEvent(e);
}

void SECTreeCtrl::scrollContentsBy(int dx, int dy)
{
    // Sideways scrolling leaves the same rows in view, so the list stays good.
    if (dy != 0)
        ForgetRowsInView();
    QTreeView::scrollContentsBy(dx, dy);
}

void SECTreeCtrl::rowsInserted(const QModelIndex& parent, int start, int end)
{
    ForgetRowsInView();
    QTreeView::rowsInserted(parent, start, end);
}

void SECTreeCtrl::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    ForgetRowsInView();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void SECTreeCtrl::EditLabel(const QModelIndex& index)
{
    // AllEditTriggers gets past the trigger test in edit(), so code can start an edit that the
    // user's keys and clicks could not. The editable flag and OnBeginLabelEdit still have their
    // say.
    if (index.isValid())
        edit(index.siblingAtColumn(0), AllEditTriggers, nullptr);
}

void SECTreeCtrl::SelectItem(const QModelIndex& index)
{
    if (!selectionModel())
        return;
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    // Goes straight to the selection model with its own flags, so selectionCommand is not
    // consulted and OnSelChanging cannot refuse a selection made by code.
    selectionModel()->setCurrentIndex(
        index.siblingAtColumn(0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index.siblingAtColumn(0));
}

int SECTreeCtrl::CellWidth(const QString& text, bool bImage, int nLevel) const
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.text = text;
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (bImage) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.decorationSize = iconSize();
    }
    // Lets the style add its own margins and icon spacing instead of guessing them. An item of 80
    // pixels at level 2 with an indentation of 20 needs 80 + 40 + 1 = 121.
    const int nItem =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this).width();
    // A pixel for text measured in fractions of one.
    return nItem + nLevel * indentation() + 1;
}

QString SECTreeCtrl::ElideItemText(const QModelIndex&, const QString& text, const QFontMetrics& fm,
                                   int nWidth) const
{
    return fm.elidedText(text, textElideMode(), nWidth);
}

QColor SECTreeCtrl::GetItemTextColor(const QModelIndex&, const QColor& crDefault) const
{
    return crDefault;
}

bool SECTreeCtrl::OnBeginLabelEdit(const QModelIndex&)
{
    return true;
}

bool SECTreeCtrl::OnSelChanging(const QModelIndex&)
{
    return true;
}

bool SECTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // These calls open no new editor, so they go to the base unchanged and the owner is not asked.
    if (!index.isValid() || trigger == QAbstractItemView::NoEditTriggers ||
        state() == QAbstractItemView::EditingState)
        return QTreeView::edit(index, trigger, event);
    // Only the tree column has a label, and only when it can be edited.
    const QModelIndex label = index.siblingAtColumn(0);
    if (!(model()->flags(label) & Qt::ItemIsEditable))
        return false;
    if ((trigger & editTriggers()) == 0 && trigger != AllEditTriggers)
        return false;
    // Asked last, so the owner hears only of edits that the flags and triggers already allow.
    if (!OnBeginLabelEdit(label))
        return false;
    // The trigger was checked above, so the base is told to accept it. Passing label instead of
    // index makes a key press or click in any column edit column 0.
    return QTreeView::edit(label, AllEditTriggers, event);
}

QItemSelectionModel::SelectionFlags SECTreeCtrl::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const
{
    if (index.isValid()) {
        const QModelIndex current =
            selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
        if (!(model()->flags(index) & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        // Compares rows by column 0, so moving between cells of one row asks nothing. With no
        // current item yet, the first selection is asked about too. The cast is needed because
        // this override is const and OnSelChanging is not.
        if (index.siblingAtColumn(0) != current.siblingAtColumn(0) &&
            !const_cast<SECTreeCtrl*>(this)->OnSelChanging(index))
            return QItemSelectionModel::NoUpdate;
    }
    return QTreeView::selectionCommand(index, event);
}
