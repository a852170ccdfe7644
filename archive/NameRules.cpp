#include "archive/NameRules.h"

#include "archive/Archive.h"
#include "archive/Entries.h"

namespace varnex {
namespace {

const char* CheckLevel(std::string_view level) {
    if (level.empty()) return "an empty folder level";
    if (level == "." || level == "..") return "'.' and '..' are not allowed as names";
    if (level.find(':') != std::string_view::npos) return "a name may not hold ':'";
    return nullptr;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// True when `name` lies inside `folder` itself or one of its sub-folders.
bool IsAtOrBelow(std::string_view name, std::string_view folder) {
    if (name.size() < folder.size()) return false;
    if (name.size() > folder.size() && name[folder.size()] != '\\') return false;
    return NamesEqualFolded(name.substr(0, folder.size()), folder);
}

}  // namespace

std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = FoldNameChar(c);
    return out;
}

bool NamesEqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldNameChar(a[i]) != FoldNameChar(b[i])) return false;
    }
    return true;
}

const char* CheckFileName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > MAX_NAME_LENGTH) return "longer than 255 bytes";
    for (char c : name) {
        if (IsSeparator(c)) return "a file name may not hold '\\' or '/'";
    }
    return CheckLevel(name);
}

const char* CheckFolderPath(std::string_view path) {
    if (path.empty()) return "the name is empty";
    if (path.size() > MAX_NAME_LENGTH) return "longer than 255 bytes";
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (const char* reason = CheckLevel(path.substr(start, end - start))) return reason;
        if (end == path.size()) return nullptr;
        start = end + 1;
    }
}

const char* CheckFileFolderClash(const Archive& archive, const FolderEntry* folder,
                                 std::string_view name) {
    std::string path;
    if (folder) path.assign(folder->name, folder->nameLength).push_back('\\');
    path.append(name);
    for (const FolderEntry* f = archive.folders; f; f = f->next) {
        if (IsAtOrBelow(std::string_view(f->name, f->nameLength), path)) {
            return "a folder of that name exists";
        }
    }
    return nullptr;
}

const char* CheckFolderFileClash(const Archive& archive, std::string_view path) {
    for (const FileEntry* file = archive.files; file; file = file->next) {
        std::string_view name(file->name, file->nameLength);
        std::string_view parent;
        if (file->folder) parent = std::string_view(file->folder->name, file->folder->nameLength);
        // The file stands at level `parent\name`; the folder path must not pass through it.
        size_t prefix = parent.empty() ? 0 : parent.size() + 1;
        if (path.size() < prefix + name.size()) continue;
        if (prefix && !(IsAtOrBelow(path, parent) && path[parent.size()] == '\\')) continue;
        std::string_view level = path.substr(prefix, name.size());
        bool levelEnds = path.size() == prefix + name.size() || path[prefix + name.size()] == '\\';
        if (levelEnds && NamesEqualFolded(level, name)) return "a file of that name exists";
    }
    return nullptr;
}

}  // namespace varnex
