#include "transfer/ExportEngine.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "archive/ArchivePath.h"
#include "archive/BlockReadAhead.h"
#include "archive/Codepage.h"
#include "archive/EntryStream.h"
#include "archive/FolderTree.h"
#include "archive/NameIndex.h"
#include "archive/NameRules.h"
#include "transfer/BufferPool.h"
#include "transfer/DiskNames.h"
#include "transfer/JobPipeline.h"
#include "transfer/OutputTree.h"

namespace varnex {
namespace {

// The most failures FailureMessage names one by one.
constexpr size_t kListedFailures = 20;

std::string WithSeparator(const std::string& dir) {
    return dir.empty() || IsDiskSeparator(dir.back()) ? dir : dir + DISK_SEPARATOR;
}

// The type filter as typed: ".txt" means "txt", since an extension never holds a dot.
std::string FilterOf(const std::string& fileType) {
    return !fileType.empty() && fileType[0] == '.' ? fileType.substr(1) : fileType;
}

// Why a file cannot be written under its own name (and its folder's, when used), or none.
std::string RefusedReason(const FileEntry* file, const FolderEntry* folder, DiskRules rules) {
    if (const char* reason = CheckDiskFileName(file->CName(), rules)) {
        return std::string("the name cannot be used on disk: ") + reason;
    }
    if (folder) {
        if (const char* reason = CheckDiskFolderPath(folder->CName(), rules)) {
            return std::string("the folder name cannot be used on disk: ") + reason;
        }
    }
    return {};
}

// The part of an entry's export done off the caller's thread, and what came of it. A small
// entry arrives with its stored bytes in a leased buffer; a large one is read and inflated in
// windows straight into the file, so that its size never decides the memory a run needs.
struct ExportStep {
    const FileEntry* file = nullptr;
    std::shared_ptr<const uint8_t> block;  // the stored bytes of a small entry, from a window
    std::unique_ptr<BufferLease> lease;    // else a buffer holding them; neither when streamed
    std::shared_ptr<OutputDirectory> dir;
    std::string name;  // in dir
    std::string diskPath;
    std::string claimKey;  // the path as the disk takes it: entries of one key share a file
    bool replace = false;
    bool replacesOld = false;  // something stood at the path before the run
    std::string reason;        // empty when the file was written
    size_t streamBytes = 0;

    void Work(uint32_t originalSize) {
        // Released when the work ends rather than with the step, so its window is freed sooner.
        const std::shared_ptr<const uint8_t> stored = std::move(block);
        platform::OutputFile out;
        if (!dir->NewFile(name, replace, &out, &reason)) {
            if (lease) lease->Get()->Free();
            return;
        }
        EntryFault fault = EntryFault::WRITE_FAILED;
        const int fd = out.Descriptor();
        try {
            fault = stored  ? WriteStoredEntry(stored.get(), file->StoredSize(), originalSize, fd,
                                               &reason)
                    : lease ? WriteHeldEntry(*lease->Get(), originalSize, fd, &reason)
                            : Stream(fd);
        } catch (...) {
            // Its finish reports what was thrown; never a cut-short file or an open handle.
            std::string ignored;
            out.Close(&ignored);
            RemoveCutShort();
            throw;
        }
        std::string closeError;
        if (!out.Close(&closeError) && fault == EntryFault::NONE) {
            fault = EntryFault::WRITE_FAILED;
            reason = closeError;
        }
        if (fault != EntryFault::NONE) RemoveCutShort();
    }

    // A file that could not be written whole goes; when even that fails, the reason says so,
    // since a cut-short file is left on disk under the entry's name.
    void RemoveCutShort() {
        std::string error;
        if (!dir->Remove(name, &error)) {
            reason += "; the cut-short file could not be removed: " + error;
        }
    }

    EntryFault Stream(int fd) {
        EntryStream stream;
        EntryFault fault = stream.Pump(file->Data(), [this, fd](const uint8_t* data, size_t size) {
            if (WriteFully(fd, data, size)) return true;
            reason = SystemErrorText();
            return false;
        });
        if (fault != EntryFault::NONE && fault != EntryFault::WRITE_FAILED) {
            reason = stream.Detail();
        }
        streamBytes = stream.PeakBlockBytes();
        return fault;
    }
};

// What a run reports back to its engine.
struct RunReport {
    std::vector<ExportFailure>& failures;
    std::vector<ExportPassedOver>& passedOver;
    ExportStats& stats;
};

}  // namespace

// One run: the prepared options, the pipeline and the paths being written.
class ExportRun {
  public:
    ExportRun(Archive& archive, TransferObserver& observer, const TransferSettings& settings,
              const ExportOptions& options, RunReport report)
        : archive_(archive),
          observer_(observer),
          pool_(archive),
          pipeline_(settings, [&observer] { observer.KeepAlive(); }),
          report_(report),
          target_(WithSeparator(options.targetDir)),
          options_(options),
          typed_(FilterOf(options.fileType)) {
        filterValid_ = Utf8ToCp1252(typed_, &filter_);
    }

    /// Opens the target and takes the run's first buffer; false with `error` set when not.
    bool Start(ExportError* error, std::string* detail) {
        *error = ExportError::TargetDirectory;
        if (!tree_.Open(target_, detail)) return false;
        *error = ExportError::NoBuffer;
        DataBuffer* first = pool_.Take();
        if (!first) return false;
        pool_.Give(first);
        return true;
    }

    /// True when files go into the directories of their folders' names.
    [[nodiscard]] bool UsesFolderNames() const { return options_.useFolderNames; }

    /// Creates the directory of a folder's name; true when it exists or is not wanted.
    bool MakeFolderDirectory(const FolderEntry* folder, std::string* detail) {
        if (!options_.useFolderNames || !folder ||
            CheckDiskFolderPath(folder->CName(), options_.diskRules)) {
            return true;
        }
        return tree_.Directory(DiskNameOf(folder->CName()), detail) != nullptr;
    }

    /// Names a folder whose directory cannot be made. Only called before any entry is
    /// scheduled, so the list stays in archive order.
    void FolderFailed(const FolderEntry* folder, const std::string& detail) {
        std::string path = Cp1252ToUtf8(folder->CName());
        report_.failures.push_back({path + "\\", target_ + DiskNameOf(folder->CName()),
                                    "its directory cannot be made: " + detail, nullptr});
    }

    /// Exports one entry into the directory of `folder`; false once the run is to stop.
    bool ExportEntry(const FileEntry* file, const FolderEntry* folder) {
        if (observer_.IsCancelled()) return false;
        std::string action = Cp1252ToUtf8(file->CName());
        if (!Chosen(file)) {
            return PassOver(file, action, ExportPassReason::OtherType, "not of type " + typed_);
        }
        if (!options_.useFolderNames) folder = nullptr;
        std::string refused = RefusedReason(file, folder, options_.diskRules);
        if (!refused.empty()) return Failure(file, action, {}, refused);
        std::string relative = folder ? DiskNameOf(folder->CName()) : std::string();
        std::string name = DiskNameOf(file->CName());
        std::string path = target_ + (folder ? relative + DISK_SEPARATOR : std::string()) + name;
        std::string key = DiskPathKey(path, options_.diskRules);
        if (WrittenByThisRun(key)) {
            return Failure(file, action, path, REASON_WRITTEN_BY_THIS_EXPORT);
        }
        std::string detail;
        std::shared_ptr<OutputDirectory> dir = tree_.Directory(relative, &detail);
        if (!dir) return Failure(file, action, path, "its directory cannot be made: " + detail);
        bool exists = dir->Holds(name);
        if (exists && !options_.overwriteExisting) {
            return PassOver(file, action, ExportPassReason::Existing, "exists already");
        }
        auto step = std::make_shared<ExportStep>();
        step->file = file;
        step->dir = std::move(dir);
        step->name = std::move(name);
        step->diskPath = std::move(path);
        step->claimKey = std::move(key);
        step->replace = options_.overwriteExisting;
        step->replacesOld = exists;
        return Schedule(file, action, std::move(step));
    }

    /// Names the entry and steps the bar once the entries before have finished.
    bool Step(const std::string& action) {
        return Submit(action, 0, nullptr, [this](auto&) {
            observer_.StepIt();
            return true;
        });
    }

    /// Finishes every scheduled entry.
    void Finish() { pipeline_.Drain(); }

  private:
    bool Chosen(const FileEntry* file) const {
        if (typed_.empty()) return true;
        return filterValid_ && NamesEqualFolded(file->Extension(), filter_);
    }

    // Of entries sharing an output path (flat output), the first one written stays: the later
    // ones wait for it and are not written once it was. Paths compare as the disk takes them:
    // byte for byte, or without regard to case on a disk that folds it.
    bool WrittenByThisRun(const std::string& key) {
        auto it = claims_.find(key);
        if (it == claims_.end()) return false;
        pipeline_.WaitFor(it->second.ticket);
        return it->second.written;
    }

    // The entry being worked on is named as its step starts: at once without workers, else as
    // it finishes, since the walk runs ahead of the finished steps.
    bool Submit(const std::string& action, uint64_t bytes, JobPipeline::Work work,
                JobPipeline::Finish finish) {
        if (!pipeline_.HasWorkers()) observer_.SetAction(action);
        pipeline_.Submit(bytes, std::move(work),
                         [this, action, finish = std::move(finish)](const std::string& thrown) {
                             if (pipeline_.HasWorkers()) observer_.SetAction(action);
                             return finish(thrown);
                         });
        return !pipeline_.Stopped();
    }

    // Small entries are read here, in archive order, and inflated by a worker; streamed ones
    // are read by the worker, window by window.
    bool Schedule(const FileEntry* file, const std::string& action,
                  std::shared_ptr<ExportStep> step) {
        bool streamed = IsStreamedEntry(*file) || file->StoredSize() == 0;
        uint64_t bytes = 2 * ENTRY_STREAM_WINDOW;
        if (!streamed) {
            // A block the read-ahead window cannot serve is read on its own, which also words
            // why it cannot be read. A window is counted in no step's bytes: neighbouring steps
            // share it, and a streamed entry between two (twice a window in the budget) keeps
            // what windows add to at most half the budget.
            step->block = readAhead_.Block(*file);
            if (!step->block) {
                DataBuffer* buffer = pool_.TakeWaiting(pipeline_);
                if (!buffer) return Failure(file, action, step->diskPath, "not enough memory");
                step->lease = std::make_unique<BufferLease>(pool_, buffer);
                if (!archive_.ReadEntry(file, buffer)) {
                    return Failure(file, action, step->diskPath,
                                   "cannot be read: " + archive_.LastError());
                }
            }
            bytes =
                uint64_t(file->StoredSize()) + (file->IsCompressed() ? file->OriginalSize() : 0);
        }
        uint32_t originalSize = file->OriginalSize();
        uint64_t ticket = pipeline_.NextTicket();
        claims_[step->claimKey] = {ticket, false};
        Submit(
            action, bytes, [step, originalSize] { step->Work(originalSize); },
            [this, step, file, bytes, ticket](const std::string& thrown) {
                if (!thrown.empty()) step->reason = thrown;
                uint64_t held = step->lease ? bytes : step->streamBytes;
                report_.stats.peakEntryBytes = std::max(report_.stats.peakEntryBytes, held);
                if (step->reason.empty()) {
                    ++report_.stats.written;
                    if (step->replacesOld) ++report_.stats.replaced;
                    auto claim = claims_.find(step->claimKey);
                    if (claim != claims_.end() && claim->second.ticket == ticket) {
                        claim->second.written = true;
                    }
                } else {
                    Failed(file, step->diskPath, step->reason);
                }
                observer_.StepIt();
                return true;
            });
        return !pipeline_.Stopped();
    }

    void Failed(const FileEntry* file, const std::string& path, const std::string& reason) {
        report_.failures.push_back({Cp1252ToUtf8(FilePath(*file)), path, reason, file});
    }

    // A failure found before the entry's step could start is listed in its turn all the same.
    bool Failure(const FileEntry* file, const std::string& action, const std::string& path,
                 const std::string& reason) {
        return Submit(action, 0, nullptr, [this, file, path, reason](auto&) {
            Failed(file, path, reason);
            observer_.StepIt();
            return true;
        });
    }

    bool PassOver(const FileEntry* file, const std::string& action, ExportPassReason why,
                  const std::string& reason) {
        return Submit(action, 0, nullptr, [this, file, why, reason](auto&) {
            ++report_.stats.passedOver;
            ++report_.stats.passedOverBy[size_t(why)];
            report_.passedOver.push_back({Cp1252ToUtf8(FilePath(*file)), reason, file});
            observer_.StepIt();
            return true;
        });
    }

    Archive& archive_;
    TransferObserver& observer_;
    BufferPool pool_;  // outlives the pipeline, whose unfinished steps give their buffers back
    BlockReadAhead readAhead_;
    JobPipeline pipeline_;
    RunReport report_;
    std::string target_;
    const ExportOptions& options_;
    std::string typed_;  // the type filter, UTF-8, without a leading dot
    bool filterValid_ = false;
    std::string filter_;
    OutputTree tree_;
    struct PathClaim {
        uint64_t ticket = 0;
        bool written = false;
    };
    std::unordered_map<std::string, PathClaim> claims_;  // output paths of this run's entries
};

namespace {

using FolderPaths = std::unordered_set<std::string, FoldedHash, FoldedEqual>;

// Every folder path with a file at or below it, each level of it included.
FolderPaths PathsWithFiles(const Archive& archive) {
    FolderPaths paths;
    const FolderEntry* last = nullptr;
    for (const FileEntry* file : archive.Files()) {
        if (!file->Folder() || file->Folder() == last) continue;
        last = file->Folder();
        std::string_view name = file->Folder()->Name();
        for (size_t i = 1; i <= name.size(); ++i) {
            if (i == name.size() || name[i] == '\\') paths.emplace(name.substr(0, i));
        }
    }
    paths.emplace("");  // never empty once asked, so the files are walked once
    return paths;
}

// The message of each error a run can stop with.
const char* ErrorText(ExportError error) {
    switch (error) {
        case ExportError::None:
            return "";
        case ExportError::TargetDirectory:
            return ERROR_TARGET_DIRECTORY;
        case ExportError::NoBuffer:
            return ERROR_NO_BUFFER;
        case ExportError::UnknownScope:
            return ERROR_UNKNOWN_SCOPE;
    }
    return ERROR_UNKNOWN_SCOPE;
}

}  // namespace

ExportEngine::ExportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

void ExportEngine::Begin() {
    error_ = ExportError::None;
    lastError_.clear();
    errorDetail_.clear();
    failures_.clear();
    passedOver_.clear();
    stats_ = {};
    cancelled_ = false;
}

bool ExportEngine::Fail(ExportError error, std::string detail) {
    error_ = error;
    lastError_ = ErrorText(error);
    errorDetail_ = std::move(detail);
    return false;
}

bool ExportEngine::Run(ExportScope scope, const ExportSelection& selection,
                       const ExportOptions& options) {
    Begin();
    bool byRows = scope == ExportScope::SelectedFiles || scope == ExportScope::FolderFiles;
    bool byTree = scope == ExportScope::FolderTree || scope == ExportScope::Archive;
    // A scope the caller made up exports nothing rather than everything.
    if (!byRows && !byTree) return Fail(ExportError::UnknownScope);
    std::string detail;
    if (options.targetDir.empty()) {
        return Fail(ExportError::TargetDirectory, "no target directory given");
    }
    if (!MakeTargetDirectory(options.targetDir, &detail)) {
        return Fail(ExportError::TargetDirectory, detail);
    }
    ExportRun run(archive_, observer_, settings_, options, {failures_, passedOver_, stats_});
    ExportError error = ExportError::None;
    if (!run.Start(&error, &detail)) return Fail(error, detail);
    bool wholeArchive =
        scope == ExportScope::Archive || (!selection.folder && !selection.folderIsImplicit);
    bool started = byRows ? ExportFiles(run, selection.files)
                          : ExportTree(run, wholeArchive ? nullptr : &selection.folderPath);
    if (!started) return false;
    run.Finish();
    cancelled_ = observer_.IsCancelled();
    return !cancelled_;
}

bool ExportEngine::ExportFiles(ExportRun& run, const std::vector<const FileEntry*>& files) {
    // A folder's directory is made with its first file; one that cannot be made fails its files.
    observer_.SetStage(STAGE_EXPORTING, uint32_t(files.size()));
    for (const FileEntry* file : files) {
        bool goOn = file ? run.ExportEntry(file, file->Folder()) : run.Step("");
        if (!goOn) break;
    }
    return true;
}

bool ExportEngine::ExportTree(ExportRun& run, const std::string* prefix) {
    std::string detail;
    // The tree goes level by level: with "maps" selected, "maps\\x" belongs and "mapsold" not.
    auto belongs = [prefix](const FolderEntry* folder) {
        return !prefix || IsFolderOrBelow(folder->Name(), *prefix);
    };
    observer_.SetStage(STAGE_EXPORTING, archive_.FolderCount());
    if (run.UsesFolderNames()) {
        observer_.SetStage(STAGE_CREATING_DIRECTORIES, archive_.FolderCount());
        FolderPaths withFiles;
        for (const FolderEntry* folder : archive_.Folders()) {
            if (belongs(folder)) {
                observer_.SetAction(Cp1252ToUtf8(folder->CName()));
                // The files at or below it fail one by one with this reason; a folder without
                // any is named itself, so that no failure goes unsaid.
                if (!run.MakeFolderDirectory(folder, &detail)) {
                    if (withFiles.empty()) withFiles = PathsWithFiles(archive_);
                    if (!withFiles.count(folder->CName())) run.FolderFailed(folder, detail);
                }
            }
            observer_.StepIt();
        }
    }
    observer_.SetStage(STAGE_EXPORTING, archive_.FileCount());
    for (const FileEntry* file : archive_.Files()) {
        bool inScope = !prefix || (file->Folder() && belongs(file->Folder()));
        bool goOn =
            inScope ? run.ExportEntry(file, file->Folder()) : run.Step(Cp1252ToUtf8(file->CName()));
        if (!goOn) break;
    }
    return true;
}

std::string ExportEngine::FailureMessage() const {
    if (failures_.empty()) return {};
    return "ERROR: " + std::to_string(failures_.size()) +
           (failures_.size() == 1 ? " file was" : " files were") + " not exported:\n" +
           FailureLines(Summary(), kListedFailures);
}

TransferSummary ExportEngine::Summary() const {
    static const char* const kNames[][2] = {{"existing file", "existing files"},
                                            {"file of another type", "files of another type"}};
    TransferSummary summary;
    summary.done = stats_.written;
    summary.doneWord = "written";
    summary.replaced = stats_.replaced;
    summary.passedOver = stats_.passedOver;
    SetPassedOverBy(summary, stats_.passedOverBy, kNames);
    for (const ExportFailure& failure : failures_) {
        summary.failures.push_back({failure.archivePath, failure.reason});
    }
    return summary;
}

}  // namespace varnex
