#include "app/PrivateDirOwner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/PrivateTempDir.h"

namespace varnex {
namespace {

// Reads at most `size` - 1 bytes of the open file into `buffer`, NUL-terminated.
bool ReadSmall(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done + 1 < size) {
        const ssize_t got = read(fd, buffer + done, size - 1 - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        done += size_t(got);
    }
    buffer[done] = '\0';
    return true;
}

bool OurName(const char* name) {
    if (std::strncmp(name, "Pak", 3) != 0 || std::strlen(name) != 9) return false;
    for (const char* c = name + 3; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c))) return false;
    return true;
}

// The marker's process, when the directory open as `dirFd` holds a marker of this user's.
bool ReadMarker(int dirFd, long* pid, unsigned long long* start) {
    const int fd = openat(dirFd, OWNER_MARKER, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    char text[96];
    const bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      ReadSmall(fd, text, sizeof text);
    close(fd);
    return read && std::sscanf(text, "varnex %ld %llu", pid, start) == 2 && *pid > 0;
}

// True when the directory `name` in `baseFd` is this user's own, marked, and its process gone.
bool Abandoned(int baseFd, const char* name) {
    struct stat st {};
    if (fstatat(baseFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != geteuid())
        return false;
    const int dirFd = openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return false;
    long pid = 0;
    unsigned long long start = 0;
    const bool marked = ReadMarker(dirFd, &pid, &start);
    close(dirFd);
    if (!marked) return false;
    // A process of that id that started at another time is another program.
    return ProcessStartTime(pid) != start;
}

}  // namespace

unsigned long long ProcessStartTime(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[1024];
    const bool read = ReadSmall(fd, text, sizeof text);
    close(fd);
    // The command name in parentheses may hold spaces and ')'; the fields follow the last ')'.
    const char* after = read ? std::strrchr(text, ')') : nullptr;
    if (!after) return 0;
    // Fields 3 to 21 come before the start time (field 22).
    unsigned long long start = 0;
    const char* p = after + 1;
    for (int field = 3; field <= 22 && *p; ++field) {
        while (*p == ' ') ++p;
        if (field == 22) start = std::strtoull(p, nullptr, 10);
        while (*p && *p != ' ') ++p;
    }
    return start;
}

bool WriteOwnerMarker(int dirFd) {
    const unsigned long long start = ProcessStartTime(getpid());
    if (start == 0) return false;
    char text[96];
    const int length = std::snprintf(text, sizeof text, "varnex %ld %llu\n", long(getpid()), start);
    const int fd =
        openat(dirFd, OWNER_MARKER, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, text, size_t(length)) == length;
    return (close(fd) == 0) && written;
}

int RemoveAbandonedPrivateDirs(const std::string& base) {
    const int baseFd = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) return 0;
    DIR* dir = fdopendir(baseFd);
    if (!dir) {
        close(baseFd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
        if (OurName(entry->d_name)) names.push_back(entry->d_name);
    int removed = 0;
    for (const std::string& name : names)
        if (Abandoned(dirfd(dir), name.c_str()) && RemoveTreeAt(dirfd(dir), name.c_str()))
            ++removed;
    closedir(dir);
    return removed;
}

}  // namespace varnex
