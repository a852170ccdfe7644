#include "transfer/DiskNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/Codepage.h"
#include "archive/File.h"

namespace varnex {
namespace {

DiskKind KindOfStat(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return DiskKind::File;
    if (S_ISDIR(st.st_mode)) return DiskKind::Directory;
    return DiskKind::Other;
}

// Fills kind, size and identity from what stat found.
void TakeStat(const struct stat& st, DiskEntry* entry) {
    entry->kind = KindOfStat(st);
    if (entry->kind == DiskKind::File) entry->size = uint64_t(st.st_size);
    if (entry->kind == DiskKind::Other) entry->skip = DiskSkip::Special;
    entry->device = uint64_t(st.st_dev);
    entry->inode = uint64_t(st.st_ino);
}

// Classifies one listed name; a link is followed only to see what it leads to.
DiskEntry ClassifyListed(int dirFd, const char* name) {
    DiskEntry entry;
    entry.name = name;
    if (name[0] == '.') {
        entry.skip = DiskSkip::DotName;
        return entry;
    }
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.error = SystemErrorText();
        return entry;
    }
    if (S_ISLNK(st.st_mode)) {
        if (fstatat(dirFd, name, &st, 0) != 0) {
            // A link whose target is missing or loops leads nowhere; one whose target cannot
            // be looked at is a source that cannot be read.
            bool dangling = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
            if (dangling) entry.skip = DiskSkip::DanglingLink;
            if (!dangling) entry.error = SystemErrorText();
            return entry;
        }
        if (S_ISDIR(st.st_mode)) {
            entry.kind = DiskKind::Other;
            entry.skip = DiskSkip::LinkToDirectory;
            return entry;
        }
    }
    TakeStat(st, &entry);
    return entry;
}

}  // namespace

std::string DiskNameOf(std::string_view archiveName) {
    std::string name = Cp1252ToUtf8(archiveName);
    std::replace(name.begin(), name.end(), '\\', DISK_SEPARATOR);
    return name;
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

DiskEntry LookAt(const std::string& path) {
    DiskEntry entry;
    entry.name = LastComponent(path);
    struct stat st;
    if (path.empty()) {
        entry.error = "empty path";
    } else if (stat(path.c_str(), &st) != 0) {
        entry.error = SystemErrorText();
    } else {
        TakeStat(st, &entry);
    }
    return entry;
}

bool ListDirectory(const std::string& path, std::vector<DiskEntry>* entries, std::string* error) {
    entries->clear();
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) {
        if (error) *error = path.empty() ? "empty path" : SystemErrorText();
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) break;
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        entries->push_back(ClassifyListed(dirfd(dir), d->d_name));
    }
    // readdir ends with errno unchanged at the end of the listing, set when reading failed.
    int readError = errno;
    closedir(dir);
    if (readError != 0) {
        errno = readError;
        if (error) *error = SystemErrorText();
        entries->clear();
        return false;
    }
    std::sort(entries->begin(), entries->end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.name < b.name; });
    return true;
}

uint32_t CountListedFiles(const std::string& path, bool includeSubfolders) {
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) return 0;
    uint32_t count = 0;
    std::vector<std::string> subdirectories;
    while (const dirent* d = readdir(dir)) {
        // Dot names, "." and ".." among them, are never taken.
        if (d->d_name[0] == '.') continue;
        DiskKind kind = d->d_type == DT_REG   ? DiskKind::File
                        : d->d_type == DT_DIR ? DiskKind::Directory
                        : d->d_type == DT_LNK || d->d_type == DT_UNKNOWN
                            ? ClassifyListed(dirfd(dir), d->d_name).kind  // only a look-up tells
                            : DiskKind::Other;
        if (kind == DiskKind::File) ++count;
        if (kind == DiskKind::Directory && includeSubfolders) subdirectories.push_back(d->d_name);
    }
    closedir(dir);
    for (const std::string& name : subdirectories) {
        count += CountListedFiles(JoinDiskPath(path, name), true);
    }
    return count;
}

}  // namespace varnex
