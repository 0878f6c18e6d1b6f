// SPDX-License-Identifier: Apache-2.0
// The job list's control: a list of rows with a header over an item model,
// full-row selection, several rows selectable. Columns can be reordered by
// dragging their headers. Set the model with setModel.
//
// It is a table whose rows all have one height and whose row header is
// hidden: where a row is follows from its number, so rows coming and going
// cost no layout of the other rows and no per-row record beyond the row
// header's small one. A change of layout that leaves every row on screen
// where it was (rows came, went or moved elsewhere in the list) repaints
// nothing; the model signals the rows on screen whose data changed.
#pragma once

#include <QPersistentModelIndex>
#include <QTableView>
#include <vector>

class QHeaderView;

class CListCtrlEx : public QTableView
{
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* pParent = nullptr);

    // The column header.
    QHeaderView* header() const { return horizontalHeader(); }

    // The rows selected now, in display order.
    QList<int> GetSelectedRows() const;

    void setModel(QAbstractItemModel* pModel) override;
    void doItemsLayout() override;

protected:
    void changeEvent(QEvent* pEvent) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // One line of text beside a small icon, as an item is drawn.
    void UpdateRowHeight();
    void OnLayoutAboutToBeChanged();
    void OnLayoutChanged();

    // The rows on screen before a change of layout, from the first one.
    int m_nFirstShown = -1;
    std::vector<QPersistentModelIndex> m_shown;
    // A change of layout left the rows on screen in place, and nothing else
    // since the last layout needs the viewport repainted.
    bool m_bLayoutInPlace = false;
    bool m_bRepaintDue = false;
};
