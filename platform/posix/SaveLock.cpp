/*
 * Takes an advisory flock on a regular file, or on the directory that would contain a path, and
 * reports how that went. Either open drops the earlier descriptor, then leaves a new one for Lock
 * to work on. OpenFile also records device and inode, which IsAt compares after the wait to tell
 * whether the path still names the locked file.
 */
#include "platform/SaveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace varnex::platform {

LockHandle::~LockHandle() {
    Close();
}

void LockHandle::Close() {
    if (handle_ >= 0) close(int(handle_));  // closing the descriptor ends its lock
    handle_ = INVALID;
}

LockHandle::Opened LockHandle::OpenFile(const std::string& path) {
    Close();
    // O_NONBLOCK: a pipe given as the archive must be refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT ? Opened::MISSING : Opened::FAILED;
    struct stat st;
    bool stated = fstat(fd, &st) == 0;
    if (!stated || !S_ISREG(st.st_mode)) {
        Opened why = stated ? Opened::NOT_REGULAR : Opened::FAILED;
        // The close below may overwrite errno, which the caller needs for FAILED.
        int saved = errno;
        close(fd);
        errno = saved;
        return why;
    }
    handle_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return Opened::OK;
}

bool LockHandle::OpenCreation(const std::string& path) {
    Close();
    size_t slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives ".".
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

// Negative waitMs blocks without limit and 0 tries once; 50 tries at about 0, 20, 40 and 60 ms,
// then gives BUSY.
LockHandle::Outcome LockHandle::Lock(int waitMs) {
    int fd = int(handle_);
    if (waitMs < 0) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return Outcome::FAILED;
        return Outcome::LOCKED;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Outcome::LOCKED;
        if (errno != EWOULDBLOCK && errno != EINTR) return Outcome::FAILED;
        if (std::chrono::steady_clock::now() >= until) return Outcome::BUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool LockHandle::IsAt(const std::string& path) const {
    struct stat now;
    return stat(path.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
}

// stat follows links, so a dangling link counts as absent.
bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace varnex::platform
