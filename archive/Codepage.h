#pragma once
// Names inside archives are Windows-1252 bytes. These conversions happen only at the edges
// (display, disk paths, command line) and are lossless for all 256 byte values: the five
// undefined bytes map to the C1 controls of the same value.
#include <string>
#include <string_view>

namespace varnex {

/// The Unicode code point of one Windows-1252 byte (always in the Basic Multilingual Plane).
[[nodiscard]] char16_t Cp1252CodePoint(unsigned char byte);
/// Converts Windows-1252 bytes to UTF-8.
[[nodiscard]] std::string Cp1252ToUtf8(std::string_view bytes);
/// Converts UTF-8 to Windows-1252; false when a character has no Windows-1252 form.
[[nodiscard]] bool Utf8ToCp1252(std::string_view utf8, std::string* bytes);

}  // namespace varnex
