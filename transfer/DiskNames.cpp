#include "transfer/DiskNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "archive/Codepage.h"

namespace varnex {
namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

DiskKind KindOfStat(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return DiskKind::File;
    if (S_ISDIR(st.st_mode)) return DiskKind::Directory;
    return DiskKind::Other;
}

// Classifies one listed name without following a link to a directory.
DiskEntry ClassifyListed(int dirFd, const char* name) {
    DiskEntry entry{name, DiskKind::Missing, 0};
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return entry;
    if (S_ISLNK(st.st_mode)) {
        if (fstatat(dirFd, name, &st, 0) != 0) return entry;
        entry.kind = S_ISREG(st.st_mode) ? DiskKind::File : DiskKind::Other;
    } else {
        entry.kind = KindOfStat(st);
    }
    if (entry.kind == DiskKind::File) entry.size = uint64_t(st.st_size);
    return entry;
}

}  // namespace

bool IsRefusedName(std::string_view name) {
    if (name.empty() || IsSeparator(name.front())) return true;
    if (name.find(':') != std::string_view::npos) return true;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "..") return true;
        if (end == name.size()) return false;
        start = end + 1;
    }
}

std::string DiskNameOf(std::string_view archiveName) {
    std::string name = Cp1252ToUtf8(archiveName);
    std::replace(name.begin(), name.end(), '\\', DISK_SEPARATOR);
    return name;
}

bool CreateDirectoryStructure(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == DISK_SEPARATOR) mkdir(path.substr(0, i).c_str(), 0777);
    }
    size_t last = path.find_last_of(DISK_SEPARATOR);
    if (last == std::string::npos) return false;
    return KindOf(last == 0 ? std::string("/") : path.substr(0, last)) == DiskKind::Directory;
}

std::string LastComponent(std::string_view path) {
    size_t last = path.find_last_of(DISK_SEPARATOR);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string TrimTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && path.back() == DISK_SEPARATOR) path.remove_suffix(1);
    return std::string(path);
}

std::string JoinDiskPath(std::string_view dir, std::string_view name) {
    std::string path(dir);
    if (!path.empty() && path.back() != DISK_SEPARATOR) path += DISK_SEPARATOR;
    path += name;
    return path;
}

DiskKind KindOf(const std::string& path, uint64_t* size) {
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return DiskKind::Missing;
    if (size) *size = uint64_t(st.st_size);
    return KindOfStat(st);
}

bool ExistsOnDisk(const std::string& path) {
    struct stat st;
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool ListDirectory(const std::string& path, std::vector<DiskEntry>* entries) {
    entries->clear();
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) return false;
    while (const dirent* d = readdir(dir)) {
        if (d->d_name[0] == '\0' || d->d_name[0] == '.') continue;
        entries->push_back(ClassifyListed(dirfd(dir), d->d_name));
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace varnex
