/*
 * Answers the base tree's questions about an item: its text colour comes from the model, and leave
 * to edit or select it from the owner's functions.
 */
#include "ui/tree/SECTreeCtrlEx.h"

#include "ui/tree/WatchTreeModel.h"

SECTreeCtrlEx::SECTreeCtrlEx(QWidget* pParent) : SECTreeCtrl(pParent) {}

QColor SECTreeCtrlEx::GetItemTextColor(const QModelIndex& index, const QColor& crDefault) const
{
    const auto* pModel = qobject_cast<const CWatchTreeModel*>(model());
    if (!pModel)
        return crDefault;
    const QColor cr = pModel->TextColor(CWatchTreeModel::ItemOf(index));
    return cr.isValid() ? cr : crDefault;
}

bool SECTreeCtrlEx::OnBeginLabelEdit(const QModelIndex& index)
{
    // Tested first, because calling an empty std::function throws.
    return !m_fnBeginLabelEdit || m_fnBeginLabelEdit(index);
}

bool SECTreeCtrlEx::OnSelChanging(const QModelIndex& newIndex)
{
    return !m_fnSelChanging || m_fnSelChanging(newIndex);
}
