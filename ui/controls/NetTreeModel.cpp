// SPDX-License-Identifier: Apache-2.0
#include "ui/controls/NetTreeModel.h"

#include <QCoreApplication>
#include <QFont>

#include <algorithm>

namespace {

// Answers Qt's item-model queries from three maps over the node tree: the shown children of each
// parent, each node's row, and its check image. InsertChildren is where rows are added, keeping
// the first two maps in step, and SetRoot clears all three. An index carries its node as internal
// pointer, so index and parent convert between nodes and rows by map lookup. Check changes pass
// from setData through ToggleCheck, down to the descendants and then up the ancestors. The nodes
// belong to the caller and must outlive their rows here.
const std::vector<CNetResource*> kNoRows;

} // namespace

CNetTreeModel::CNetTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

CNetTreeModel::~CNetTreeModel() = default;

void CNetTreeModel::SetRoot(CNetResource* root)
{
    beginResetModel();
    m_pRoot = root;
    m_pBold = nullptr;
    m_rows.clear();
    m_rowOf.clear();
    m_state.clear();
    endResetModel();
    // Waits until the reset has ended, because row insertions may not be nested inside a model
    // reset. Only the root's direct children get rows here.
    if (root && !root->GetChildren().empty())
        InsertChildren(root, 0);
}

CNetResource* CNetTreeModel::Node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<CNetResource*>(index.internalPointer()) : nullptr;
}

const std::vector<CNetResource*>& CNetTreeModel::Rows(const CNetResource* node) const
{
    auto it = m_rows.find(node ? node : m_pRoot);
    // A node without an entry yields the shared empty list, so a lookup never adds to the map.
    return it == m_rows.end() ? kNoRows : it->second;
}

int CNetTreeModel::RowOf(const CNetResource* node) const
{
    auto it = m_rowOf.find(node);
    return it == m_rowOf.end() ? -1 : it->second;
}

QModelIndex CNetTreeModel::IndexOf(const CNetResource* node) const
{
    // The root has no row of its own; Qt stands for it with the invalid index. Nodes that were
    // never given a row get the same answer.
    if (!node || node == m_pRoot)
        return {};
    const int row = RowOf(node);
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<CNetResource*>(node));
}

void CNetTreeModel::InsertChildren(CNetResource* node, std::size_t first)
{
    if (!node)
        node = m_pRoot;
    const auto& children = node->GetChildren();
    std::vector<CNetResource*>& rows = m_rows[node];
    const QModelIndex parentIndex = IndexOf(node);
    const bool topLevel = node == m_pRoot;
    // Byte order of the texts; a new item goes after equal ones.
    auto before = [](const std::string& text, const CNetResource* other) {
        // Used with upper_bound, this finds the first row whose text is greater: "B" put into "A",
        // "B", "C" lands in row 2, after the equal one.
        return text < other->DisplayText();
    };
    for (std::size_t i = first; i < children.size(); ++i) {
        CNetResource* child = children[i].get();
        if (!child->IsShown())
            continue;
        // Top-level nodes start unchecked; deeper ones take the parent's own flag, not its image,
        // so children that arrive after a check are checked too.
        child->m_bChecked = topLevel ? FALSE : node->m_bChecked;
        m_state[child] = child->m_bChecked ? STATE_CHECKED : STATE_UNCHECKED;
        const std::string text = child->DisplayText();
        auto at = std::upper_bound(rows.begin(), rows.end(), text, before);
        const int row = static_cast<int>(at - rows.begin());
        // The view must be told before the list changes, and rows and m_rowOf must agree again
        // before endInsertRows, since views query the model from that signal.
        beginInsertRows(parentIndex, row, row);
        rows.insert(at, child);
        // Every row from the insertion point on has moved down by one, so its stored number is
        // renewed.
        for (std::size_t r = static_cast<std::size_t>(row); r < rows.size(); ++r)
            m_rowOf[rows[r]] = static_cast<int>(r);
        endInsertRows();
    }
    // Runs even when no child was shown, as the expand button may then have to go.
    ChildrenKnown(node);
}

void CNetTreeModel::ChildrenKnown(CNetResource* node)
{
    if (!node || node == m_pRoot)
        return;
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return;
    // The view asks hasChildren again on a layout change.
    if (Rows(node).empty()) {
        emit layoutAboutToBeChanged({index.parent()});
        emit layoutChanged({index.parent()});
    }
    emit dataChanged(index, index);
}

int CNetTreeModel::StateImage(const CNetResource* node) const
{
    auto it = m_state.find(node);
    return it == m_state.end() ? STATE_UNCHECKED : it->second;
}

void CNetTreeModel::SetState(CNetResource* node, int state)
{
    // A node not seen before gets 0 here, which equals no state image, so its first state is
    // always stored and announced.
    int& current = m_state[node];
    if (current == state)
        return;
    current = state;
    const QModelIndex index = IndexOf(node);
    if (index.isValid())
        emit dataChanged(index, index, {Qt::CheckStateRole});
}

void CNetTreeModel::SetSubtree(CNetResource* node, BOOL bChecked)
{
    // Covers rows only; nodes without one keep their flags, and children inserted later take
    // theirs from the parent.
    for (CNetResource* child : Rows(node)) {
        child->m_bChecked = bChecked;
        SetState(child, bChecked ? STATE_CHECKED : STATE_UNCHECKED);
        SetSubtree(child, bChecked);
    }
}

void CNetTreeModel::ToggleCheck(CNetResource* node)
{
    if (!node || node == m_pRoot)
        return;
    // Flips the node's own flag, not its image. A partly checked node whose flag is FALSE
    // therefore becomes checked with all its rows, and one whose flag is TRUE becomes unchecked.
    node->m_bChecked = !node->m_bChecked;
    SetState(node, node->m_bChecked ? STATE_CHECKED : STATE_UNCHECKED);
    SetSubtree(node, node->m_bChecked);
    // Ancestors show what their children show; their own flags stay.
    for (CNetResource* up = node->Parent(); up && up != m_pRoot; up = up->Parent()) {
        bool any = false, all = true, none = true;
        for (CNetResource* child : Rows(up)) {
            const int s = StateImage(child);
            any = true;
            if (s != STATE_CHECKED)
                all = false;
            if (s != STATE_UNCHECKED)
                none = false;
        }
        // With children checked, unchecked, unchecked, both all and none are false and the parent
        // shows partial. A partial child clears both as well, so partial spreads upwards.
        SetState(up, !any || none ? STATE_UNCHECKED : all ? STATE_CHECKED : STATE_PARTIAL);
    }
}

void CNetTreeModel::SetBold(CNetResource* node)
{
    CNetResource* old = m_pBold;
    // Set before the signals, so that a view asking for the font of the old or the new item gets
    // the new answer. Either of the two may be null and is then skipped.
    m_pBold = node;
    for (CNetResource* n : {old, node}) {
        const QModelIndex index = IndexOf(n);
        if (index.isValid())
            emit dataChanged(index, index, {Qt::FontRole});
    }
}

QModelIndex CNetTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto& rows = Rows(parent.isValid() ? Node(parent) : m_pRoot);
    if (static_cast<std::size_t>(row) >= rows.size())
        return {};
    return createIndex(row, 0, rows[static_cast<std::size_t>(row)]);
}

QModelIndex CNetTreeModel::parent(const QModelIndex& child) const
{
    CNetResource* node = Node(child);
    if (!node)
        return {};
    // For a top-level node the parent is the root, which gives the invalid index Qt expects.
    return IndexOf(node->Parent());
}

int CNetTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(Rows(parent.isValid() ? Node(parent) : m_pRoot).size());
}

int CNetTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool CNetTreeModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !Rows(m_pRoot).empty();
    const CNetResource* node = Node(parent);
    // Printers are leaves, whether or not they were enumerated.
    if (node->IsSharedPrinter())
        return false;
    // Every other node shows an expand button until its children are known.
    return !node->IsEnumerated() || !Rows(node).empty();
}

QVariant CNetTreeModel::data(const QModelIndex& index, int role) const
{
    const CNetResource* node = Node(index);
    if (!node)
        return {};
    switch (role) {
    // The platform layer's own names and comments are marked in the
    // "NetResource" context; names from the network pass unchanged.
    case Qt::DisplayRole:
        return QCoreApplication::translate("NetResource", node->DisplayText().c_str());
    case Qt::DecorationRole:
        return m_images ? QVariant(m_images(node->ImageIndex())) : QVariant();
    case Qt::ToolTipRole:
        return node->lpComment
                   ? QVariant(QCoreApplication::translate("NetResource", node->lpComment->c_str()))
                   : QVariant();
    case Qt::CheckStateRole:
        if (!m_bCheckBoxes)
            return {};
        switch (StateImage(node)) {
        case STATE_CHECKED:
            return Qt::Checked;
        case STATE_PARTIAL:
            return Qt::PartiallyChecked;
        default:
            return Qt::Unchecked;
        }
    case Qt::FontRole:
        if (node == m_pBold) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

bool CNetTreeModel::setData(const QModelIndex& index, const QVariant&, int role)
{
    if (role != Qt::CheckStateRole || !m_bCheckBoxes || !Node(index))
        return false;
    // The value passed in is ignored: each accepted call toggles, so setting Checked on a checked
    // node unchecks it.
    ToggleCheck(Node(index));
    return true;
}

Qt::ItemFlags CNetTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_bCheckBoxes)
        f |= Qt::ItemIsUserCheckable;
    // Follows hasChildren, so a node that was not enumerated yet keeps its chance to expand while
    // rowCount is still 0.
    if (!hasChildren(index))
        f |= Qt::ItemNeverHasChildren;
    return f;
}
