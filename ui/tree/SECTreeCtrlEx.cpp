// SPDX-License-Identifier: Apache-2.0
#include "ui/tree/SECTreeCtrlEx.h"

#include "ui/controls/ColumnFit.h"
#include "ui/tree/WatchTreeModel.h"

SECTreeCtrlEx::SECTreeCtrlEx(QWidget* pParent) : SECTreeCtrl(pParent) {}

// Falls back to crDefault when the model is not a CWatchTreeModel or has no valid colour for the
// item.
QColor SECTreeCtrlEx::GetItemTextColor(const QModelIndex& index, const QColor& crDefault) const
{
    const auto* pModel = qobject_cast<const CWatchTreeModel*>(model());
    if (!pModel)
        return crDefault;
    const QColor cr = pModel->TextColor(CWatchTreeModel::ItemOf(index));
    return cr.isValid() ? cr : crDefault;
}

// Only the first column of a printer item gets the printer name shortening; other cells take the
// base class's.
QString SECTreeCtrlEx::ElideItemText(const QModelIndex& index, const QString& text,
                                     const QFontMetrics& fm, int nWidth) const
{
    HWATCHITEM h = CWatchTreeModel::ItemOf(index);
    if (index.column() == 0 && h && h->m_data.eType == WI_PRINTER)
        return columnfit::ElidePrinterName(text, fm, nWidth);
    return SECTreeCtrl::ElideItemText(index, text, fm, nWidth);
}

bool SECTreeCtrlEx::OnBeginLabelEdit(const QModelIndex& index)
{
    // With no callback set, editing is allowed; otherwise its answer decides.
    return !m_fnBeginLabelEdit || m_fnBeginLabelEdit(index);
}

bool SECTreeCtrlEx::OnSelChanging(const QModelIndex& newIndex)
{
    // As above: a missing callback lets the selection change.
    return !m_fnSelChanging || m_fnSelChanging(newIndex);
}
