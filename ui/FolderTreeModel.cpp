/*
 * Presents the engine's folder tree as a Qt item model through a side table, m_items, which holds
 * a node's row, text and children in shown order. Rebuild fills the table inside one model reset;
 * Update passes the model to the engine's tree as its observer, and Removing, Added and Changed
 * then patch the table under the matching Qt notifications. A node's address doubles as its
 * index's internal pointer, but rows and child lists are read from the table, so they change in
 * step with the begin and end calls. Renames and drags are passed on to handlers set from outside.
 */
#include "ui/FolderTreeModel.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/NameText.h"
#include "archive/Archive.h"
#include "archive/NameMatch.h"
#include "ui/Artwork.h"

namespace {

// Bundled artwork when there is some, else the style's own picture.
QIcon ArtOr(const char* name, QStyle::StandardPixmap standard) {
    const QIcon art = ArtIcon(QStringLiteral("folders/%1.svg").arg(QLatin1String(name)));
    if (!art.isNull()) return art;
    return QApplication::style()->standardIcon(standard);
}

const QIcon& RootIcon() {
    // Made on the first call, not at program start, because the style can only be asked once a
    // QApplication exists.
    static const QIcon icon = ArtOr("root", QStyle::SP_ComputerIcon);
    return icon;
}

// A closed folder, open while selected.
const QIcon& FolderIcon() {
    static const QIcon icon = [] {
        const QIcon closed = ArtOr("closed", QStyle::SP_DirClosedIcon);
        const QIcon open = ArtOr("open", QStyle::SP_DirOpenIcon);
        QIcon both;
        // The open picture is stored under the Selected mode, which item views ask for when they
        // paint a selected row, so nothing here has to follow the selection.
        for (const int size : {16, 32}) {
            both.addPixmap(closed.pixmap(size), QIcon::Normal);
            both.addPixmap(open.pixmap(size), QIcon::Selected);
        }
        return both;
    }();
    return icon;
}

// The order people read: numbers by their value, case ignored; the bytes break ties.
bool ShownBefore(const std::string& keyA, const varnex::FolderNode* a, const std::string& keyB,
                 const varnex::FolderNode* b) {
    // Names that differ only in case, such as "Docs" and "docs", have equal keys; the byte
    // comparison then puts "Docs" first. This keeps the order strict, so the sort in AddItems and
    // the search in Added agree.
    if (const int order = keyA.compare(keyB); order != 0) return order < 0;
    return a->Name() < b->Name();
}

}  // namespace

CFolderTreeModel::CFolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    // Starting with an empty tree keeps m_tree non-null from here on; Tree(), index() and Update()
    // dereference it without a check.
    Rebuild(nullptr);
}

void CFolderTreeModel::Rebuild(const varnex::Archive* archive) {
    // The assignment to m_tree frees the old nodes, whose addresses sit in indexes that views may
    // hold; the reset makes them let go of those.
    beginResetModel();
    m_dropTarget = nullptr;  // its node goes with the old tree
    m_tree = archive != nullptr ? std::make_unique<varnex::FolderTree>(*archive)
                                : std::make_unique<varnex::FolderTree>();
    m_items.clear();
    m_items.reserve(m_tree->Size() + 1);
    m_items.emplace(&m_tree->Root(), Item{0, QStringLiteral("[Root]"), {}});
    AddItems(&m_tree->Root());
    endResetModel();
}

// `top` must have its item already, since the end of the loop only fills in its child list. An
// explicit stack instead of recursion keeps the call depth flat however deep the folders go.
void CFolderTreeModel::AddItems(const varnex::FolderNode* top) {
    std::vector<const varnex::FolderNode*> pending{top};
    std::vector<std::pair<std::string, const varnex::FolderNode*>> keyed;
    while (!pending.empty()) {
        const varnex::FolderNode* node = pending.back();
        pending.pop_back();
        // The engine orders levels by their bytes; people read numbers by their value.
        keyed.clear();
        // Keys are made once per child here, not once per comparison in the sort.
        for (const varnex::FolderNode* child : node->Children()) {
            keyed.emplace_back(varnex::NaturalKey(child->Name()), child);
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return ShownBefore(a.first, a.second, b.first, b.second);
        });
        std::vector<const varnex::FolderNode*> children;
        children.reserve(keyed.size());
        int row = 0;
        for (const auto& [key, child] : keyed) {
            children.push_back(child);
            // Rows are counted in sorted order, so an item's row equals its place in `children`,
            // which index() and IndexOf() rely on. A folder without children is not pushed: its
            // item already has an empty list.
            m_items.emplace(child, Item{row++, NameText(child->Name()), {}});
            if (!child->Children().empty()) pending.push_back(child);
        }
        m_items[node].children = std::move(children);
    }
}

void CFolderTreeModel::Update(const varnex::Archive& archive) {
    m_tree->Update(archive, *this);
}

// Writes the positions back into the items after the list has shifted; rows before `from` have not
// moved. With b erased from [a, b, c], `from` is 1 and c goes from row 2 to row 1.
void CFolderTreeModel::Renumber(std::vector<const varnex::FolderNode*>& children, size_t from) {
    for (size_t row = from; row < children.size(); ++row) m_items[children[row]].row = int(row);
}

void CFolderTreeModel::DropItems(const varnex::FolderNode* top) {
    std::vector<const varnex::FolderNode*> pending{top};
    while (!pending.empty()) {
        const varnex::FolderNode* node = pending.back();
        pending.pop_back();
        // A mark left behind could show up on a later node that happens to get the same address.
        if (node == m_dropTarget) m_dropTarget = nullptr;
        const auto it = m_items.find(node);
        if (it == m_items.end()) continue;
        // The children are queued before the erase, which destroys the list that names them.
        pending.insert(pending.end(), it->second.children.begin(), it->second.children.end());
        m_items.erase(it);
    }
}

void CFolderTreeModel::Removing(const varnex::FolderNode& parent, const varnex::FolderNode& child) {
    const auto it = m_items.find(&child);
    if (it == m_items.end()) return;
    const int row = it->second.row;
    // Qt needs the announcement while the table still shows the old rows, and the table must be
    // finished before endRemoveRows, after which views read it again.
    beginRemoveRows(IndexOf(&parent), row, row);
    std::vector<const varnex::FolderNode*>& siblings = m_items[&parent].children;
    siblings.erase(siblings.begin() + row);
    Renumber(siblings, size_t(row));
    DropItems(&child);
    endRemoveRows();
}

void CFolderTreeModel::Added(const varnex::FolderNode& parent, const varnex::FolderNode& child) {
    std::vector<const varnex::FolderNode*>& siblings = m_items[&parent].children;
    const std::string key = varnex::NaturalKey(child.Name());
    // The binary search relies on the siblings being in ShownBefore order already. For a new "f3"
    // between "f2" and "f10", "f2" comes before it and "f10" does not, so it gets row 1.
    const auto at = std::partition_point(
        siblings.begin(), siblings.end(), [&](const varnex::FolderNode* sibling) {
            return ShownBefore(varnex::NaturalKey(sibling->Name()), sibling, key, &child);
        });
    const int row = static_cast<int>(at - siblings.begin());
    beginInsertRows(IndexOf(&parent), row, row);
    siblings.insert(at, &child);
    m_items.emplace(&child, Item{row, NameText(child.Name()), {}});
    Renumber(m_items[&parent].children, size_t(row));
    // A folder can arrive with levels below it. Their items are made within the same insertion, so
    // the one row announced brings its whole branch.
    AddItems(&child);
    endInsertRows();
}

void CFolderTreeModel::Changed(const varnex::FolderNode& node) {
    const auto it = m_items.find(&node);
    if (it == m_items.end()) return;
    // data() hands out the stored text, so it is remade before dataChanged sends the views to read
    // it.
    it->second.text = NameText(node.Name());
    const QModelIndex index = IndexOf(&node);
    emit dataChanged(index, index);
}

const varnex::FolderNode* CFolderTreeModel::NodeAt(const QModelIndex& index) const {
    // The cast holds because both places that create indexes, index() and IndexOf(), store a
    // node's address.
    return index.isValid() ? static_cast<const varnex::FolderNode*>(index.internalPointer())
                           : nullptr;
}

QModelIndex CFolderTreeModel::IndexOf(const varnex::FolderNode* node) const {
    const auto it = m_items.find(node);
    if (it == m_items.end()) return {};
    return createIndex(it->second.row, 0, const_cast<varnex::FolderNode*>(node));
}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The invalid index stands for the level above "[Root]", which has row 0 and no other;
    // parent() and rowCount() follow the same rule.
    if (!parent.isValid()) {
        return row == 0 ? createIndex(0, 0, const_cast<varnex::FolderNode*>(&m_tree->Root()))
                        : QModelIndex();
    }
    const auto& children = ChildrenOf(NodeAt(parent));
    if (row >= static_cast<int>(children.size())) return {};
    return createIndex(row, 0, const_cast<varnex::FolderNode*>(children[row]));
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& index) const {
    const varnex::FolderNode* node = NodeAt(index);
    if (node == nullptr || node->IsRoot()) return {};
    return IndexOf(node->Parent());
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    if (parent.column() != 0) return 0;
    // The items, not the engine's tree: between a begin and an end of a change they still
    // show the rows as they were.
    return static_cast<int>(ChildrenOf(NodeAt(parent)).size());
}

const std::vector<const varnex::FolderNode*>& CFolderTreeModel::ChildrenOf(
    const varnex::FolderNode* node) const {
    // Gives callers a valid reference to an empty list when the node has no item.
    static const std::vector<const varnex::FolderNode*> none;
    const auto it = m_items.find(node);
    return it != m_items.end() ? it->second.children : none;
}

int CFolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    const varnex::FolderNode* node = NodeAt(index);
    if (node == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: {
            const auto it = m_items.find(node);
            return it != m_items.end() ? QVariant(it->second.text) : QVariant();
        }
        case Qt::DecorationRole:
            return node->IsRoot() ? RootIcon() : FolderIcon();
        case Qt::BackgroundRole:
            if (node != m_dropTarget) return {};
            return QApplication::palette().color(QPalette::Highlight).lighter(160);
        default:
            return {};
    }
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    const varnex::FolderNode* node = NodeAt(index);
    if (node != nullptr && !node->IsRoot()) flags |= Qt::ItemIsEditable;
    if (node != nullptr && !node->IsRoot() && m_drag) flags |= Qt::ItemIsDragEnabled;
    return flags;
}

void CFolderTreeModel::SetDropTarget(const varnex::FolderNode* node) {
    if (node == m_dropTarget) return;
    const varnex::FolderNode* old = m_dropTarget;
    m_dropTarget = node;
    // Both the item losing the mark and the one gaining it are repainted; either is null when a
    // drag begins or ends. m_dropTarget is set before, as data() compares against it.
    for (const varnex::FolderNode* changed : {old, node}) {
        if (changed == nullptr) continue;
        const QModelIndex index = IndexOf(changed);
        emit dataChanged(index, index, {Qt::BackgroundRole});
    }
}

QStringList CFolderTreeModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* CFolderTreeModel::mimeData(const QModelIndexList& indexes) const {
    const varnex::FolderNode* node = indexes.isEmpty() ? nullptr : NodeAt(indexes.front());
    // The caller takes ownership of the result; on null the view starts no drag.
    return node != nullptr && !node->IsRoot() && m_drag ? m_drag(node) : nullptr;
}

Qt::DropActions CFolderTreeModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

bool CFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const varnex::FolderNode* node = NodeAt(index);
    if (role != Qt::EditRole || node == nullptr || node->IsRoot() || !m_rename) return false;
    // The item is left as it is here: the new text arrives with a later Rebuild or Update.
    return m_rename(node, value.toString());
}
