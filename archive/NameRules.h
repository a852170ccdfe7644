#pragma once
// The one set of naming rules for everything that makes or changes a name in an archive: the
// editor's renames, the command-line verbs and the import. Names are Windows-1252 bytes; '\' is
// the archive's separator and '/' is taken as one too, so neither may stand inside a name.
// Each check returns none when the name is acceptable, else the reason as a short English text.
#include <string>
#include <string_view>

namespace varnex {

class Archive;
struct FolderEntry;

/// A byte folded for name comparison: only ASCII A-Z fold, as in CompareNames.
[[nodiscard]] constexpr char FoldNameChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
/// The whole name folded the same way, for use as a look-up key.
[[nodiscard]] std::string FoldName(std::string_view name);
/// True when two names are equal with ASCII case folded.
[[nodiscard]] bool NamesEqualFolded(std::string_view a, std::string_view b);

/// Why `name` cannot name a file (empty, over 255 bytes, a separator, ':', "." or ".."), or none.
[[nodiscard]] const char* CheckFileName(std::string_view name);
/// Why `path` cannot name a folder: over 255 bytes in all, or a level that is empty, ".", "..",
/// or holds ':'; none when it can. Levels are separated by '\' or '/'.
[[nodiscard]] const char* CheckFolderPath(std::string_view path);

/// Why a file `name` in `folder` (none = root) would clash with a folder of the same path
/// (a file and a directory of one name cannot both be written to disk), or none.
[[nodiscard]] const char* CheckFileFolderClash(const Archive& archive, const FolderEntry* folder,
                                               std::string_view name);
/// Why a folder `path` ('\'-separated) would clash with a file at it or at one of its levels,
/// or none.
[[nodiscard]] const char* CheckFolderFileClash(const Archive& archive, std::string_view path);

}  // namespace varnex
