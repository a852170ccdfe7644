#pragma once
// The Archive's lasting name index: folders by path and files by (folder, name), with ASCII case
// folded. Keys are views of the records' own names, so a record is taken out of the index before
// its name changes or it is freed, and put back after. Several records may share a key; the one
// nearest the list's head is the one a look-up finds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "archive/Entries.h"

namespace varnex {

/// Hash of a name with ASCII case folded, as NamesEqualFolded compares.
struct FoldedHash {
    size_t operator()(std::string_view name) const;
};
/// Equality of two names with ASCII case folded.
struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const;
};

class NameIndex {
  public:
    using FileMap = std::unordered_multimap<std::string_view, FileEntry*, FoldedHash, FoldedEqual>;

    /// True once Build ran and until Clear.
    [[nodiscard]] bool Built() const { return built_; }
    /// Indexes every record of both lists.
    void Build(FolderEntry* folders, FileEntry* files);
    /// Forgets everything; the index is not built.
    void Clear();

    /// The folder record named `name` nearest the head of `folders`, or none.
    [[nodiscard]] FolderEntry* FindFolder(std::string_view name, FolderEntry* folders) const;
    /// The file `name` in `folder` nearest the head of `files`, or none.
    [[nodiscard]] FileEntry* FindFile(std::string_view name, const FolderEntry* folder,
                                      FileEntry* files) const;
    /// The files of `folder` (none = root) in no particular order, or none when it has none.
    [[nodiscard]] const FileMap* FilesIn(const FolderEntry* folder) const;
    /// True when a folder record lies at `path` or below it.
    [[nodiscard]] bool HasFolderAtOrBelow(std::string_view path) const;
    /// True when a file stands at folder path `path` or at one of the levels above it.
    [[nodiscard]] bool HasFileOnLevels(std::string_view path) const;

    /// Indexes a record under its current name.
    void Add(FolderEntry* folder);
    /// Indexes a file under its current name and folder.
    void Add(FileEntry* file);
    /// Takes a record out of the index.
    void Remove(FolderEntry* folder);
    /// Takes a file out of the index.
    void Remove(FileEntry* file);
    /// Forgets the (emptied) file map of a folder that is going away.
    void DropFolderFiles(const FolderEntry* folder) { files_.erase(folder); }

  private:
    using FolderMap =
        std::unordered_multimap<std::string_view, FolderEntry*, FoldedHash, FoldedEqual>;

    void CountLevels(const FolderEntry* folder, int change);

    bool built_ = false;
    FolderMap folders_;
    std::unordered_map<const FolderEntry*, FileMap> files_;
    // Every folder path and each level above it, folded, with the number of records at or below.
    std::unordered_map<std::string, uint32_t> levels_;
};

}  // namespace varnex
