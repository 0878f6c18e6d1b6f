// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/ListCtrlEx.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>

// A table with rows of one height that avoids repainting when a layout change leaves the visible
// rows where they were. Before the change the rows on screen are recorded, after it they are
// compared, and the outcome is left in two flags. The next doItemsLayout() reads and clears both:
// m_bLayoutInPlace allows the short path, and m_bRepaintDue overrules it.
CListCtrlEx::CListCtrlEx(QWidget* pParent) : QTableView(pParent)
{
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    QHeaderView* pRows = verticalHeader();
    pRows->hide();
    pRows->setSectionResizeMode(QHeaderView::Fixed);
    // With no minimum, the header cannot hold rows taller than the height UpdateRowHeight() sets.
    pRows->setMinimumSectionSize(0);
    QHeaderView* pColumns = horizontalHeader();
    pColumns->setSectionsMovable(true);
    pColumns->setSectionsClickable(true);
    pColumns->setHighlightSections(false);
    pColumns->setStretchLastSection(false);
    pColumns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    UpdateRowHeight();
}

// Asks the style for the size of a sample item with text and an icon, then takes the largest of
// that, the icon and the font: 19, 16 and 17 give rows of 19. It has to run again whenever the
// font or style changes.
void CListCtrlEx::UpdateRowHeight()
{
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    opt.text = QStringLiteral("Xg");
    const int nIcon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    opt.decorationSize = QSize(nIcon, nIcon);
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), this);
    verticalHeader()->setDefaultSectionSize(
        std::max({size.height(), nIcon, fontMetrics().height()}));
}

void CListCtrlEx::setModel(QAbstractItemModel* pModel)
{
    // The old model may live on, and its signals must not change the state kept for the new one.
    if (QAbstractItemModel* pOld = model())
        disconnect(pOld, nullptr, this, nullptr);
    m_shown.clear();
    m_bLayoutInPlace = false;
    m_bRepaintDue = true;
    QTableView::setModel(pModel);
    if (pModel == nullptr)
        return;
    connect(pModel, &QAbstractItemModel::layoutAboutToBeChanged, this,
            &CListCtrlEx::OnLayoutAboutToBeChanged);
    connect(pModel, &QAbstractItemModel::layoutChanged, this, &CListCtrlEx::OnLayoutChanged);
    // These changes are not checked row by row; one of them is enough to make the next layout a
    // full one.
    auto due = [this] { m_bRepaintDue = true; };
    connect(pModel, &QAbstractItemModel::modelReset, this, due);
    connect(pModel, &QAbstractItemModel::rowsInserted, this, due);
    connect(pModel, &QAbstractItemModel::rowsRemoved, this, due);
    connect(pModel, &QAbstractItemModel::rowsMoved, this, due);
    connect(pModel, &QAbstractItemModel::columnsInserted, this, due);
    connect(pModel, &QAbstractItemModel::columnsRemoved, this, due);
    connect(pModel, &QAbstractItemModel::columnsMoved, this, due);
}

void CListCtrlEx::OnLayoutAboutToBeChanged()
{
    // An empty record means "cannot tell", and OnLayoutChanged() then asks for a full repaint.
    // Each early return below relies on that.
    m_shown.clear();
    m_nFirstShown = -1;
    const int nHeight = verticalHeader()->defaultSectionSize();
    if (!isVisible() || verticalScrollMode() != ScrollPerItem || nHeight <= 0 || model() == nullptr)
        return;
    // Scrolling by items, the scroll bar holds the first row on screen.
    const int nFirst = verticalScrollBar()->value();
    // The extra row covers one cut off at the bottom: a viewport of 200 with rows of 19 gives 10 +
    // 1 = 11. If the first is row 5, the model needs at least 16 rows for the record to be made.
    const int nCount = viewport()->height() / nHeight + 1;
    // With room below the last row, rows that come would show there.
    if (nFirst < 0 || nFirst + nCount > model()->rowCount(rootIndex()))
        return;
    m_nFirstShown = nFirst;
    m_shown.reserve(static_cast<size_t>(nCount));
    for (int i = 0; i < nCount; ++i)
        m_shown.emplace_back(model()->index(nFirst + i, 0, rootIndex()));
}

void CListCtrlEx::OnLayoutChanged()
{
    // Each recorded row must still exist at its old place: with 5 as the first row, the third
    // entry has to be row 7. A moved scroll bar fails the test at once.
    bool bInPlace = !m_shown.empty() && verticalScrollBar()->value() == m_nFirstShown;
    for (size_t i = 0; bInPlace && i < m_shown.size(); ++i)
        bInPlace = m_shown[i].isValid() && m_shown[i].row() == m_nFirstShown + static_cast<int>(i);
    m_shown.clear();
    // Only one flag is set and the other is left alone, so if several changes come before one
    // layout, a single one that moved rows is enough for a full repaint.
    if (bInPlace)
        m_bLayoutInPlace = true;
    else
        m_bRepaintDue = true;
}

void CListCtrlEx::doItemsLayout()
{
    const bool bKeep = m_bLayoutInPlace && !m_bRepaintDue;
    // Both flags are cleared before either path, so each outcome serves one layout only.
    m_bLayoutInPlace = false;
    m_bRepaintDue = false;
    if (!bKeep) {
        QTableView::doItemsLayout();
        return;
    }
    // The row count may have changed: the scroll bar follows it, the rows
    // on screen stay as they are drawn.
    updateGeometries();
    // This path skips the base layout, so row header updates that were switched off are switched
    // on again here.
    if (!verticalHeader()->updatesEnabled())
        verticalHeader()->setUpdatesEnabled(true);
}

void CListCtrlEx::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                              const QList<int>& roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    // With a layout due, the base class leaves the repaint to that layout,
    // and a layout that keeps the rows in place repaints nothing: the rows
    // are repainted here.
    if (!m_bLayoutInPlace || !isVisible() || !topLeft.isValid() || !bottomRight.isValid())
        return;
    // The strip runs from the top of the first row to the bottom of the last, over the full width:
    // rows 3 and 4 of height 19, unscrolled, give 57 to 95. Rows out of view leave an empty
    // rectangle.
    const int top = rowViewportPosition(topLeft.row());
    const int bottom = rowViewportPosition(bottomRight.row()) + rowHeight(bottomRight.row());
    const QRect rows =
        QRect(0, top, viewport()->width(), bottom - top).intersected(viewport()->rect());
    if (!rows.isEmpty())
        viewport()->update(rows);
}

void CListCtrlEx::changeEvent(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange) {
        // Kept rows would still show the old font or style, so the short path is ruled out before
        // the base class handles the event.
        m_bRepaintDue = true;
        UpdateRowHeight();
    }
    QTableView::changeEvent(pEvent);
}

QList<int> CListCtrlEx::GetSelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    // The selection comes in no fixed order; rows 7, 2 and 5 are returned as 2, 5, 7. Without a
    // model the list is empty.
    std::sort(rows.begin(), rows.end());
    return rows;
}
