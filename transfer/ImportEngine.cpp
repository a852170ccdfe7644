#include "transfer/ImportEngine.h"

#include <climits>
#include <cstdlib>
#include <deque>

#include "archive/Codepage.h"
#include "transfer/BufferPool.h"
#include "transfer/DiskNames.h"
#include "transfer/EntryIndex.h"
#include "transfer/JobPipeline.h"

namespace varnex {
namespace {

const char* const kNoCp1252 = "the name has no Windows-1252 form";

// The part of a file's import done off the caller's thread, and what came of it.
struct ImportStep {
    ImportStep(BufferPool& pool, DataBuffer* buffer) : lease(pool, buffer) {}
    BufferLease lease;
    std::string reason;  // empty when the buffer holds the file's data (none for an empty file)

    void Work(const std::string& path, bool compress, int level) {
        DataBuffer* buffer = lease.Get();
        uint64_t size = 0;
        DiskKind kind = KindOf(path, &size);
        if (kind != DiskKind::File) {
            reason = kind == DiskKind::Missing ? "cannot be read" : "not a regular file";
        } else if (size > UINT32_MAX) {
            reason = "larger than 4 GiB";
        } else if (!buffer->LoadFromFile(path.c_str())) {
            // An empty file stays an empty entry; anything else could not be read.
            if (KindOf(path, &size) != DiskKind::File || size != 0) {
                reason = buffer->LastError().empty() ? "cannot be read" : buffer->LastError();
            }
        } else if (compress) {
            (void)buffer->Compress(level);  // a failed compression leaves the data plain
        }
    }
};

// A source as the import uses it: no trailing separators, and "." or ".." resolved so that the
// folder made for it has a real name.
std::string NormalizeSource(const std::string& source) {
    std::string path = TrimTrailingSeparators(source);
    std::string last = LastComponent(path);
    if (last == "." || last == "..") {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved)) path = resolved;
    }
    return path;
}

// The progress range of an import: one step per file it will take.
uint32_t CountSources(const std::vector<std::string>& sources, bool includeSubfolders) {
    uint32_t total = 0;
    for (const std::string& source : sources) {
        DiskKind kind = KindOf(source);
        if (kind == DiskKind::Directory && !LastComponent(source).empty()) {
            total += CountFiles(source, includeSubfolders);
        } else if (kind != DiskKind::Missing && kind != DiskKind::Directory) {
            ++total;
        }
    }
    return total;
}

}  // namespace

// One run: the buffers, the pipeline and the records made ahead of steps not yet finished.
class ImportRun {
  public:
    ImportRun(Archive& archive, TransferObserver& observer, const TransferSettings& settings)
        : archive_(archive),
          observer_(observer),
          index_(archive),
          pool_(archive),
          pipeline_(settings) {}

    EntryIndex& Index() { return index_; }

    BufferPool& Pool() { return pool_; }
    JobPipeline& Pipeline() { return pipeline_; }

    /// Notes a record made for the step that will be submitted next.
    void Inserted(FileEntry* file, FolderEntry* folder) {
        if (file) index_.Added(file);
        if (folder) index_.Added(folder);
        inserted_.push_back({pipeline_.NextTicket(), file, folder});
    }

    /// Queues a step; as it finishes, the records made for it and before it are kept. The
    /// file it is about is named as the step starts: at once without workers, else as it
    /// finishes, since the walk runs ahead of the finished steps.
    bool Submit(const std::string& action, uint64_t bytes, JobPipeline::Work work,
                JobPipeline::Finish finish) {
        uint64_t ticket = pipeline_.NextTicket();
        bool later = pipeline_.HasWorkers();
        if (!later && !action.empty()) observer_.SetAction(action);
        pipeline_.Submit(bytes, std::move(work), [=, this, finish = std::move(finish)] {
            while (!inserted_.empty() && inserted_.front().ticket <= ticket) inserted_.pop_front();
            if (later && !action.empty()) observer_.SetAction(action);
            return finish();
        });
        return !pipeline_.Stopped();
    }

    /// After a stop, removes the records that a plain run would never have made.
    void RollBack() {
        if (!pipeline_.Stopped()) return;
        for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it) {
            if (it->file) archive_.RemoveFile(it->file);
            if (it->folder) archive_.RemoveFolder(it->folder);
        }
        inserted_.clear();
    }

    /// A buffer for the next step, waiting for earlier steps when memory is short.
    DataBuffer* TakeBuffer() { return pool_.TakeWaiting(pipeline_); }

  private:
    struct Insertion {
        uint64_t ticket;
        FileEntry* file;
        FolderEntry* folder;
    };

    Archive& archive_;
    TransferObserver& observer_;
    EntryIndex index_;
    BufferPool pool_;  // outlives the pipeline, whose unfinished steps give their buffers back
    JobPipeline pipeline_;
    std::deque<Insertion> inserted_;
};

uint32_t CountFiles(const std::string& directory, bool includeSubfolders) {
    std::vector<DiskEntry> entries;
    if (!ListDirectory(directory, &entries)) return 0;
    uint32_t count = 0;
    for (const DiskEntry& entry : entries) {
        if (entry.kind == DiskKind::File) {
            ++count;
        } else if (entry.kind == DiskKind::Directory && includeSubfolders) {
            count += CountFiles(JoinDiskPath(directory, entry.name), true);
        }
    }
    return count;
}

ImportEngine::ImportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

ImportEngine::~ImportEngine() = default;

FolderEntry* ImportEngine::ChooseTarget(const ImportRequest& request, const ImportTarget& target) {
    if (request.intoRoot) return nullptr;
    if (!target.folderIsImplicit) return target.folder;
    FolderEntry* folder = archive_.InsertFolder(target.folderPath.c_str());
    if (folder) {
        run_->Index().Added(folder);
        changed_ = true;
    }
    return folder;
}

bool ImportEngine::ImportFiles(const ImportRequest& request, const ImportTarget& target) {
    lastError_.clear();
    stats_ = {};
    changed_ = false;
    cancelled_ = false;
    if (request.sources.empty()) return true;
    run_ = std::make_unique<ImportRun>(archive_, observer_, settings_);
    request_ = &request;
    DataBuffer* first = run_->Pool().Take();
    if (!first) {
        run_.reset();
        lastError_ = ERROR_NO_BUFFER;
        return false;
    }
    run_->Pool().Give(first);
    FolderEntry* folder = ChooseTarget(request, target);

    std::vector<std::string> sources;
    for (const std::string& source : request.sources) sources.push_back(NormalizeSource(source));
    uint32_t total = CountSources(sources, request.includeSubfolders);
    observer_.SetStage(STAGE_IMPORTING, total);

    for (const std::string& source : sources) {
        uint64_t size = 0;
        DiskKind kind = KindOf(source, &size);
        if (kind == DiskKind::Missing) continue;
        bool ok = kind == DiskKind::Directory ? ImportFolder(folder, source)
                                              : ImportFile(folder, source, size);
        if (!ok) break;
    }
    if (observer_.IsCancelled()) cancelled_ = true;
    if (!run_->Pipeline().Drain()) cancelled_ = true;
    run_->RollBack();
    run_.reset();
    return !cancelled_;
}

bool ImportEngine::Ask(const char* message, const std::string& path, const std::string& reason) {
    ++stats_.failed;
    if (observer_.Ask({message, path, reason}) == TransferAnswer::Ok) return true;
    cancelled_ = true;
    return false;
}

FileEntry* ImportEngine::EntryFor(FolderEntry* folder, const std::string& utf8Name, bool* existed,
                                  std::string* reason) {
    std::string name;
    *existed = false;
    if (!Utf8ToCp1252(utf8Name, &name)) {
        *reason = kNoCp1252;
        return nullptr;
    }
    name.resize(std::min<size_t>(name.size(), MAX_NAME_LENGTH));
    if (FileEntry* entry = run_->Index().FindFile(name, folder)) {
        *existed = true;
        return entry;
    }
    FileEntry* entry = archive_.InsertFile(name.c_str(), folder);
    if (!entry) {
        *reason = archive_.LastError();
        return nullptr;
    }
    run_->Inserted(entry, nullptr);
    changed_ = true;
    return entry;
}

bool ImportEngine::ImportFile(FolderEntry* folder, const std::string& path, uint64_t size) {
    if (observer_.IsCancelled() || run_->Pipeline().Stopped()) return false;
    std::string utf8Name = LastComponent(path);
    bool existed = false;
    std::string reason;
    FileEntry* entry = EntryFor(folder, utf8Name, &existed, &reason);
    if (!entry || (existed && !request_->replaceExisting)) {
        return run_->Submit(utf8Name, 0, nullptr, [this, entry, path, reason] {
            if (!entry) return Ask(ERROR_INSERT_FILE, path, reason) && Step();
            ++stats_.passedOver;
            return Step();
        });
    }
    DataBuffer* buffer = run_->TakeBuffer();
    auto step = std::make_shared<ImportStep>(run_->Pool(), buffer);
    bool compress = archive_.signature == SIGNATURE_DOCP && request_->level != 0;
    int level = request_->level;
    auto work = [step, path, compress, level] {
        if (step->lease.Get()) step->Work(path, compress, level);
    };
    return run_->Submit(utf8Name, buffer ? size * 2 : 0, work, [this, step, entry, path] {
        DataBuffer* data = step->lease.Get();
        const char* error = nullptr;
        std::string why = data ? step->reason : "not enough memory";
        if (!why.empty()) {
            error = ERROR_LOAD_FILE;
        } else if (!archive_.StoreEntry(entry, data)) {
            error = ERROR_IMPORT_FILE;
            why = archive_.LastError();
        } else {
            ++stats_.imported;
            changed_ = true;
        }
        if (error && !Ask(error, path, why)) return false;
        return Step();
    });
}

bool ImportEngine::Step() {
    observer_.StepIt();
    return true;
}

bool ImportEngine::ImportFolder(FolderEntry* parent, const std::string& path) {
    if (observer_.IsCancelled() || run_->Pipeline().Stopped()) return false;
    std::string utf8Name = LastComponent(path);
    if (utf8Name.empty()) return true;
    std::string name;
    FolderEntry* folder = nullptr;
    std::string reason = kNoCp1252;
    if (Utf8ToCp1252(utf8Name, &name)) {
        std::string folderName = parent ? std::string(parent->name) + '\\' + name : name;
        folderName.resize(std::min<size_t>(folderName.size(), MAX_NAME_LENGTH));
        folder = run_->Index().FindFolder(folderName);
        if (!folder && (folder = archive_.InsertFolder(folderName.c_str()))) {
            run_->Inserted(nullptr, folder);
            changed_ = true;
        }
        reason = archive_.LastError();
    }
    if (!folder) {
        return run_->Submit("", 0, nullptr, [this, path, reason] {
            return Ask(ERROR_INSERT_FOLDER, path, reason);
        });
    }
    std::vector<DiskEntry> entries;
    if (!ListDirectory(path, &entries)) return true;
    for (const DiskEntry& entry : entries) {
        std::string child = JoinDiskPath(path, entry.name);
        bool ok = true;
        if (entry.kind == DiskKind::Directory && request_->includeSubfolders) {
            ok = ImportFolder(folder, child);
        } else if (entry.kind == DiskKind::File) {
            ok = ImportFile(folder, child, entry.size);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace varnex
