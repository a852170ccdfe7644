#pragma once
// Folders as a tree. The archive keeps each folder as one flat path ("maps\old\deep"); a level
// such as "maps\old" may have no record of its own and is then implied by the deeper ones.
// Membership goes level by level: "maps\newer" is not below "maps\new".
#include <cstddef>
#include <string_view>
#include <vector>

namespace varnex {

class Archive;
struct FolderEntry;

/// True when folder path `name` is `folder` itself or lies below it (ASCII case folded).
[[nodiscard]] bool IsFolderOrBelow(std::string_view name, std::string_view folder);
/// Every folder record at `path` or below it, in list order; empty when none.
[[nodiscard]] std::vector<FolderEntry*> FoldersAtOrBelow(const Archive& archive,
                                                         std::string_view path);
/// Removes the given folders and every file in them in one pass; returns the files removed.
size_t RemoveFolders(Archive& archive, const std::vector<FolderEntry*>& folders);

}  // namespace varnex
