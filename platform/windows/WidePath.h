#pragma once
// A UTF-8 path as the wide Windows calls take it. Internal to the Windows implementation.
#include <string>

namespace varnex::platform {

/// The full UTF-16 path of `path` in the long form, so that no length limit applies; false, with
/// the last error set, when the path is not UTF-8 or cannot be made full.
[[nodiscard]] bool WidePath(const std::string& path, std::wstring* wide);

}  // namespace varnex::platform
