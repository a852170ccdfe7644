#include "transfer/ExportEngine.h"

#include <map>
#include <memory>

#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "transfer/BufferPool.h"
#include "transfer/DiskNames.h"
#include "transfer/JobPipeline.h"

namespace varnex {
namespace {

// The most failures FailureMessage names one by one.
constexpr size_t kListedFailures = 20;

// ASCII-folded comparison of the first prefix.size() characters of `name`.
bool BeginsWithFolded(const char* name, const std::string& prefix) {
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (name[i] == '\0') return false;
        char a = name[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string WithSeparator(const std::string& dir) {
    return dir.empty() || dir.back() == DISK_SEPARATOR ? dir : dir + DISK_SEPARATOR;
}

// The part of an entry's export done off the caller's thread, and what came of it.
struct ExportStep {
    ExportStep(BufferPool& pool, DataBuffer* buffer) : lease(pool, buffer) {}
    BufferLease lease;
    std::string diskPath;
    std::string reason;  // empty when the file was written

    void Work(uint32_t originalSize) {
        DataBuffer* buffer = lease.Get();
        if (buffer->IsCompressed()) {
            if (!buffer->Uncompress()) {
                reason = "damaged compressed data";
            } else if (buffer->GetSize() != originalSize) {
                reason = "inflates to " + std::to_string(buffer->GetSize()) + " bytes, not " +
                         std::to_string(originalSize);
            }
        }
        if (reason.empty() && !buffer->SaveToFile(diskPath.c_str())) {
            reason = buffer->LastError().empty() ? "cannot be written" : buffer->LastError();
        }
        buffer->Free();
    }
};

// One run of a worker: the prepared options, the pipeline and the paths being written.
class ExportRun {
  public:
    ExportRun(Archive& archive, TransferObserver& observer, const TransferSettings& settings,
              const ExportOptions& options, std::vector<ExportFailure>& failures,
              ExportStats& stats)
        : archive_(archive),
          observer_(observer),
          pool_(archive),
          pipeline_(settings),
          failures_(failures),
          stats_(stats),
          target_(WithSeparator(options.targetDir)),
          options_(options) {
        hasFilter_ = !options.fileType.empty();
        filterValid_ = Utf8ToCp1252(options.fileType, &filter_);
    }

    /// Takes the run's first buffer; false when memory is short.
    bool Start() {
        DataBuffer* first = pool_.Take();
        if (!first) return false;
        pool_.Give(first);
        return true;
    }

    /// Creates the directory of a folder's name; true when it exists or is not wanted.
    bool MakeFolderDirectory(const FolderEntry* folder) {
        if (!options_.useFolderNames || !folder || IsRefusedName(folder->name)) return true;
        return CreateDirectoryStructure(target_ + DiskNameOf(folder->name) + DISK_SEPARATOR);
    }

    /// Exports one entry into the directory of `folder`; false once the run is to stop.
    bool ExportEntry(const FileEntry* file, const FolderEntry* folder) {
        if (observer_.IsCancelled()) return false;
        std::string action = Cp1252ToUtf8(file->name);
        std::string path;
        if (!Chosen(file) || !ComposePath(file, folder, &path)) {
            ++stats_.passedOver;
            return Step(action);
        }
        WaitForPath(path);
        if (!options_.overwriteExisting && ExistsOnDisk(path)) {
            ++stats_.passedOver;
            return Step(action);
        }
        return Schedule(file, action, std::move(path));
    }

    /// Names the entry and steps the bar once the entries before have finished.
    bool Step(const std::string& action) {
        return Submit(action, 0, nullptr, [this] {
            observer_.StepIt();
            return true;
        });
    }

    /// Finishes every scheduled entry.
    void Finish() { pipeline_.Drain(); }

  private:
    bool Chosen(const FileEntry* file) const {
        if (!hasFilter_) return true;
        return filterValid_ && NamesEqual(file->extension, filter_.c_str());
    }

    bool ComposePath(const FileEntry* file, const FolderEntry* folder, std::string* path) const {
        if (IsRefusedName(file->name)) return false;
        *path = target_;
        if (options_.useFolderNames && folder) {
            if (IsRefusedName(folder->name)) return false;
            *path += DiskNameOf(folder->name) + DISK_SEPARATOR;
        }
        *path += DiskNameOf(file->name);
        return true;
    }

    // Two entries of one output path are written one after the other, as a plain run would.
    void WaitForPath(const std::string& path) {
        auto it = scheduled_.find(path);
        if (it != scheduled_.end()) pipeline_.WaitFor(it->second);
    }

    DataBuffer* TakeBuffer() { return pool_.TakeWaiting(pipeline_); }

    // The entry being worked on is named as its step starts: at once without workers, else as
    // it finishes, since the walk runs ahead of the finished steps.
    bool Submit(const std::string& action, uint64_t bytes, JobPipeline::Work work,
                JobPipeline::Finish finish) {
        if (!pipeline_.HasWorkers()) observer_.SetAction(action);
        pipeline_.Submit(bytes, std::move(work), [this, action, finish = std::move(finish)] {
            if (pipeline_.HasWorkers()) observer_.SetAction(action);
            return finish();
        });
        return !pipeline_.Stopped();
    }

    bool Schedule(const FileEntry* file, const std::string& action, std::string path) {
        DataBuffer* buffer = TakeBuffer();
        if (!buffer) return Failure(file, action, path, "not enough memory");
        auto step = std::make_shared<ExportStep>(pool_, buffer);
        step->diskPath = std::move(path);
        bool empty = file->storedSize == 0 && file->originalSize == 0;
        if (!empty && !archive_.ReadEntry(file, buffer)) {
            return Failure(file, action, step->diskPath, "cannot be read: " + archive_.LastError());
        }
        uint32_t originalSize = file->originalSize;
        uint64_t ticket = pipeline_.NextTicket();
        Submit(
            action, uint64_t(file->storedSize) + originalSize,
            [step, originalSize] { step->Work(originalSize); },
            [this, step, file] {
                if (step->reason.empty()) {
                    ++stats_.written;
                } else {
                    Failed(file, step->diskPath, step->reason);
                }
                observer_.StepIt();
                return true;
            });
        scheduled_[step->diskPath] = ticket;
        return !pipeline_.Stopped();
    }

    void Failed(const FileEntry* file, const std::string& path, const std::string& reason) {
        failures_.push_back({Cp1252ToUtf8(FilePath(*file)), path, reason});
    }

    // A failure found before the entry's step could start is listed in its turn all the same.
    bool Failure(const FileEntry* file, const std::string& action, const std::string& path,
                 const std::string& reason) {
        return Submit(action, 0, nullptr, [this, file, path, reason] {
            Failed(file, path, reason);
            observer_.StepIt();
            return true;
        });
    }

    Archive& archive_;
    TransferObserver& observer_;
    BufferPool pool_;  // outlives the pipeline, whose unfinished steps give their buffers back
    JobPipeline pipeline_;
    std::vector<ExportFailure>& failures_;
    ExportStats& stats_;
    std::string target_;
    const ExportOptions& options_;
    bool hasFilter_ = false;
    bool filterValid_ = false;
    std::string filter_;
    std::map<std::string, uint64_t> scheduled_;
};

}  // namespace

ExportEngine::ExportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

void ExportEngine::Begin() {
    lastError_.clear();
    failures_.clear();
    stats_ = {};
    cancelled_ = false;
}

bool ExportEngine::Fail(const char* text) {
    lastError_ = text;
    return false;
}

bool ExportEngine::Run(ExportScope scope, const ExportSelection& selection,
                       const ExportOptions& options) {
    Begin();
    if (options.targetDir.empty() || !CreateDirectoryStructure(WithSeparator(options.targetDir))) {
        return Fail(ERROR_TARGET_DIRECTORY);
    }
    switch (scope) {
        case EXPORT_SELECTED_FILES:
            return ExportSelectedFiles(selection.files, options);
        case EXPORT_FOLDER_FILES:
            return ExportFolderFiles(selection.files, options);
        case EXPORT_FOLDER_TREE:
            return ExportFolderTree(selection, options);
        default:
            return ExportArchive(options);
    }
}

bool ExportEngine::ExportSelectedFiles(const std::vector<const FileEntry*>& files,
                                       const ExportOptions& options) {
    return RunFiles(files, options);
}

bool ExportEngine::ExportFolderFiles(const std::vector<const FileEntry*>& files,
                                     const ExportOptions& options) {
    return RunFiles(files, options);
}

bool ExportEngine::RunFiles(const std::vector<const FileEntry*>& files,
                            const ExportOptions& options) {
    Begin();
    ExportRun run(archive_, observer_, settings_, options, failures_, stats_);
    if (options.targetDir.empty()) return Fail(ERROR_TARGET_DIRECTORY);
    if (!run.Start()) return Fail(ERROR_NO_BUFFER);
    const FolderEntry* made = nullptr;
    for (const FileEntry* file : files) {
        if (!file || !file->folder || file->folder == made) continue;
        if (!run.MakeFolderDirectory(file->folder)) return Fail(ERROR_DIRECTORY_STRUCTURE);
        made = file->folder;
    }
    observer_.SetStage(STAGE_EXPORTING, uint32_t(files.size()));
    for (const FileEntry* file : files) {
        bool goOn = file ? run.ExportEntry(file, file->folder) : run.Step("");
        if (!goOn) break;
    }
    run.Finish();
    cancelled_ = observer_.IsCancelled();
    return !cancelled_;
}

bool ExportEngine::ExportFolderTree(const ExportSelection& selection,
                                    const ExportOptions& options) {
    if (!selection.folder && !selection.folderIsImplicit) return ExportArchive(options);
    return RunTree(&selection.folderPath, options);
}

bool ExportEngine::ExportArchive(const ExportOptions& options) {
    return RunTree(nullptr, options);
}

bool ExportEngine::RunTree(const std::string* prefix, const ExportOptions& options) {
    Begin();
    ExportRun run(archive_, observer_, settings_, options, failures_, stats_);
    if (options.targetDir.empty()) return Fail(ERROR_TARGET_DIRECTORY);
    if (!run.Start()) return Fail(ERROR_NO_BUFFER);
    auto belongs = [prefix](const FolderEntry* folder) {
        return !prefix || BeginsWithFolded(folder->name, *prefix);
    };
    observer_.SetStage(STAGE_EXPORTING, archive_.folderCount);
    if (options.useFolderNames) {
        observer_.SetStage(STAGE_CREATING_DIRECTORIES, archive_.folderCount);
        for (const FolderEntry* folder = archive_.folders; folder; folder = folder->next) {
            if (belongs(folder)) {
                observer_.SetAction(Cp1252ToUtf8(folder->name));
                if (!run.MakeFolderDirectory(folder)) return Fail(ERROR_DIRECTORY_STRUCTURE);
            }
            observer_.StepIt();
        }
    }
    observer_.SetStage(STAGE_EXPORTING, archive_.fileCount);
    for (const FileEntry* file = archive_.files; file; file = file->next) {
        bool inScope = !prefix || (file->folder && belongs(file->folder));
        bool goOn =
            inScope ? run.ExportEntry(file, file->folder) : run.Step(Cp1252ToUtf8(file->name));
        if (!goOn) break;
    }
    run.Finish();
    cancelled_ = observer_.IsCancelled();
    return !cancelled_;
}

std::string ExportEngine::FailureMessage() const {
    if (failures_.empty()) return {};
    std::string text = "ERROR: " + std::to_string(failures_.size()) +
                       (failures_.size() == 1 ? " file was" : " files were") + " not exported:";
    for (size_t i = 0; i < failures_.size() && i < kListedFailures; ++i) {
        text += "\n" + failures_[i].archivePath + ": " + failures_[i].reason;
    }
    if (failures_.size() > kListedFailures) {
        text += "\n(and " + std::to_string(failures_.size() - kListedFailures) + " more)";
    }
    return text;
}

}  // namespace varnex
