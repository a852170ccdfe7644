#pragma once
// Makes an archive folder hold what a disk directory holds, from the plan of a FolderCompare:
// adds the new files and folders, replaces the changed files and, when asked, removes what the
// directory no longer holds; all as one undo step. Files are read and compressed as the import
// does it. A failure asks the observer: OK goes on, Cancel stops (the caller then keeps nothing,
// or undoes the step).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "transfer/FolderCompare.h"
#include "transfer/TransferObserver.h"
#include "transfer/TransferSummary.h"

namespace varnex {

/// Stage text of applying a sync.
inline constexpr const char* STAGE_UPDATING = "Updating";
/// Name of the undo step of a sync: "Update from Folder '<archive folder>'".
inline constexpr const char* STEP_UPDATE_FROM_FOLDER = "Update from Folder";
/// The level that replaces a file as its entry was stored (compressed at the default level, or
/// plain) and compresses a new one at the default level.
inline constexpr int LEVEL_AS_STORED = -2;

struct SyncOptions {
    bool deleteMissing = false;   // remove files and folders the directory does not hold
    int level = LEVEL_AS_STORED;  // -1 the default (6), 0 stored plain, 1 to 9
};

/// Counts of a sync: changes made (or, planned, to be made) and files left as they were.
struct SyncCounts {
    uint64_t added = 0;  // files and folders
    uint64_t replaced = 0;
    uint64_t removed = 0;    // files and folders
    uint64_t respelled = 0;  // names that take the directory's spelling (case only)
    uint64_t unchanged = 0;
};

/// True when a sync with `options` makes `change` (a deletion only when asked).
[[nodiscard]] bool SyncMakes(const SyncChange& change, const SyncOptions& options);
/// The counts a sync of `plan` with `options` would come to.
[[nodiscard]] SyncCounts PlannedCounts(const SyncPlan& plan, const SyncOptions& options);
/// "3 added, 2 replaced, 1 removed, 15,230 unchanged", then ", 2 respelled" when some were.
[[nodiscard]] std::string SyncCountsLine(const SyncCounts& counts);

class SyncRun;

class FolderSync {
  public:
    /// A sync of `archive`, reporting to `observer`, reading files on the settings' workers.
    FolderSync(Archive& archive, TransferObserver& observer, TransferSettings settings = {});
    ~FolderSync();

    /// Applies a plan made by FolderCompare::WithDirectory on this archive, unchanged since;
    /// false when it could not start or stopped (Cancel). What a run did is one undo step.
    bool Apply(const SyncPlan& plan, const SyncOptions& options);

    /// Why the last run could not start, or stopped.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    /// What the last run did.
    [[nodiscard]] const SyncCounts& Counts() const { return counts_; }
    /// Disk paths the archive could not take when the run came to them (a folder or a file of
    /// that name stands in the way), and why.
    [[nodiscard]] const std::vector<NamedFailure>& Refused() const { return refused_; }
    /// Disk paths that failed (an error question was asked), and why.
    [[nodiscard]] const std::vector<NamedFailure>& Failures() const { return failures_; }
    /// True when the last run changed the archive.
    [[nodiscard]] bool Changed() const { return changed_; }
    /// True when the last run was stopped by Cancel or through the observer.
    [[nodiscard]] bool Cancelled() const { return cancelled_; }

  private:
    friend class SyncRun;

    FolderEntry* EnsureFolder(const std::string& path, const SyncChange& change);
    bool Remove(const SyncPlan& plan);
    void Respell(const SyncPlan& plan);
    bool Submit(const SyncPlan& plan, const SyncChange& change, const SyncOptions& options);
    bool Store(const SyncChange& change, FolderEntry* folder, DataBuffer* data,
               const std::string& reason);
    bool Refuse(const SyncChange& change, const char* reason);
    bool Ask(const char* message, const std::string& path, const std::string& reason);

    Archive& archive_;
    TransferObserver& observer_;
    TransferSettings settings_;
    std::unique_ptr<SyncRun> run_;
    std::string lastError_;
    SyncCounts counts_;
    std::vector<NamedFailure> refused_;
    std::vector<NamedFailure> failures_;
    bool changed_ = false;
    bool cancelled_ = false;
};

}  // namespace varnex
