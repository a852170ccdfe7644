#include "app/PrivateTempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/PrivateDirOwner.h"
#include "archive/File.h"

namespace varnex {
namespace {

bool RemoveEntryAt(int parentFd, const char* name);

// Opens a directory below `parentFd` without following a symbolic link in its place.
int OpenDirectoryAt(int parentFd, const char* name) {
    return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes everything inside the open directory; takes ownership of `dirFd`.
bool ClearDirectory(int dirFd) {
    // Entries made read-only inside (by an extracted file's viewer, say) must still go.
    (void)fchmod(dirFd, S_IRWXU);
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    bool ok = true;
    for (const std::string& name : names) ok = RemoveEntryAt(dirfd(dir), name.c_str()) && ok;
    closedir(dir);
    return ok;
}

bool RemoveEntryAt(int parentFd, const char* name) {
    struct stat st {};
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    const int fd = OpenDirectoryAt(parentFd, name);
    // A directory swapped for a link since fstatat: the link itself is what gets removed.
    if (fd < 0) return unlinkat(parentFd, name, 0) == 0 || errno == ENOENT;
    const bool cleared = ClearDirectory(fd);
    return (unlinkat(parentFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && cleared;
}

std::optional<std::string> GetVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

void SetVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

}  // namespace

bool RemoveTreeAt(int parentFd, const char* name) {
    return RemoveEntryAt(parentFd, name);
}

bool RemoveTree(const std::string& path) {
    if (path.empty()) return false;
    return RemoveEntryAt(AT_FDCWD, path.c_str());
}

PrivateTempDir::~PrivateTempDir() {
    Remove();
}

bool PrivateTempDir::Create() {
    if (ready_) return true;
    std::string base = TempDirectory();
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::vector<char> name(base.begin(), base.end());
    const std::string tail = base == "/" ? "PakXXXXXX" : "/PakXXXXXX";
    name.insert(name.end(), tail.begin(), tail.end());
    name.push_back('\0');
    // Directories of editors that were killed would otherwise stay for good.
    (void)RemoveAbandonedPrivateDirs(base);
    if (!mkdtemp(name.data())) return false;  // mkdtemp makes it with mode 0700
    path_ = name.data();
    const int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Without its marker the directory still serves; only a later start cannot clear it.
    if (fd >= 0) {
        (void)WriteOwnerMarker(fd);
        close(fd);
    }
    oldTmpDir_ = GetVariable("TMPDIR");
    oldTmp_ = GetVariable("TMP");
    if (setenv("TMPDIR", path_.c_str(), 1) != 0 || setenv("TMP", path_.c_str(), 1) != 0) {
        // Nobody would put their files in it, so it goes again at once.
        RestoreEnvironment();
        RemoveTree(path_);
        path_.clear();
        return false;
    }
    ready_ = true;
    return true;
}

void PrivateTempDir::Remove() {
    if (!ready_) return;
    RestoreEnvironment();
    RemoveTree(path_);
    ready_ = false;
    path_.clear();
}

void PrivateTempDir::RestoreEnvironment() {
    SetVariable("TMPDIR", oldTmpDir_);
    SetVariable("TMP", oldTmp_);
}

}  // namespace varnex
