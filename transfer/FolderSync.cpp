/*
 * Carries out a finished comparison plan on the archive in a fixed order: deletions if asked, then
 * additions and replacements, then case-only renames. Apply drives the run; Submit prepares
 * folders and checks names, then queues a load step and a finishing step, and the latter calls
 * Store, where file data enters the archive. Queued steps point into the plan and use the run's
 * buffers, so the pipeline is drained and dropped before Apply renames or returns. Refused names
 * are recorded and passed over, while failures go through Ask, whose answer decides whether the
 * run goes on.
 */
#include "transfer/FolderSync.h"

#include "archive/ArchiveEdits.h"
#include "archive/Codepage.h"
#include "archive/NameRules.h"
#include "transfer/BufferPool.h"
#include "transfer/ImportEngine.h"
#include "transfer/JobPipeline.h"

namespace varnex {
namespace {

std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty()) path.push_back('\\');
    return path.append(name);
}

// "15,230".
std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits is left: 15230 has five, so it falls
        // at i = 2. The test for i > 0 keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The level a file is stored at: the one asked for, else as its entry was stored.
int LevelFor(const SyncChange& change, int asked) {
    if (asked != LEVEL_AS_STORED) return asked;
    // An entry stored plain stays plain (0); a compressed one, or a new file without an entry,
    // gets the default level (-1).
    return change.entry && !change.entry->IsCompressed() ? 0 : -1;
}

}  // namespace

// The buffers and the pipeline of one run.
class SyncRun {
  public:
    SyncRun(Archive& archive, TransferObserver& observer, const TransferSettings& settings)
        : pool(archive), pipeline(settings, [&observer] { observer.KeepAlive(); }) {}
    BufferPool pool;  // outlives the pipeline, whose unfinished steps give their buffers back
    JobPipeline pipeline;
};

bool SyncMakes(const SyncChange& change, const SyncOptions& options) {
    return change.kind != ChangeKind::Deleted || options.deleteMissing;
}

SyncCounts PlannedCounts(const SyncPlan& plan, const SyncOptions& options) {
    SyncCounts counts;
    counts.unchanged = plan.unchanged;
    counts.respelled = plan.respelled.size();
    for (const SyncChange& change : plan.changes) {
        if (change.kind == ChangeKind::Added) ++counts.added;
        if (change.kind == ChangeKind::Modified) ++counts.replaced;
        if (change.kind == ChangeKind::Deleted && options.deleteMissing) ++counts.removed;
    }
    return counts;
}

std::string SyncCountsLine(const SyncCounts& counts) {
    return Grouped(counts.added) + " added, " + Grouped(counts.replaced) + " replaced, " +
           Grouped(counts.removed) + " removed, " + Grouped(counts.unchanged) + " unchanged" +
           (counts.respelled ? ", " + Grouped(counts.respelled) + " respelled" : "");
}

FolderSync::FolderSync(Archive& archive, TransferObserver& observer, TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

// Defined here because the header only declares SyncRun, and unique_ptr needs the complete type to
// delete it.
FolderSync::~FolderSync() = default;

bool FolderSync::Apply(const SyncPlan& plan, const SyncOptions& options) {
    lastError_.clear();
    counts_ = {};
    counts_.unchanged = plan.unchanged;
    refused_.clear();
    failures_.clear();
    changed_ = false;
    cancelled_ = false;
    if (!archive_.scratchFile) {
        const std::string& why = archive_.LastError();
        lastError_ = "cannot store file data: " + (why.empty() ? "no scratch file" : why);
        return false;
    }
    uint64_t steps = 0;
    for (const SyncChange& change : plan.changes) steps += SyncMakes(change, options) ? 1 : 0;
    steps += plan.respelled.size();
    // An empty plan succeeds before the EditStep is made.
    if (steps == 0) return true;
    EditStep step(archive_, STEP_UPDATE_FROM_FOLDER,
                  plan.folder.empty() ? std::string_view("[Root]") : plan.folder);
    run_ = std::make_unique<SyncRun>(archive_, observer_, settings_);
    observer_.SetStage(STAGE_UPDATING, uint32_t(std::min<uint64_t>(steps, UINT32_MAX)));
    // Removal comes first so that a name changing from file to folder, or back, is free again;
    // otherwise the clash checks in Submit would refuse the new item.
    bool ok = !options.deleteMissing || Remove(plan);
    for (size_t i = 0; ok && i < plan.changes.size(); ++i) {
        const SyncChange& change = plan.changes[i];
        if (change.kind != ChangeKind::Deleted) ok = Submit(plan, change, options);
    }
    // Drain stands first in the condition so that it runs even when the observer has cancelled:
    // queued steps hold references to the plan and to this object.
    if (!run_->pipeline.Drain() || observer_.IsCancelled()) cancelled_ = true;
    run_.reset();
    if (!cancelled_) Respell(plan);
    // Ask has already set a reason if its question stopped the run; this covers a stop that came
    // without one.
    if (cancelled_ && lastError_.empty()) lastError_ = "stopped";
    return !cancelled_;
}

// Files first, while their records are sure to be live; then the folder trees, each by path.
bool FolderSync::Remove(const SyncPlan& plan) {
    for (const SyncChange& change : plan.changes) {
        if (change.kind != ChangeKind::Deleted || change.folder) continue;
        observer_.SetAction(Cp1252ToUtf8(change.path));
        archive_.RemoveFile(change.entry);
        ++counts_.removed;
        changed_ = true;
        observer_.StepIt();
    }
    for (const SyncChange& change : plan.changes) {
        if (change.kind != ChangeKind::Deleted || !change.folder) continue;
        observer_.SetAction(Cp1252ToUtf8(change.path));
        (void)RemoveFolderTree(archive_, Join(plan.folder, change.path));
        // Counted whatever the call above returns: a parent sorts before its children, so the tree
        // of "old" may already have taken "old\sub" with it. The count thus agrees with
        // PlannedCounts.
        ++counts_.removed;
        changed_ = true;
        observer_.StepIt();
        if (observer_.IsCancelled()) return false;
    }
    return true;
}

// Names the directory spells otherwise in case only take its spelling; a folder's tree follows.
void FolderSync::Respell(const SyncPlan& plan) {
    for (const SyncChange& change : plan.respelled) {
        observer_.SetAction(Cp1252ToUtf8(change.path));
        const char* refused = nullptr;
        if (change.folder) {
            refused = RenameFolderTree(archive_, Join(plan.folder, change.path), change.spelling);
        } else if (!archive_.RenameFile(change.entry, change.spelling.c_str())) {
            refused = "cannot be renamed";
        }
        if (refused) {
            // Reports the archive path, since a respelling carries no disk path.
            refused_.push_back({Cp1252ToUtf8(change.path), refused});
        } else {
            ++counts_.respelled;
            changed_ = true;
        }
        observer_.StepIt();
    }
}

// Returns true so that callers can return it directly and go on with the next change; the step is
// still counted as done.
bool FolderSync::Refuse(const SyncChange& change, const char* reason) {
    refused_.push_back({change.diskPath, reason});
    observer_.StepIt();
    return true;
}

bool FolderSync::Ask(const char* message, const std::string& path, const std::string& reason) {
    std::string what = message;
    // Strips the seven-character prefix for the recorded text only; the observer gets the message
    // whole.
    if (what.rfind("ERROR: ", 0) == 0) what.erase(0, 7);
    // Recorded before the question, so the failure is listed whichever answer comes back.
    failures_.push_back({path, reason.empty() ? what : what + " (" + reason + ")"});
    if (observer_.Ask({message, path, reason}) == TransferAnswer::Ok) return true;
    cancelled_ = true;
    lastError_ = path + ": " + (reason.empty() ? what : reason);
    return false;
}

// The record of the folder at `path` (none for the root), made when missing; none, with the
// change refused, when a file stands on one of its levels.
FolderEntry* FolderSync::EnsureFolder(const std::string& path, const SyncChange& change) {
    if (FolderEntry* folder = archive_.FindFolder(path.c_str())) return folder;
    if (const char* clash = CheckFolderFileClash(archive_, path)) {
        Refuse(change, clash);
        return nullptr;
    }
    FolderEntry* folder = archive_.InsertFolder(path.c_str());
    // A null result does not by itself end the run: after OK cancelled_ stays false, and Submit
    // returns !cancelled_ to pass over this change alone.
    if (!folder) Ask(ERROR_INSERT_FOLDER, change.diskPath, archive_.LastError());
    return folder;
}

bool FolderSync::Submit(const SyncPlan& plan, const SyncChange& change,
                        const SyncOptions& options) {
    if (observer_.IsCancelled() || run_->pipeline.Stopped()) return false;
    std::string path = Join(plan.folder, change.path);
    if (change.folder) {
        observer_.SetAction(Cp1252ToUtf8(change.path));
        // Looked up before EnsureFolder, which would hide whether the folder was already there;
        // only a newly made one counts as added.
        bool made = archive_.FindFolder(path.c_str()) == nullptr;
        if (!EnsureFolder(path, change)) return !cancelled_;
        if (made) {
            ++counts_.added;
            changed_ = true;
        }
        observer_.StepIt();
        return true;
    }
    FolderEntry* folder = nullptr;
    // A modified file needs no folder or name check, because Store writes into its existing entry.
    if (change.kind == ChangeKind::Added) {
        // "maps\new.txt" is cut at 4 into folder "maps" and name "new.txt"; without a backslash
        // the folder stays null, meaning the root.
        size_t cut = path.rfind('\\');
        if (cut != std::string::npos) {
            folder = EnsureFolder(path.substr(0, cut), change);
            if (!folder) return !cancelled_;
        }
        std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
        const char* clash = CheckFileFolderClash(archive_, folder, name);
        if (!clash && archive_.FindFile(name.c_str(), folder)) clash = "a file of that name exists";
        if (clash) return Refuse(change, clash);
    }
    DataBuffer* buffer = run_->pool.TakeWaiting(run_->pipeline);
    // Both steps share the lease, so the buffer stays taken until the last of them is gone.
    auto lease = std::make_shared<BufferLease>(run_->pool, buffer);
    // The load step writes its error here and the finishing step reads it; empty means the load
    // succeeded.
    auto reason = std::make_shared<std::string>();
    bool compress = archive_.Signature() == SIGNATURE_DOCP && LevelFor(change, options.level) != 0;
    int level = LevelFor(change, options.level);
    // Refers into the plan, which therefore has to outlive the queued step.
    const std::string& diskPath = change.diskPath;
    run_->pipeline.Submit(
        buffer ? change.size * 2 : 0,
        [lease, reason, &diskPath, compress, level] {
            if (lease->Get()) *reason = LoadForImport(lease->Get(), diskPath, compress, level);
        },
        [this, lease, reason, &change, folder](const std::string& thrown) {
            // Checked again because a cancel may arrive between queueing and finishing; nothing is
            // stored after it.
            if (observer_.IsCancelled()) return false;
            observer_.SetAction(Cp1252ToUtf8(change.path));
            // An exception's text wins, then the loader's own reason; a missing buffer means
            // nothing was loaded at all.
            std::string why = !thrown.empty() ? thrown
                              : lease->Get()  ? *reason
                                              : "not enough memory";
            return Store(change, folder, lease->Get(), why);
        });
    return !run_->pipeline.Stopped();
}

bool FolderSync::Store(const SyncChange& change, FolderEntry* folder, DataBuffer* data,
                       const std::string& reason) {
    // The comma expression counts the step and yields true, but only after Ask has returned true.
    if (!reason.empty())
        return Ask(ERROR_LOAD_FILE, change.diskPath, reason) && (observer_.StepIt(), true);
    FileEntry* entry = change.entry;
    if (!entry) {
        // For a file at the top level rfind gives npos, and npos + 1 wraps to 0, so the whole path
        // is the name.
        std::string name = change.path.substr(change.path.rfind('\\') + 1);
        entry = archive_.InsertFile(name.c_str(), folder);
        if (!entry) return Ask(ERROR_INSERT_FILE, change.diskPath, archive_.LastError());
    }
    if (!archive_.StoreEntry(entry, data)) {
        // Copied before RemoveFile, which could change the archive's last error.
        std::string why = archive_.LastError();
        // Takes back only an entry inserted above; one that was being replaced is not removed.
        if (!change.entry) archive_.RemoveFile(entry);
        return Ask(ERROR_IMPORT_FILE, change.diskPath, why) && (observer_.StepIt(), true);
    }
    ++(change.entry ? counts_.replaced : counts_.added);
    changed_ = true;
    observer_.StepIt();
    return true;
}

}  // namespace varnex
