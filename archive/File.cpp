/*
 * Wraps one POSIX descriptor and does file work at explicit offsets, so no call depends on a
 * shared file position. The opening methods close the held descriptor first, and failures come
 * back as a return value with the reason left in errno for SystemErrorText. Operations that open,
 * read, write or rename first ask FaultInjector::Pass, which can make a chosen call fail as if the
 * system had. Interrupted and partial transfers are resumed inside the loops, so callers see a
 * finished transfer or a failure, and from ReadAt also a short count.
 */
#include "archive/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace varnex {
namespace {

std::atomic<long> g_calls{0};
// Zero means no failure is planned; counting starts at 1, so 0 can't name a call.
std::atomic<long> g_failAt{0};
std::atomic<long> g_failAlso{0};

// Copies through user space when copy_file_range cannot serve (other file systems, old kernels).
bool CopyByBuffer(int in, uint64_t inOff, int out, uint64_t outOff, uint64_t size) {
    // At most 1 MiB is held at a time; a smaller copy gets a buffer of just its own size.
    constexpr size_t kChunk = 1 << 20;
    std::vector<char> buf(size < kChunk ? size_t(size) : kChunk);
    while (size > 0) {
        size_t n = size < buf.size() ? size_t(size) : buf.size();
        ssize_t got = pread(in, buf.data(), n, off_t(inOff));
        if (got <= 0) {
            if (got < 0 && errno == EINTR) continue;
            // End of file leaves errno unset, so EIO gives the caller a reason for the failure.
            if (got == 0) errno = EIO;
            return false;
        }
        // pwrite may take fewer bytes than offered: if 600 of 1000 are taken, the next round
        // writes 400 at outOff + 600.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = pwrite(out, buf.data() + done, size_t(got - done), off_t(outOff + done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            done += put;
        }
        inOff += uint64_t(got);
        outOff += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}

}  // namespace

// Restarts the count, so FailAt(3, 5) fails the third and fifth calls from now; the calls between
// them go through.
void FaultInjector::FailAt(long k, long also) {
    g_calls = 0;
    g_failAt = k;
    g_failAlso = also;
}

long FaultInjector::Calls() {
    return g_calls;
}

void FaultInjector::ResetCount() {
    // The planned failures stay set and apply again to the new count.
    g_calls = 0;
}

bool FaultInjector::Pass() {
    // One atomic step both counts and numbers the call, so two threads can't get the same number.
    long n = ++g_calls;
    if ((g_failAt != 0 && n == g_failAt) || (g_failAlso != 0 && n == g_failAlso)) {
        errno = EIO;
        return false;
    }
    return true;
}

File::~File() {
    Close();
}

File::File(File&& other) noexcept : fd_(other.fd_) {
    // The source gives up the descriptor; otherwise both destructors would close the same number.
    other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
    // Without this test, assigning an object to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool File::OpenRead(const std::string& path) {
    Close();
    if (!FaultInjector::Pass()) return false;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd_ >= 0;
}

bool File::Duplicate(const File& other) {
    Close();
    if (!other.IsOpen() || !FaultInjector::Pass()) return false;
    // The new descriptor has its own lifetime: closing either object leaves the other usable.
    fd_ = fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
    return fd_ >= 0;
}

bool File::Create(const std::string& path, unsigned mode) {
    Close();
    if (!FaultInjector::Pass()) return false;
    // An existing file is emptied; mode matters just for a file created here, and the process
    // umask still narrows it.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    return fd_ >= 0;
}

bool File::OpenRegular(const std::string& path, bool* notRegular) {
    Close();
    *notRegular = false;
    if (!FaultInjector::Pass()) return false;
    // O_NONBLOCK: opening a pipe without a writer would otherwise wait for one.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return false;
    struct stat st;
    // The check is made on the open descriptor, not the path, so it describes the very file that
    // was opened.
    bool stated = fstat(fd_, &st) == 0;
    if (stated && S_ISREG(st.st_mode)) return true;
    *notRegular = stated;
    // Close may overwrite errno, which holds the reason when fstat failed.
    int saved = errno;
    Close();
    errno = saved;
    return false;
}

bool File::CreateUnnamed(const std::string& dir) {
    Close();
    if (!FaultInjector::Pass()) return false;
    // The file has no name in dir and vanishes on closing unless LinkAs names it first.
    fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

bool File::LinkAs(const std::string& self, const std::string& path) {
    if (!FaultInjector::Pass()) return false;
    // Following the link reaches the open file that self stands for, not the link itself. An
    // existing path makes linkat fail; it is not replaced.
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, a privileged process can still link the descriptor itself.
    if (errno != ENOENT) return false;
    // With AT_EMPTY_PATH the empty name stands for fd_ itself.
    return linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

bool File::CreateUnique(const std::string& dir, const char* prefix, std::string* path) {
    Close();
    if (!FaultInjector::Pass()) return false;
    std::string pattern = dir;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // mkostemp writes the chosen name over the six X's, so it needs a writable, zero-terminated
    // copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = mkostemp(buf.data(), O_CLOEXEC);  // exclusive creation, mode 0600
    if (fd_ < 0) return false;
    *path = buf.data();
    return true;
}

// Returns the bytes read, fewer than size just when the file ends first, or -1 on an error, even
// if some bytes had already arrived.
long long File::ReadAt(uint64_t offset, void* data, size_t size) {
    if (!FaultInjector::Pass()) return -1;
    size_t done = 0;
    while (done < size) {
        ssize_t got =
            pread(fd_, static_cast<char*>(data) + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += size_t(got);
    }
    return (long long)done;
}

bool File::ReadExactAt(uint64_t offset, void* data, size_t size) {
    long long got = ReadAt(offset, data, size);
    // A short read is no system error, so errno must be set here for the message to make sense.
    if (got >= 0 && size_t(got) != size) errno = EIO;
    return got >= 0 && size_t(got) == size;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (!FaultInjector::Pass()) return false;
    size_t done = 0;
    while (done < size) {
        ssize_t put =
            pwrite(fd_, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += size_t(put);
    }
    return true;
}

bool File::CopyFrom(File& src, uint64_t srcOffset, uint64_t offset, uint64_t size) {
    if (!FaultInjector::Pass()) return false;
    // copy_file_range advances both offsets itself. If it stops midway, in, out and size describe
    // exactly the remainder that CopyByBuffer must finish.
    loff_t in = loff_t(srcOffset), out = loff_t(offset);
    while (size > 0) {
        ssize_t n = copy_file_range(src.fd_, &in, fd_, &out, size_t(size), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Not supported here (or a short source): finish through a buffer, which also
            // reports a source that ends early.
            if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP &&
                errno != EINVAL)
                return false;
            return CopyByBuffer(src.fd_, uint64_t(in), fd_, uint64_t(out), size);
        }
        size -= uint64_t(n);
    }
    return true;
}

long long File::Size() {
    if (!FaultInjector::Pass()) return -1;
    struct stat st;
    if (fstat(fd_, &st) != 0) return -1;
    return (long long)st.st_size;
}

bool File::Truncate(uint64_t length) {
    if (!FaultInjector::Pass()) return false;
    return ftruncate(fd_, off_t(length)) == 0;
}

bool File::Sync() {
    if (!FaultInjector::Pass()) return false;
    return fsync(fd_) == 0;
}

bool File::SetMode(unsigned mode) {
    if (!FaultInjector::Pass()) return false;
    return fchmod(fd_, mode_t(mode)) == 0;
}

bool File::SetOwner(unsigned uid, unsigned gid) {
    if (!FaultInjector::Pass()) return false;
    // EPERM counts as success: an unprivileged process may not give files away, and the file then
    // keeps its owner.
    return fchown(fd_, uid_t(uid), gid_t(gid)) == 0 || errno == EPERM;
}

bool File::Close() {
    if (fd_ < 0) return true;
    int rc = close(fd_);
    // Cleared even when close fails, because the number may already belong to another file and
    // must not be closed again.
    fd_ = -1;
    return rc == 0;
}

std::string TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    if (dir && *dir) return dir;
    return "/tmp";
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "a/b/c" gives "a/b", "/a" gives "/", and a bare "a" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (!FaultInjector::Pass()) return false;
    return rename(from.c_str(), to.c_str()) == 0;
}

bool DeletePath(const std::string& path) {
    // A path that is already gone counts as deleted.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string SystemErrorText() {
    // Call this right after the failure, since a later system call may change errno.
    return std::strerror(errno);
}

}  // namespace varnex
