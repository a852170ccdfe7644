#pragma once
// One writer at a time: every edit of an archive holds an exclusive lock on the archive file for
// its whole read-modify-write. A save replaces the file by rename, so the lock stays with the
// old file; a waiter that then gets the lock sees that the path names another file and locks
// that one instead. An archive that does not exist yet is locked through its directory.
#include <string>

#include "platform/File.h"
#include "platform/SaveLock.h"

namespace varnex {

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
    [[nodiscard]] bool Held() const { return handle_.IsOpen(); }
    /// True when the lock is held for an archive that did not exist yet.
    [[nodiscard]] bool ForCreation() const { return forCreation_; }
    /// Why Acquire failed.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    /// True when the last Acquire failed only because another program held the lock all along:
    /// trying again later may succeed.
    [[nodiscard]] bool Contended() const { return contended_; }

  private:
    bool Fail(const std::string& text);
    int AcquireCreation(const std::string& path, int waitMs);

    platform::LockHandle handle_;
    bool forCreation_ = false;
    bool contended_ = false;
    std::string lastError_;
};

}  // namespace varnex
