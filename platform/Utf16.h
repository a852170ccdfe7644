#pragma once
// Paths are UTF-8 inside the program; Windows' wide calls take UTF-16. Written here rather than
// with the system's converters, which replace what they cannot convert instead of refusing it:
// a name changed on its way to the disk would reach another file.
#include <string>
#include <string_view>

namespace varnex::platform {

/// The UTF-16 form of UTF-8 text; false when the bytes are not UTF-8 (overlong forms, encoded
/// surrogates and code points beyond U+10FFFF are refused as the standard says).
[[nodiscard]] bool Utf16FromUtf8(std::string_view utf8, std::u16string* out);
/// The UTF-8 form of UTF-16 text; false for a surrogate without its pair.
[[nodiscard]] bool Utf8FromUtf16(std::u16string_view utf16, std::string* out);
/// An absolute Windows path in the form the wide calls take at any length: "\\?\" before a
/// drive path, "\\?\UNC\" for a share, with slashes turned to backslashes. Other paths (relative,
/// or in that form already) come back unchanged: only a full path may take the prefix.
[[nodiscard]] std::u16string LongPathForm(std::u16string_view path);

}  // namespace varnex::platform
