/*
 * Converts between typed paths and archive entries: lookup normalizes the path, splits it at the
 * last separator, then resolves the folder before the file.
 */
#include "archive/ArchivePath.h"

#include "archive/Archive.h"

namespace varnex {

std::string NormalizeArchivePath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c == '/' || c == '\\') {
            // Written only after a component, so leading and repeated separators vanish: "/a//b"
            // becomes "a\b".
            if (!out.empty() && out.back() != '\\') out.push_back('\\');
        } else {
            out.push_back(c);
        }
    }
    // The loop leaves at most one trailing separator, so one pop is enough.
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

void SplitArchivePath(std::string_view path, std::string* folder, std::string* name) {
    std::string p = NormalizeArchivePath(path);
    size_t slash = p.find_last_of('\\');
    if (slash == std::string::npos) {
        folder->clear();
        *name = p;
    } else {
        *folder = p.substr(0, slash);
        *name = p.substr(slash + 1);
    }
}

FileEntry* FindFileByPath(const Archive& archive, std::string_view path) {
    std::string folderName, name;
    SplitArchivePath(path, &folderName, &name);
    FolderEntry* folder = nullptr;
    if (!folderName.empty()) {
        folder = archive.FindFolder(folderName.c_str());
        // Going on with a null folder would look the name up as if the path had no folder.
        if (!folder) return nullptr;
    }
    return archive.FindFile(name.c_str(), folder);
}

std::string FilePath(const FileEntry& file) {
    std::string name(file.Name());
    if (!file.Folder()) return name;
    return std::string(file.Folder()->Name()) + '\\' + name;
}

}  // namespace varnex
