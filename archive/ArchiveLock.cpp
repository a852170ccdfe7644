#include "archive/ArchiveLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "archive/File.h"

namespace varnex {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ArchiveLock::~ArchiveLock() {
    Release();
}

void ArchiveLock::Release() {
    if (fd_ >= 0) close(fd_);  // closing the descriptor ends its lock
    fd_ = -1;
    forCreation_ = false;
}

bool ArchiveLock::Fail(const std::string& text) {
    lastError_ = text;
    return false;
}

ArchiveLock::Outcome ArchiveLock::LockDescriptor(int fd, int waitMs) {
    if (waitMs < 0) {
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR) return Outcome::Failed;
        return Outcome::Locked;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Outcome::Locked;
        if (errno != EWOULDBLOCK && errno != EINTR) return Outcome::Failed;
        if (std::chrono::steady_clock::now() >= until) return Outcome::Busy;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Locks the directory while the archive is missing, so that two creators take turns; 1 when
// the archive is still missing under the lock, 0 when it appeared meanwhile, -1 on failure.
int ArchiveLock::AcquireCreation(const std::string& path, int waitMs) {
    std::string dir = DirectoryOf(path);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot lock the directory " + dir + ": " + SystemErrorText());
        return -1;
    }
    Outcome got = LockDescriptor(fd, waitMs);
    if (got != Outcome::Locked) {
        contended_ = got == Outcome::Busy;
        Fail(got == Outcome::Busy ? "another program is creating it"
                                  : "cannot lock " + dir + ": " + SystemErrorText());
        close(fd);
        return -1;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        close(fd);
        return 0;
    }
    fd_ = fd;
    forCreation_ = true;
    return 1;
}

bool ArchiveLock::Acquire(const std::string& path, bool mayCreate, int waitMs) {
    Release();
    lastError_.clear();
    contended_ = false;
    for (;;) {
        // O_NONBLOCK: a pipe given as the archive must be refused, not waited on.
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (errno != ENOENT || !mayCreate) return Fail(SystemErrorText());
            int created = AcquireCreation(path, waitMs);
            if (created != 0) return created > 0;
            continue;
        }
        struct stat locked;
        bool stated = fstat(fd, &locked) == 0;
        if (!stated || !S_ISREG(locked.st_mode)) {
            std::string why = stated ? "not a regular file" : SystemErrorText();
            close(fd);
            return Fail(why);
        }
        Outcome got = LockDescriptor(fd, waitMs);
        if (got != Outcome::Locked) {
            contended_ = got == Outcome::Busy;
            std::string why = got == Outcome::Busy ? "another program is changing it"
                                                   : "cannot lock it: " + SystemErrorText();
            close(fd);
            return Fail(why);
        }
        // A save that finished while we waited replaced the file: lock the one there now.
        struct stat now;
        if (stat(path.c_str(), &now) == 0 && SameFile(now, locked)) {
            fd_ = fd;
            return true;
        }
        close(fd);
    }
}

}  // namespace varnex
