/*
 * Keeps the records of one archive in two doubly linked lists, one of files and one of folders,
 * and keeps the name index, the slot tables and the running totals in step with them. Link and
 * Unlink are where a record enters or leaves all of these together. The public edits sit on top:
 * each opens an EditStep, makes its change through these helpers and then tells history_ what is
 * needed to take it back. Outside code can hold an id instead of a pointer, and Resolve turns it
 * back into a record while that record is still in the archive.
 */
#include "archive/Archive.h"

#include <new>
#include <type_traits>

#include "archive/RecordAccess.h"

namespace varnex {

Archive::Archive() {
    std::string path;
    // The strict comparison leaves at least one byte of scratchPath past the copied characters,
    // because copy writes no terminating zero.
    if (scratch_.CreateUnique(TempDirectory(), "Pak", &path) && path.size() < sizeof(scratchPath)) {
        path.copy(scratchPath, path.size());
        scratchFile = &scratch_;
        // Nobody opens the scratch file by name: removing the name at once means a process
        // that is killed leaves nothing behind, while the open handle keeps the data.
        DeletePath(path);
    } else {
        // The archive still reads; every store fails and says why.
        if (scratch_.IsOpen()) DeletePath(path);
        scratch_.Close();
        lastError_ =
            "cannot create the scratch file in " + TempDirectory() + ": " + SystemErrorText();
    }
}

Archive::~Archive() {
    Reset();
    scratch_.Close();
}

void Archive::Reset() {
    for (FileEntry* f = files; f;) {
        FileEntry* next = f->next;
        delete f;
        f = next;
    }
    for (FolderEntry* d = folders; d;) {
        FolderEntry* next = d->next;
        delete d;
        d = next;
    }
    // scratchEnd_ goes back to 0 only when the file was really cut; after a failed truncation it
    // still marks the old end.
    if (scratchFile && scratch_.Truncate(0)) scratchEnd_ = 0;
    source_.Close();
    sourceFile = nullptr;
    sourcePath_.clear();
    folderCount = fileCount = 0;
    folders = nullptr;
    files = nullptr;
    history_.Clear();
    index_.Clear();
    fileSlots_.Clear();
    folderSlots_.Clear();
    ++epoch_;  // every id taken so far is gone
    storedBytes_ = originalBytes_ = 0;
    compressedFiles_ = 0;
    // Set directly and not through SetSignature, which would open an undoable step in the history
    // just cleared.
    signature_ = SIGNATURE_DOCP;
}

// Returns false so that a caller can store the reason and give up in one return statement.
bool Archive::Fail(const std::string& text) {
    lastError_ = text;
    return false;
}

// Built at the first lookup, from the lists as they then stand. Until then Link, Unlink and the
// setters skip the index, so filling an archive costs no index work; from then on they must keep
// it current.
NameIndex& Archive::Index() const {
    if (!index_.Built()) index_.Build(folders, files);
    return index_;
}

FolderEntry* Archive::FindFolder(const char* name) const {
    if (!name || !*name) return nullptr;
    return Index().FindFolder(name, folders);
}

FileEntry* Archive::FindFile(const char* name, const FolderEntry* folder) const {
    if (!name || !*name) return nullptr;
    return Index().FindFile(name, folder, files);
}

bool Archive::HasFolderAtOrBelow(std::string_view path) const {
    return Index().HasFolderAtOrBelow(path);
}

bool Archive::HasFileOnLevels(std::string_view path) const {
    return Index().HasFileOnLevels(path);
}

namespace {

// Puts `record` after `prev` (none = at the head) of the list at `head`.
template <typename Record>
void LinkAfter(Record* record, Record* prev, Record*& head) {
    using R = RecordAccess;
    // Read before the links change: putting X after A in A, B needs B, which A's own link no
    // longer gives once it points to X.
    Record* next = prev ? R::Next(*prev) : head;
    R::Prev(*record) = prev;
    R::Next(*record) = next;
    (prev ? R::Next(*prev) : head) = record;
    if (next) R::Prev(*next) = record;
}

// Takes `record` out of the list at `head`; returns the record that stood before it.
template <typename Record>
Record* UnlinkFrom(Record* record, Record*& head) {
    using R = RecordAccess;
    // The record's own links are left as they were and nothing is freed. The returned neighbour
    // tells history_ where the record stood; none means it was the head.
    Record* prev = R::Prev(*record);
    Record* next = R::Next(*record);
    (prev ? R::Next(*prev) : head) = next;
    if (next) R::Prev(*next) = prev;
    return prev;
}

}  // namespace

// Must see the same sizes when a file leaves as when it came, or the totals drift. Code that
// changes a file's data therefore counts it out first and in again afterwards.
void Archive::CountData(const FileEntry& file, int sign) {
    storedBytes_ += int64_t(sign) * file.storedSize;
    originalBytes_ += int64_t(sign) * file.originalSize;
    if (file.IsCompressed()) compressedFiles_ += sign;
}

// The file needs its slot, name and folder before this call, since the slot table and the index
// file it under them. Without prev it becomes the head of the list.
void Archive::Link(FileEntry* file, FileEntry* prev) {
    LinkAfter(file, prev, files);
    ++fileCount;
    CountData(*file, +1);
    fileSlots_.Set(file->slot, file);
    if (index_.Built()) index_.Add(file);
}

void Archive::Link(FolderEntry* folder, FolderEntry* prev) {
    LinkAfter(folder, prev, folders);
    ++folderCount;
    folderSlots_.Set(folder->slot, folder);
    if (index_.Built()) index_.Add(folder);
}

// Leaves the index first, while name and folder are still those it was filed under. The file is
// not deleted; the caller passes it on to history_.
FileEntry* Archive::Unlink(FileEntry* file) {
    if (index_.Built()) index_.Remove(file);
    fileSlots_.Set(file->slot, nullptr);
    CountData(*file, -1);
    --fileCount;
    return UnlinkFrom(file, files);
}

FolderEntry* Archive::Unlink(FolderEntry* folder) {
    if (index_.Built()) index_.Remove(folder);
    folderSlots_.Set(folder->slot, nullptr);
    --folderCount;
    return UnlinkFrom(folder, folders);
}

// The record is taken out under its old name and put back under the new one; a name changed in
// between these two calls only is found correctly later. No step is recorded here, that is
// RenameRecord's part.
template <typename Record>
void Archive::SetIndexedName(Record* record, const char* name) {
    if (index_.Built()) index_.Remove(record);
    record->SetName(name);
    if (index_.Built()) index_.Add(record);
}

// The template's body is in this source file, so both record types are instantiated here for
// callers elsewhere.
template void Archive::SetIndexedName(FileEntry*, const char*);
template void Archive::SetIndexedName(FolderEntry*, const char*);

void Archive::SetFolder(FileEntry* file, FolderEntry* folder) {
    if (index_.Built()) index_.Remove(file);
    file->folder = folder;
    if (index_.Built()) index_.Add(file);
}

// Replacing 100 stored bytes by 40 first takes 100 off the total and then adds 40, so it falls by
// 60.
void Archive::SetData(FileEntry* file, const DataRef& data) {
    CountData(*file, -1);
    RecordAccess::SetData(*file, data);
    CountData(*file, +1);
}

// Unlike the overload without an archive, this one keeps the totals right, so it is the one for a
// file that is already linked.
void RecordAccess::SetData(Archive& archive, FileEntry& file, const DataRef& data) {
    archive.SetData(&file, data);
}

// Slot 0 means that the table had none to give. The record is then deleted here, so a caller must
// not touch it after false.
template <typename Record>
bool Archive::GiveSlot(Record* record) {
    SlotTable<Record>& table = [this]() -> SlotTable<Record>& {
        if constexpr (std::is_same_v<Record, FileEntry>)
            return fileSlots_;
        else
            return folderSlots_;
    }();
    record->slot = table.Reserve();
    if (record->slot != 0) return true;
    delete record;
    return Fail("too many records made since the archive was opened");
}

// The order is that of the index map; FilesOf gives the same files in list order, at the price of
// a walk.
std::vector<FileEntry*> Archive::FilesIn(const FolderEntry* folder) const {
    std::vector<FileEntry*> own;
    if (const NameIndex::FileMap* map = Index().FilesIn(folder)) {
        own.reserve(map->size());
        for (const auto& entry : *map) own.push_back(entry.second);
    }
    return own;
}

size_t Archive::FileCountIn(const FolderEntry* folder) const {
    const NameIndex::FileMap* map = Index().FilesIn(folder);
    return map ? map->size() : 0;
}

ArchiveTotals Archive::Totals() const {
    return {fileCount, folderCount, storedBytes_, originalBytes_, compressedFiles_};
}

FileId Archive::IdOf(const FileEntry* file) const {
    return file ? FileId{file->slot, epoch_} : FileId{};
}

FolderId Archive::IdOf(const FolderEntry* folder) const {
    return folder ? FolderId{folder->slot, epoch_} : FolderId{};
}

// An id from before a Reset has an older epoch and finds nothing, even if its slot number is in
// use again. Within one epoch a removed record's slot is empty, and linking the record again makes
// its old ids valid once more.
FileEntry* Archive::Resolve(FileId id) const {
    return id.epoch == epoch_ ? fileSlots_.At(id.slot) : nullptr;
}

FolderEntry* Archive::Resolve(FolderId id) const {
    return id.epoch == epoch_ ? folderSlots_.At(id.slot) : nullptr;
}

std::vector<FileEntry*> Archive::FilesOf(const FolderEntry* folder) const {
    std::vector<FileEntry*> own;
    const NameIndex::FileMap* map = Index().FilesIn(folder);
    if (!map) return own;
    own.reserve(map->size());
    // A walk gives list order; the index says when the folder's last file has been met.
    for (FileEntry* f = files; f && own.size() < map->size(); f = f->next) {
        if (f->folder == folder) own.push_back(f);
    }
    return own;
}

// The new folder becomes the head of the list. A name that is already taken is not refused here.
FolderEntry* Archive::InsertFolder(const char* name) {
    if (!name || !*name) return nullptr;
    auto* d = new (std::nothrow) FolderEntry{};
    if (!d) {
        Fail("out of memory");
        return nullptr;
    }
    d->SetName(name);
    // The slot comes before the EditStep, so a failure leaves no step behind.
    if (!GiveSlot(d)) return nullptr;
    EditStep step(*this, "Insert Folder", d->name);
    Link(d, nullptr);
    history_.Linked(d);
    return d;
}

FileEntry* Archive::InsertFile(const char* name, FolderEntry* folder) {
    if (!name || !*name) return nullptr;
    auto* f = new (std::nothrow) FileEntry{};
    if (!f) {
        Fail("out of memory");
        return nullptr;
    }
    f->SetName(name);
    f->folder = folder;
    if (!GiveSlot(f)) return nullptr;
    EditStep step(*this, "Insert", f->name);
    Link(f, nullptr);
    history_.Linked(f);
    return f;
}

uint32_t Archive::RemoveFile(FileEntry* file) {
    if (!file) return fileCount;
    EditStep step(*this, "Delete", file->name);
    // Unlink runs first, as an argument, and its result is the file's former neighbour.
    history_.Unlinked(file, Unlink(file));
    return fileCount;
}

uint32_t Archive::RemoveFolder(FolderEntry* folder) {
    if (!folder) return folderCount;
    EditStep step(*this, "Delete Folder", folder->name);
    // The index lists the folder's files, so removing many folders never walks all files.
    if (const NameIndex::FileMap* own = Index().FilesIn(folder)) {
        // Unlink takes files out of the very map being read, so the pointers are copied before the
        // first one goes.
        std::vector<FileEntry*> gone;
        gone.reserve(own->size());
        for (const auto& entry : *own) gone.push_back(entry.second);
        for (FileEntry* file : gone) history_.Unlinked(file, Unlink(file));
    }
    // The folder goes last, so no file still in the list points to a folder already taken out.
    history_.Unlinked(folder, Unlink(folder));
    return folderCount;
}

template <typename Record>
bool Archive::RenameRecord(Record* record, const char* name) {
    if (!record || !name || !*name) return false;
    EditStep step(*this, "Rename", record->name);
    // Copied now, because SetIndexedName overwrites the name that history_ needs.
    std::string before(record->Name());
    SetIndexedName(record, name);
    history_.Renamed(record, std::move(before));
    return true;
}

bool Archive::RenameFolder(FolderEntry* folder, const char* name) {
    return RenameRecord(folder, name);
}

bool Archive::RenameFile(FileEntry* file, const char* name) {
    return RenameRecord(file, name);
}

void Archive::SetSignature(uint32_t signature) {
    // Setting the signature it already has makes no step, so Undo never meets an empty one from
    // here.
    if (signature == signature_) return;
    EditStep step(*this, "Change Signature to", SignatureText(signature));
    uint32_t before = signature_;
    signature_ = signature;
    history_.Signed(before);
}

// No folder means the root. A file already in place counts as moved, without a step. The file
// keeps its slot and its place in the list, so ids and list order survive the move.
bool Archive::MoveFile(FileEntry* file, FolderEntry* folder) {
    if (!file) return false;
    if (file->folder == folder) return true;
    EditStep step(*this, "Move", file->name);
    FolderEntry* before = file->folder;
    SetFolder(file, folder);
    history_.Moved(file, before);
    return true;
}

}  // namespace varnex
