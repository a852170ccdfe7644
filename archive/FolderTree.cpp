#include "archive/FolderTree.h"

#include <unordered_set>

#include "archive/Archive.h"
#include "archive/NameRules.h"

namespace varnex {

bool IsFolderOrBelow(std::string_view name, std::string_view folder) {
    if (folder.empty() || name.size() < folder.size()) return false;
    if (name.size() > folder.size() && name[folder.size()] != '\\') return false;
    return NamesEqualFolded(name.substr(0, folder.size()), folder);
}

std::vector<FolderEntry*> FoldersAtOrBelow(const Archive& archive, std::string_view path) {
    std::vector<FolderEntry*> tree;
    for (FolderEntry* entry = archive.folders; entry; entry = entry->next) {
        if (IsFolderOrBelow({entry->name, entry->nameLength}, path)) tree.push_back(entry);
    }
    return tree;
}

size_t RemoveFolders(Archive& archive, const std::vector<FolderEntry*>& folders) {
    std::unordered_set<const FolderEntry*> doomed(folders.begin(), folders.end());
    size_t removed = 0;
    for (FileEntry* file = archive.files; file;) {
        FileEntry* next = file->next;
        if (file->folder && doomed.count(file->folder)) {
            archive.RemoveFile(file);
            ++removed;
        }
        file = next;
    }
    for (FolderEntry* folder : folders) archive.RemoveFolder(folder);
    return removed;
}

}  // namespace varnex
