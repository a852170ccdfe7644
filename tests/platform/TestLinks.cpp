#include "tests/platform/TestLinks.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <vector>
#endif

namespace varnex::test {

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {

// Makes the directory `at` a junction to the directory `to`.
bool MakeJunction(const fs::path& at, const fs::path& to) {
    if (!CreateDirectoryW(at.wstring().c_str(), nullptr)) return false;
    HANDLE handle = CreateFileW(at.wstring().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // The mount point's reparse data: the NT path, then an empty name to print.
    const std::wstring target = L"\\??\\" + fs::absolute(to).wstring();
    const WORD bytes = WORD(target.size() * sizeof(wchar_t));
    std::vector<uint8_t> data(8 + 8 + bytes + 2 * sizeof(wchar_t), 0);
    auto put = [&data](size_t at, uint32_t value, size_t size) {
        std::memcpy(data.data() + at, &value, size);
    };
    put(0, IO_REPARSE_TAG_MOUNT_POINT, 4);
    put(4, uint32_t(data.size() - 8), 2);
    put(8, 0, 2);                         // the substitute name's offset
    put(10, bytes, 2);                    // and length
    put(12, bytes + sizeof(wchar_t), 2);  // the print name's offset; its length is 0
    std::memcpy(data.data() + 16, target.data(), bytes);
    DWORD got = 0;
    BOOL done = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(), DWORD(data.size()),
                                nullptr, 0, &got, nullptr);
    DWORD error = GetLastError();
    CloseHandle(handle);
    if (!done) RemoveDirectoryW(at.wstring().c_str());
    SetLastError(error);
    return done != 0;
}

}  // namespace

bool MakeLink(const fs::path& at, const fs::path& to, bool toDirectory, std::string* why) {
    // The C++ library here makes no links on Windows.
    bool made = toDirectory ? MakeJunction(at, to)
                            : CreateSymbolicLinkW(at.wstring().c_str(), to.wstring().c_str(),
                                                  SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    *why = std::system_category().message(int(GetLastError()));
    // Wine's CreateSymbolicLinkW says it made the link and makes nothing.
    if (made && !IsLink(at)) {
        *why = "the link was reported made but is not there";
        made = false;
    }
    return made;
}

bool IsLink(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}
#else
bool MakeLink(const fs::path& at, const fs::path& to, bool toDirectory, std::string* why) {
    std::error_code error;
    if (toDirectory) {
        fs::create_directory_symlink(to, at, error);
    } else {
        fs::create_symlink(to, at, error);
    }
    *why = error.message();
    return !error;
}

bool IsLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(path, error);
}
#endif

}  // namespace varnex::test
