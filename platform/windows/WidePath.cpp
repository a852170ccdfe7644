/*
 * Turns a UTF-8 path into a full wide path, resolved against the working folder; the result is
 * assigned only on success.
 */
#include "platform/windows/WidePath.h"

#include <windows.h>

#include "platform/Utf16.h"

namespace varnex::platform {

bool WidePath(const std::string& path, std::wstring* wide) {
    std::u16string utf16;
    if (path.empty() || !Utf16FromUtf8(path, &utf16)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // wchar_t is UTF-16 on Windows: the two strings hold the same units.
    std::wstring given(utf16.begin(), utf16.end());
    DWORD length = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (length == 0) return false;
    // The first call counts the terminating null, the second does not: "C:\a" gives 5, then 4. A
    // second length that does not fit means the full path grew in between.
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(given.c_str(), length, full.data(), nullptr);
    if (length == 0 || length >= full.size()) return false;
    full.resize(length);
    std::u16string longForm = LongPathForm(std::u16string(full.begin(), full.end()));
    wide->assign(longForm.begin(), longForm.end());
    return true;
}

}  // namespace varnex::platform
