/*
 * Keeps hash maps over the archive's folder and file records, so that finding a name seldom needs
 * a walk of the lists. Build fills the maps from both lists through Add; later calls to Add and
 * Remove follow single changes. Files sit in one map per owning folder, with a null folder for the
 * root. Each folder path is also counted in levels_ at every level it passes through, under folded
 * copies of the text, so a path must be folded before it is looked up there.
 */
#include "archive/NameIndex.h"

#include "archive/RecordAccess.h"

#include <iterator>

#include "archive/NameRules.h"

namespace varnex {
namespace {

std::string_view KeyOf(const FolderEntry* folder) {
    return folder->CName();
}

std::string_view KeyOf(const FileEntry* file) {
    return file->CName();
}

// The record of `key` nearest the head of the list: with one record no walk is needed; with
// several the list decides, as the list walk of the plain look-up would.
template <typename Record, typename Map>
Record* NearestHead(const Map& map, std::string_view key, Record* head) {
    auto [first, last] = map.equal_range(key);
    if (first == last) return nullptr;
    if (std::next(first) == last) return first->second;
    // Only duplicates get here. The walk stops at the first list record that is also in the range,
    // so its cost grows with that record's distance from the head.
    for (Record* r = head; r; r = RecordAccess::Next(*r)) {
        for (auto it = first; it != last; ++it) {
            if (it->second == r) return r;
        }
    }
    // Reached when no match is on the list from head, for instance with a null head; one of the
    // matches is still returned, in no set order.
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
        // The cast keeps bytes above 0x7F from sign-extending into the high bits of h. The folding
        // must agree with FoldedEqual, or equal names would hash apart.
        h ^= static_cast<unsigned char>(FoldNameChar(c));
        h *= 1099511628211ull;
    }
    return size_t(h);
}

bool FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return NamesEqualFolded(a, b);
}

void NameIndex::Build(FolderEntry* folders, FileEntry* files) {
    // The multimaps accept repeats, so a second Build without this would hold records twice.
    Clear();
    for (FolderEntry* d = folders; d; d = d->next) Add(d);
    for (FileEntry* f = files; f; f = f->next) Add(f);
    built_ = true;
}

void NameIndex::Clear() {
    folders_.clear();
    files_.clear();
    levels_.clear();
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

bool NameIndex::HasFolderAtOrBelow(std::string_view path) const {
    return !path.empty() && levels_.count(FoldName(path)) != 0;
}

bool NameIndex::HasFileOnLevels(std::string_view path) const {
    // For 'a\b\c' the levels tried are 'a', 'a\b' and 'a\b\c'; at 'a\b' the search is for file 'b'
    // in folder 'a'.
    for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
        std::string_view level = path.substr(0, end);
        size_t cut = level.rfind('\\');
        if (cut == std::string_view::npos) {
            const FileMap* root = FilesIn(nullptr);
            if (root && root->count(level)) return true;
        } else {
            // Every record of the parent's path counts: a duplicate's files are written too.
            auto [first, last] = folders_.equal_range(level.substr(0, cut));
            for (auto it = first; it != last; ++it) {
                const FileMap* own = FilesIn(it->second);
                if (own && own->count(level.substr(cut + 1))) return true;
            }
        }
        if (end == std::string_view::npos) return false;
    }
}

// Adding 'A\B' and 'a\c' leaves 'a' at 2 and both full paths at 1; removing the first then erases
// 'a\b' and lowers 'a' to 1.
void NameIndex::CountLevels(const FolderEntry* folder, int change) {
    std::string folded = FoldName(KeyOf(folder));
    for (size_t end = folded.find('\\');; end = folded.find('\\', end + 1)) {
        std::string level = folded.substr(0, end);
        if (change > 0) {
            ++levels_[level];
        } else if (auto it = levels_.find(level); it != levels_.end() && --it->second == 0) {
            // HasFolderAtOrBelow tests presence alone, so a level must go once its count reaches
            // 0.
            levels_.erase(it);
        }
        if (end == std::string::npos) return;
    }
}

void NameIndex::Add(FolderEntry* folder) {
    folders_.emplace(KeyOf(folder), folder);
    CountLevels(folder, +1);
}

void NameIndex::Add(FileEntry* file) {
    files_[file->folder].emplace(KeyOf(file), file);
}

void NameIndex::Remove(FolderEntry* folder) {
    EraseRecord(folders_, folder);
    CountLevels(folder, -1);
}

void NameIndex::Remove(FileEntry* file) {
    // The file must still have the folder it was added under, because EraseRecord searches only
    // that folder's map.
    auto it = files_.find(file->folder);
    if (it == files_.end()) return;
    EraseRecord(it->second, file);
    if (it->second.empty()) files_.erase(it);
}

}  // namespace varnex
