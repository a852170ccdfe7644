#pragma once
// Files that must not outlive the process when it is interrupted: a terminating signal (INT,
// TERM, HUP) on POSIX, Ctrl+C, Ctrl+Break or the console's closing on Windows. The process then
// removes them and ends as it would have without them; a program that handles the
// interruption itself goes on running and removes them as usual. Only a kill that no handler
// sees (kill -9, a forced end) can leave one behind.
#include <string>

namespace varnex::platform {

/// Removes `path` if the process is interrupted before KeepOnInterruption(path); false (errno
/// set) when the path is too long or too many files are registered already.
[[nodiscard]] bool RemoveOnInterruption(const std::string& path);
/// Takes `path` off the list again, once it is gone or is to stay.
void KeepOnInterruption(const std::string& path);

}  // namespace varnex::platform
