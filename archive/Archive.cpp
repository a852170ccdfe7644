#include "archive/Archive.h"

#include <new>

namespace varnex {

Archive::Archive() {
    std::string path;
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
    if (scratchFile && scratch_.Truncate(0)) scratchEnd_ = 0;
    source_.Close();
    sourceFile = nullptr;
    sourcePath_.clear();
    folderCount = fileCount = 0;
    folders = nullptr;
    files = nullptr;
    index_.Clear();
    signature = SIGNATURE_DOCP;
}

bool Archive::Fail(const std::string& text) {
    lastError_ = text;
    return false;
}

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

FolderEntry* Archive::InsertFolder(const char* name) {
    if (!name || !*name) return nullptr;
    auto* d = new (std::nothrow) FolderEntry{};
    if (!d) {
        Fail("out of memory");
        return nullptr;
    }
    d->SetName(name);
    d->next = folders;
    if (folders) folders->prev = d;
    folders = d;
    ++folderCount;
    if (index_.Built()) index_.Add(d);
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
    f->next = files;
    if (files) files->prev = f;
    files = f;
    ++fileCount;
    if (index_.Built()) index_.Add(f);
    return f;
}

void Archive::UnlinkFile(FileEntry* file) {
    if (file->prev)
        file->prev->next = file->next;
    else
        files = file->next;
    if (file->next) file->next->prev = file->prev;
}

uint32_t Archive::RemoveFile(FileEntry* file) {
    if (!file) return fileCount;
    if (index_.Built()) index_.Remove(file);
    UnlinkFile(file);
    delete file;
    return --fileCount;
}

uint32_t Archive::RemoveFolder(FolderEntry* folder) {
    if (!folder) return folderCount;
    // The index lists the folder's files, so removing many folders never walks all files.
    NameIndex& index = Index();
    if (const NameIndex::FileMap* own = index.FilesIn(folder)) {
        for (const auto& [name, file] : *own) {
            UnlinkFile(file);
            delete file;
            --fileCount;
        }
        index.DropFolderFiles(folder);
    }
    index.Remove(folder);
    if (folder->prev)
        folder->prev->next = folder->next;
    else
        folders = folder->next;
    if (folder->next) folder->next->prev = folder->prev;
    delete folder;
    return --folderCount;
}

template <typename Record>
bool Archive::RenameRecord(Record* record, const char* name) {
    if (!record || !name || !*name) return false;
    if (index_.Built()) index_.Remove(record);
    record->SetName(name);
    if (index_.Built()) index_.Add(record);
    return true;
}

bool Archive::RenameFolder(FolderEntry* folder, const char* name) {
    return RenameRecord(folder, name);
}

bool Archive::RenameFile(FileEntry* file, const char* name) {
    return RenameRecord(file, name);
}

}  // namespace varnex
