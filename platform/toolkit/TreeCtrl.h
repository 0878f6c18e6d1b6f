// SPDX-License-Identifier: Apache-2.0
// The toolkit's multi-column tree: a tree with a header over an item model.
// Column 0 holds the tree; the others are cells of the same row. It adds to
// the plain tree view:
//  - a text colour per item, asked of GetItemTextColor after the control
//    has chosen its own colours (unselected rows only);
//  - label editing that the owner may refuse when it begins
//    (OnBeginLabelEdit), and selection changes it may refuse (OnSelChanging);
//  - an empty, zero-width last column that the user cannot widen;
//  - redraw switched off and on (SetRedraw), for bulk changes;
//  - the visible-row arithmetic that redraw decisions need;
//  - cell texts cut to their room as ElideItemText says, with the whole
//    text as the tooltip of a cell whose text is cut.
#pragma once

#include <QSet>
#include <QTreeView>

class SECTreeCtrl : public QTreeView
{
    Q_OBJECT
public:
    explicit SECTreeCtrl(QWidget* pParent = nullptr);

    void setModel(QAbstractItemModel* pModel) override;

    // Column widths; the last column of the model is kept at zero width.
    void SetColumnWidth(int nCol, int cx);
    int GetColumnWidth(int nCol) const;
    // Makes the model's last column the hidden zero-width one (call after
    // setModel).
    void HideLastColumn();

    // Off: nothing is repainted until it is switched on again, which lays
    // the tree out anew and repaints it whole.
    void SetRedraw(bool bRedraw);
    bool IsRedrawOn() const { return m_bRedraw; }

    // The row an item has among the rows the tree shows (expanded items
    // only), -1 when it is not shown; the first row in view; and how many
    // rows fit in view at once.
    int GetDisplayRow(const QModelIndex& index) const;
    int GetFirstVisibleRow() const;
    int GetVisibleCount() const;
    // Whether the item's row is inside the view now. Answered from a list
    // of the rows in view, made again only after the view scrolled, was
    // resized or laid out anew, so that asking for every change is cheap.
    bool IsRowInView(const QModelIndex& index) const;

    // Starts editing the label of column 0 of the item.
    void EditLabel(const QModelIndex& index);
    bool IsEditingLabel() const { return state() == EditingState; }
    // Selects the item (or clears the selection for an invalid index) and
    // scrolls it into view.
    void SelectItem(const QModelIndex& index);

    // The width a cell needs to show text whole, with the image beside it
    // when bImage, on a row nLevel levels down from the top.
    int CellWidth(const QString& text, bool bImage, int nLevel) const;
    // The text of a cell cut to nWidth pixels. By default it loses its end.
    virtual QString ElideItemText(const QModelIndex& index, const QString& text,
                                  const QFontMetrics& fm, int nWidth) const;

protected:
    // The colour rule: the colour for the item's text, or the one the
    // control chose.
    virtual QColor GetItemTextColor(const QModelIndex& index, const QColor& crDefault) const;
    // FALSE refuses the edit.
    virtual bool OnBeginLabelEdit(const QModelIndex& index);
    // FALSE keeps the selection as it is.
    virtual bool OnSelChanging(const QModelIndex& newIndex);

    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

private:
    void ForgetRowsInView() { m_bRowsInViewValid = false; }
    mutable QSet<QModelIndex> m_rowsInView;
    mutable bool m_bRowsInViewValid = false;
    QList<QMetaObject::Connection> m_modelConnections;
    class Delegate;
    friend class Delegate;
    bool m_bRedraw = true;
    int m_nHiddenColumn = -1;
};
