/*
 * Looks up, lists, creates and removes file system entries through POSIX calls, turning errno into
 * text for the caller. Directory works relative to an open descriptor: OpenLevel steps one name
 * down from a parent without following a link there, and NewFile, Holds and Remove act on names
 * inside the directory so reached. DirectoryWalk gives each name with a cheap kind taken from the
 * listing, and Classify looks closer where that is not enough. The destructors close what is still
 * open, but only OutputFile::Close reports a close that failed.
 */
#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace varnex::platform {
namespace {

// For the levels below an opened directory: O_NOFOLLOW makes the open fail on a symbolic link, and
// O_DIRECTORY on anything else that is not a directory.
constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string ErrnoText() {
    return std::strerror(errno);
}

NodeKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return NodeKind::File;
    if (S_ISDIR(mode)) return NodeKind::Directory;
    return NodeKind::Other;
}

void TakeStat(const struct stat& st, NodeInfo* info) {
    info->kind = KindOfMode(st.st_mode);
    // Only a regular file has a size here; what stat gives for directories and devices is no
    // content length.
    info->size = info->kind == NodeKind::File ? uint64_t(st.st_size) : 0;
    info->device = uint64_t(st.st_dev);
    info->inode = uint64_t(st.st_ino);
}

DIR* AsDir(void* dir) {
    return static_cast<DIR*>(dir);
}

}  // namespace

bool LookUp(const std::string& path, NodeInfo* info, std::string* error) {
    *info = {};
    struct stat st;
    if (path.empty()) {
        *error = "empty path";
        return false;
    }
    // Follows links, so `info` describes the target and a dangling link is an error.
    if (stat(path.c_str(), &st) != 0) {
        *error = ErrnoText();
        return false;
    }
    TakeStat(st, info);
    return true;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a link whose target is missing still exists here, though
    // LookUp fails on it.
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool ResolvedPath(const std::string& path, std::string* resolved) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return false;
    *resolved = buffer;
    return true;
}

bool MakeDirectory(const std::string& path, std::string* error) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    // The stat below may overwrite errno, so mkdir's own error is kept and put back before
    // ErrnoText reads it.
    int cause = errno;
    struct stat st;
    // A directory that is there already, or that another process made just now, counts as success,
    // as does a link to one.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = cause;
    *error = cause == EEXIST ? std::string("exists and is not a directory") : ErrnoText();
    return false;
}

// --- DirectoryWalk ---------------------------------------------------------------------------

DirectoryWalk::~DirectoryWalk() {
    Close();
}

void DirectoryWalk::Close() {
    if (dir_) closedir(AsDir(dir_));
    dir_ = nullptr;
}

bool DirectoryWalk::Open(const std::string& path, std::string* error) {
    Close();
    // Next reports a failed listing only through error_, so a message from an earlier walk must
    // not survive.
    error_.clear();
    dir_ = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir_) *error = path.empty() ? "empty path" : ErrnoText();
    return dir_ != nullptr;
}

// Returns false both at the end and on failure; error_ tells them apart. A kind of Missing means
// the listing could not settle it (a link, or a file system that gives no type), and the name
// needs Classify.
bool DirectoryWalk::Next(std::string* name, NodeKind* quickKind) {
    if (!dir_) return false;
    for (;;) {
        // readdir returns null in both cases, so errno must be cleared before each call to tell an
        // error from the end.
        errno = 0;
        const dirent* d = readdir(AsDir(dir_));
        if (!d) {
            // readdir ends with errno unchanged at the end of the listing, set when it failed.
            if (errno != 0) error_ = ErrnoText();
            return false;
        }
        if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
        *name = d->d_name;
        *quickKind = d->d_type == DT_REG                              ? NodeKind::File
                     : d->d_type == DT_DIR                            ? NodeKind::Directory
                     : d->d_type == DT_LNK || d->d_type == DT_UNKNOWN ? NodeKind::Missing
                                                                      : NodeKind::Other;
        return true;
    }
}

bool DirectoryWalk::Classify(const std::string& name, NodeInfo* info, std::string* error) const {
    *info = {};
    const int dirFd = dirfd(AsDir(dir_));
    struct stat st;
    // The first look does not follow a link, so that it can be noted as one; the second, below,
    // replaces `st` with the target's data.
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        *error = ErrnoText();
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        info->link = true;
        if (fstatat(dirFd, name.c_str(), &st, 0) != 0) {
            // A link whose target is missing or loops leads nowhere; one whose target cannot
            // be looked at is a source that cannot be read.
            info->dangling = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
            if (!info->dangling) *error = ErrnoText();
            // A dangling link is a successful answer with `link` and `dangling` set and no kind or
            // size taken; other failures return false with the error text.
            return info->dangling;
        }
    }
    TakeStat(st, info);
    return true;
}

// --- OutputFile ------------------------------------------------------------------------------

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
}

bool OutputFile::Close(std::string* error) {
    int fd = fd_;
    // Forgotten before closing, so that the destructor cannot close the same number again, which
    // may by then belong to another file.
    fd_ = -1;
    // Closing is where some file systems first report a failed write, so the result reaches the
    // caller. Without an open file there is nothing to report.
    if (fd < 0 || close(fd) == 0) return true;
    *error = ErrnoText();
    return false;
}

// --- Directory -------------------------------------------------------------------------------

Directory::~Directory() {
    Close();
}

void Directory::Close() {
    if (handle_ >= 0) close(int(handle_));
    handle_ = -1;
}

bool Directory::Open(const std::string& path, std::string* error) {
    Close();
    // Unlike the levels below it, the starting directory may be reached through a link: O_NOFOLLOW
    // is left out.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) *error = ErrnoText();
    handle_ = fd;
    return fd >= 0;
}

bool Directory::OpenLevel(const Directory& parent, const std::string& name, bool makeFirst,
                          bool* made, std::string* error) {
    // Runs before the parent's handle is read, so `parent` must be a different object from this
    // one.
    Close();
    *made = false;
    const int dirFd = int(parent.handle_);
    // Making first saves a failed look-up for each new directory of a run.
    int fd = -1;
    if (!makeFirst) fd = openat(dirFd, name.c_str(), kDirectoryFlags);
    if (makeFirst || (fd < 0 && errno == ENOENT)) {
        // `made` is set only when this call created the directory, not when EEXIST shows that
        // something was there first. Either way the name is then opened with O_NOFOLLOW, so a link
        // found in its place is refused.
        if (mkdirat(dirFd, name.c_str(), 0777) == 0) {
            *made = true;
            fd = openat(dirFd, name.c_str(), kDirectoryFlags);
        } else if (errno == EEXIST) {
            fd = openat(dirFd, name.c_str(), kDirectoryFlags);
        }
    }
    // The text is taken before fstatat can change errno. A link at the name then gets a message of
    // its own, since the plain error would not name the cause.
    if (fd < 0) {
        *error = ErrnoText();
        struct stat st;
        if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            *error = LINK_NOT_FOLLOWED;
        }
    }
    handle_ = fd;
    return fd >= 0;
}

bool Directory::Holds(const std::string& name) const {
    struct stat st;
    return fstatat(int(handle_), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Directory::NewFile(const std::string& name, bool replace, OutputFile* file,
                        std::string* error) const {
    // Removing and then creating exclusively replaces a link or a file linked elsewhere instead
    // of writing through it.
    const int dirFd = int(handle_);
    // A missing old file is fine, as there is nothing to replace. unlinkat without flags does not
    // remove directories, so one in the way stops here.
    if (replace && unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        *error = errno == EISDIR ? "a directory of that name exists" : ErrnoText();
        return false;
    }
    // O_EXCL also makes the call fail if something took the name since the removal. `file` should
    // hold no open descriptor, since fd_ is overwritten without closing it.
    file->fd_ =
        openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file->fd_ < 0) *error = errno == EEXIST ? "exists already" : ErrnoText();
    return file->fd_ >= 0;
}

bool Directory::Remove(const std::string& name, std::string* error) const {
    // A name that is already gone counts as removed.
    if (unlinkat(int(handle_), name.c_str(), 0) == 0 || errno == ENOENT) return true;
    *error = ErrnoText();
    return false;
}

}  // namespace varnex::platform
