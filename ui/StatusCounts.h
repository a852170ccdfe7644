#pragma once
// The three counts of the status bar (files, folders, bytes) and their texts.
#include <QString>

#include <cstdint>

namespace varnex {
class Archive;
}

/// What the status bar counts in an archive.
struct ArchiveCounts {
    std::uint32_t files = 0;
    std::uint32_t folders = 0;
    std::uint64_t bytes = 0;  ///< original sizes; 32-bit sizes may add up past 4 GiB
};

/// The archive's file and folder counts and the sum of its files' original sizes.
[[nodiscard]] ArchiveCounts CountArchive(const varnex::Archive& archive);

/// The file count as shown: "999 Files", "1,000 Files", "1,000,000 Files".
[[nodiscard]] QString FormatFiles(std::uint32_t files);
/// The folder count as shown: "999 Folders", "1,000 Folders".
[[nodiscard]] QString FormatFolders(std::uint32_t folders);
/// The byte total as shown, as the lists show sizes: "999 bytes", "64.0 KB", "8.0 GB".
[[nodiscard]] QString FormatBytes(std::uint64_t bytes);
