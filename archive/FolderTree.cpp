/*
 * Turns the archive's flat folder paths into linked nodes and keeps them in step with later edits.
 * Build creates everything from scratch; Update builds a second tree and merges the differences
 * into this one, so nodes that remain keep their addresses. Nodes live in a deque, enter the tree
 * through Level, and return to spare_ through Free. Each parent's byName_ has keys that view its
 * children's name_ strings, so a name's length or storage must not change while its key exists.
 */
#include "archive/FolderTree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "archive/Archive.h"
#include "archive/NameRules.h"

namespace varnex {
namespace {

// Calls `level(name, last)` for each '\'-separated level of `path`. An empty level is a level
// of its own, so a damaged name keeps its shape and stays reachable.
template <typename Fn>
void ForEachLevel(std::string_view path, Fn level) {
    // "a\b" gives "a" and then "b" as the last level; "a\\b" has an empty level between them, and
    // an empty path gives one empty level.
    size_t start = 0;
    for (;;) {
        size_t end = path.find('\\', start);
        bool last = end == std::string_view::npos;
        level(path.substr(start, last ? std::string_view::npos : end - start), last);
        if (last) return;
        start = end + 1;
    }
}

std::string_view NameOf(const FolderEntry* folder) {
    return folder->Name();
}

}  // namespace

const FolderNode* FolderNode::Child(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

std::string FolderNode::Path() const {
    // Parents are reached from the bottom up, so the levels are gathered first and joined in
    // reverse.
    std::vector<const FolderNode*> levels;
    for (const FolderNode* n = this; n && !n->IsRoot(); n = n->parent_) levels.push_back(n);
    std::string path;
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        // Testing path alone would lose a separator after an empty first level: levels "" and "a"
        // must give "\a".
        if (!path.empty() || it != levels.rbegin()) path.push_back('\\');
        path.append((*it)->name_);
    }
    return path;
}

FolderTree::FolderTree() = default;

FolderTree::FolderTree(const Archive& archive) {
    Build(archive);
}

void FolderTree::Build(const Archive& archive) {
    // The root is emptied before the nodes it points to, and spare_ goes along with nodes_ because
    // it points into it. Node pointers obtained before Build are invalid afterwards.
    root_.entries_.clear();
    root_.children_.clear();
    root_.byName_.clear();
    nodes_.clear();
    spare_.clear();
    byEntry_.clear();
    byEntry_.reserve(archive.FolderCount());
    // The nodes hand out records for edits made through the archive the caller holds.
    for (const FolderEntry* constEntry : archive.Folders()) {
        auto* entry = const_cast<FolderEntry*>(constEntry);
        FolderNode* node = &root_;
        ForEachLevel(NameOf(entry), [&](std::string_view level, bool last) {
            // "maps\old\deep" creates "maps" and "maps\old" as implied nodes; a later record for
            // "maps\old" lands on the node already there.
            node = Level(node, level);
            if (!last) return;
            // The record's own spelling names its level; an implied spelling gives way to it.
            // Folded-equal names have one length, so the keys viewing them stay valid.
            if (node->entries_.empty()) node->name_.replace(0, level.size(), level);
            node->entries_.push_back(entry);
        });
        byEntry_.emplace(entry, node);
    }
    // Level just appends children, so the order is made once, when all records are in.
    SortChildren(root_);
}

FolderNode* FolderTree::Level(FolderNode* parent, std::string_view name) {
    auto it = parent->byName_.find(name);
    if (it != parent->byName_.end()) return it->second;
    // Reuses a node that Free has emptied, if there is one; emplace_back on a deque leaves
    // existing nodes where they are.
    FolderNode& node = spare_.empty() ? nodes_.emplace_back() : *spare_.back();
    if (!spare_.empty()) spare_.pop_back();
    // The name must be set before the emplace below, whose key views this string rather than a
    // copy.
    node.name_.assign(name);
    node.parent_ = parent;
    parent->children_.push_back(&node);
    parent->byName_.emplace(node.name_, &node);
    return &node;
}

void FolderTree::SortChildren(FolderNode& root) {
    // Iterative, so a deep chain of levels cannot exhaust the stack.
    std::vector<FolderNode*> pending{&root};
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        std::sort(node->children_.begin(), node->children_.end(),
                  [](const FolderNode* a, const FolderNode* b) {
                      return CompareNames(a->name_.c_str(), b->name_.c_str()) < 0;
                  });
        for (const FolderNode* child : node->children_) {
            if (!child->children_.empty()) pending.push_back(const_cast<FolderNode*>(child));
        }
    }
}

void FolderTree::Update(const Archive& archive, FolderTreeObserver& observer) {
    // This tree dies when Update returns, so Merge copies names and record pointers from it but
    // keeps none of its nodes.
    const FolderTree fresh(archive);
    Merge(root_, fresh.root_, observer);
    // Runs after the observer's calls, so during them NodeOf still answers from the old index.
    IndexEntries();
}

// Works from the top down: the node itself, then children that are gone, then children that stay
// or are new. Changed is therefore reported while the node still has its old children.
void FolderTree::Merge(FolderNode& mine, const FolderNode& theirs, FolderTreeObserver& observer) {
    // Folded-equal names have one length: the parent's key viewing this name stays valid.
    const bool changed = mine.entries_ != theirs.entries_ || mine.name_ != theirs.name_;
    mine.name_.replace(0, mine.name_.size(), theirs.name_);
    mine.entries_ = theirs.entries_;
    if (changed && !mine.IsRoot()) observer.Changed(mine);
    // After an erase the next child moves into position i, so i advances just past a child that
    // stays.
    for (size_t i = 0; i < mine.children_.size();) {
        auto* child = const_cast<FolderNode*>(mine.children_[i]);
        if (theirs.Child(child->name_) != nullptr) {
            ++i;
            continue;
        }
        // The observer hears first, while the child is whole. It must drop its pointers to that
        // subtree now, since the nodes may soon be reused for other levels.
        observer.Removing(mine, *child);
        // The key views the child's name, so it must go before Free clears that name.
        mine.byName_.erase(child->name_);
        mine.children_.erase(mine.children_.begin() + std::ptrdiff_t(i));
        Free(child);
    }
    for (const FolderNode* child : theirs.children_) {
        auto it = mine.byName_.find(child->name_);
        if (it != mine.byName_.end()) {
            Merge(*it->second, *child, observer);
        } else {
            // Copy has finished the whole subtree before the observer is called, once for its top
            // node and not for each level below.
            observer.Added(mine, *Copy(mine, *child));
        }
    }
}

// A copy of `theirs` with every level below it, put into `parent` at its sorted place.
FolderNode* FolderTree::Copy(FolderNode& parent, const FolderNode& theirs) {
    // Merge found no child of this name, so Level makes a new node here.
    FolderNode* made = Level(&parent, theirs.name_);
    made->entries_ = theirs.entries_;
    parent.children_.pop_back();  // Level appended it; it goes where the order wants it
    // The search needs a sorted range, which is why the new node was taken off the end first.
    const auto at =
        std::lower_bound(parent.children_.begin(), parent.children_.end(), made,
                         [](const FolderNode* a, const FolderNode* b) {
                             return CompareNames(a->name_.c_str(), b->name_.c_str()) < 0;
                         });
    parent.children_.insert(at, made);
    for (const FolderNode* child : theirs.children_) Copy(*made, *child);
    return made;
}

void FolderTree::Free(FolderNode* node) {
    std::vector<FolderNode*> pending{node};
    while (!pending.empty()) {
        FolderNode* gone = pending.back();
        pending.pop_back();
        // Children are queued before the list is cleared. Parents are emptied before their
        // children, so no byName_ key outlives the name it views.
        for (const FolderNode* child : gone->children_)
            pending.push_back(const_cast<FolderNode*>(child));
        gone->name_.clear();
        gone->parent_ = nullptr;
        gone->entries_.clear();
        gone->children_.clear();
        gone->byName_.clear();
        // The node stays in nodes_ and is just marked as reusable; Size subtracts it.
        spare_.push_back(gone);
    }
}

// Rebuilds the whole index, which also drops records that left the archive and nodes that were
// freed.
void FolderTree::IndexEntries() {
    byEntry_.clear();
    std::vector<FolderNode*> pending{&root_};
    while (!pending.empty()) {
        FolderNode* node = pending.back();
        pending.pop_back();
        for (FolderEntry* entry : node->entries_) byEntry_.emplace(entry, node);
        for (const FolderNode* child : node->children_)
            pending.push_back(const_cast<FolderNode*>(child));
    }
}

const FolderNode* FolderTree::Find(std::string_view path) const {
    const FolderNode* node = &root_;
    // Needed because ForEachLevel would look for a child with an empty name.
    if (path.empty()) return node;
    ForEachLevel(path, [&](std::string_view level, bool) {
        // Once a level is missing, node stays null and the remaining levels are passed over.
        if (node) node = node->Child(level);
    });
    return node;
}

const FolderNode* FolderTree::NodeOf(const FolderEntry* folder) const {
    auto it = byEntry_.find(folder);
    return it == byEntry_.end() ? nullptr : it->second;
}

bool IsFolderOrBelow(std::string_view name, std::string_view folder) {
    // An empty folder matches nothing, so the root can't be used here to mean every folder.
    if (folder.empty() || name.size() < folder.size()) return false;
    // For folder "maps\new", of 8 characters, name[8] is '\' in "maps\new\x" but 'e' in
    // "maps\newer", which is refused.
    if (name.size() > folder.size() && name[folder.size()] != '\\') return false;
    return NamesEqualFolded(name.substr(0, folder.size()), folder);
}

std::vector<FolderEntry*> FoldersAtOrBelow(const Archive& archive, std::string_view path) {
    std::vector<FolderEntry*> tree;
    // Scans the flat records, so no FolderTree is needed and records differing just in case are
    // all found.
    for (const FolderEntry* entry : archive.Folders()) {
        if (IsFolderOrBelow(NameOf(entry), path)) tree.push_back(const_cast<FolderEntry*>(entry));
    }
    return tree;
}

}  // namespace varnex
