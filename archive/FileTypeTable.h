#pragma once
// How the file list describes a file: type name and icon from its extension, sizes, ratio.
#include <cstdint>
#include <string>
#include <string_view>

namespace varnex {

struct FileType {
    std::string typeName;
    int iconIndex;
};

class FileTypeTable {
  public:
    static constexpr int knownTypeCount = 21;
    static const char* const extensions[knownTypeCount];
    static const char* const typeNames[knownTypeCount + 1];
    static const int iconIndices[knownTypeCount + 1];

    /// Type name and icon of an extension (Windows-1252 bytes, no dot).
    [[nodiscard]] static FileType Lookup(std::string_view extension);
};

/// Size as the file list shows it: "%u,%u KB" of 1000-byte kilobytes, the digit cut.
[[nodiscard]] std::string FormatSize(uint32_t size);
/// Space saved by compression in percent, as the file list shows it (0 when none).
[[nodiscard]] int SavedPercent(uint32_t storedSize, uint32_t originalSize);

}  // namespace varnex
