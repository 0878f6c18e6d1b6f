// SPDX-License-Identifier: Apache-2.0
// The item model over a tree of CNetResource nodes: one row per node the
// tree shows, siblings in the order of their texts, with the check-box
// images (unchecked, checked, partly checked) kept apart from the nodes'
// own flags.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <unordered_map>
#include <vector>

#include "net/NetResource.h"

class CNetTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // State images of the check boxes.
    enum { STATE_UNCHECKED = 1, STATE_CHECKED = 2, STATE_PARTIAL = 3 };

    explicit CNetTreeModel(QObject* parent = nullptr);
    ~CNetTreeModel() override;

    void SetRoot(CNetResource* root);
    CNetResource* Root() const { return m_pRoot; }
    void SetCheckBoxes(bool bCheckBoxes) { m_bCheckBoxes = bCheckBoxes; }
    bool HasCheckBoxes() const { return m_bCheckBoxes; }
    // The icon of an image index of the tree's image list.
    void SetImages(std::function<QIcon(int)> images) { m_images = std::move(images); }

    // Rows for node's children from index first on (those just adopted),
    // each in its sorted place; a child takes its parent's checked flag.
    void InsertChildren(CNetResource* node, std::size_t first);
    // Tells the view that node's expand button may have gone.
    void ChildrenKnown(CNetResource* node);

    CNetResource* Node(const QModelIndex& index) const;
    QModelIndex IndexOf(const CNetResource* node) const;
    // The shown children of node (the root for null), in row order.
    const std::vector<CNetResource*>& Rows(const CNetResource* node) const;

    int StateImage(const CNetResource* node) const;
    // A click on the check box of node: toggles it and its descendants and
    // sets the images of its ancestors from their children.
    void ToggleCheck(CNetResource* node);

    // The item shown in bold (the network view's chosen share), or null.
    void SetBold(CNetResource* node);
    CNetResource* Bold() const { return m_pBold; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void SetState(CNetResource* node, int state);
    void SetSubtree(CNetResource* node, BOOL bChecked);
    int RowOf(const CNetResource* node) const;

    CNetResource* m_pRoot = nullptr;
    CNetResource* m_pBold = nullptr;
    bool m_bCheckBoxes = false;
    std::function<QIcon(int)> m_images;
    std::unordered_map<const CNetResource*, std::vector<CNetResource*>> m_rows;
    std::unordered_map<const CNetResource*, int> m_rowOf;
    std::unordered_map<const CNetResource*, int> m_state;
};
