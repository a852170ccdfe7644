#pragma once
// Win32 errors as the errno values the rest of the program tests and words: the same reasons
// (disk full, access denied, ...) whatever the system. Internal to the Windows implementation.
#include <windows.h>

namespace varnex::platform {

/// The errno value that gives the reason of the Win32 error `error`.
[[nodiscard]] int ErrnoFromWin32(DWORD error);
/// Sets errno from GetLastError(); returns false, for `return FailFromLastError();`.
bool FailFromLastError();

}  // namespace varnex::platform
