#include "archive/NameIndex.h"

#include <iterator>

#include "archive/NameRules.h"

namespace varnex {
namespace {

std::string_view KeyOf(const FolderEntry* folder) {
    return folder->name;
}

std::string_view KeyOf(const FileEntry* file) {
    return file->name;
}

// The record of `key` nearest the head of the list: with one record no walk is needed; with
// several the list decides, as the list walk of the plain look-up would.
template <typename Record, typename Map>
Record* NearestHead(const Map& map, std::string_view key, Record* head) {
    auto [first, last] = map.equal_range(key);
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second;
    for (Record* r = head; r; r = r->next) {
        for (auto it = first; it != last; ++it) {
            if (it->second == r) return r;
        }
    }
    return first->second;
}

// Erases `record` from `map`; a record renamed behind the index's back is still found, by a
// walk, so no entry is left pointing at a freed record.
template <typename Record, typename Map>
void EraseRecord(Map& map, Record* record) {
    auto [first, last] = map.equal_range(KeyOf(record));
    for (auto it = first; it != last; ++it) {
        if (it->second == record) {
            map.erase(it);
            return;
        }
    }
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it->second == record) {
            map.erase(it);
            return;
        }
    }
}

}  // namespace

size_t FoldedHash::operator()(std::string_view name) const {
    // FNV-1a over the folded bytes.
    uint64_t h = 14695981039346656037ull;
    for (char c : name) {
        h ^= static_cast<unsigned char>(FoldNameChar(c));
        h *= 1099511628211ull;
    }
    return size_t(h);
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return NamesEqualFolded(a, b);
}

void NameIndex::Build(FolderEntry* folders, FileEntry* files) {
    Clear();
    for (FolderEntry* d = folders; d; d = d->next) Add(d);
    for (FileEntry* f = files; f; f = f->next) Add(f);
    built_ = true;
}

void NameIndex::Clear() {
    folders_.clear();
    files_.clear();
    built_ = false;
}

FolderEntry* NameIndex::FindFolder(std::string_view name, FolderEntry* folders) const {
    return NearestHead(folders_, name, folders);
}

FileEntry* NameIndex::FindFile(std::string_view name, const FolderEntry* folder,
                               FileEntry* files) const {
    const FileMap* map = FilesIn(folder);
    return map ? NearestHead(*map, name, files) : nullptr;
}

const NameIndex::FileMap* NameIndex::FilesIn(const FolderEntry* folder) const {
    auto it = files_.find(folder);
    return it == files_.end() ? nullptr : &it->second;
}

void NameIndex::Add(FolderEntry* folder) {
    folders_.emplace(KeyOf(folder), folder);
}

void NameIndex::Add(FileEntry* file) {
    files_[file->folder].emplace(KeyOf(file), file);
}

void NameIndex::Remove(FolderEntry* folder) {
    EraseRecord(folders_, folder);
}

void NameIndex::Remove(FileEntry* file) {
    auto it = files_.find(file->folder);
    if (it == files_.end()) return;
    EraseRecord(it->second, file);
    if (it->second.empty()) files_.erase(it);
}

}  // namespace varnex
