/*
 * Flattens an archive's records into tables of strings and indexes, then filters them in one
 * linear pass. Take reads the live archive, which must not change while it runs; SearchFiles reads
 * just the snapshot. The numbers it returns are positions in that snapshot's files and mean
 * nothing for another one.
 */
#include "archive/FileSearch.h"

#include <algorithm>
#include <unordered_map>

#include "archive/Archive.h"
#include "archive/FileTypeTable.h"
#include "archive/NameRules.h"

namespace varnex {

std::shared_ptr<const FileSearchSnapshot> FileSearchSnapshot::Take(const Archive& archive) {
    auto snapshot = std::make_shared<FileSearchSnapshot>();
    // The root goes in first, so a file without a folder can keep index 0.
    snapshot->folders.emplace_back();
    std::unordered_map<const FolderEntry*, std::uint32_t> folderIndex;
    std::unordered_map<std::string, std::uint32_t> typeIndex;      // type name -> types
    std::unordered_map<std::string, std::uint32_t> extensionType;  // folded extension -> types
    snapshot->files.reserve(archive.FileCount());
    for (const FileEntry* file : archive.Files()) {
        std::uint32_t folder = 0;
        if (file->Folder() != nullptr) {
            // The size before the push is the new folder's index: the first folder met gets 1. A
            // known folder keeps its index.
            const auto [it, added] = folderIndex.try_emplace(
                file->Folder(), static_cast<std::uint32_t>(snapshot->folders.size()));
            if (added) snapshot->folders.emplace_back(file->Folder()->Name());
            folder = it->second;
        }
        // Folding lets "TXT" and "txt" share one table lookup.
        std::string extension = FoldName(file->Extension());
        auto type = extensionType.find(extension);
        if (type == extensionType.end()) {
            std::string name = FileTypeTable::Lookup(file->Extension()).typeName;
            // Several extensions can share a type: "cfg" and "ini" each get a key in
            // extensionType, but both lead to the one "Configuration File" entry.
            const auto [named, added] =
                typeIndex.try_emplace(name, static_cast<std::uint32_t>(snapshot->types.size()));
            if (added) snapshot->types.push_back(std::move(name));
            type = extensionType.emplace(std::move(extension), named->second).first;
        }
        snapshot->files.push_back({std::string(file->Name()), folder, type->second,
                                   file->OriginalSize(), file->StoredSize(), archive.IdOf(file)});
    }
    return snapshot;
}

std::string FileSearchSnapshot::Path(const FileSearchEntry& entry) const {
    const std::string& folder = folders[entry.folder];
    return folder.empty() ? entry.name : folder + '\\' + entry.name;
}

bool SearchFiles(const FileSearchSnapshot& snapshot, const FileSearchQuery& query,
                 const std::atomic<bool>& stop, std::vector<std::uint32_t>* found) {
    // Cleared before any return, so an unknown type gives an empty, complete result.
    found->clear();
    std::uint32_t type = 0;
    if (!query.type.empty()) {
        const auto it = std::find(snapshot.types.begin(), snapshot.types.end(), query.type);
        if (it == snapshot.types.end()) return true;  // no file has that type
        type = static_cast<std::uint32_t>(it - snapshot.types.begin());
    }
    const bool wholePath = query.pattern.Text().find_first_of("\\/") != std::string::npos;
    std::string typed = query.pattern.Text();
    // Stored paths use '\', so "maps/old" is searched as "maps\old".
    std::replace(typed.begin(), typed.end(), '/', '\\');
    const NamePattern pathPattern(typed);
    std::string path;
    const auto count = static_cast<std::uint32_t>(snapshot.files.size());
    // The stop flag is read at 0, 4096, 8192 and so on, so a search stopped beforehand looks at no
    // file.
    for (std::uint32_t i = 0; i < count; ++i) {
        // Checked now and then: often enough to give up at once, rarely enough to cost nothing.
        if ((i & 4095) == 0 && stop.load(std::memory_order_relaxed)) return false;
        const FileSearchEntry& entry = snapshot.files[i];
        if (!query.type.empty() && entry.type != type) continue;
        // Both limits are inclusive.
        if (entry.size < query.minSize || entry.size > query.maxSize) continue;
        if (wholePath) {
            path = snapshot.Path(entry);
            if (!pathPattern.Matches(path)) continue;
        } else if (!query.pattern.Empty() && !query.pattern.Matches(entry.name)) {
            continue;
        }
        found->push_back(i);
    }
    return true;
}

}  // namespace varnex
