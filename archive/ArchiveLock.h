#pragma once
// One writer at a time: every edit of an archive holds an exclusive lock on the archive file for
// its whole read-modify-write. A save replaces the file by rename, so the lock stays with the
// old file; a waiter that then gets the lock sees that the path names another file and locks
// that one instead. An archive that does not exist yet is locked through its directory.
#include <cstdint>
#include <string>

namespace varnex {

class File;

/// What tells one file on disk from another, or from itself after a change.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at `path` (links followed); false when there is none.
[[nodiscard]] bool IdentifyPath(const std::string& path, FileIdentity* identity);
/// The identity of an open file; false when the system cannot tell.
[[nodiscard]] bool IdentifyFile(const File& file, FileIdentity* identity);

class ArchiveLock {
  public:
    ArchiveLock() = default;
    /// Releases the lock.
    ~ArchiveLock();
    ArchiveLock(const ArchiveLock&) = delete;
    ArchiveLock& operator=(const ArchiveLock&) = delete;

    /// Locks the archive at `path`, waiting up to `waitMs` milliseconds (-1: as long as it
    /// takes). When no file is there and `mayCreate` holds, locks its creation instead.
    [[nodiscard]] bool Acquire(const std::string& path, bool mayCreate, int waitMs = -1);
    /// Gives the lock up.
    void Release();
    /// True while a lock is held.
    [[nodiscard]] bool Held() const { return fd_ >= 0; }
    /// True when the lock is held for an archive that did not exist yet.
    [[nodiscard]] bool ForCreation() const { return forCreation_; }
    /// Why Acquire failed.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }

  private:
    enum class Outcome { Locked, Busy, Failed };
    Outcome LockDescriptor(int fd, int waitMs);
    bool Fail(const std::string& text);
    int AcquireCreation(const std::string& path, int waitMs);

    int fd_ = -1;
    bool forCreation_ = false;
    std::string lastError_;
};

}  // namespace varnex
