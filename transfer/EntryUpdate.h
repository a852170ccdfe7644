#pragma once
// New contents for one entry from a disk file, as when a file opened in another program was
// saved there: the entry keeps its form (compressed or plain) and the change is one undo step.
#include <string>
#include <string_view>

namespace varnex {

class Archive;
class FileEntry;

/// The compression level for new contents of an entry in `compressed` form (an empty entry
/// counts as compressed): `level` (1 to 9; anything else: the default level), or 0 (plain) for a
/// plain one and in an archive whose format holds plain data only ("NORK").
[[nodiscard]] int UpdateLevel(const Archive& archive, bool compressed, int level = -1);
/// UpdateLevel for `file`'s present form.
[[nodiscard]] int UpdateLevel(const Archive& archive, const FileEntry& file, int level = -1);

/// Stores the disk file at `path` (UTF-8) as `file`'s contents at UpdateLevel (with `level`),
/// one undo step "Update '<name>'". False, with the entry unchanged and `error` saying why, when
/// the file cannot be read whole or stored.
bool UpdateEntryFromDisk(Archive& archive, FileEntry& file, const std::string& path,
                         std::string* error, int level = -1);

/// Makes the file at `archivePath` ("folder\name", Windows-1252) anew from the disk file at
/// `path`, compressed at `level`, its folder too when it has no record; one undo step
/// "Add '<name>'". None, with nothing changed and `error` saying why, when a file stands there
/// already, a file stands at a level of its folder, a folder has its name, or the disk file
/// cannot be read or stored.
FileEntry* AddEntryFromDisk(Archive& archive, std::string_view archivePath, const std::string& path,
                            int level, std::string* error);

}  // namespace varnex
