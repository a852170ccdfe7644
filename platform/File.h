#pragma once
// Thin file layer over the system's files: POSIX descriptors, or Windows handles with UTF-8 paths
// converted at each call. Every call that touches the system passes through FaultInjector first,
// so tests can make the k-th I/O call fail. Failures set errno, Win32 errors mapped to the same
// reasons, so that callers test and word them alike on every system.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace varnex {

/// errno values the layer sets that Windows' C library has no name for (there the layer maps
/// ERROR_DISK_QUOTA_EXCEEDED to the first), and SystemErrorText words as POSIX does.
#if defined(EDQUOT) && defined(ESTALE)
inline constexpr int ERRNO_QUOTA = EDQUOT;
inline constexpr int ERRNO_STALE = ESTALE;
#else
inline constexpr int ERRNO_QUOTA = 1001;
inline constexpr int ERRNO_STALE = 1002;
#endif

/// Test hook: makes the k-th I/O call from now on fail (1-based); 0 switches it off.
class FaultInjector {
  public:
    /// Arms the injector so that calls number `k` and `also` from now fail with `error`; 0
    /// disarms it. EINTR is the interruption by a signal, which the file layer retries.
    static void FailAt(long k, long also = 0, int error = EIO);
    /// Number of I/O calls seen since the last FailAt or ResetCount.
    [[nodiscard]] static long Calls();
    /// Clears the call counter without arming.
    static void ResetCount();
    /// Called by the file layer before each I/O call; false means "fail this call".
    [[nodiscard]] static bool Pass();
};

/// What tells one file on disk from another, or from itself after a change. The change time is
/// set by every write, and no program can set it back, as `cp -p` does the modification time.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    uint64_t links = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// True when the file that was `before` may hold other bytes now that it is `now`. Removing or
/// adding a name of the file (a save elsewhere renaming its file over this one) also sets the
/// change time; then only the size and the modification time can tell.
[[nodiscard]] bool ChangedInPlace(const FileIdentity& before, const FileIdentity& now);

class File;

/// The identity of the file at `path` (links followed); false when there is none.
[[nodiscard]] bool IdentifyPath(const std::string& path, FileIdentity* identity);
/// The identity of an open file; false when the system cannot tell.
[[nodiscard]] bool IdentifyFile(const File& file, FileIdentity* identity);

/// An open file. Move-only; closes itself on destruction.
class File {
  public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    /// Opens an existing file for reading.
    [[nodiscard]] bool OpenRead(const std::string& path);
    /// Opens a second handle on the file `other` has open, for reads on another thread that
    /// must not depend on `other` staying open.
    [[nodiscard]] bool Duplicate(const File& other);
    /// Creates (or truncates) a file for reading and writing with the given permission bits.
    [[nodiscard]] bool Create(const std::string& path, unsigned mode = 0666);
    /// Opens an existing regular file for reading; a pipe, device or directory is refused at
    /// once, never waited on, with *notRegular set.
    [[nodiscard]] bool OpenRegular(const std::string& path, bool* notRegular);
    /// Creates a new file for writing at `path` with the given permission bits; fails (EEXIST)
    /// when anything stands there, a link included, so that nothing is written through a link.
    [[nodiscard]] bool CreateNew(const std::string& path, unsigned mode);
    /// Creates a new unique file "<dir>/<prefix>XXXXXX" with mode 0600; writes its path.
    [[nodiscard]] bool CreateUnique(const std::string& dir, const char* prefix, std::string* path);
    /// Creates a file without a name in `dir` (mode 0600); LinkAs names it. EOPNOTSUPP, EISDIR
    /// or EINVAL where the file system (or the system: Windows) has no unnamed files.
    [[nodiscard]] bool CreateUnnamed(const std::string& dir);
    /// Gives the open unnamed file the new name `path` (EEXIST when it is taken).
    [[nodiscard]] bool LinkAs(const std::string& path);
    /// Notes the open file as it is now: from then on a read, a copy from it or Size() fails
    /// (errno ERRNO_STALE) once another program has changed it in place. False when it cannot tell.
    [[nodiscard]] bool Pin();
    /// True when the file was pinned and has changed in place since (or cannot be examined).
    [[nodiscard]] bool ChangedSincePinned() const;
    /// Reads up to `size` bytes at `offset`; returns the count read, or -1 on error.
    [[nodiscard]] long long ReadAt(uint64_t offset, void* data, size_t size);
    /// Reads exactly `size` bytes at `offset`; false on error or end of file.
    [[nodiscard]] bool ReadExactAt(uint64_t offset, void* data, size_t size);
    /// Writes all `size` bytes at `offset`.
    [[nodiscard]] bool WriteAt(uint64_t offset, const void* data, size_t size);
    /// Writes all `size` bytes at the file's position, which moves past them.
    [[nodiscard]] bool Write(const void* data, size_t size);
    /// Copies `size` bytes from `src` at `srcOffset` to this file at `offset`.
    [[nodiscard]] bool CopyFrom(File& src, uint64_t srcOffset, uint64_t offset, uint64_t size);
    /// Current length of the file, or -1 on error.
    [[nodiscard]] long long Size();
    /// The length to check a read ending at `end` against: a pinned file that was long enough
    /// when pinned is taken at that length without asking the system again, since the read
    /// itself checks the pin afterwards; otherwise Size().
    [[nodiscard]] long long SizeForRead(uint64_t end);
    /// Sets the length of the file.
    [[nodiscard]] bool Truncate(uint64_t length);
    /// Flushes the file's data to the disk.
    [[nodiscard]] bool Sync();
    /// Sets the permission bits (on Windows: read-only when no write bit is set).
    [[nodiscard]] bool SetMode(unsigned mode);
    /// Sets owner and group; a process that may not give the file away (EPERM) leaves them, and
    /// Windows, where a new file's owner is the saving user, leaves them too.
    [[nodiscard]] bool SetOwner(unsigned uid, unsigned gid);
    /// Closes the file; false when the system reported an error on close.
    bool Close();
    /// True while a file is open.
    [[nodiscard]] bool IsOpen() const { return handle_ != NO_HANDLE; }

  private:
    friend bool IdentifyFile(const File& file, FileIdentity* identity);
    // Checked after each read, so bytes that another program changed during it never count.
    [[nodiscard]] bool StillPinned() const;

    // The descriptor, or the HANDLE's value: known only to the layer's implementation.
    static constexpr intptr_t NO_HANDLE = -1;
    intptr_t handle_ = NO_HANDLE;
    bool pinned_ = false;
    FileIdentity pin_;
};

/// What a path names, as the save examines its target.
struct PathStatus {
    bool exists = false;
    bool regular = false;
    bool link = false;
    unsigned mode = 0;  // permission bits
    unsigned uid = 0, gid = 0;
};

/// Examines `path` (a link itself when `follow` is false); a missing path is no error, only not
/// `exists`. False, errno set, when the system cannot tell.
[[nodiscard]] bool ExaminePath(const std::string& path, bool follow, PathStatus* status);
/// Where the symbolic link at `path` leads: the resolved file, or for a link that leads nowhere
/// its destination (relative to the link's directory). False, errno set, when neither is known.
[[nodiscard]] bool ResolveLink(const std::string& path, std::string* destination);
/// True when the effective user may write `path`; false with errno (EACCES or EROFS: may not).
[[nodiscard]] bool MayWrite(const std::string& path);
/// The process's file creation mask, read without setting it: clearing it even for a moment
/// would let another thread create a file open to everyone.
[[nodiscard]] bool CreationMask(unsigned* mask);
/// Flushes a directory's entries (a rename made in it) to the disk.
[[nodiscard]] bool SyncDirectory(const std::string& dir);

/// The system's temporary directory: $TMPDIR when it names a directory, else /tmp (on Windows
/// GetTempPath's answer).
[[nodiscard]] std::string TempDirectory();
/// The directory part of a path: "." for a bare name, "/" for a name in the root (on Windows
/// either slash separates, and a drive's root keeps its separator: "C:\\").
[[nodiscard]] std::string DirectoryOf(const std::string& path);
/// Renames `from` to `to`, replacing `to` atomically (on Windows written through to the disk,
/// and `to` may be open elsewhere for reading, as files this layer opens allow).
[[nodiscard]] bool RenameFile(const std::string& from, const std::string& to);
/// Deletes a file; true when it is gone.
bool DeletePath(const std::string& path);
/// Text of the last system error (errno) for messages.
[[nodiscard]] std::string SystemErrorText();
/// Writes all `size` bytes to the process's standard output, past any buffer of the C library
/// (and on Windows byte for byte, no line ends changed).
[[nodiscard]] bool WriteStandardOutput(const void* data, size_t size);
/// Writes all `size` bytes to a C library descriptor at its position: for callers that are
/// still given descriptors (the export's output tree) rather than Files.
[[nodiscard]] bool WriteToDescriptor(int fd, const void* data, size_t size);

}  // namespace varnex
