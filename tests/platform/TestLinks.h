#pragma once
// Links for tests, made as each system makes them: a symbolic link on POSIX; on Windows a
// junction for a directory (any user may make one) and a symbolic link for a file (which needs
// the privilege or developer mode).
#include <filesystem>
#include <string>

namespace varnex::test {

/// Makes a link at `at` leading to `to`; false with the reason when this system makes none (Wine
/// makes neither kind).
[[nodiscard]] bool MakeLink(const std::filesystem::path& at, const std::filesystem::path& to,
                            bool toDirectory, std::string* why);
/// True when a link (a symbolic link, or on Windows any reparse point) stands at `path`.
[[nodiscard]] bool IsLink(const std::filesystem::path& path);

}  // namespace varnex::test
