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
    return archive.HasFolderAtOrBelow(path) ? "a folder of that name exists" : nullptr;
}

const char* CheckFolderFileClash(const Archive& archive, std::string_view path) {
    return archive.HasFileOnLevels(path) ? "a file of that name exists" : nullptr;
}

}  // namespace varnex
