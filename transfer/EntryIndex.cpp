#include "transfer/EntryIndex.h"

#include <cstring>

namespace varnex {
namespace {

std::string Folded(const char* name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

EntryIndex::EntryIndex(const Archive& archive) {
    // emplace keeps the first record of a name, the one the list walk would find.
    for (FileEntry* f = archive.files; f; f = f->next)
        files_.emplace(FileKey(f->name, f->folder), f);
    for (FolderEntry* d = archive.folders; d; d = d->next) folders_.emplace(Folded(d->name), d);
}

std::string EntryIndex::FileKey(const char* name, const FolderEntry* folder) {
    char address[sizeof folder];
    std::memcpy(address, &folder, sizeof folder);
    return std::string(address, sizeof address) + Folded(name);
}

FileEntry* EntryIndex::FindFile(const std::string& name, const FolderEntry* folder) const {
    if (name.empty()) return nullptr;
    auto it = files_.find(FileKey(name.c_str(), folder));
    return it == files_.end() ? nullptr : it->second;
}

FolderEntry* EntryIndex::FindFolder(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = folders_.find(Folded(name.c_str()));
    return it == folders_.end() ? nullptr : it->second;
}

void EntryIndex::Added(FileEntry* file) {
    files_[FileKey(file->name, file->folder)] = file;
}

void EntryIndex::Added(FolderEntry* folder) {
    folders_[Folded(folder->name)] = folder;
}

}  // namespace varnex
