#pragma once
// "View the selected file": one entry written into the process's private temporary directory
// and handed to the desktop's program for its type.
#include <string>

class QWidget;

namespace varnex {
class Archive;
struct FileEntry;
}  // namespace varnex

/// Writes `file`'s restored contents to `directory`/<its own name> with mode 0600 (never
/// executable), replacing a file of that name. Names that could reach outside `directory` are
/// refused. Returns the path written, or empty with `error` saying why.
[[nodiscard]] std::string ExtractForViewing(varnex::Archive& archive, const varnex::FileEntry& file,
                                            const std::string& directory, std::string* error);

/// The directory viewed files go into: the process's temporary directory when only this user
/// can reach it (start-up made it so); empty, with `error` set, when it is shared.
[[nodiscard]] std::string ViewDirectory(std::string* error);

/// Extracts `file` into ViewDirectory() and opens it with the desktop's program; a message box
/// says why when either fails. True when the file was handed to the desktop.
bool ViewArchiveFile(varnex::Archive& archive, const varnex::FileEntry& file);
