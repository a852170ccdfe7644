#pragma once
// Writing one entry out for another program to open: into a directory of the process's private
// temporary directory, never executable, refusing names that could reach outside it.
#include <string>

namespace varnex {
class Archive;
class FileEntry;
}  // namespace varnex

/// Writes `file`'s restored contents to `directory`/<its own name> with mode 0600 (never
/// executable), replacing a file of that name. Names that could reach outside `directory` are
/// refused. Returns the path written, or empty with `error` saying why.
[[nodiscard]] std::string ExtractForViewing(varnex::Archive& archive, const varnex::FileEntry& file,
                                            const std::string& directory, std::string* error);

/// ExtractForViewing on a worker behind the progress window (a large entry takes a while); on
/// this thread when the window cannot be shown.
[[nodiscard]] std::string ExtractWithProgress(varnex::Archive& archive,
                                              const varnex::FileEntry& file,
                                              const std::string& directory, std::string* error);

/// The directory viewed files go into: the process's temporary directory when only this user
/// can reach it (start-up made it so); empty, with `error` set, when it is shared.
[[nodiscard]] std::string ViewDirectory(std::string* error);
