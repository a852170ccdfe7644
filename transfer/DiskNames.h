#pragma once
// Where archive names meet disk paths: which names may be used on disk, how they are spelled
// there, creating directory levels and listing directories for the import.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnex {

/// The separator of disk paths this program writes; Windows takes it as well as its own '\\'.
inline constexpr char DISK_SEPARATOR = '/';
/// True for a separator of disk paths on this platform.
[[nodiscard]] constexpr bool IsDiskSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}
/// The length of the part of `path` that names where paths start and is never made: a drive
/// (`C:\`), a share (`\\server\share\`), a long-path prefix on Windows; 0 elsewhere.
[[nodiscard]] size_t DiskRootLength(std::string_view path);

/// The naming rules of a disk: what names it may safely take, and whether it tells case apart.
enum class DiskRules {
    Posix,    // only what every disk refuses; case tells names apart
    Windows,  // no device names, reserved characters or trailing dot or space; case folded
};
/// The rules of the disks of the platform this runs on (on Windows, NTFS as it comes).
#ifdef _WIN32
inline constexpr DiskRules HOST_DISK_RULES = DiskRules::Windows;
#else
inline constexpr DiskRules HOST_DISK_RULES = DiskRules::Posix;
#endif

/// Why the archive file name `name` (Windows-1252) cannot be written to a disk of `rules`
/// safely, or none: what no disk takes (empty, too long, a separator, ':', "." or ".."), and
/// under Windows' rules a device name (CON, NUL.txt, COM1...), a reserved character or a
/// trailing dot or space, which Windows would take as another file, a device or a stream.
[[nodiscard]] const char* CheckDiskFileName(std::string_view name, DiskRules rules);
/// The same for each level of a folder path ('\' or '/' between levels).
[[nodiscard]] const char* CheckDiskFolderPath(std::string_view path, DiskRules rules);
/// The key under which a disk of `rules` takes a UTF-8 path as one file: the path itself where
/// case tells names apart, else with the cased letters Windows-1252 can spell folded to small.
[[nodiscard]] std::string DiskPathKey(std::string_view path, DiskRules rules);

/// The disk spelling of an archive name: UTF-8, with the platform separator between levels.
[[nodiscard]] std::string DiskNameOf(std::string_view archiveName);
/// The part of a disk path after its last separator (empty when it ends in one).
[[nodiscard]] std::string LastComponent(std::string_view path);
/// `path` without trailing separators ("/" stays "/").
[[nodiscard]] std::string TrimTrailingSeparators(std::string_view path);
/// Joins a directory path and a name with one separator.
[[nodiscard]] std::string JoinDiskPath(std::string_view dir, std::string_view name);

enum class DiskKind { Missing, File, Directory, Other };

/// What a path names, following symbolic links; a file's size goes to `size` when given.
[[nodiscard]] DiskKind KindOf(const std::string& path, uint64_t* size = nullptr);
/// True when anything (also a dangling link) exists at the path.
[[nodiscard]] bool ExistsOnDisk(const std::string& path);

/// Why a directory walk leaves a listed name out on purpose.
enum class DiskSkip { None, DotName, LinkToDirectory, DanglingLink, Special };

struct DiskEntry {
    std::string name;
    DiskKind kind = DiskKind::Missing;  // File or Directory to take; else see skip and error
    uint64_t size = 0;                  // of a file
    DiskSkip skip = DiskSkip::None;
    std::string error;               // why the name could not be looked at (a system error text)
    uint64_t device = 0, inode = 0;  // what the name leads to, to know one disk object again
};

/// What a path names, following symbolic links: a Missing entry says why in `error`.
[[nodiscard]] DiskEntry LookAt(const std::string& path);

/// Lists a directory sorted by name, every name but "." and ".."; false, with the reason in
/// `error`, when it cannot be opened or read to its end.
[[nodiscard]] bool ListDirectory(const std::string& path, std::vector<DiskEntry>* entries,
                                 std::string* error = nullptr);
/// The number of files listed in a directory (and in its sub-directories when asked) that
/// ListDirectory would give as files; 0 for one that cannot be read.
[[nodiscard]] uint32_t CountListedFiles(const std::string& path, bool includeSubfolders);

}  // namespace varnex
