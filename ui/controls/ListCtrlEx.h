// The job list's control: a list of rows with a header over an item model,
// full-row selection, several rows selectable, no tree decoration. Columns
// can be reordered by dragging their headers. Set the model with setModel.
#pragma once

#include <QTreeView>

class CListCtrlEx : public QTreeView
{
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* pParent = nullptr);

    // The rows selected now, in display order.
    QList<int> GetSelectedRows() const;
};
