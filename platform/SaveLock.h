#pragma once
// The lock a save holds: exclusive, advisory, and held for as long as the handle stays open, so
// that a program that dies releases it. Locks the archive's file itself, or while the archive
// does not exist yet its creation, so that two creators take turns.
#include <string>

namespace varnex::platform {

class LockHandle {
  public:
    LockHandle() = default;
    ~LockHandle();
    LockHandle(const LockHandle&) = delete;
    LockHandle& operator=(const LockHandle&) = delete;

    enum class Opened { OK, MISSING, NOT_REGULAR, FAILED };
    /// Opens the archive's file for locking; a pipe, device or directory is NOT_REGULAR at
    /// once, never waited on.
    [[nodiscard]] Opened OpenFile(const std::string& path);
    /// Opens what locks the creation of the missing archive at `path` (its directory on POSIX).
    [[nodiscard]] bool OpenCreation(const std::string& path);

    enum class Outcome { LOCKED, BUSY, FAILED };
    /// Takes the lock, waiting as long as it takes (`waitMs` < 0) or up to `waitMs` ms.
    [[nodiscard]] Outcome Lock(int waitMs);
    /// True when `path` names the very file this handle has open: a save that finished while
    /// we waited may have put another there.
    [[nodiscard]] bool IsAt(const std::string& path) const;
    /// Gives up the lock and the handle.
    void Close();
    [[nodiscard]] bool IsOpen() const { return handle_ != INVALID; }

  private:
    static constexpr long long INVALID = -1;
    long long handle_ = INVALID;  // the descriptor, or the HANDLE's value
    // The open file's identity, noted when it is opened: device (volume) and inode (file index).
    unsigned long long device_ = 0, inode_ = 0;
};

/// True when something exists at `path` (links followed).
[[nodiscard]] bool PathExists(const std::string& path);

}  // namespace varnex::platform
