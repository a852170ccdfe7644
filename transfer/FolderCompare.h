#pragma once
// Compares an archive folder with a disk directory, or with the same folder of another archive,
// and lists what differs: files and folders on one side only, and files whose contents differ
// (sizes first, then the bytes; dates never decide). Names match as the archive matches them,
// ignoring ASCII case. A disk name the archive cannot hold is refused, not a difference. Names
// that begin with '.' and links to directories are left out on both sides, as the import leaves
// them out. Never changes either side.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Archive.h"
#include "transfer/TransferObserver.h"
#include "transfer/TransferSummary.h"

namespace varnex {

/// Stage text of the comparison.
inline constexpr const char* STAGE_COMPARING = "Comparing";

/// How a path differs: only on the other side (A), only in the archive (D), or both hold it
/// with other contents (M). R: the directory spells a name otherwise in case only, which is no
/// difference, but a sync takes the directory's spelling.
enum class ChangeKind : char { Added = 'A', Modified = 'M', Deleted = 'D', Respelled = 'R' };

struct SyncChange {
    ChangeKind kind = ChangeKind::Added;
    bool folder = false;
    std::string path;            // below the compared folder, Windows-1252, '\' between levels
    std::string diskPath;        // A and M against a directory: the disk file or directory (UTF-8)
    uint64_t size = 0;           // a file's size on the other side (A, M) or in the archive (D)
    FileEntry* entry = nullptr;  // M, D and R of a file: the archive's entry
    std::string spelling;        // R: the last level as the directory spells it
};

/// The outcome of one comparison: the differences sorted by path (a folder's line before what
/// lies below it), the disk names refused, what could not be read, and the files found equal.
struct SyncPlan {
    std::string folder;     // the archive folder compared, Windows-1252; empty for the root
    std::string directory;  // the disk directory compared, empty against an archive
    std::vector<SyncChange> changes;
    std::vector<NamedFailure> refused;  // disk path (UTF-8) and why the archive cannot hold it
    std::vector<NamedFailure> errors;   // disk or archive path (UTF-8) that could not be read
    uint64_t unchanged = 0;             // files equal on both sides
    uint64_t passedOver = 0;            // names left out on purpose (dot names, links, devices)
    std::vector<SyncChange> respelled;  // R: names the directory spells otherwise in case only

    /// True when neither side holds anything the other does not.
    [[nodiscard]] bool Equal() const { return changes.empty(); }
};

/// "A maps\new.txt", "D maps\old\" or "R maps\a.txt -> maps\A.TXT": the line of a change, the
/// path in UTF-8 and folders ending in a backslash.
[[nodiscard]] std::string ChangeLine(const SyncChange& change);

class FolderCompare {
  public:
    /// Compares folders of `archive`, reporting to `observer` (the contents are compared on the
    /// settings' workers).
    FolderCompare(const Archive& archive, TransferObserver& observer,
                  TransferSettings settings = {});

    /// Compares the archive folder `folder` ('\'-separated Windows-1252, empty for the root; a
    /// missing folder counts as empty) with the disk directory `directory`. False, with
    /// LastError(), when the directory cannot be listed or the run was cancelled.
    bool WithDirectory(std::string_view folder, const std::string& directory, SyncPlan* plan);
    /// Compares the folder `folder` of the archive with the same folder of `other`; what only
    /// `other` holds is Added. False when the run was cancelled.
    bool WithArchive(std::string_view folder, const Archive& other, SyncPlan* plan);
    /// Why the last comparison could not be made.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }

  private:
    const Archive& archive_;
    TransferObserver& observer_;
    TransferSettings settings_;
    std::string lastError_;
};

}  // namespace varnex
