/*
 * Keeps hash maps from case-folded names to the archive's own records, which it does not own and
 * which must outlive it. The constructor fills them; after that, a folder inserted into the
 * archive has to be passed to Added before look-ups can find it. `folders_` holds folders that
 * have a record, while `folderLevels_` also holds parent levels that may have none.
 */
#include "transfer/EntryIndex.h"

#include <cstring>

#include "archive/NameRules.h"

namespace varnex {

EntryIndex::EntryIndex(const Archive& archive) {
    // emplace keeps the first record of a name, the one the list walk would find.
    for (FileEntry* f = archive.files; f; f = f->next)
        files_.emplace(FileKey(f->name, f->folder), f);
    for (FolderEntry* d = archive.folders; d; d = d->next) {
        folders_.emplace(FoldName(d->name), d);
        AddLevels(d->name);
    }
}

// The folder's address, of fixed length, goes before the name, so equal names in different folders
// get different keys; the root uses the null pointer's bytes.
std::string EntryIndex::FileKey(const char* name, const FolderEntry* folder) {
    char address[sizeof folder];
    std::memcpy(address, &folder, sizeof folder);
    return std::string(address, sizeof address) + FoldName(name);
}

// For `a\b\c` this adds `a`, `a\b` and `a\b\c`, so HasFolderAt needs just one probe.
void EntryIndex::AddLevels(const char* name) {
    std::string folded = FoldName(name);
    for (size_t end = folded.find('\\'); end != std::string::npos; end = folded.find('\\', end + 1))
        folderLevels_.insert(folded.substr(0, end));
    folderLevels_.insert(std::move(folded));
}

FileEntry* EntryIndex::FindFile(const std::string& name, const FolderEntry* folder) const {
    if (name.empty()) return nullptr;
    auto it = files_.find(FileKey(name.c_str(), folder));
    return it == files_.end() ? nullptr : it->second;
}

FolderEntry* EntryIndex::FindFolder(const std::string& name) const {
    if (name.empty()) return nullptr;
    auto it = folders_.find(FoldName(name));
    return it == folders_.end() ? nullptr : it->second;
}

void EntryIndex::Added(FolderEntry* folder) {
    // Overwrites, unlike the constructor's emplace: the new folder heads the list and is now the
    // first of its name.
    folders_[FoldName(folder->name)] = folder;
    AddLevels(folder->name);
}

bool EntryIndex::HasFolderAt(const std::string& path) const {
    return folderLevels_.count(FoldName(path)) != 0;
}

bool EntryIndex::HasFileOnLevels(const std::string& path) const {
    for (size_t end = 0; end != std::string::npos;) {
        // For `a\b\c` the rounds look for file `a` in the root, `b` in folder `a` and `c` in
        // folder `a\b`; the last round has `end` at npos and takes the whole path.
        end = path.find('\\', end + 1);
        std::string level = path.substr(0, end);
        size_t cut = level.rfind('\\');
        const FolderEntry* parent = nullptr;
        if (cut != std::string::npos) {
            parent = FindFolder(level.substr(0, cut));
            if (!parent) continue;  // a level without a record holds no files
        }
        if (FindFile(cut == std::string::npos ? level : level.substr(cut + 1), parent)) return true;
    }
    return false;
}

const EntryIndex::Claim* EntryIndex::ClaimPath(const std::string& path, Claim claim) {
    // An earlier claim stays as it was. The returned pointer survives later claims, since growing
    // an unordered_map does not move its elements.
    auto [it, first] = claims_.emplace(FoldName(path), std::move(claim));
    return first ? nullptr : &it->second;
}

}  // namespace varnex
