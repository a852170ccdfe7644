#pragma once
// Folders as a tree. The archive keeps each folder as one flat path ("maps\old\deep"); a level
// such as "maps\old" may have no record of its own and is then implied by the deeper ones.
// Membership goes level by level: "maps\newer" is not below "maps\new".
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/ArchiveEdits.h"  // the folder tree's edits, declared there
#include "archive/NameIndex.h"

namespace varnex {

class Archive;
class FolderEntry;

/// One level of the folder tree: the root, a level with a folder record, or an implied level.
class FolderNode {
  public:
    /// The level's own name as stored (no separator); empty for the root.
    [[nodiscard]] std::string_view Name() const { return name_; }
    /// The folder record of this level, or none for an implied level and for the root.
    [[nodiscard]] FolderEntry* Entry() const { return entries_.empty() ? nullptr : entries_[0]; }
    /// Every record whose path is this level's (case ignored), in list order; Entry() first.
    [[nodiscard]] const std::vector<FolderEntry*>& Entries() const { return entries_; }
    /// The level above, or none for the root.
    [[nodiscard]] const FolderNode* Parent() const { return parent_; }
    /// The levels below, sorted by CompareNames.
    [[nodiscard]] const std::vector<const FolderNode*>& Children() const { return children_; }
    /// The level below named `name` (ASCII case folded), or none.
    [[nodiscard]] const FolderNode* Child(std::string_view name) const;
    /// The whole path below the root, levels joined by '\'; empty for the root.
    [[nodiscard]] std::string Path() const;
    /// True for the root, which stands for the files without a folder.
    [[nodiscard]] bool IsRoot() const { return parent_ == nullptr; }
    /// True for a level below the root without a record of its own.
    [[nodiscard]] bool IsImplied() const { return parent_ && entries_.empty(); }

  private:
    friend class FolderTree;

    std::string name_;
    FolderNode* parent_ = nullptr;
    std::vector<FolderEntry*> entries_;
    std::vector<const FolderNode*> children_;
    // Keys view the children's own names.
    std::unordered_map<std::string_view, FolderNode*, FoldedHash, FoldedEqual> byName_;
};

/// Told of each change FolderTree::Update makes to the tree, as it makes it.
class FolderTreeObserver {
  public:
    virtual ~FolderTreeObserver() = default;
    /// `child`, with every level below it, is about to leave `parent`.
    virtual void Removing(const FolderNode& parent, const FolderNode& child) = 0;
    /// `child`, with every level below it, was added to `parent`.
    virtual void Added(const FolderNode& parent, const FolderNode& child) = 0;
    /// `node` is spelled otherwise or carries other records now.
    virtual void Changed(const FolderNode& node) = 0;
};

/// The folders of an archive as a tree, built from the flat records at one moment. It keeps
/// plain pointers to the records: update or rebuild it after the archive's folders change.
///
/// Levels are matched ignoring ASCII case, as the game looks names up, so records whose paths
/// differ only in case share one node. A node carries every such record; Entry() is the first
/// in list order, the one Archive::FindFolder finds. A level with a record is named as that
/// record spells its last level; an implied level as the first record through it spells it.
class FolderTree {
  public:
    /// A tree with only the root.
    FolderTree();
    /// The tree of the archive's folder records.
    explicit FolderTree(const Archive& archive);
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;

    /// Builds the tree anew from the archive's folder records.
    void Build(const Archive& archive);
    /// Makes the tree that of the archive's folder records now, changing only the levels that
    /// differ: every other node keeps its address. `observer` hears of each change.
    void Update(const Archive& archive, FolderTreeObserver& observer);
    /// The root: the archive's top level, parent of every first level.
    [[nodiscard]] const FolderNode& Root() const { return root_; }
    /// The node at `path` ('\'-separated, case ignored), the root for an empty path, or none.
    [[nodiscard]] const FolderNode* Find(std::string_view path) const;
    /// The node that carries `folder`, or none when it is not in the tree.
    [[nodiscard]] const FolderNode* NodeOf(const FolderEntry* folder) const;
    /// Number of nodes below the root.
    [[nodiscard]] size_t Size() const { return nodes_.size() - spare_.size(); }

  private:
    FolderNode* Level(FolderNode* parent, std::string_view name);
    static void SortChildren(FolderNode& node);
    void Merge(FolderNode& mine, const FolderNode& theirs, FolderTreeObserver& observer);
    FolderNode* Copy(FolderNode& parent, const FolderNode& theirs);
    void Free(FolderNode* node);
    void IndexEntries();

    FolderNode root_;
    std::deque<FolderNode> nodes_;    // stable addresses
    std::vector<FolderNode*> spare_;  // nodes an update took out, for reuse
    std::unordered_map<const FolderEntry*, FolderNode*> byEntry_;
};

/// True when folder path `name` is `folder` itself or lies below it (ASCII case folded).
[[nodiscard]] bool IsFolderOrBelow(std::string_view name, std::string_view folder);
/// Every folder record at `path` or below it, in list order; empty when none.
[[nodiscard]] std::vector<FolderEntry*> FoldersAtOrBelow(const Archive& archive,
                                                         std::string_view path);
}  // namespace varnex
