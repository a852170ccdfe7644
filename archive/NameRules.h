#pragma once
// The one set of naming rules for everything that makes or changes a name in an archive: the
// editor's renames, the command-line verbs and the import. Names are Windows-1252 bytes; '\' is
// the archive's separator and '/' is taken as one too, so neither may stand inside a name.
// Each check returns none when the name is acceptable, else the reason as a short English text.
//
// Two levels of rule: what a stored name needs to be written to disk safely (CheckFileName,
// CheckFolderPath; extraction and `test` use these, so archives that hold other names still
// open and extract), and what a name made now must also meet so that the game, which runs on
// Windows, can hold it (CheckNewName, CheckNewFolderPath).
#include <string>
#include <string_view>

namespace varnex {

class Archive;
class FolderEntry;

/// A byte folded for name comparison: only ASCII A-Z fold, as in CompareNames.
[[nodiscard]] constexpr char FoldNameChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}
/// The whole name folded the same way, for use as a look-up key.
[[nodiscard]] std::string FoldName(std::string_view name);
/// True when two names are equal with ASCII case folded.
[[nodiscard]] bool NamesEqualFolded(std::string_view a, std::string_view b);

/// Why `name` cannot name a file on disk (empty, over 255 bytes, a separator, ':', "." or ".."),
/// or none.
[[nodiscard]] const char* CheckFileName(std::string_view name);
/// Why `path` cannot name a folder on disk: a level over 255 bytes, the whole path over 255
/// bytes, or a level that is empty, ".", "..", or holds ':'; none when it can. Levels are
/// separated by '\' or '/'.
[[nodiscard]] const char* CheckFolderPath(std::string_view path);

/// Why Windows cannot hold the one level `name` (a reserved character, a control character, a
/// trailing space or dot, a device name such as "CON" or "nul.txt"), or none.
[[nodiscard]] const char* CheckWindowsName(std::string_view name);
/// Why a file name or folder level about to be made cannot be: it must be one name (no '\' or
/// '/'), and meet CheckFileName and CheckWindowsName; none when it can.
[[nodiscard]] const char* CheckNewName(std::string_view name);
/// Why a folder `path` about to be made cannot be: CheckFolderPath, and CheckWindowsName on every
/// level that `archive` does not hold yet (with none, on every level); none when it can.
[[nodiscard]] const char* CheckNewFolderPath(std::string_view path,
                                             const Archive* archive = nullptr);

/// Why a file `name` in `folder` (none = root) would clash with a folder of the same path
/// (a file and a directory of one name cannot both be written to disk), or none.
[[nodiscard]] const char* CheckFileFolderClash(const Archive& archive, const FolderEntry* folder,
                                               std::string_view name);
/// Why a folder `path` ('\'-separated) would clash with a file at it or at one of its levels,
/// or none.
[[nodiscard]] const char* CheckFolderFileClash(const Archive& archive, std::string_view path);

}  // namespace varnex
