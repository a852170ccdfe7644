/*
 * Takes the status bar's numbers from the archive's running totals and words them with the shared
 * number and size texts.
 */
#include "ui/StatusCounts.h"

#include "archive/Archive.h"
#include "ui/SizeText.h"

namespace {

// Both texts go into one arg call, which fills the two markers in a single pass.
QString FormatCount(std::uint64_t value, QLatin1StringView unit) {
    return QStringLiteral("%1 %2").arg(CountText(value), unit);
}

}  // namespace

ArchiveCounts CountArchive(const varnex::Archive& archive) {
    // The engine keeps its totals as it edits: no walk of the files.
    const varnex::ArchiveTotals totals = archive.Totals();
    return {totals.files, totals.folders, totals.originalBytes};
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
