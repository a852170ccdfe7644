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

/// Counts the archive's files and folders and adds up the original sizes of its files.
[[nodiscard]] ArchiveCounts CountArchive(const varnex::Archive& archive);

/// A count as the status bar writes it: "999", "1,000", "1000,000" (one separator only).
[[nodiscard]] QString FormatNumber(std::uint64_t value);
/// A byte total in the file list's form: 1000-byte kilobytes, one digit cut: "12,2 KB".
[[nodiscard]] QString FormatListBytes(std::uint64_t bytes);
/// The file count as shown: "999 Files", "1,000 Files", "1000,000 Files".
[[nodiscard]] QString FormatFiles(std::uint32_t files);
/// The folder count as shown: "999 Folders", "1,000 Folders".
[[nodiscard]] QString FormatFolders(std::uint32_t folders);
/// The byte total as shown: "999 Byte", "65,535 Byte", "64 KByte", "1,000 KByte".
[[nodiscard]] QString FormatBytes(std::uint64_t bytes);
