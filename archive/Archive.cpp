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
    signature = SIGNATURE_DOCP;
}

bool Archive::Fail(const std::string& text) {
    lastError_ = text;
    return false;
}

FolderEntry* Archive::FindFolder(const char* name) const {
    if (!name || !*name) return nullptr;
    for (FolderEntry* d = folders; d; d = d->next)
        if (NamesEqual(d->name, name)) return d;
    return nullptr;
}

FileEntry* Archive::FindFile(const char* name, const FolderEntry* folder) const {
    if (!name || !*name) return nullptr;
    for (FileEntry* f = files; f; f = f->next)
        if (f->folder == folder && NamesEqual(f->name, name)) return f;
    return nullptr;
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
    UnlinkFile(file);
    delete file;
    return --fileCount;
}

uint32_t Archive::RemoveFolder(FolderEntry* folder) {
    if (!folder) return folderCount;
    for (FileEntry* f = files; f;) {
        FileEntry* next = f->next;
        if (f->folder == folder) RemoveFile(f);
        f = next;
    }
    if (folder->prev)
        folder->prev->next = folder->next;
    else
        folders = folder->next;
    if (folder->next) folder->next->prev = folder->prev;
    delete folder;
    return --folderCount;
}

}  // namespace varnex
