#pragma once
// Finding files anywhere in an archive by name, type and size. A search runs over a snapshot:
// copies of every file's name, folder, sizes and type taken at one moment, so it may run on
// another thread while the archive is edited, and never reads a record an edit has removed.
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "archive/NameMatch.h"
#include "archive/RecordId.h"

namespace varnex {

class Archive;
class FileEntry;

/// One file as the snapshot holds it.
struct FileSearchEntry {
    std::string name;      ///< the file's name bytes
    std::uint32_t folder;  ///< index into FileSearchSnapshot::folders; 0 is the root
    std::uint32_t type;    ///< index into FileSearchSnapshot::types
    std::uint32_t size;    ///< original size
    std::uint32_t packed;  ///< stored size
    FileId file;           ///< the record it was taken from, resolved through the archive
};

/// Every file of an archive at one moment.
struct FileSearchSnapshot {
    std::vector<std::string> folders;    ///< whole folder paths; [0] is "" (the root)
    std::vector<std::string> types;      ///< the type names of the file type table met
    std::vector<FileSearchEntry> files;  ///< in the archive's list order

    /// Copies what a search needs of every file of `archive`.
    [[nodiscard]] static std::shared_ptr<const FileSearchSnapshot> Take(const Archive& archive);
    /// The entry's path in the archive: its folder, '\', its name.
    [[nodiscard]] std::string Path(const FileSearchEntry& entry) const;
};

/// What a search looks for.
struct FileSearchQuery {
    /// Chooses by name; a pattern holding '\' or '/' is matched against the whole path.
    NamePattern pattern;
    std::string type;           ///< a type name of the file type table; empty: any type
    std::uint64_t minSize = 0;  ///< smallest original size
    std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max();  ///< largest
};

/// The indexes of the snapshot's files that `query` chooses, ascending, into `found`. Returns
/// false, with `found` incomplete, as soon as `stop` is set.
bool SearchFiles(const FileSearchSnapshot& snapshot, const FileSearchQuery& query,
                 const std::atomic<bool>& stop, std::vector<std::uint32_t>* found);

}  // namespace varnex
