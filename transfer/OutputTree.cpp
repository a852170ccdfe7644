#include "transfer/OutputTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "archive/File.h"
#include "transfer/DiskNames.h"

namespace varnex {
namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsLinkAt(int dirFd, const char* name) {
    struct stat st;
    return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Opens the level `name` below `dirFd`, making it when it is missing (`made` tells); -1 with
// errno set. In a directory this run made (`parentMade`) the level is missing unless the run made
// it (`known`), so making it comes first, saving a failed look-up for each new directory.
int OpenLevel(int dirFd, const char* name, bool parentMade, bool known, bool* made) {
    *made = false;
    if (!parentMade || known) {
        int fd = openat(dirFd, name, kDirectoryFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    if (mkdirat(dirFd, name, 0777) == 0) {
        *made = true;
    } else if (errno != EEXIST) {
        return -1;
    }
    return openat(dirFd, name, kDirectoryFlags);
}

}  // namespace

bool MakeTargetDirectory(const std::string& path, std::string* error) {
    std::string target = TrimTrailingSeparators(path);
    if (target.empty()) {
        *error = "no target directory given";
        return false;
    }
    // The first level that is not a directory afterwards is the cause of the failure.
    for (size_t i = 1; i <= target.size(); ++i) {
        if (i < target.size() && target[i] != DISK_SEPARATOR) continue;
        std::string level = target.substr(0, i);
        if (mkdir(level.c_str(), 0777) == 0) continue;
        int cause = errno;
        struct stat st;
        if (stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        errno = cause;
        *error =
            level + ": " +
            (cause == EEXIST ? std::string("exists and is not a directory") : SystemErrorText());
        return false;
    }
    return true;
}

OutputDirectory::~OutputDirectory() {
    close(fd_);
}

bool OutputDirectory::Holds(const std::string& name) const {
    if (made_) return false;
    struct stat st;
    return fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int OutputDirectory::CreateFile(const std::string& name, bool replace, std::string* error) const {
    // Removing and then creating exclusively replaces a link or a file linked elsewhere instead
    // of writing through it.
    if (replace && unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
        *error = errno == EISDIR ? "a directory of that name exists" : SystemErrorText();
        return -1;
    }
    int fd = openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) *error = errno == EEXIST ? "exists already" : SystemErrorText();
    return fd;
}

bool OutputDirectory::Remove(const std::string& name, std::string* error) const {
    if (unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    *error = SystemErrorText();
    return false;
}

bool OutputTree::Open(const std::string& target, std::string* error) {
    target_ = TrimTrailingSeparators(target);
    int fd = open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = target_ + ": " + SystemErrorText();
        return false;
    }
    root_ = std::make_shared<OutputDirectory>(fd);
    lastRelative_.clear();
    chain_.clear();
    made_.clear();
    return true;
}

std::shared_ptr<OutputDirectory> OutputTree::Directory(const std::string& relative,
                                                       std::string* error) {
    if (relative == lastRelative_) return chain_.empty() ? root_ : chain_.back().dir;
    // The levels this path shares with the last one stay open and are not walked again.
    size_t kept = 0;
    while (kept < chain_.size() && SameLevels(relative, chain_[kept].end)) ++kept;
    chain_.resize(kept);
    std::shared_ptr<OutputDirectory> dir = kept != 0 ? chain_.back().dir : root_;
    size_t start = kept != 0 ? chain_.back().end + 1 : 0;
    while (start < relative.size()) {
        size_t end = relative.find(DISK_SEPARATOR, start);
        if (end == std::string::npos) end = relative.size();
        std::string level = relative.substr(start, end - start);
        std::string path = relative.substr(0, end);
        const bool known = made_.count(path) != 0;
        bool made = false;
        int fd = OpenLevel(dir->Descriptor(), level.c_str(), dir->Made(), known, &made);
        if (fd < 0) {
            std::string cause = SystemErrorText();
            if (IsLinkAt(dir->Descriptor(), level.c_str())) {
                cause = "a symbolic link stands there and is not followed";
            }
            *error = JoinDiskPath(target_, relative.substr(0, end)) + ": " + cause;
            lastRelative_.clear();
            chain_.clear();
            return nullptr;
        }
        // A directory this run made stays its own, also when it is opened again later.
        if (made) made_.insert(path);
        dir = std::make_shared<OutputDirectory>(fd, made || known);
        chain_.push_back({end, dir});
        start = end + 1;
    }
    lastRelative_ = relative;
    return dir;
}

bool OutputTree::SameLevels(const std::string& relative, size_t end) const {
    if (end > relative.size() || relative.compare(0, end, lastRelative_, 0, end) != 0) return false;
    return end == relative.size() || relative[end] == DISK_SEPARATOR;
}

}  // namespace varnex
