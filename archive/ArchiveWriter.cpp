// Archive::Sort and Archive::Save. A save writes the whole new archive into a file that has no
// name until it is complete, beside the target, flushes it, and renames it over the target, so
// the target is either the old file or the complete new one. An archive is never rewritten in
// place. The records are moved to the new file only once it is in place.

#include <algorithm>
#include <cerrno>
#include <map>
#include <new>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/RecordAccess.h"
#include "archive/ReplacementFile.h"

namespace varnex {
namespace {

bool FileBefore(const FileEntry* a, const FileEntry* b) {
    if (a->Folder() == b->Folder()) return CompareNames(a->CName(), b->CName()) < 0;
    if (!a->Folder()) return true;
    if (!b->Folder()) return false;
    return a->Folder()->TableIndex() < b->Folder()->TableIndex();
}

bool FolderBefore(const FolderEntry* a, const FolderEntry* b) {
    return CompareNames(a->CName(), b->CName()) < 0;
}

// Whether no record of the list comes before the one ahead of it.
template <typename T, typename Before>
bool InOrder(T* head, Before before) {
    for (T* r = head; r && RecordAccess::Next(*r); r = RecordAccess::Next(*r)) {
        if (before(RecordAccess::Next(*r), r)) return false;
    }
    return true;
}

template <typename T>
void Relink(std::vector<T*>& order, T** head) {
    T* prev = nullptr;
    for (T* r : order) {
        RecordAccess::Prev(*r) = prev;
        RecordAccess::Next(*r) = nullptr;
        if (prev) RecordAccess::Next(*prev) = r;
        prev = r;
    }
    *head = order.empty() ? nullptr : order.front();
}

// Errors only the written side of a copy gives: the disk, not the entry read, is at fault.
bool WriteSideError(int error) {
    return error == ENOSPC || error == ERRNO_QUOTA || error == EFBIG || error == EROFS;
}

// An entry's path as messages show it.
std::string Shown(const FileEntry& f) {
    return Cp1252ToUtf8(FilePath(f));
}

// The tables go out in pieces of a fixed size through one reused buffer: a save of 100,000
// entries then touches no more fresh memory than a small one (a worker's heap starts cold).
class TableOut {
  public:
    TableOut(File& file, uint64_t pos) : file_(file), pos_(pos) { buf_.reserve(kPiece + 260); }

    void Name(uint8_t length, const char* name) {
        buf_.push_back(length);
        buf_.insert(buf_.end(), name, name + length);
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        StoreU32(b, v);
        buf_.insert(buf_.end(), b, b + 4);
    }
    /// Writes what is pending once a piece is full (`all`: whatever is pending).
    [[nodiscard]] bool Flush(bool all = false) {
        if (buf_.empty() || (!all && buf_.size() < kPiece)) return true;
        if (!file_.WriteAt(pos_, buf_.data(), buf_.size())) return false;
        pos_ += buf_.size();
        buf_.clear();
        return true;
    }
    /// Where the next byte goes.
    [[nodiscard]] uint64_t End() const { return pos_ + buf_.size(); }

  private:
    static constexpr size_t kPiece = 64 * 1024;
    File& file_;
    uint64_t pos_;
    std::vector<uint8_t> buf_;
};

}  // namespace

bool Archive::Sort() {
    if (fileCount < 2 && folderCount < 2) return true;
    try {
        // A list already in order (every save after the first) is left as it is: checking it
        // costs one comparison per record, sorting it a vector and many more.
        if (folderCount >= 2 && !InOrder(folders, FolderBefore)) {
            std::vector<FolderEntry*> order;
            order.reserve(folderCount);
            for (FolderEntry* d = folders; d; d = d->next) order.push_back(d);
            std::sort(order.begin(), order.end(), FolderBefore);
            Relink(order, &folders);
        }
        // Files are ordered by their folder's place, so the places are numbered before files
        // are compared; a single folder needs no number.
        uint32_t index = 0;
        if (folderCount >= 2) {
            for (FolderEntry* d = folders; d; d = d->next) d->index = index++;
        }
        if (fileCount >= 2 && !InOrder(files, FileBefore)) {
            std::vector<FileEntry*> order;
            order.reserve(fileCount);
            for (FileEntry* f = files; f; f = f->next) order.push_back(f);
            std::sort(order.begin(), order.end(), FileBefore);
            Relink(order, &files);
        }
    } catch (const std::bad_alloc&) {
        return Fail("out of memory while sorting");
    }
    return true;
}

class ArchiveWriter {
  public:
    ArchiveWriter(Archive& a, const char* path, SaveProgressFn progress, void* user,
                  SaveStopFn stop)
        : a_(a), path_(path), target_(path), progress_(progress), stop_(stop), user_(user) {}

    bool Run() {
        try {
            if (!Prepare() || !WriteData()) return false;
            Report(SAVE_STAGE_DIRECTORY, nullptr);
            if (!WriteTables() || !WriteHeader()) return Undo();
            Report(SAVE_STAGE_COPY, path_.c_str());
            // The last moment a stop leaves everything as it was.
            if (Stopped()) return Undo();
            if (!Replace()) return Undo();
            Report(SAVE_STAGE_DELETE, nullptr);
            Commit();
            return true;
        } catch (const std::bad_alloc&) {
            a_.Fail("out of memory while saving");
            return Undo();
        }
    }

  private:
    void Report(unsigned stage, const char* text) {
        if (progress_) progress_(stage, text, user_);
    }

    bool Fail(const std::string& what) { return a_.Fail(what + ": " + SystemErrorText()); }

    bool Stopped() {
        if (stop_ == nullptr || !stop_(user_)) return false;
        a_.Fail(ERROR_SAVE_CANCELLED);
        return true;
    }

    // A data file that changed in place under the save is named as such, whatever the read said.
    bool FailReading(const File* file, const std::string& what) {
        std::string system = SystemErrorText();
        if (file->ChangedSincePinned()) return a_.Fail(ERROR_SOURCE_CHANGED);
        return a_.Fail(what + ": " + system);
    }

    // A symbolic link is saved through: its destination is replaced and the link stays a link.
    bool ResolveTarget() {
        PathStatus link;
        if (!ExaminePath(path_, false, &link)) return Fail("cannot examine " + path_);
        if (link.link && !ResolveLink(path_, &target_))
            return Fail("cannot tell where the link " + path_ + " leads");
        return true;
    }

    // The file that is replaced must be a regular file its user may write: a read-only archive
    // is refused even for a user (root) whom the system would let replace it.
    bool CheckTarget() {
        PathStatus st;
        if (!ExaminePath(target_, true, &st)) return Fail("cannot examine " + target_);
        if (!st.exists) return true;
        if (!st.regular) return a_.Fail(target_ + ": not a regular file");
        if ((st.mode & 0222) == 0 || !MayWrite(target_)) {
            if ((st.mode & 0222) != 0 && errno != EACCES && errno != EROFS && errno != EPERM)
                return Fail("cannot examine " + target_);
            return a_.Fail(target_ +
                           " is read-only (no write permission); save it under another name "
                           "(Save As)");
        }
        existed_ = true;
        mode_ = st.mode;
        uid_ = st.uid;
        gid_ = st.gid;
        return true;
    }

    // Offsets are 32-bit: the entry whose data would end past 4 GiB is named, or the tables
    // that follow the data.
    bool CheckFormatLimit() {
        uint64_t end = HEADER_SIZE;
        for (FileEntry* f = a_.files; f; f = f->next) {
            end += f->storedSize;
            if (end > UINT32_MAX) return FailOverLimit("the entry " + Shown(*f));
        }
        for (FileEntry* f = a_.files; f; f = f->next)
            end += f->nameLength + 5 + FileRecordTail(a_.signature_);
        for (FolderEntry* d = a_.folders; d; d = d->next) end += d->nameLength + 1;
        return end <= UINT32_MAX || FailOverLimit("its folder and file tables");
    }

    bool FailOverLimit(const std::string& where) {
        return a_.Fail(
            "the archive would pass its format's limit of 4 GiB (4,294,967,295 "
            "bytes) at " +
            where + "; nothing was written");
    }

    // Every fault of writing the new file names it by the archive it is to replace and gives
    // the disk's reason; a refusal of the file's size (a file system's own limit, or ulimit -f)
    // is told as such rather than as a bare "File too large".
    bool FailWritingNew() {
        const std::string what = "cannot write the new archive beside '" + path_ + "'";
        if (errno != EFBIG) return Fail(what);
        return a_.Fail(what +
                       ": the file system or a file size limit (ulimit -f) does not allow "
                       "a file this large in " +
                       dir_);
    }

    bool Prepare() {
        if (!CheckFormatLimit() || !ResolveTarget() || !CheckTarget()) return false;
        offsets_.reserve(a_.fileCount);
        dir_ = DirectoryOf(target_);
        if (temp_.Create(dir_)) return true;
        // Writing over the target itself would destroy it if the save were interrupted.
        return a_.Fail("cannot create a new file in " + dir_ + ": " + SystemErrorText() +
                       "; an archive is never rewritten in place: save it under another name "
                       "in a writable directory (Save As)");
    }

    // A block that lies outside its file is named before anything is copied.
    bool CheckBlock(const FileEntry* f) {
        auto known = sizes_.find(f->dataFile);
        if (known == sizes_.end()) {
            long long size = f->dataFile->Size();
            if (size < 0) return FailReading(f->dataFile, "cannot read the data of " + Shown(*f));
            known = sizes_.emplace(f->dataFile, uint64_t(size)).first;
        }
        if (uint64_t(f->dataOffset) + f->storedSize <= known->second) return true;
        return a_.Fail("damaged archive: the data of " + Shown(*f) + " lie outside the file");
    }

    bool FlushRun() {
        if (runSize_ && !temp_.file().CopyFrom(*runFile_, runSource_, runTarget_, runSize_)) {
            std::string which = Shown(*runFirst_);
            if (runLast_ != runFirst_) which += " to " + Shown(*runLast_);
            const int error = errno;
            if (runFile_->ChangedSincePinned()) return a_.Fail(ERROR_SOURCE_CHANGED);
            errno = error;
            if (WriteSideError(error)) return FailWritingNew();
            return Fail("cannot copy the data of " + which);
        }
        runSize_ = 0;
        return true;
    }

    // Neighbouring blocks of one file are copied in one call, up to a bound that keeps the
    // progress display moving.
    bool WriteData() {
        constexpr uint64_t kMaxRun = 64ull << 20;
        uint64_t pos = HEADER_SIZE;
        for (FileEntry* f = a_.files; f; f = f->next) {
            Report(SAVE_STAGE_ENTRY, f->name);
            if (Stopped()) return false;
            offsets_.push_back(uint32_t(pos));
            if (f->storedSize == 0) continue;
            if (!f->dataFile) return a_.Fail("the entry " + Shown(*f) + " has no data");
            if (!CheckBlock(f)) return false;
            bool joins = runSize_ && f->dataFile == runFile_ &&
                         f->dataOffset == runSource_ + runSize_ && runSize_ < kMaxRun;
            if (!joins) {
                if (!FlushRun()) return false;
                runFile_ = f->dataFile;
                runSource_ = f->dataOffset;
                runTarget_ = pos;
                runFirst_ = f;
            }
            runLast_ = f;
            runSize_ += f->storedSize;
            pos += f->storedSize;
        }
        tablePos_ = pos;
        return FlushRun();
    }

    bool WriteTables() {
        TableOut out(temp_.file(), tablePos_);
        oldIndex_.reserve(a_.folderCount);
        uint32_t number = 0;
        for (FolderEntry* d = a_.folders; d; d = d->next) {
            oldIndex_.push_back(d->index);
            d->index = ++number;
            out.Name(d->nameLength, d->name);
            if (!out.Flush()) return FailWritingNew();
        }
        if (!out.Flush(true)) return FailWritingNew();
        folderTable_ = uint32_t(tablePos_);
        fileTable_ = uint32_t(out.End());
        size_t i = 0;
        for (FileEntry* f = a_.files; f; f = f->next, ++i) {
            out.U32(f->folder ? f->folder->index : 0);
            out.Name(f->nameLength, f->name);
            out.U32(offsets_[i]);
            out.U32(f->storedSize);
            if (a_.signature_ == SIGNATURE_DOCP) out.U32(f->originalSize);
            if (!out.Flush()) return FailWritingNew();
        }
        if (!out.Flush(true)) return FailWritingNew();
        return true;
    }

    bool WriteHeader() {
        uint8_t h[HEADER_SIZE] = {};
        bool docp = a_.signature_ == SIGNATURE_DOCP;
        StoreU32(h, a_.signature_);
        StoreU32(h + 4, docp ? VERSION_DOCP : VERSION_NORK);
        StoreU32(h + 8, a_.folderCount);
        StoreU32(h + 12, folderTable_);
        StoreU32(h + 16, a_.fileCount);
        StoreU32(h + 20, fileTable_);
        File& out = temp_.file();
        if (!out.WriteAt(0, h, HEADER_SIZE)) return FailWritingNew();
        // Owner before mode: giving a file away clears its set-id bits.
        if (existed_ && !out.SetOwner(uid_, gid_))
            return Fail("cannot give the new archive the old one's owner");
        unsigned mask = 0;
        if (!existed_ && !CreationMask(&mask)) return Fail("cannot read the file creation mask");
        if (!out.SetMode(existed_ ? mode_ : 0666 & ~mask))
            return Fail("cannot set the file's permissions");
        if (!out.Sync()) return FailWritingNew();
        return true;
    }

    bool Replace() {
        // Asked before the replace: a change by another program up to here must still be told.
        sourceUnchanged_ = a_.source_.IsOpen() && !a_.source_.ChangedSincePinned();
        if (!temp_.Replace(target_, &newSource_)) return Fail("cannot replace " + target_);
        // The new archive is in place whether or not its directory could be flushed now.
        (void)SyncDirectory(dir_);
        return true;
    }

    bool Undo() {
        size_t i = 0;
        for (FolderEntry* d = a_.folders; d && i < oldIndex_.size(); d = d->next)
            d->index = oldIndex_[i++];
        return false;
    }

    void Commit() {
        // The old file as this save's replace left it, for the undo history that may still read
        // it: where the replace renamed it aside and deleted it (Windows, its target held open)
        // that moved its change time, which would otherwise read as another program's change.
        if (sourceUnchanged_) (void)a_.source_.Pin();
        // Bytes the undo history still refers to stay readable: in the new archive when the
        // save copied them, else in the files they lie in.
        bool emptyScratch = a_.history_.RetireForSave(a_.source_, a_.scratch_, offsets_);
        a_.source_ = std::move(newSource_);
        a_.sourceFile = &a_.source_;
        // The file as this save left it: what another program changes later is told by this.
        (void)a_.source_.Pin();
        a_.sourcePath_ = path_;
        if (emptyScratch && a_.scratchFile && a_.scratch_.Truncate(0)) a_.scratchEnd_ = 0;
        size_t i = 0;
        for (FileEntry* f = a_.files; f; f = f->next, ++i) {
            f->dataFile = a_.sourceFile;
            f->dataOffset = offsets_[i];
        }
        a_.history_.MarkSaved();
    }

    Archive& a_;
    std::string path_, target_, dir_;
    SaveProgressFn progress_;
    SaveStopFn stop_;
    void* user_;
    ReplacementFile temp_;
    bool sourceUnchanged_ = false;
    File newSource_;
    bool existed_ = false;
    unsigned mode_ = 0, uid_ = 0, gid_ = 0;
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> oldIndex_;
    std::map<const File*, uint64_t> sizes_;
    File* runFile_ = nullptr;
    const FileEntry* runFirst_ = nullptr;
    const FileEntry* runLast_ = nullptr;
    uint64_t runSource_ = 0, runTarget_ = 0, runSize_ = 0, tablePos_ = 0;
    uint32_t folderTable_ = 0, fileTable_ = 0;
};

// The same layout WriteData and WriteTables produce: a folder record is its name with a length
// byte, a file record the folder number, the name and the fixed tail.
uint64_t Archive::SavedSize() const {
    uint64_t size = HEADER_SIZE;
    for (const FolderEntry* d = folders; d; d = d->next) size += 1u + d->nameLength;
    for (const FileEntry* f = files; f; f = f->next)
        size += f->storedSize + 4u + 1u + f->nameLength + FileRecordTail(signature_);
    return size;
}

bool Archive::Save(const char* path, SaveProgressFn progress, void* userData, SaveStopFn stop) {
    if (!path || !*path) return Fail("no target path given");
    // Its records no longer describe what the file holds, so no copy of them may be written.
    if (SourceChanged()) return Fail(ERROR_SOURCE_CHANGED);
    if (progress) progress(SAVE_STAGE_SORT, nullptr, userData);
    // A sort that failed has said why; the archive is not written in an order it does not keep.
    if (!Sort()) return false;
    return ArchiveWriter(*this, path, progress, userData, stop).Run();
}

}  // namespace varnex
