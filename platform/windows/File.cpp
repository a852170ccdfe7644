#include "platform/File.h"

#include <windows.h>
// windows.h first: io.h's descriptors are the C runtime's, over the handles.
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "platform/PutAll.h"
#include "platform/Utf16.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32Error.h"

namespace varnex {
namespace {

using platform::FailFromLastError;

// Others may read, write, rename and delete what we hold open, as on POSIX: a save elsewhere
// replaces the archive by a rename over it while this program reads it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One ReadFile or WriteFile moves at most a DWORD's worth; pieces stay well below it.
constexpr DWORD kMaxPiece = 1u << 30;

HANDLE AsHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// The fault check; an injected EINTR is retried as the POSIX calls retry a real one.
bool Enter() {
    for (;;) {
        if (FaultInjector::Pass()) return true;
        if (errno != EINTR) return false;
    }
}

// Opens `path` with the given access and flags; INVALID_HANDLE_VALUE with errno set on failure.
HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
    std::wstring wide;
    if (!platform::WidePath(path, &wide)) {
        FailFromLastError();
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileW(wide.c_str(), access, SHARE_ALL, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) FailFromLastError();
    return h;
}

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    return at;
}

// Reads at `offset` until `size` bytes or the end; the count, or -1 with errno set.
long long ReadAll(HANDLE h, uint64_t offset, char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD want = DWORD(std::min<size_t>(size - done, kMaxPiece)), got = 0;
        OVERLAPPED at = At(offset + done);
        if (!ReadFile(h, data + done, want, &got, &at)) {
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            FailFromLastError();
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return (long long)done;
}

// Writes all `size` bytes, at `offset` or (null) at the file's position.
bool WriteAll(HANDLE h, const uint64_t* offset, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        DWORD want = DWORD(std::min<size_t>(size - done, kMaxPiece)), put = 0;
        OVERLAPPED at = At(offset ? *offset + done : 0);
        if (!WriteFile(h, data + done, want, &put, offset ? &at : nullptr))
            return FailFromLastError();
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += put;
    }
    return true;
}

// FILETIME counts 100 ns steps since 1601, too many for int64_t once in nanoseconds: counted
// from 1970 as POSIX counts them.
int64_t Nanoseconds(LARGE_INTEGER t) {
    constexpr int64_t kFrom1601To1970 = 116'444'736'000'000'000;
    return (int64_t(t.QuadPart) - kFrom1601To1970) * 100;
}

// Volume and file index as the handle reports them, with the write and change times: the
// change time moves with every write and rename, as st_ctim does. A file deleted while open
// counts as having lost its name, as a file renamed over on POSIX does.
bool IdentityOfHandle(HANDLE h, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandle(h, &info) ||
        !GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return FailFromLastError();
    *identity = {info.dwVolumeSerialNumber,
                 uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                 uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow,
                 Nanoseconds(basic.LastWriteTime),
                 Nanoseconds(basic.ChangeTime),
                 standard.DeletePending ? 0 : uint64_t(info.nNumberOfLinks)};
    return true;
}

std::string Utf8(const std::wstring& wide) {
    std::string out;
    if (!platform::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()), &out)) return {};
    return out;
}

// Not named by mingw-w64's headers for every target version.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// NTFS since Windows 10 1709 replaces a file that is open by a rename with POSIX semantics:
// its open handles keep the old file, as on POSIX.
bool ReplaceWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
    HANDLE h = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // The native call takes the target's NT path: "\??\" where the long form has "\\?\".
    std::wstring nt = to;
    if (nt.rfind(L"\\\\?\\", 0) == 0) nt[1] = L'?';
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + nt.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->FileNameLength = DWORD(nt.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, nt.data(), info->FileNameLength);
    const bool renamed =
        SetFileInformationByHandle(h, kFileRenameInfoEx, info, DWORD(buffer.size())) &&
        FlushFileBuffers(h);
    CloseHandle(h);
    return renamed;
}

// Elsewhere (older Windows, Wine) an open file may still be renamed and deleted: the old file
// steps aside under a hidden name, the new one takes its place, and the old one is deleted, to
// vanish when its last handle closes. A crash between the two renames leaves the old archive
// beside the target, never lost; a failed second rename puts it back.
bool ReplaceOpenTarget(const std::wstring& from, const std::wstring& to) {
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    thread_local std::mt19937 generator{std::random_device{}()};
    const std::wstring aside = to + L".varnex-old-" + std::to_wstring(generator() % 1000000);
    if (!MoveFileExW(to.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
    if (!MoveFileExW(from.c_str(), to.c_str(), kFlags)) {
        const DWORD error = GetLastError();
        MoveFileExW(aside.c_str(), to.c_str(), kFlags);
        SetLastError(error);
        return false;
    }
    DeleteFileW(aside.c_str());  // the new archive is in place whether or not this succeeds
    return true;
}

}  // namespace

bool IdentifyPath(const std::string& path, FileIdentity* identity) {
    HANDLE h = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = IdentityOfHandle(h, identity);
    CloseHandle(h);
    return known;
}

bool IdentifyFile(const File& file, FileIdentity* identity) {
    return file.IsOpen() && IdentityOfHandle(AsHandle(file.handle_), identity);
}

File::~File() {
    Close();
}

bool File::OpenRead(const std::string& path) {
    Close();
    if (!Enter()) return false;
    HANDLE h = OpenPath(path, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    handle_ = intptr_t(h);
    return h != INVALID_HANDLE_VALUE;
}

bool File::Duplicate(const File& other) {
    Close();
    if (!other.IsOpen() || !FaultInjector::Pass()) return false;
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), AsHandle(other.handle_), GetCurrentProcess(), &copy,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        return FailFromLastError();
    handle_ = intptr_t(copy);
    return true;
}

bool File::Create(const std::string& path, unsigned /*mode*/) {
    Close();
    if (!Enter()) return false;
    HANDLE h = OpenPath(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    handle_ = intptr_t(h);
    return h != INVALID_HANDLE_VALUE;
}

bool File::OpenRegular(const std::string& path, bool* notRegular) {
    Close();
    *notRegular = false;
    if (!Enter()) return false;
    // Backup semantics: a directory opens too, and is then refused as one.
    HANDLE h = OpenPath(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        handle_ = intptr_t(h);
        return true;
    }
    *notRegular = true;
    CloseHandle(h);
    errno = EINVAL;
    return false;
}

bool File::CreateNew(const std::string& path, unsigned /*mode*/) {
    Close();
    if (!Enter()) return false;
    // CREATE_NEW fails on any name that exists, a link among them: nothing is written through.
    HANDLE h = OpenPath(path, GENERIC_WRITE, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    handle_ = intptr_t(h);
    return h != INVALID_HANDLE_VALUE;
}

bool File::CreateUnique(const std::string& dir, const char* prefix, std::string* path) {
    Close();
    if (!Enter()) return false;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = dir;
        if (name.empty() || (name.back() != '/' && name.back() != '\\')) name += '/';
        name += prefix;
        for (int i = 0; i < 6; ++i) name += kChars[generator() % (sizeof(kChars) - 1)];
        HANDLE h = OpenPath(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = intptr_t(h);
            *path = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Windows has no file without a name: the caller makes a named one instead.
bool File::CreateUnnamed(const std::string& /*dir*/) {
    Close();
    if (!Enter()) return false;
    errno = EOPNOTSUPP;
    return false;
}

bool File::LinkAs(const std::string& /*path*/) {
    errno = EOPNOTSUPP;
    return false;
}

long long File::ReadAt(uint64_t offset, void* data, size_t size) {
    if (!Enter()) return -1;
    const long long done = ReadAll(AsHandle(handle_), offset, static_cast<char*>(data), size);
    if (done < 0 || !StillPinned()) return -1;
    return done;
}

bool File::WriteAt(uint64_t offset, const void* data, size_t size) {
    return Enter() && WriteAll(AsHandle(handle_), &offset, static_cast<const char*>(data), size);
}

bool File::Write(const void* data, size_t size) {
    return Enter() && WriteAll(AsHandle(handle_), nullptr, static_cast<const char*>(data), size);
}

// Windows copies between handles only through user space (CopyFileEx copies whole files).
bool File::CopyFrom(File& src, uint64_t srcOffset, uint64_t offset, uint64_t size) {
    if (!Enter()) return false;
    constexpr size_t kChunk = 1 << 20;
    std::vector<char> buf(size < kChunk ? size_t(size) : kChunk);
    while (size > 0) {
        size_t n = size < buf.size() ? size_t(size) : buf.size();
        long long got = ReadAll(AsHandle(src.handle_), srcOffset, buf.data(), n);
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the source ends early
            return false;
        }
        if (!WriteAll(AsHandle(handle_), &offset, buf.data(), size_t(got))) return false;
        srcOffset += uint64_t(got);
        offset += uint64_t(got);
        size -= uint64_t(got);
    }
    return src.StillPinned();
}

long long File::Size() {
    if (!Enter()) return -1;
    FileIdentity now;
    if (!IdentityOfHandle(AsHandle(handle_), &now)) return -1;
    if (pinned_ && ChangedInPlace(pin_, now)) {
        errno = ERRNO_STALE;
        return -1;
    }
    return (long long)now.size;
}

bool File::Truncate(uint64_t length) {
    if (!Enter()) return false;
    FILE_END_OF_FILE_INFO info{};
    info.EndOfFile.QuadPart = LONGLONG(length);
    return SetFileInformationByHandle(AsHandle(handle_), FileEndOfFileInfo, &info, sizeof info) ||
           FailFromLastError();
}

bool File::Sync() {
    return Enter() && (FlushFileBuffers(AsHandle(handle_)) || FailFromLastError());
}

// Only the read-only attribute stands for permission bits: it is set when no write bit is.
bool File::SetMode(unsigned mode) {
    if (!Enter()) return false;
    FILE_BASIC_INFO basic{};
    HANDLE h = AsHandle(handle_);
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic))
        return FailFromLastError();
    DWORD attributes = basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    if ((mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == basic.FileAttributes) return true;
    FILE_BASIC_INFO change{};  // times of zero stay as they are
    change.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &change, sizeof change) ||
           FailFromLastError();
}

bool File::SetOwner(unsigned /*uid*/, unsigned /*gid*/) {
    return Enter();
}

bool File::Close() {
    pinned_ = false;
    if (handle_ == NO_HANDLE) return true;
    BOOL closed = CloseHandle(AsHandle(handle_));
    handle_ = NO_HANDLE;
    return closed || FailFromLastError();
}

bool ExaminePath(const std::string& path, bool follow, PathStatus* status) {
    *status = {};
    if (!Enter()) return false;
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = OpenPath(path, FILE_READ_ATTRIBUTES, OPEN_EXISTING, flags);
    if (h == INVALID_HANDLE_VALUE) return errno == ENOENT || errno == ENOTDIR;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    bool known = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) != 0;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    if (!known) return FailFromLastError();
    const bool reparse = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool link =
        !follow && reparse &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
    const bool directory = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status->exists = true;
    status->link = link;
    status->regular = disk && !directory && !link;
    status->mode = (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return true;
}

// The file a link leads to, as the system resolves it; a link that leads nowhere cannot be
// followed here (its destination would have to be read from its reparse data).
bool ResolveLink(const std::string& path, std::string* destination) {
    if (!Enter()) return false;
    HANDLE h = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::wstring wide(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(h, wide.data(), DWORD(wide.size()), 0);
    if (length >= wide.size()) {
        wide.resize(length + 1);
        length = GetFinalPathNameByHandleW(h, wide.data(), DWORD(wide.size()), 0);
    }
    const bool resolved = length > 0 && length < wide.size();
    if (!resolved) FailFromLastError();
    CloseHandle(h);
    if (!resolved) return false;
    wide.resize(length);
    *destination = Utf8(wide);
    return !destination->empty();
}

// Read-only files, and files the user's rights do not let them write, are refused alike.
bool MayWrite(const std::string& path) {
    if (!Enter()) return false;
    std::wstring wide;
    if (!platform::WidePath(path, &wide)) return FailFromLastError();
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FailFromLastError();
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return false;
    }
    HANDLE h = CreateFileW(wide.c_str(), FILE_WRITE_DATA, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FailFromLastError();
    CloseHandle(h);
    return true;
}

// Windows has no creation mask: a new file is open to what its folder's rights allow.
bool CreationMask(unsigned* mask) {
    if (!Enter()) return false;
    *mask = 0;
    return true;
}

// A folder's entries cannot be flushed on Windows; the rename was written through instead.
bool SyncDirectory(const std::string& /*dir*/) {
    return Enter();
}

std::string TempDirectory() {
    std::wstring wide(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(DWORD(wide.size()), wide.data());
    if (length == 0 || length >= wide.size()) return ".";
    wide.resize(length);
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    std::string dir = Utf8(wide);
    return dir.empty() ? "." : dir;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    const bool drive = path.size() >= 2 && path[1] == ':';
    if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
    // The root keeps its separator: "/" and "C:\".
    if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

bool RenameFile(const std::string& from, const std::string& to) {
    if (!Enter()) return false;
    std::wstring wideFrom, wideTo;
    if (!platform::WidePath(from, &wideFrom) || !platform::WidePath(to, &wideTo))
        return FailFromLastError();
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), kFlags)) return true;
    const DWORD error = GetLastError();
    // A target that other handles hold open (this program's readers of the archive among them)
    // is not replaced by a plain rename; only those that share deletion let it go at all.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return FailFromLastError();
    if (ReplaceWithPosixSemantics(wideFrom, wideTo)) return true;
    return ReplaceOpenTarget(wideFrom, wideTo) || FailFromLastError();
}

bool DeletePath(const std::string& path) {
    std::wstring wide;
    if (!platform::WidePath(path, &wide)) return FailFromLastError();
    if (DeleteFileW(wide.c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    return FailFromLastError();
}

std::string SystemErrorText() {
    // The two reasons Windows' C library has no text for, worded as POSIX words them.
    if (errno == ERRNO_QUOTA) return "Disk quota exceeded";
    if (errno == ERRNO_STALE) return "Stale file handle";
    if (errno == EOPNOTSUPP) return "Operation not supported";
    return std::strerror(errno);
}

bool WriteStandardOutput(const void* data, size_t size) {
    return Enter() &&
           WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), nullptr, static_cast<const char*>(data), size);
}

bool WriteToDescriptor(int fd, const void* data, size_t size) {
    return FaultInjector::Pass() && platform::PutAll(data, size, [fd](const char* bytes, size_t n) {
               return (long long)_write(fd, bytes, unsigned(std::min<size_t>(n, kMaxPiece)));
           });
}

}  // namespace varnex
