#pragma once
// The folder tree's items: "[Root]" as the one top item and below it the levels of the
// engine's folder tree, every level in natural order with case ignored ("f2" before "f10"),
// as people read them. Another archive remakes the items in one reset; an edit inserts, removes
// and changes only the items of the levels it touched, so the others keep their indexes.
// Texts are made with the items, so data() only hands out shared copies.
#include <QAbstractItemModel>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/FolderTree.h"

class CFolderTreeModel : public QAbstractItemModel, private varnex::FolderTreeObserver {
    Q_OBJECT
  public:
    /// Asked when a label was edited: renames the item's folder; false keeps the old label.
    using RenameFn = std::function<bool(const varnex::FolderNode* node, const QString& text)>;
    /// Makes what a drag of a folder item carries.
    using DragFn = std::function<QMimeData*(const varnex::FolderNode* node)>;

    explicit CFolderTreeModel(QObject* parent = nullptr);

    /// Remakes every item from the archive's folders (none: "[Root]" alone).
    void Rebuild(const varnex::Archive* archive);
    /// Brings the items in line with the archive's folders after an edit, touching only the
    /// levels that changed.
    void Update(const varnex::Archive& archive);
    /// Sets what an edit of a label calls.
    void SetRenameHandler(RenameFn handler) { m_rename = std::move(handler); }
    /// Marks the item a drag would drop onto (none: no item).
    void SetDropTarget(const varnex::FolderNode* node);
    /// Lets folder items ("[Root]" not) be dragged, carrying what `handler` makes.
    void SetDragHandler(DragFn handler) { m_drag = std::move(handler); }

    /// The tree the items show.
    [[nodiscard]] const varnex::FolderTree& Tree() const { return *m_tree; }
    /// The node of `index`, or none.
    [[nodiscard]] const varnex::FolderNode* NodeAt(const QModelIndex& index) const;
    /// The item of `node` ("[Root]" for the tree's root).
    [[nodiscard]] QModelIndex IndexOf(const varnex::FolderNode* node) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

  private:
    struct Item {
        int row;  // among its parent's children
        QString text;
        std::vector<const varnex::FolderNode*> children;  // in the order shown
    };

    [[nodiscard]] const std::vector<const varnex::FolderNode*>& ChildrenOf(
        const varnex::FolderNode* node) const;
    // Makes the items of `node`'s children and of every level below them.
    void AddItems(const varnex::FolderNode* node);
    void DropItems(const varnex::FolderNode* node);
    void Renumber(std::vector<const varnex::FolderNode*>& children, size_t from);
    void Removing(const varnex::FolderNode& parent, const varnex::FolderNode& child) override;
    void Added(const varnex::FolderNode& parent, const varnex::FolderNode& child) override;
    void Changed(const varnex::FolderNode& node) override;

    std::unique_ptr<varnex::FolderTree> m_tree;
    std::unordered_map<const varnex::FolderNode*, Item> m_items;
    RenameFn m_rename;
    DragFn m_drag;
    const varnex::FolderNode* m_dropTarget = nullptr;
};
