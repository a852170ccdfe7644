/*
 * Implements File and the path functions on POSIX calls: opening, positioned reads and writes,
 * copying, linking and status queries. Most calls go through Retrying or Enter, which ask the
 * fault injector first and repeat after EINTR. When a File is pinned, its reads, its size and
 * copies taken from it compare the file's identity with the pinned one and fail with ERRNO_STALE
 * if it changed. Each opening method closes the handle held before, which also drops the pin.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/PutAll.h"

namespace varnex {
namespace {

// Runs one system call, again while a signal handler interrupts it (a handler without
// SA_RESTART, or a call the kernel never restarts). An injected EINTR goes the same way.
template <typename Call>
long long Retrying(Call call) {
    for (;;) {
        // Each attempt asks the injector again and so counts as a call of its own: an EINTR
        // injected at call 3 is retried as call 4. A refused attempt skips the system call and
        // leaves the injected errno.
        const long long rc = FaultInjector::Pass() ? static_cast<long long>(call()) : -1;
        if (rc >= 0 || errno != EINTR) return rc;
    }
}

// The fault check of a call whose own loop already retries EINTR.
bool Enter() {
    for (;;) {
        if (FaultInjector::Pass()) return true;
        if (errno != EINTR) return false;
    }
}

// Copies through user space when copy_file_range cannot serve (other file systems, old kernels).
bool CopyByBuffer(int in, uint64_t inOff, int out, uint64_t outOff, uint64_t size) {
    constexpr size_t kChunk = 1 << 20;
    // Sized to the data when that is less than 1 MiB, so a small copy does not allocate a whole
    // chunk.
    std::vector<char> buf(size < kChunk ? size_t(size) : kChunk);
    while (size > 0) {
        size_t n = size < buf.size() ? size_t(size) : buf.size();
        ssize_t got = pread(in, buf.data(), n, off_t(inOff));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            // The source ended before `size` bytes were copied; pread sets no errno for that.
            if (got == 0) errno = EIO;
            return false;
        }
        // pwrite may take less than it was given, so the rest of this chunk goes out before more
        // is read.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = pwrite(out, buf.data() + done, size_t(got - done), off_t(outOff + done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
        // Advances by what was read, not by `n`, as pread may return less than asked.
        inOff += uint64_t(got);
        outOff += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}

// Writes at the descriptor's position until all is written, again after an interruption.
bool WriteAll(int fd, const void* data, size_t size) {
    return platform::PutAll(
        data, size, [fd](const char* bytes, size_t n) { return (long long)write(fd, bytes, n); });
}

int64_t Nanoseconds(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {uint64_t(st.st_dev),     uint64_t(st.st_ino),     uint64_t(st.st_size),
            Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim), uint64_t(st.st_nlink)};
}

}  // namespace

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    *identity = IdentityOf(st);
    return true;
}

bool IdentifyFile(const File& file, FileIdentity* identity) {
    struct stat st;
    // Asks the open descriptor rather than a path, so the answer stays with this file even if its
    // name now leads to another.
    if (!file.IsOpen() || fstat(int(file.handle_), &st) != 0) return false;
    *identity = IdentityOf(st);
    return true;
}

File::~File() {
    Close();
}

bool File::OpenRead(const std::string& path) {
    Close();
    handle_ = int(Retrying([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    return handle_ != NO_HANDLE;
}

bool File::Duplicate(const File& other) {
    Close();
    // F_DUPFD_CLOEXEC gives a new descriptor for the same open file, closed on its own; the pin is
    // not carried over.
    if (!other.IsOpen() || !FaultInjector::Pass()) return false;
    handle_ = fcntl(int(other.handle_), F_DUPFD_CLOEXEC, 0);
    return handle_ != NO_HANDLE;
}

bool File::Create(const std::string& path, unsigned mode) {
    Close();
    // O_TRUNC empties an existing file, and an existing one keeps its mode: `mode` applies only to
    // a file this call creates, less the process's mask.
    handle_ = int(
        Retrying([&] { return open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode); }));
    return handle_ != NO_HANDLE;
}

bool File::OpenRegular(const std::string& path, bool* notRegular) {
    Close();
    *notRegular = false;
    // O_NONBLOCK: opening a pipe without a writer would otherwise wait for one.
    handle_ = int(
        Retrying([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (handle_ == NO_HANDLE) return false;
    struct stat st;
    // `notRegular` becomes true only when the type is known; if fstat itself fails, it stays false
    // and errno gives the reason.
    bool stated = fstat(handle_, &st) == 0;
    if (stated && S_ISREG(st.st_mode)) return true;
    *notRegular = stated;
    // Close may change errno, so fstat's error is carried across it.
    int saved = errno;
    Close();
    errno = saved;
    return false;
}

bool File::CreateUnnamed(const std::string& dir) {
    Close();
    // O_TMPFILE creates a file without a name in `dir`; it vanishes when closed unless LinkAs
    // gives it one first.
    handle_ =
        int(Retrying([&] { return open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }));
    return handle_ != NO_HANDLE;
}

bool File::LinkAs(const std::string& path) {
    // The /proc entry is a symbolic link to the open file, so AT_SYMLINK_FOLLOW is what makes
    // linkat link the file instead of that entry. linkat never replaces an existing `path`.
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    if (Retrying([&] {
            return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        }) == 0)
        return true;
    // Without /proc, a privileged process can still link the descriptor itself.
    if (errno != ENOENT) return false;
    return Retrying([&] { return linkat(handle_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH); }) ==
           0;
}

bool File::CreateNew(const std::string& path, unsigned mode) {
    Close();
    // O_EXCL refuses any existing entry, a dangling link included, so nothing already there is
    // opened or emptied.
    handle_ = int(Retrying([&] {
        return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }));
    return handle_ != NO_HANDLE;
}

bool File::CreateUnique(const std::string& dir, const char* prefix, std::string* path) {
    Close();
    if (!Enter()) return false;
    std::string pattern = dir;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // mkostemp writes the chosen name over the six X's, so it needs a writable, null-terminated
    // copy; `path` is set only once the file exists.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    handle_ = mkostemp(buf.data(), O_CLOEXEC);  // exclusive creation, mode 0600
    if (handle_ == NO_HANDLE) return false;
    *path = buf.data();
    return true;
}

long long File::ReadAt(uint64_t offset, void* data, size_t size) {
    if (!Enter()) return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t got =
            pread(handle_, static_cast<char*>(data) + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        // The end of the file is no error here: the count returned is then below `size`, which
        // ReadExactAt turns into a failure.
        if (got == 0) break;
        done += size_t(got);
    }
    // Checked after the data was read, so a change made during the read is noticed too; a check
    // beforehand would miss it.
    if (!StillPinned()) return -1;
    return (long long)done;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!Enter()) return false;
    size_t done = 0;
    while (done < size) {
        // The offset moves with `done`, so a partial write goes on where it stopped, and the
        // descriptor's own position, which Write uses, is not touched.
        ssize_t put = pwrite(handle_, static_cast<const char*>(data) + done, size - done,
                             off_t(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

bool File::Write(const void* data, size_t size) {
    return Enter() && WriteAll(handle_, data, size);
}

bool File::CopyFrom(File& src, uint64_t srcOffset, uint64_t offset, uint64_t size) {
    if (!Enter()) return false;
    // copy_file_range advances these two offsets itself, so after a partial copy they already
    // point at the rest.
    loff_t in = loff_t(srcOffset), out = loff_t(offset);
    while (size > 0) {
        ssize_t n = copy_file_range(int(src.handle_), &in, handle_, &out, size_t(size), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Not supported here (or a short source): finish through a buffer, which also
            // reports a source that ends early.
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EINVAL)
                return false;
            // Takes over at the point reached: if 1 MiB of 3 was copied before the call failed,
            // `in` and `out` lie 1 MiB further on and `size` is 2 MiB. A short source ends here as
            // EIO.
            return CopyByBuffer(int(src.handle_), uint64_t(in), handle_, uint64_t(out), size) &&
                   src.StillPinned();
        }
        size -= uint64_t(n);
    }
    // The source's pin is checked once all bytes are across; on false the target may already hold
    // them.
    return src.StillPinned();
}

long long File::Size() {
    struct stat st;
    if (Retrying([&] { return fstat(handle_, &st); }) != 0) return -1;
    // Compares the status just fetched, where StillPinned would need a second fstat.
    if (pinned_ && ChangedInPlace(pin_, IdentityOf(st))) {
        errno = ERRNO_STALE;
        return -1;
    }
    return (long long)st.st_size;
}

bool File::Truncate(uint64_t length) {
    return Retrying([&] { return ftruncate(handle_, off_t(length)); }) == 0;
}

bool File::Sync() {
    return Retrying([&] { return fsync(handle_); }) == 0;
}

bool File::SetMode(unsigned mode) {
    return Retrying([&] { return fchmod(handle_, mode_t(mode)); }) == 0;
}

bool File::SetOwner(unsigned uid, unsigned gid) {
    // An unprivileged process may not give files away, so EPERM counts as success and the file
    // keeps its owner; true does not prove that the owner changed.
    return Retrying([&] { return fchown(handle_, uid_t(uid), gid_t(gid)); }) == 0 || errno == EPERM;
}

bool File::Close() {
    // Cleared even without an open handle, so a pin never carries over to the next file opened.
    pinned_ = false;
    if (handle_ == NO_HANDLE) return true;
    // Not repeated after EINTR: Linux has released the descriptor by then, and a second close
    // could hit one that another thread has just opened. The handle is dropped whatever the
    // result.
    int rc = close(handle_);
    handle_ = NO_HANDLE;
    return rc == 0;
}

bool ExaminePath(const std::string& path, bool follow, PathStatus* status) {
    struct stat st;
    *status = {};
    const auto call = [&] { return follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st); };
    // A missing path is an answer, not a failure: true with `status` left at its defaults. Other
    // errors return false.
    if (Retrying(call) != 0) return errno == ENOENT || errno == ENOTDIR;
    *status = {true,
               S_ISREG(st.st_mode),
               S_ISLNK(st.st_mode),
               unsigned(st.st_mode & 07777),
               unsigned(st.st_uid),
               unsigned(st.st_gid)};
    return true;
}

bool ResolveLink(const std::string& path, std::string* destination) {
    if (!Enter()) return false;
    // realpath resolves the whole chain but needs the final target to exist; for a dangling link
    // the code below reads one step of it instead.
    if (char* real = realpath(path.c_str(), nullptr)) {
        *destination = real;
        std::free(real);
        return true;
    }
    std::vector<char> buf(PATH_MAX + 1);
    const long long n = Retrying([&] { return readlink(path.c_str(), buf.data(), PATH_MAX); });
    if (n <= 0) {
        if (n == 0) errno = EINVAL;
        return false;
    }
    // readlink adds no terminating null, so the length comes from `n`. A relative target counts
    // from the link's own directory: /a/b pointing to c gives /a/c.
    std::string dest(buf.data(), size_t(n));
    *destination = dest[0] == '/' ? dest : DirectoryOf(path) + "/" + dest;
    return true;
}

bool MayWrite(const std::string& path) {
    return Retrying([&] { return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS); }) == 0;
}

bool CreationMask(unsigned* mask) {
    File status;
    if (status.OpenRead("/proc/self/status")) {
        char text[4096];
        // One byte is held back for the null that strstr and strtoul need.
        const long long got = status.ReadAt(0, text, sizeof text - 1);
        if (got < 0) return false;
        text[got] = '\0';
        // The leading newline ties the match to a line's start; the match is 7 characters long, so
        // `line + 7` is just past the colon. strtoul skips the blank there and reads octal: 0022
        // gives 18.
        if (const char* line = std::strstr(text, "\nUmask:")) {
            *mask = unsigned(std::strtoul(line + 7, nullptr, 8)) & 0777;
            return true;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    // A system without the line: the mask is read the only other way there is.
    if (!Enter()) return false;
    // umask can be read only by setting it. Until the second call restores it, the mask is 0 for
    // the whole process, so nothing may come between the two.
    const mode_t old = umask(0);
    umask(old);
    *mask = unsigned(old);
    return true;
}

bool SyncDirectory(const std::string& dir) {
    File directory;  // a directory opens for reading as a file does
    // Makes names created, renamed or removed in the directory durable, which syncing the files
    // themselves does not promise.
    return directory.OpenRead(dir) && directory.Sync();
}

std::string TempDirectory() {
    // As the C library's temporary names do: a TMPDIR that names no directory is passed over.
    const char* dir = std::getenv("TMPDIR");
    struct stat st;
    if (dir && *dir && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    return "/tmp";
}

std::string DirectoryOf(const std::string& path) {
    // "a/b" gives "a", "/b" gives "/", and a bare "b" gives "." so that the result can always be
    // opened.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool RenameFile(const std::string& from, const std::string& to) {
    // rename replaces an existing `to` in one step: others see either the old file or the new one.
    return Retrying([&] { return rename(from.c_str(), to.c_str()); }) == 0;
}

bool DeletePath(const std::string& path) {
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string SystemErrorText() {
    return std::strerror(errno);
}

bool WriteStandardOutput(const void* data, size_t size) {
    return WriteToDescriptor(STDOUT_FILENO, data, size);
}

bool WriteToDescriptor(int fd, const void* data, size_t size) {
    // Asks the injector only once, so an injected EINTR fails the call here, while real
    // interruptions are retried in WriteAll.
    return FaultInjector::Pass() && WriteAll(fd, data, size);
}

}  // namespace varnex
