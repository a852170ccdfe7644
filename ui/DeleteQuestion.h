#pragma once
// The question deleting asks first when the settings want it: "Delete 3 files?".
#include <vector>

namespace varnex {
class Archive;
class FolderNode;
class FileEntry;
}  // namespace varnex

/// Asks whether to delete `files` when they are more than one and the settings want deletions
/// confirmed; true when the deletion goes ahead (asked and answered Yes, or not asked).
bool ConfirmDeleteFiles(const std::vector<const varnex::FileEntry*>& files);
/// The same for the folder `node` of `archive` with everything below it.
bool ConfirmDeleteFolder(const varnex::Archive& archive, const varnex::FolderNode& node);
