#pragma once
// Name look-ups for one import run. Archive::FindFile and Archive::FindFolder walk the whole
// list, which makes an import of thousands of files quadratic; during a run only the run itself
// changes the archive, so it keeps its own index, with the same rule (ASCII case folded, the
// first record in list order). It also remembers which disk object took each archive path in
// this run, since two of them under one name (the game ignores case) would lose one's data.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "archive/Archive.h"

namespace varnex {

class EntryIndex {
  public:
    /// The disk object that took an archive path in this run.
    struct Claim {
        std::string diskPath;
        uint64_t device = 0, inode = 0;
        bool folder = false;
    };

    /// Indexes the archive's records as they are now.
    explicit EntryIndex(const Archive& archive);

    /// The file `name` in `folder` (none = root), as Archive::FindFile finds it.
    [[nodiscard]] FileEntry* FindFile(const std::string& name, const FolderEntry* folder) const;
    /// The folder `name`, as Archive::FindFolder finds it.
    [[nodiscard]] FolderEntry* FindFolder(const std::string& name) const;
    /// Adds a folder just inserted at the head of the list.
    void Added(FolderEntry* folder);

    /// True when a folder stands at `path` or below it, so that a file `path` may clash.
    [[nodiscard]] bool HasFolderAt(const std::string& path) const;
    /// True when a file stands at `path` or at one of its levels, so that a folder may clash.
    [[nodiscard]] bool HasFileOnLevels(const std::string& path) const;

    /// Takes the archive path `path` for a disk object; returns the claim that took the same
    /// path (case folded) earlier in the run, or none when this one is the first.
    const Claim* ClaimPath(const std::string& path, Claim claim);

  private:
    static std::string FileKey(const char* name, const FolderEntry* folder);
    void AddLevels(const char* name);

    std::unordered_map<std::string, FileEntry*> files_;
    std::unordered_map<std::string, FolderEntry*> folders_;
    std::unordered_set<std::string> folderLevels_;  // every folder and each level above it
    std::unordered_map<std::string, Claim> claims_;
};

}  // namespace varnex
