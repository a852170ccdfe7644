#include "platform/Directory.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/File.h"
#include "platform/Utf16.h"
#include "platform/windows/WidePath.h"
#include "platform/windows/Win32Error.h"

namespace varnex::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The reason worded as everywhere else in the program: as POSIX words the same fault.
std::string ErrorText(DWORD code) {
    errno = ErrnoFromWin32(code);
    return SystemErrorText();
}

std::string LastErrorText() {
    return ErrorText(GetLastError());
}

std::wstring AsWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

// The full wide path of the UTF-8 `path`; false with `error` set when it has none.
bool FullPath(const std::string& path, std::u16string* wide, std::string* error) {
    std::wstring full;
    if (path.empty()) {
        *error = "empty path";
        return false;
    }
    if (!WidePath(path, &full)) {
        *error = LastErrorText();
        return false;
    }
    wide->assign(full.begin(), full.end());
    return true;
}

// `dir`'s wide path with the UTF-8 `name` below it; false when the name is not UTF-8.
bool Below(const std::u16string& dir, const std::string& name, std::u16string* wide) {
    std::u16string level;
    if (!Utf16FromUtf8(name, &level)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    *wide = dir;
    if (wide->empty() || wide->back() != u'\\') wide->push_back(u'\\');
    *wide += level;
    return true;
}

HANDLE AsHandle(long long value) {
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value));
}

// Opens what stands at `wide` to look at it; with `follow` false a link is opened itself.
HANDLE OpenToLook(const std::u16string& wide, bool follow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(AsWide(wide).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

// True when the open file is a link: a reparse point that stands for another name (a symbolic
// link or a junction). Other reparse points (cloud placeholders, deduplicated files) are the
// file itself.
bool IsLinkHandle(HANDLE handle, DWORD attributes) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    return IsReparseTagNameSurrogate(tag.ReparseTag);
}

// Fills `info` from the open file; false with the last error set when the system cannot tell.
bool Describe(HANDLE handle, NodeInfo* info, DWORD* attributes) {
    BY_HANDLE_FILE_INFORMATION about;
    if (!GetFileInformationByHandle(handle, &about)) return false;
    *attributes = about.dwFileAttributes;
    if (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        info->kind = NodeKind::Directory;
    } else {
        info->kind = GetFileType(handle) == FILE_TYPE_DISK ? NodeKind::File : NodeKind::Other;
    }
    if (info->kind == NodeKind::File) {
        info->size = uint64_t(about.nFileSizeHigh) << 32 | about.nFileSizeLow;
    }
    info->device = about.dwVolumeSerialNumber;
    info->inode = uint64_t(about.nFileIndexHigh) << 32 | about.nFileIndexLow;
    return true;
}

// Looks at `wide`, links followed; false with `error` set.
bool LookUpWide(const std::u16string& wide, NodeInfo* info, std::string* error) {
    HANDLE handle = OpenToLook(wide, true);
    DWORD attributes = 0;
    bool ok = handle != INVALID_HANDLE_VALUE && Describe(handle, info, &attributes);
    if (!ok) *error = LastErrorText();
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    return ok;
}

bool IsMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// The listing of a directory: the search handle and the name it holds but has not given yet.
struct Listing {
    HANDLE find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW data{};
    bool pending = false;
    std::u16string wide;  // the directory's full path
};

}  // namespace

bool LookUp(const std::string& path, NodeInfo* info, std::string* error) {
    *info = {};
    std::u16string wide;
    return FullPath(path, &wide, error) && LookUpWide(wide, info, error);
}

bool Exists(const std::string& path) {
    std::u16string wide;
    std::string error;
    return FullPath(path, &wide, &error) &&
           GetFileAttributesW(AsWide(wide).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ResolvedPath(const std::string& path, std::string* resolved) {
    std::u16string wide;
    std::string error;
    if (!FullPath(path, &wide, &error)) return false;
    HANDLE handle = OpenToLook(wide, true);
    if (handle == INVALID_HANDLE_VALUE) return false;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length);
        length = GetFinalPathNameByHandleW(handle, final.data(), DWORD(final.size()), 0);
    }
    CloseHandle(handle);
    if (length == 0 || length >= final.size()) return false;
    std::u16string spelled(final.begin(), final.begin() + length);
    // Shown as the user would type it: C:\x rather than \\?\C:\x.
    if (spelled.rfind(u"\\\\?\\UNC\\", 0) == 0) {
        spelled.replace(0, 8, u"\\\\");
    } else if (spelled.rfind(u"\\\\?\\", 0) == 0) {
        spelled.erase(0, 4);
    }
    return Utf8FromUtf16(spelled, resolved);
}

bool MakeDirectory(const std::string& path, std::string* error) {
    std::u16string wide;
    if (!FullPath(path, &wide, error)) return false;
    if (CreateDirectoryW(AsWide(wide).c_str(), nullptr)) return true;
    DWORD cause = GetLastError();
    NodeInfo info;
    std::string ignored;
    if (LookUpWide(wide, &info, &ignored) && info.kind == NodeKind::Directory) return true;
    *error = cause == ERROR_ALREADY_EXISTS ? std::string("exists and is not a directory")
                                           : ErrorText(cause);
    return false;
}

// --- DirectoryWalk ---------------------------------------------------------------------------

DirectoryWalk::~DirectoryWalk() {
    Close();
}

void DirectoryWalk::Close() {
    auto* listing = static_cast<Listing*>(dir_);
    if (listing && listing->find != INVALID_HANDLE_VALUE) FindClose(listing->find);
    delete listing;
    dir_ = nullptr;
}

bool DirectoryWalk::Open(const std::string& path, std::string* error) {
    Close();
    error_.clear();
    auto listing = std::make_unique<Listing>();
    if (!FullPath(path, &listing->wide, error)) return false;
    std::u16string pattern;
    if (!Below(listing->wide, "*", &pattern)) {
        *error = LastErrorText();
        return false;
    }
    listing->find = FindFirstFileExW(AsWide(pattern).c_str(), FindExInfoBasic, &listing->data,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (listing->find == INVALID_HANDLE_VALUE) {
        // Only an empty root has no names at all; elsewhere the directory is not there.
        DWORD cause = GetLastError();
        if (cause != ERROR_FILE_NOT_FOUND) {
            *error = ErrorText(cause);
            return false;
        }
    }
    listing->pending = listing->find != INVALID_HANDLE_VALUE;
    dir_ = listing.release();
    return true;
}

bool DirectoryWalk::Next(std::string* name, NodeKind* quickKind) {
    auto* listing = static_cast<Listing*>(dir_);
    if (!listing || listing->find == INVALID_HANDLE_VALUE) return false;
    for (;;) {
        if (!listing->pending && !FindNextFileW(listing->find, &listing->data)) {
            if (GetLastError() != ERROR_NO_MORE_FILES) error_ = LastErrorText();
            return false;
        }
        listing->pending = false;
        const WIN32_FIND_DATAW& data = listing->data;
        std::u16string wide(data.cFileName, data.cFileName + wcslen(data.cFileName));
        if (wide == u"." || wide == u"..") continue;
        // A name that is not UTF-16 (a lone surrogate) cannot be named again: Classify says so.
        if (!Utf8FromUtf16(wide, name)) *name = "\xEF\xBF\xBD";
        const DWORD attributes = data.dwFileAttributes;
        *quickKind = attributes & FILE_ATTRIBUTE_REPARSE_POINT ? NodeKind::Missing
                     : attributes & FILE_ATTRIBUTE_DIRECTORY   ? NodeKind::Directory
                                                               : NodeKind::File;
        return true;
    }
}

bool DirectoryWalk::Classify(const std::string& name, NodeInfo* info, std::string* error) const {
    *info = {};
    const auto* listing = static_cast<const Listing*>(dir_);
    std::u16string wide;
    if (!listing || !Below(listing->wide, name, &wide)) {
        *error = ErrorText(ERROR_INVALID_NAME);
        return false;
    }
    HANDLE handle = OpenToLook(wide, false);
    DWORD attributes = 0;
    if (handle == INVALID_HANDLE_VALUE || !Describe(handle, info, &attributes)) {
        *error = LastErrorText();
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        return false;
    }
    info->link = IsLinkHandle(handle, attributes);
    CloseHandle(handle);
    if (!info->link) return true;
    std::string cause;
    if (LookUpWide(wide, info, &cause)) return true;
    // A link whose target is missing or loops leads nowhere; one whose target cannot be looked
    // at is a source that cannot be read.
    DWORD code = GetLastError();
    info->dangling = IsMissing(code) || code == ERROR_CANT_RESOLVE_FILENAME;
    if (!info->dangling) *error = cause;
    return info->dangling;
}

// --- OutputFile ------------------------------------------------------------------------------

OutputFile::~OutputFile() {
    if (fd_ >= 0) _close(fd_);
}

bool OutputFile::Close(std::string* error) {
    int fd = fd_;
    fd_ = -1;
    if (fd < 0 || _close(fd) == 0) return true;
    *error = std::strerror(errno);
    return false;
}

// --- Directory -------------------------------------------------------------------------------

Directory::~Directory() {
    Close();
}

void Directory::Close() {
    if (handle_ != -1) CloseHandle(AsHandle(handle_));
    handle_ = -1;
}

namespace {

// Opens the directory at `wide` and holds it: without FILE_SHARE_DELETE, nobody can rename or
// remove it, so no link can take its place while the handle is open.
HANDLE HoldDirectory(const std::u16string& wide, bool follow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(AsWide(wide).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Checks that the held `handle` is a directory and no link; closes it and sets `error` if not.
bool IsPlainDirectory(HANDLE handle, std::string* error) {
    NodeInfo info;
    DWORD attributes = 0;
    if (!Describe(handle, &info, &attributes)) {
        *error = LastErrorText();
    } else if (IsLinkHandle(handle, attributes)) {
        *error = LINK_NOT_FOLLOWED;
    } else if (info.kind != NodeKind::Directory) {
        *error = "Not a directory";
    } else {
        return true;
    }
    CloseHandle(handle);
    return false;
}

}  // namespace

bool Directory::Open(const std::string& path, std::string* error) {
    Close();
    if (!FullPath(path, &wide_, error)) return false;
    HANDLE handle = HoldDirectory(wide_, true);
    if (handle == INVALID_HANDLE_VALUE) {
        *error = LastErrorText();
        return false;
    }
    NodeInfo info;
    DWORD attributes = 0;
    bool described = Describe(handle, &info, &attributes);
    if (!described || info.kind != NodeKind::Directory) {
        *error = described ? std::string("Not a directory") : LastErrorText();
        CloseHandle(handle);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool Directory::OpenLevel(const Directory& parent, const std::string& name, bool makeFirst,
                          bool* made, std::string* error) {
    Close();
    *made = false;
    if (!Below(parent.wide_, name, &wide_)) {
        *error = LastErrorText();
        return false;
    }
    // Making first saves a failed look-up for each new directory of a run.
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD cause = ERROR_FILE_NOT_FOUND;
    if (!makeFirst) {
        handle = HoldDirectory(wide_, false);
        if (handle == INVALID_HANDLE_VALUE) cause = GetLastError();
    }
    if (handle == INVALID_HANDLE_VALUE && IsMissing(cause)) {
        *made = CreateDirectoryW(AsWide(wide_).c_str(), nullptr) != 0;
        if (!*made) cause = GetLastError();
        if (*made || cause == ERROR_ALREADY_EXISTS) {
            handle = HoldDirectory(wide_, false);
            if (handle == INVALID_HANDLE_VALUE) cause = GetLastError();
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        *error = ErrorText(cause);
        return false;
    }
    if (!IsPlainDirectory(handle, error)) return false;
    handle_ = reinterpret_cast<intptr_t>(handle);
    return true;
}

bool Directory::Holds(const std::string& name) const {
    std::u16string wide;
    return Below(wide_, name, &wide) &&
           GetFileAttributesW(AsWide(wide).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Directory::NewFile(const std::string& name, bool replace, OutputFile* file,
                        std::string* error) const {
    std::u16string wide;
    if (!Below(wide_, name, &wide)) {
        *error = LastErrorText();
        return false;
    }
    const std::wstring path = AsWide(wide);
    // Removing and then creating a new file replaces a link instead of writing through it.
    if (replace && !DeleteFileW(path.c_str()) && !IsMissing(GetLastError())) {
        DWORD cause = GetLastError();
        DWORD attributes = GetFileAttributesW(path.c_str());
        bool directory =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        *error = directory ? "a directory of that name exists" : ErrorText(cause);
        return false;
    }
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD cause = GetLastError();
        bool exists = cause == ERROR_FILE_EXISTS || cause == ERROR_ALREADY_EXISTS;
        *error = exists ? std::string("exists already") : ErrorText(cause);
        return false;
    }
    // The entry writers take a C runtime descriptor; it owns the handle from here on.
    file->fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (file->fd_ < 0) {
        *error = std::strerror(errno);
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        return false;
    }
    return true;
}

bool Directory::Remove(const std::string& name, std::string* error) const {
    std::u16string wide;
    if (!Below(wide_, name, &wide)) {
        *error = LastErrorText();
        return false;
    }
    if (DeleteFileW(AsWide(wide).c_str()) || IsMissing(GetLastError())) return true;
    *error = LastErrorText();
    return false;
}

}  // namespace varnex::platform
