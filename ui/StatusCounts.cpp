#include "ui/StatusCounts.h"

#include "archive/Archive.h"

namespace {

// "<n> <unit>" below 1000, else one group separator only: a million files read
// "1000,000 Files".
QString FormatCount(std::uint64_t value, QLatin1StringView unit) {
    return QStringLiteral("%1 %2").arg(FormatNumber(value), unit);
}

}  // namespace

QString FormatNumber(std::uint64_t value) {
    if (value < 1000) return QString::number(value);
    return QStringLiteral("%1,%2").arg(value / 1000).arg(value % 1000, 3, 10, QLatin1Char('0'));
}

QString FormatListBytes(std::uint64_t bytes) {
    return QStringLiteral("%1,%2 KB").arg(bytes / 1000).arg(bytes % 1000 / 100);
}

ArchiveCounts CountArchive(const varnex::Archive& archive) {
    ArchiveCounts counts;
    counts.files = archive.FileCount();
    counts.folders = archive.FolderCount();
    for (const varnex::FileEntry* file : archive.Files()) {
        counts.bytes += file->originalSize;
    }
    return counts;
}

QString FormatFiles(std::uint32_t files) {
    return FormatCount(files, QLatin1StringView("Files"));
}

QString FormatFolders(std::uint32_t folders) {
    return FormatCount(folders, QLatin1StringView("Folders"));
}

QString FormatBytes(std::uint64_t bytes) {
    if (bytes < 65536) return FormatCount(bytes, QLatin1StringView("Byte"));
    return FormatCount(bytes / 1024, QLatin1StringView("KByte"));
}
