#include "ui/StatusCounts.h"

#include "archive/Archive.h"
#include "ui/SizeText.h"

namespace {

QString FormatCount(std::uint64_t value, QLatin1StringView unit) {
    return QStringLiteral("%1 %2").arg(CountText(value), unit);
}

}  // namespace

ArchiveCounts CountArchive(const varnex::Archive& archive) {
    ArchiveCounts counts;
    counts.files = archive.FileCount();
    counts.folders = archive.FolderCount();
    for (const varnex::FileEntry* file : archive.Files()) {
        counts.bytes += file->OriginalSize();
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
    return SizeText(bytes);
}
