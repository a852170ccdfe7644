#pragma once
// Archive paths as users type them: both '\' and '/' separate components; inside the archive
// the separator is a backslash.
#include <cstdint>
#include <string>
#include <string_view>

namespace varnex {

class Archive;
class FileEntry;
class FolderEntry;

/// Turns '/' into '\' and drops empty components ("a//b/" -> "a\b").
[[nodiscard]] std::string NormalizeArchivePath(std::string_view path);
/// Splits "a\b\c.txt" into folder "a\b" and name "c.txt" (folder empty for the root).
void SplitArchivePath(std::string_view path, std::string* folder, std::string* name);
/// The file at a typed archive path (Windows-1252 bytes), or none.
[[nodiscard]] FileEntry* FindFileByPath(const Archive& archive, std::string_view path);
/// Full archive path of a file: "folder\name", or "name" in the root.
[[nodiscard]] std::string FilePath(const FileEntry& file);

}  // namespace varnex
