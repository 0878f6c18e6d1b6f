// SPDX-License-Identifier: Apache-2.0
// The folder tree's control: the toolkit tree whose text colours come from
// the model's colour rule, whose printer names keep their queue names when
// cut, and whose label edits and selection changes the owning view may
// refuse.
#pragma once

#include <functional>

#include "platform/toolkit/TreeCtrl.h"

class CWatchTreeModel;

class SECTreeCtrlEx : public SECTreeCtrl
{
    Q_OBJECT
public:
    explicit SECTreeCtrlEx(QWidget* pParent = nullptr);

    // The owner's answers; empty ones allow everything.
    std::function<bool(const QModelIndex&)> m_fnBeginLabelEdit;
    std::function<bool(const QModelIndex&)> m_fnSelChanging;

    QString ElideItemText(const QModelIndex& index, const QString& text, const QFontMetrics& fm,
                          int nWidth) const override;

protected:
    QColor GetItemTextColor(const QModelIndex& index, const QColor& crDefault) const override;
    bool OnBeginLabelEdit(const QModelIndex& index) override;
    bool OnSelChanging(const QModelIndex& newIndex) override;
};
