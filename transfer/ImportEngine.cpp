#include "transfer/ImportEngine.h"

#include <deque>
#include <unordered_map>

#include "archive/Codepage.h"
#include "archive/EditHistory.h"
#include "archive/NameRules.h"
#include "platform/Directory.h"
#include "transfer/BufferPool.h"
#include "transfer/CompressedData.h"
#include "transfer/DiskNames.h"
#include "transfer/JobPipeline.h"

namespace varnex {

const char* CheckImportName(std::string_view name, bool held) {
    return held ? CheckFileName(name) : CheckNewName(name);
}

std::string LoadForImport(DataBuffer* buffer, const std::string& path, bool compress, int level) {
    // Looked at again: the walk may have listed it a while ago, and a pipe put in its place
    // would block the read.
    DiskEntry found = LookAt(path);
    if (found.kind != DiskKind::File)
        return found.error.empty() ? "not a regular file" : found.error;
    if (const char* tooLarge = CheckLoadSize(found.size)) return tooLarge;
    // None: an empty file, which stays an empty entry.
    if (!buffer->LoadFromFile(path.c_str())) return buffer->LastError();
    // A failed compression leaves the data plain, as does data compressed already.
    if (compress && !LooksCompressedAlready(buffer->GetData(), buffer->GetSize())) {
        (void)buffer->Compress(level);
    }
    return {};
}

// The part of a file's import done off the caller's thread, and what came of it.
struct ImportStep {
    ImportStep(BufferPool& pool, DataBuffer* buffer) : lease(pool, buffer) {}
    BufferLease lease;
    std::string reason;  // empty when the buffer holds the file's data (none for an empty file)

    void Work(const std::string& path, bool compress, int level) {
        reason = LoadForImport(lease.Get(), path, compress, level);
    }
};

namespace {

const char* const kPassReasons[] = {"already in the archive", "named twice in this import",
                                    "name begins with '.'",   "link to a directory",
                                    "dangling link",          "not a regular file"};
static_assert(std::size(kPassReasons) == size_t(PassReason::Count));

PassReason ReasonOf(DiskSkip skip) {
    switch (skip) {
        case DiskSkip::DotName:
            return PassReason::DotName;
        case DiskSkip::LinkToDirectory:
            return PassReason::LinkToDirectory;
        case DiskSkip::DanglingLink:
            return PassReason::DanglingLink;
        default:
            return PassReason::Special;
    }
}

// The disk object that took an archive path in this run. Two of them under one name (archive
// names ignore case) would lose one's data.
struct Claim {
    std::string diskPath;
    uint64_t device = 0, inode = 0;
    bool folder = false;
};

// True when a claim was made for the disk object `found` leads to.
bool SameObject(const Claim& claim, const DiskEntry& found) {
    return found.inode != 0 && claim.device == found.device && claim.inode == found.inode;
}

// Why a second disk object cannot take an archive path that `first` took in this run.
std::string Collision(const Claim& first) {
    return std::string(first.folder ? "the directory " : "the file ") + first.diskPath +
           " takes that name in this import; archive names ignore case";
}

// A source as the import uses it: no trailing separators, and "." or ".." resolved so that the
// folder made for it has a real name.
std::string NormalizeSource(const std::string& source) {
    std::string path = TrimTrailingSeparators(source);
    std::string last = LastComponent(path);
    if (last == "." || last == "..") {
        std::string resolved;
        if (platform::ResolvedPath(path, &resolved)) path = resolved;
    }
    return path;
}

// The fewest bytes `size` bytes of a file take in the archive: deflate makes no stream smaller
// than 1 byte in 1032 of its input.
uint64_t LeastStored(uint64_t size, bool compress) {
    return compress ? size / 1032 : size;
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

// One run: the buffers, the pipeline, the records made ahead of steps not yet finished and
// which disk object took which archive path. Names are looked up in the archive's own index:
// only this thread changes the archive while the run lasts.
class ImportRun {
  public:
    ImportRun(Archive& archive, TransferObserver& observer, const TransferSettings& settings)
        : archive_(archive),
          observer_(observer),
          pool_(archive),
          pipeline_(settings, [&observer] { observer.KeepAlive(); }) {}

    /// Takes the archive path `path` for a disk object; returns the claim that took the same
    /// path (case folded) earlier in the run, or none when this one is the first.
    const Claim* ClaimPath(const std::string& path, Claim claim) {
        auto [it, first] = claims_.try_emplace(path, std::move(claim));
        return first ? nullptr : &it->second;
    }

    BufferPool& Pool() { return pool_; }
    JobPipeline& Pipeline() { return pipeline_; }

    /// Notes a folder made for the step that will be submitted next.
    void Inserted(FolderEntry* folder) { inserted_.push_back({pipeline_.NextTicket(), folder}); }

    /// Notes a folder the run made inside `parent`; it stays only when a file goes into it or
    /// below it, or when its directory is empty (`emptyOnDisk`), which is what the folder brings.
    void Made(FolderEntry* folder, FolderEntry* parent, bool emptyOnDisk) {
        madeIndex_.emplace(folder, made_.size());
        made_.push_back({folder, parent, emptyOnDisk});
    }

    /// Notes that a file was stored into `folder`.
    void Filled(const FolderEntry* folder) {
        if (auto it = madeIndex_.find(folder); it != madeIndex_.end())
            made_[it->second].holds = true;
    }

    /// How many folders the run has made so far, for Unmake.
    [[nodiscard]] size_t MadeCount() const { return made_.size(); }

    /// Removes the folders made since MadeCount() was `from`, and forgets the paths taken since
    /// the start: what follows walks the same sources again.
    void Unmake(size_t from) {
        while (made_.size() > from) {
            madeIndex_.erase(made_.back().folder);
            archive_.RemoveFolder(made_.back().folder);
            made_.pop_back();
        }
        claims_.clear();
    }

    /// Removes the folders the run made that bring nothing, so that what was refused or passed
    /// over leaves no trace; true when a folder it made stays.
    bool Prune() {
        bool kept = false;
        // Made before what lies below them: the deepest are decided first.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (it->removed) continue;
            if (!it->holds) {
                archive_.RemoveFolder(it->folder);
                continue;
            }
            kept = true;
            Filled(it->parent);
        }
        made_.clear();
        madeIndex_.clear();
        return kept;
    }

    /// Queues a step; as it finishes, the records made for it and before it are kept. The
    /// file it is about is named as the step starts: at once without workers, else as it
    /// finishes, since the walk runs ahead of the finished steps.
    bool Submit(const std::string& action, uint64_t bytes, JobPipeline::Work work,
                JobPipeline::Finish finish) {
        uint64_t ticket = pipeline_.NextTicket();
        bool later = pipeline_.HasWorkers();
        if (!later && !action.empty()) observer_.SetAction(action);
        pipeline_.Submit(bytes, std::move(work),
                         [=, this, finish = std::move(finish)](const std::string& thrown) {
                             // Cancel stops at the next entry, not after all the walk queued.
                             if (observer_.IsCancelled()) return false;
                             while (!inserted_.empty() && inserted_.front().ticket <= ticket)
                                 inserted_.pop_front();
                             if (later && !action.empty()) observer_.SetAction(action);
                             return finish(thrown);
                         });
        return !pipeline_.Stopped();
    }

    /// After a stop, removes the folders that a plain run would never have made. Files get
    /// their records only as their steps finish.
    void RollBack() {
        if (!pipeline_.Stopped()) return;
        for (auto it = inserted_.rbegin(); it != inserted_.rend(); ++it) {
            if (auto made = madeIndex_.find(it->folder); made != madeIndex_.end())
                made_[made->second].removed = true;
            archive_.RemoveFolder(it->folder);
        }
        inserted_.clear();
    }

    /// A buffer for the next step, waiting for earlier steps when memory is short.
    DataBuffer* TakeBuffer() { return pool_.TakeWaiting(pipeline_); }

  private:
    struct Insertion {
        uint64_t ticket;
        FolderEntry* folder;
    };
    struct MadeFolder {
        FolderEntry* folder;
        FolderEntry* parent;
        bool holds;  // a file went into it or below it, or its directory is empty
        bool removed = false;
    };

    Archive& archive_;
    TransferObserver& observer_;
    std::unordered_map<std::string, Claim, FoldedHash, FoldedEqual> claims_;
    BufferPool pool_;  // outlives the pipeline, whose unfinished steps give their buffers back
    JobPipeline pipeline_;
    std::deque<Insertion> inserted_;
    std::vector<MadeFolder> made_;
    std::unordered_map<const FolderEntry*, size_t> madeIndex_;
};

uint32_t CountFiles(const std::string& directory, bool includeSubfolders) {
    return CountListedFiles(directory, includeSubfolders);
}

const char* PassReasonText(PassReason reason) {
    return kPassReasons[size_t(reason)];
}

TransferSummary ImportEngine::Summary() const {
    static const char* const kNames[][2] = {
        {"existing entry", "existing entries"},
        {"file named twice", "files named twice"},
        {"dot-file", "dot-files"},
        {"link to a directory", "links to directories"},
        {"dangling link", "dangling links"},
        {"pipe, socket or device", "pipes, sockets or devices"}};
    TransferSummary summary;
    summary.done = stats_.imported;
    summary.doneWord = "imported";
    summary.replaced = stats_.replaced;
    summary.passedOver = stats_.passedOver;
    SetPassedOverBy(summary, stats_.passedOverBy, kNames);
    summary.failures = failures_;
    return summary;
}

ImportEngine::ImportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

ImportEngine::~ImportEngine() = default;

FolderEntry* ImportEngine::ChooseTarget(const ImportRequest& request, const ImportTarget& target) {
    if (request.intoRoot) return nullptr;
    if (!target.folderIsImplicit) return target.folder;
    return archive_.InsertFolder(target.folderPath.c_str());
}

bool ImportEngine::ImportFiles(const ImportRequest& request, const ImportTarget& target) {
    lastError_.clear();
    stats_ = {};
    failures_.clear();
    changed_ = false;
    cancelled_ = false;
    if (request.sources.empty()) return true;
    if (!archive_.scratchFile) {
        // Not one file could be stored; starting would only leave folders without their files.
        const std::string& why = archive_.LastError();
        lastError_ = "cannot store file data: " + (why.empty() ? "no scratch file" : why);
        return false;
    }
    // The whole run, the target folder included, is one step to undo.
    EditStep editStep(archive_, "Import");
    lastImported_.clear();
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
    if (!folder && !request.intoRoot && target.folderIsImplicit) {
        // Never the root instead: the user chose the folder.
        const std::string& why = archive_.LastError();
        lastError_ = std::string(ERROR_INSERT_FOLDER) + "\n" + Cp1252ToUtf8(target.folderPath) +
                     (why.empty() ? std::string() : ": " + why);
        run_.reset();
        return false;
    }
    if (folder && !request.intoRoot && target.folderIsImplicit) run_->Made(folder, nullptr, false);

    std::vector<std::string> sources;
    for (const std::string& source : request.sources) sources.push_back(NormalizeSource(source));
    if (request.withinFormatLimit && !FitsFormatLimit(sources, folder)) {
        if (run_->Prune()) changed_ = true;
        run_.reset();
        return false;
    }
    uint32_t total = CountSources(sources, request.includeSubfolders);
    observer_.SetStage(STAGE_IMPORTING, total);
    Walk(sources, folder);
    if (observer_.IsCancelled()) cancelled_ = true;
    if (!run_->Pipeline().Drain()) cancelled_ = true;
    run_->RollBack();
    if (run_->Prune()) changed_ = true;
    run_.reset();
    editStep.SetName(StepName("Import", stats_.imported, lastImported_, "Files"));
    return !cancelled_;
}

void ImportEngine::Walk(const std::vector<std::string>& sources, FolderEntry* folder) {
    for (const std::string& source : sources) {
        DiskEntry found = LookAt(source);
        bool ok = true;
        if (found.kind == DiskKind::Missing) {
            ok = Refuse(ERROR_LOAD_FILE, source, found.error, false);
        } else if (found.kind == DiskKind::Directory) {
            ok = ImportFolder(folder, source, found);
        } else {
            ok = ImportFile(folder, source, found);
        }
        if (!ok) break;
    }
}

// Walks the sources once without loading anything, adding up the least each file would add;
// the folders this makes are removed again.
bool ImportEngine::FitsFormatLimit(const std::vector<std::string>& sources, FolderEntry* folder) {
    const size_t made = run_->MadeCount();
    least_ = int64_t(archive_.SavedSize());
    dry_ = true;
    Walk(sources, folder);
    dry_ = false;
    run_->Unmake(made);
    if (least_ <= int64_t(UINT32_MAX)) return true;
    lastError_ =
        "the archive would pass its format's limit of 4 GiB (4,294,967,295 bytes): with "
        "the files to import it would take at least " +
        std::to_string(least_) + " bytes; nothing was imported";
    return false;
}

bool ImportEngine::Stopping() {
    return observer_.IsCancelled() || run_->Pipeline().Stopped();
}

bool ImportEngine::Ask(const char* message, const std::string& path, const std::string& reason) {
    ++stats_.failed;
    std::string what = message;
    if (what.rfind("ERROR: ", 0) == 0) what.erase(0, 7);
    failures_.push_back({path, reason.empty() ? what : what + " (" + reason + ")"});
    if (observer_.Ask({message, path, reason}) == TransferAnswer::Ok) return true;
    cancelled_ = true;
    return false;
}

bool ImportEngine::Step() {
    observer_.StepIt();
    return true;
}

bool ImportEngine::Refuse(const char* message, const std::string& path, const std::string& reason,
                          bool counted) {
    if (dry_) return true;
    std::string action = counted ? LastComponent(path) : std::string();
    return run_->Submit(action, 0, nullptr, [this, message, path, reason, counted](auto&) {
        return Ask(message, path, reason) && (!counted || Step());
    });
}

bool ImportEngine::PassOver(const std::string& path, PassReason reason, bool counted) {
    if (dry_) return true;
    std::string action = counted ? LastComponent(path) : std::string();
    return run_->Submit(action, 0, nullptr, [this, path, reason, counted](auto&) {
        ++stats_.passedOver;
        ++stats_.passedOverBy[size_t(reason)];
        observer_.PassedOver(path, PassReasonText(reason));
        return !counted || Step();
    });
}

bool ImportEngine::ImportFile(FolderEntry* folder, const std::string& path,
                              const DiskEntry& found) {
    if (Stopping()) return false;
    std::string name, reason;
    if (!Utf8ToCp1252(LastComponent(path), &name)) {
        reason = ERROR_NO_CP1252;
    } else if (const char* refused =
                   CheckImportName(name, archive_.FindFile(name.c_str(), folder))) {
        reason = refused;  // never cut: a cut name could meet another file's name
    }
    if (!reason.empty()) return Refuse(ERROR_INSERT_FILE, path, reason, true);
    std::string archivePath = folder ? std::string(folder->CName()) + '\\' + name : name;
    if (const Claim* first =
            run_->ClaimPath(archivePath, {path, found.device, found.inode, false})) {
        if (!first->folder && SameObject(*first, found)) {
            return PassOver(path, PassReason::NamedTwice, true);
        }
        return Refuse(ERROR_INSERT_FILE, path, Collision(*first), true);
    }
    // A file this run made under the name was claimed above, so the entry found here existed
    // before the run, however far the steps behind the walk have got.
    FileEntry* existing = archive_.FindFile(name.c_str(), folder);
    if (existing && !request_->replaceExisting) return PassOver(path, PassReason::Existing, true);
    if (!existing && archive_.HasFolderAtOrBelow(archivePath)) {
        return Refuse(ERROR_INSERT_FILE, path, CheckFileFolderClash(archive_, folder, name), true);
    }
    if (const char* tooLarge = CheckLoadSize(found.size)) {
        return Refuse(ERROR_LOAD_FILE, path, tooLarge, true);
    }
    bool compress = HoldsCompressedData(archive_.Signature()) && request_->level != 0;
    if (dry_) {
        // A replaced entry gives up its data and keeps its record.
        least_ += int64_t(LeastStored(found.size, compress));
        least_ += existing ? -int64_t(existing->StoredSize())
                           : int64_t(5 + name.size() + FileRecordTail(archive_.Signature()));
        return true;
    }
    DataBuffer* buffer = run_->TakeBuffer();
    auto step = std::make_shared<ImportStep>(run_->Pool(), buffer);
    int level = request_->level;
    auto work = [step, path, compress, level] {
        if (step->lease.Get()) step->Work(path, compress, level);
    };
    return run_->Submit(LastComponent(path), buffer ? found.size * 2 : 0, work,
                        [this, step, folder, name, existing, path](const std::string& thrown) {
                            if (!thrown.empty()) step->reason = thrown;
                            return StoreLoaded(*step, folder, name, existing, path);
                        });
}

bool ImportEngine::StoreLoaded(ImportStep& step, FolderEntry* folder, const std::string& name,
                               FileEntry* existing, const std::string& path) {
    DataBuffer* data = step.lease.Get();
    std::string why = data ? step.reason : "not enough memory";
    if (!why.empty()) return Ask(ERROR_LOAD_FILE, path, why) && Step();
    // The record is made only now that its data are at hand, so a failure leaves none.
    FileEntry* entry = existing ? existing : archive_.InsertFile(name.c_str(), folder);
    if (!entry) return Ask(ERROR_INSERT_FILE, path, archive_.LastError()) && Step();
    if (!archive_.StoreEntry(entry, data)) {
        why = archive_.LastError();
        // An entry that existed keeps its old data: StoreEntry changes it only on success.
        if (!existing) archive_.RemoveFile(entry);
        return Ask(ERROR_IMPORT_FILE, path, why) && Step();
    }
    run_->Filled(folder);
    ++stats_.imported;
    if (existing) ++stats_.replaced;
    if (stats_.imported == 1) lastImported_ = name;
    changed_ = true;
    return Step();
}

bool ImportEngine::ImportFolder(FolderEntry* parent, const std::string& path,
                                const DiskEntry& found) {
    if (Stopping()) return false;
    std::string utf8Name = LastComponent(path);
    if (utf8Name.empty()) return true;
    std::string name, folderName, reason;
    if (!Utf8ToCp1252(utf8Name, &name)) {
        reason = ERROR_NO_CP1252;
    } else {
        folderName = parent ? std::string(parent->CName()) + '\\' + name : name;
        if (const char* refused = CheckImportName(name, archive_.HasFolderAtOrBelow(folderName))) {
            reason = refused;  // one level: no separator inside it
        } else if (const char* tooLong = CheckFolderPath(folderName)) {
            reason = tooLong;  // never cut: deeper levels would merge into the cut folder
        }
    }
    if (!reason.empty()) return Refuse(ERROR_INSERT_FOLDER, path, reason, false);
    if (const Claim* first = run_->ClaimPath(folderName, {path, found.device, found.inode, true})) {
        if (!first->folder || !SameObject(*first, found))
            return Refuse(ERROR_INSERT_FOLDER, path, Collision(*first), false);
    }
    std::vector<DiskEntry> entries;
    std::string error;
    if (!ListDirectory(path, &entries, &error)) {
        return Refuse(ERROR_READ_FOLDER, path, error, false);
    }
    FolderEntry* folder = archive_.FindFolder(folderName.c_str());
    if (!folder) {
        const char* clash = CheckFolderFileClash(archive_, folderName);
        if (!clash) folder = archive_.InsertFolder(folderName.c_str());
        if (!folder) {
            return Refuse(ERROR_INSERT_FOLDER, path, clash ? clash : archive_.LastError(), false);
        }
        if (!dry_) run_->Inserted(folder);
        run_->Made(folder, parent, entries.empty());
    }
    return ImportListed(folder, path, entries);
}

bool ImportEngine::ImportListed(FolderEntry* folder, const std::string& path,
                                const std::vector<DiskEntry>& entries) {
    for (const DiskEntry& entry : entries) {
        std::string child = JoinDiskPath(path, entry.name);
        bool ok = true;
        if (!entry.error.empty()) {
            ok = Refuse(ERROR_LOAD_FILE, child, entry.error, false);
        } else if (entry.skip != DiskSkip::None) {
            ok = PassOver(child, ReasonOf(entry.skip), false);
        } else if (entry.kind == DiskKind::Directory && request_->includeSubfolders) {
            ok = ImportFolder(folder, child, entry);
        } else if (entry.kind == DiskKind::File) {
            ok = ImportFile(folder, child, entry);
        }
        if (!ok) return false;
    }
    return true;
}

}  // namespace varnex
