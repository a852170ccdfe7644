#pragma once
// Edits of many records at once, each one undo step: removal of files and of folder trees,
// renames and moves of folder trees, moves of files. Everything is checked before anything
// changes, so a refused edit changes nothing. Paths are '\'- or '/'-separated Windows-1252 bytes;
// a folder path may name a level with a record of its own or an implied one.
#include <cstddef>
#include <string_view>
#include <vector>

namespace varnex {

class Archive;
class FileEntry;
class FolderEntry;

/// Removes the files as one step ("Delete 'a.txt'", "Delete 3 Files"); returns how many went.
size_t RemoveFiles(Archive& archive, const std::vector<FileEntry*>& files);
/// Removes the given folders and every file in them as one step; returns the files removed.
size_t RemoveFolders(Archive& archive, const std::vector<FolderEntry*>& folders);
/// Removes the folder at `path` (a record or an implied level), every folder below it and all
/// their files, as one step "Delete Folder '<level>'"; returns the files removed.
size_t RemoveFolderTree(Archive& archive, std::string_view path);
/// Renames the folder at `path` (a record or an implied level) with every folder below it: its
/// last level becomes `newName`, which may hold '\' or '/' to move it deeper. Only that level of
/// each record changes. One step; returns none when done, else why nothing changed.
[[nodiscard]] const char* RenameFolderTree(Archive& archive, std::string_view path,
                                           std::string_view newName);
/// Moves the files into the folder at `target` (empty = root; an implied level gets a record),
/// keeping their names, as one step. Files already there stay. Refused, with nothing changed and
/// LastError naming the first clash, when a file or folder of a moving name stands in the target
/// (case ignored) or two moving files share a name.
[[nodiscard]] bool MoveFiles(Archive& archive, const std::vector<FileEntry*>& files,
                             std::string_view target);
/// Moves the folder at `path` with everything below it to become a sub-folder of `target`
/// (empty = root), as one step. Refused like MoveFiles, and for a target at or below the folder
/// itself or a resulting folder path over 255 bytes. Moving it where it is changes nothing.
[[nodiscard]] bool MoveFolderTree(Archive& archive, std::string_view path, std::string_view target);

}  // namespace varnex
