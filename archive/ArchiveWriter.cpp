// Archive::Sort and Archive::Save. A save writes the whole new archive into a temporary file
// beside the target, flushes it, and renames it over the target, so the target is either the old
// file or the complete new one. The records are moved to the new file only once it is in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#include <vector>

#include "archive/Archive.h"

namespace varnex {
namespace {

bool FileBefore(const FileEntry* a, const FileEntry* b) {
    if (a->folder == b->folder) return CompareNames(a->name, b->name) < 0;
    if (!a->folder) return true;
    if (!b->folder) return false;
    return a->folder->index < b->folder->index;
}

template <typename T>
void Relink(std::vector<T*>& order, T** head) {
    T* prev = nullptr;
    for (T* r : order) {
        r->prev = prev;
        r->next = nullptr;
        if (prev) prev->next = r;
        prev = r;
    }
    *head = order.empty() ? nullptr : order.front();
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is saved through: its destination is replaced and the link stays a link.
std::string ResolveTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = readlink(path.c_str(), buf.data(), PATH_MAX);
    if (n <= 0) return path;
    std::string dest(buf.data(), size_t(n));
    return dest[0] == '/' ? dest : DirectoryOf(path) + "/" + dest;
}

unsigned TargetMode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

void SyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        close(fd);
    }
}

void PutName(std::vector<uint8_t>& out, uint8_t length, const char* name) {
    out.push_back(length);
    out.insert(out.end(), name, name + length);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

bool Archive::Sort() {
    if (fileCount < 2 && folderCount < 2) return true;
    try {
        if (folderCount >= 2) {
            std::vector<FolderEntry*> order;
            order.reserve(folderCount);
            for (FolderEntry* d = folders; d; d = d->next) order.push_back(d);
            std::sort(order.begin(), order.end(), [](const FolderEntry* a, const FolderEntry* b) {
                return CompareNames(a->name, b->name) < 0;
            });
            Relink(order, &folders);
            for (uint32_t i = 0; i < order.size(); ++i) order[i]->index = i;
        }
        if (fileCount >= 2) {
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
    ArchiveWriter(Archive& a, const char* path, SaveProgressFn progress, void* user)
        : a_(a), path_(path), target_(ResolveTarget(path)), progress_(progress), user_(user) {}

    ~ArchiveWriter() {
        if (!tempPath_.empty()) {
            temp_.Close();
            DeletePath(tempPath_);
        }
        if (!backupPath_.empty()) DeletePath(backupPath_);
    }

    bool Run() {
        try {
            if (!Prepare() || !WriteData()) return false;
            Report(SAVE_STAGE_DIRECTORY, nullptr);
            if (!WriteTables() || !WriteHeader()) return Undo();
            Report(SAVE_STAGE_COPY, path_.c_str());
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

    bool Prepare() {
        uint64_t total = HEADER_SIZE;
        for (FileEntry* f = a_.files; f; f = f->next)
            total += uint64_t(f->storedSize) + f->nameLength + 5 + FileRecordTail(a_.signature);
        for (FolderEntry* d = a_.folders; d; d = d->next) total += d->nameLength + 1;
        if (total > UINT32_MAX)
            return a_.Fail("the archive would be larger than 4 GiB, which its format cannot hold");
        offsets_.reserve(a_.fileCount);
        dir_ = DirectoryOf(target_);
        if (temp_.CreateUnique(dir_, "Pak", &tempPath_)) return true;
        // The target's directory takes no new file: build the archive in the temporary
        // directory and copy it over the target instead.
        tempPath_.clear();
        inPlace_ = true;
        if (temp_.CreateUnique(TempDirectory(), "Pak", &tempPath_)) return true;
        tempPath_.clear();
        return Fail("cannot create a temporary file");
    }

    bool FlushRun() {
        if (runSize_ && !temp_.CopyFrom(*runFile_, runSource_, runTarget_, runSize_))
            return Fail("cannot copy the data of the files");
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
            offsets_.push_back(uint32_t(pos));
            if (f->storedSize == 0) continue;
            if (!f->dataFile) return a_.Fail(std::string("file ") + f->name + " has no data");
            bool joins = runSize_ && f->dataFile == runFile_ &&
                         f->dataOffset == runSource_ + runSize_ && runSize_ < kMaxRun;
            if (!joins) {
                if (!FlushRun()) return false;
                runFile_ = f->dataFile;
                runSource_ = f->dataOffset;
                runTarget_ = pos;
            }
            runSize_ += f->storedSize;
            pos += f->storedSize;
        }
        tablePos_ = pos;
        return FlushRun();
    }

    bool WriteTables() {
        std::vector<uint8_t> table;
        uint32_t number = 0;
        for (FolderEntry* d = a_.folders; d; d = d->next) {
            oldIndex_.push_back(d->index);
            d->index = ++number;
            PutName(table, d->nameLength, d->name);
        }
        folderTable_ = uint32_t(tablePos_);
        if (!temp_.WriteAt(tablePos_, table.data(), table.size()))
            return Fail("cannot write the folder table");
        fileTable_ = uint32_t(tablePos_ + table.size());
        table.clear();
        size_t i = 0;
        for (FileEntry* f = a_.files; f; f = f->next, ++i) {
            PutU32(table, f->folder ? f->folder->index : 0);
            PutName(table, f->nameLength, f->name);
            PutU32(table, offsets_[i]);
            PutU32(table, f->storedSize);
            if (a_.signature == SIGNATURE_DOCP) PutU32(table, f->originalSize);
        }
        if (!temp_.WriteAt(fileTable_, table.data(), table.size()))
            return Fail("cannot write the file table");
        return true;
    }

    bool WriteHeader() {
        uint8_t h[HEADER_SIZE] = {};
        bool docp = a_.signature == SIGNATURE_DOCP;
        StoreU32(h, a_.signature);
        StoreU32(h + 4, docp ? VERSION_DOCP : VERSION_NORK);
        StoreU32(h + 8, a_.folderCount);
        StoreU32(h + 12, folderTable_);
        StoreU32(h + 16, a_.fileCount);
        StoreU32(h + 20, fileTable_);
        if (!temp_.WriteAt(0, h, HEADER_SIZE)) return Fail("cannot write the header");
        if (!temp_.SetMode(TargetMode(target_))) return Fail("cannot set the file's permissions");
        if (!temp_.Sync()) return Fail("cannot flush the new archive to disk");
        return true;
    }

    bool Replace() {
        if (inPlace_) return CopyOverTarget();
        // Opened before the rename, so the new source cannot fail to open afterwards.
        if (!newSource_.OpenRead(tempPath_)) return Fail("cannot reopen the new archive");
        if (!RenameFile(tempPath_, target_)) return Fail("cannot replace " + target_);
        tempPath_.clear();
        SyncDirectory(dir_);
        return true;
    }

    // The fallback when no temporary file can live beside the target: keep a copy of the old
    // target, copy the new archive over it, and put the old bytes back if that fails.
    bool CopyOverTarget() {
        long long size = temp_.Size();
        if (size < 0) return Fail("cannot read the new archive");
        File old, backup;
        bool hadTarget = old.OpenRead(target_);
        long long oldSize = hadTarget ? old.Size() : 0;
        if (hadTarget &&
            (oldSize < 0 || !backup.CreateUnique(TempDirectory(), "Pak", &backupPath_) ||
             !backup.CopyFrom(old, 0, 0, uint64_t(oldSize))))
            return Fail("cannot keep a copy of " + target_);
        File out;
        if (out.Create(target_, TargetMode(target_)) && out.CopyFrom(temp_, 0, 0, uint64_t(size)) &&
            out.Sync() && newSource_.OpenRead(target_))
            return true;
        std::string why = "cannot write " + target_ + ": " + SystemErrorText();
        if (hadTarget) {
            out.Close();
            File restore;
            if (!restore.Create(target_, TargetMode(target_)) ||
                !restore.CopyFrom(backup, 0, 0, uint64_t(oldSize)) || !restore.Sync())
                why += "; the old archive is kept at " + backupPath_;
            else
                DeletePath(backupPath_);
            backupPath_.clear();
        } else {
            DeletePath(target_);
        }
        return a_.Fail(why);
    }

    bool Undo() {
        size_t i = 0;
        for (FolderEntry* d = a_.folders; d && i < oldIndex_.size(); d = d->next)
            d->index = oldIndex_[i++];
        return false;
    }

    void Commit() {
        a_.source_ = std::move(newSource_);
        a_.sourceFile = &a_.source_;
        a_.sourcePath_ = path_;
        if (a_.scratchFile && a_.scratch_.Truncate(0)) a_.scratchEnd_ = 0;
        size_t i = 0;
        for (FileEntry* f = a_.files; f; f = f->next, ++i) {
            f->dataFile = a_.sourceFile;
            f->dataOffset = offsets_[i];
        }
    }

    Archive& a_;
    std::string path_, target_, dir_, tempPath_, backupPath_;
    SaveProgressFn progress_;
    void* user_;
    File temp_, newSource_;
    bool inPlace_ = false;
    std::vector<uint32_t> offsets_;
    std::vector<uint32_t> oldIndex_;
    File* runFile_ = nullptr;
    uint64_t runSource_ = 0, runTarget_ = 0, runSize_ = 0, tablePos_ = 0;
    uint32_t folderTable_ = 0, fileTable_ = 0;
};

bool Archive::Save(const char* path, SaveProgressFn progress, void* userData) {
    if (!path || !*path) return Fail("no target path given");
    if (progress) progress(SAVE_STAGE_SORT, nullptr, userData);
    Sort();
    return ArchiveWriter(*this, path, progress, userData).Run();
}

}  // namespace varnex
