/*
 * Holds an exclusive lock through an open file handle, so that those who save to one path take
 * turns. A caller opens the existing file with OpenFile, or a companion file with OpenCreation,
 * and then calls Lock; the lock lasts until Close or the destructor. Because the sharing mode lets
 * the locked file be renamed over, IsAt tells whether a path still leads to the file that OpenFile
 * recorded.
 */
#include "platform/SaveLock.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "platform/windows/WidePath.h"
#include "platform/windows/Win32Error.h"

namespace varnex::platform {
namespace {

HANDLE AsHandle(long long value) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
}

long long AsValue(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? -1 : static_cast<long long>(intptr_t(handle));
}

// Others may read, write, rename and delete the file while we hold it, as on POSIX: the save
// replaces it by a rename over it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

LockHandle::~LockHandle() {
    Close();
}

void LockHandle::Close() {
    if (handle_ != INVALID) CloseHandle(AsHandle(handle_));  // closing the handle ends its lock
    handle_ = INVALID;
}

LockHandle::Opened LockHandle::OpenFile(const std::string& path) {
    Close();
    std::wstring wide;
    if (!WidePath(path, &wide)) {
        FailFromLastError();
        return Opened::FAILED;
    }
    // Backup semantics let a directory open too, so that it is reported as NOT_REGULAR below and
    // not as a failed open.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        FailFromLastError();  // errno names the reason, as on POSIX
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return missing ? Opened::MISSING : Opened::FAILED;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                   !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!regular) {
        CloseHandle(h);
        return Opened::NOT_REGULAR;
    }
    // Volume serial and file index name the file itself, whatever happens to its path; IsAt
    // compares against them.
    device_ = info.dwVolumeSerialNumber;
    inode_ = (unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow;
    handle_ = AsValue(h);
    return Opened::OK;
}

// A directory cannot be locked on Windows: creators lock a file beside the archive instead,
// which goes away when the last of them closes it.
bool LockHandle::OpenCreation(const std::string& path) {
    Close();
    std::wstring wide;
    if (!WidePath(path + ".varnex-lock", &wide)) return FailFromLastError();
    // OPEN_ALWAYS lets the first creator make the file and later ones open the same one. Deletion
    // on close needs DELETE access, and each opener must share deletion or its open fails while
    // another holds the file.
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, SHARE_ALL, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FailFromLastError();
    handle_ = AsValue(h);
    return true;
}

// A negative wait blocks until the lock is free; zero tries once; a positive wait polls until the
// deadline.
LockHandle::Outcome LockHandle::Lock(int waitMs) {
    HANDLE h = AsHandle(handle_);
    // The range starts at offset 0 and spans 2^64 - 1 bytes, past the end of the file, so even an
    // empty file can be locked.
    OVERLAPPED at{};
    if (waitMs < 0) {
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at))
            return Outcome::LOCKED;
        FailFromLastError();
        return Outcome::FAILED;
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
        if (LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &at)) return Outcome::LOCKED;
        if (GetLastError() != ERROR_LOCK_VIOLATION) {
            FailFromLastError();
            return Outcome::FAILED;
        }
        // The deadline is checked after an attempt: a wait of 50 tries at about 0, 20, 40 and 60
        // ms before it returns BUSY.
        if (std::chrono::steady_clock::now() >= until) return Outcome::BUSY;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool LockHandle::IsAt(const std::string& path) const {
    std::wstring wide;
    if (!WidePath(path, &wide)) return false;
    // Access 0 asks only for the file's attributes, so no right to read its data is needed.
    HANDLE there = CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    bool same = GetFileInformationByHandle(there, &info) && info.dwVolumeSerialNumber == device_ &&
                ((unsigned long long)info.nFileIndexHigh << 32 | info.nFileIndexLow) == inode_;
    CloseHandle(there);
    return same;
}

bool PathExists(const std::string& path) {
    std::wstring wide;
    return WidePath(path, &wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace varnex::platform
