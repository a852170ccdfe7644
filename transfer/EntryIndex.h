#pragma once
// Name look-ups for one import run. Archive::FindFile and Archive::FindFolder walk the whole
// list, which makes an import of thousands of files quadratic; during a run only the run itself
// changes the archive, so it keeps its own index, with the same rule (ASCII case folded, the
// first record in list order).
#include <string>
#include <unordered_map>

#include "archive/Archive.h"

namespace varnex {

class EntryIndex {
  public:
    /// Indexes the archive's records as they are now.
    explicit EntryIndex(const Archive& archive);

    /// The file `name` in `folder` (none = root), as Archive::FindFile finds it.
    [[nodiscard]] FileEntry* FindFile(const std::string& name, const FolderEntry* folder) const;
    /// The folder `name`, as Archive::FindFolder finds it.
    [[nodiscard]] FolderEntry* FindFolder(const std::string& name) const;
    /// Adds a record just inserted at the head of the list.
    void Added(FileEntry* file);
    /// Adds a folder just inserted at the head of the list.
    void Added(FolderEntry* folder);

  private:
    static std::string FileKey(const char* name, const FolderEntry* folder);

    std::unordered_map<std::string, FileEntry*> files_;
    std::unordered_map<std::string, FolderEntry*> folders_;
};

}  // namespace varnex
