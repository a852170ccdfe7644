#pragma once
// Copies stored files out of an archive into a directory on disk, uncompressed. Never changes
// the archive. The four scopes are the four ways the export dialog offers to choose the files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "transfer/DiskNames.h"
#include "transfer/TransferObserver.h"
#include "transfer/TransferSummary.h"

namespace varnex {

class ExportRun;

/// Which files an export takes, in the order of the export dialog's scope buttons.
enum class ExportScope { SelectedFiles, FolderFiles, FolderTree, Archive };

/// Why a run could not start or stopped early; LastError() holds its message.
enum class ExportError { None, TargetDirectory, NoBuffer, UnknownScope };

/// Messages the caller shows for a failed run.
inline constexpr const char* ERROR_TARGET_DIRECTORY =
    "ERROR: The Target directory could not be created!";
inline constexpr const char* ERROR_UNKNOWN_SCOPE = "ERROR: Unknown export scope!";

struct ExportOptions {
    std::string targetDir;  // UTF-8; a separator is appended when missing
    bool useFolderNames = false;
    bool overwriteExisting = false;
    std::string fileType;  // UTF-8 extension without the dot; empty exports every file
    DiskRules diskRules = HOST_DISK_RULES;  // the names the target's disk takes, and their case
};

/// What the views know: the selected folder, the selected tree path and the chosen file rows.
/// Rows are written under their own folder's name, which for rows of one list is the selected
/// folder; the folder fields serve the tree scope.
struct ExportSelection {
    const FolderEntry* folder = nullptr;  // none for the root
    bool folderIsImplicit = false;        // a tree node whose path has no folder record
    std::string folderPath;  // the selected tree path (Windows-1252, '\' between levels)
    std::vector<const FileEntry*> files;  // the selected rows, or all rows of the folder
};

/// Why a second entry of one output path is not written: the first one was.
inline constexpr const char* REASON_WRITTEN_BY_THIS_EXPORT =
    "a file of this name was already written by this export";

/// Why an export passes an entry over on purpose.
enum class ExportPassReason {
    Existing,   // something stands at its output path and overwriting is off
    OtherType,  // its extension is not the type asked for
    Count
};

/// An entry (or a folder without files, whose `file` is none) that should have been written
/// and was not.
struct ExportFailure {
    std::string archivePath;  // UTF-8, '\' between levels
    std::string diskPath;
    std::string reason;
    const FileEntry* file = nullptr;
};

/// An entry passed over by choice, and why.
struct ExportPassedOver {
    std::string archivePath;  // UTF-8, '\' between levels
    std::string reason;
    const FileEntry* file = nullptr;
};

struct ExportStats {
    uint32_t written = 0;
    uint32_t replaced = 0;    // of written: over a file that was there before the run
    uint32_t passedOver = 0;  // by choice: all of passedOverBy
    std::array<uint32_t, size_t(ExportPassReason::Count)> passedOverBy{};
    uint64_t peakEntryBytes = 0;  // the most bytes of file data one entry held at once
};

class ExportEngine {
  public:
    /// An engine for one archive, reporting to `observer`.
    ExportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings = {});

    /// Creates the target directory and exports what the scope takes: the rows of the
    /// selection (each into its own folder's directory), the selected folder with the folders
    /// below it (the archive for the root), or the archive. A folder whose directory cannot be
    /// made fails its own files only. False when the run could not start or was cancelled.
    bool Run(ExportScope scope, const ExportSelection& selection, const ExportOptions& options);

    /// Why the last run stopped; None when it did not.
    [[nodiscard]] ExportError Error() const { return error_; }
    /// The message of Error(): one of the ERROR_ texts, or empty.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    /// The path and cause behind LastError(), when known.
    [[nodiscard]] const std::string& ErrorDetail() const { return errorDetail_; }
    /// Entries of the last run that could not be written, in archive order.
    [[nodiscard]] const std::vector<ExportFailure>& Failures() const { return failures_; }
    /// Entries of the last run passed over by choice, in archive order.
    [[nodiscard]] const std::vector<ExportPassedOver>& PassedOver() const { return passedOver_; }
    /// Counts of the last run.
    [[nodiscard]] const ExportStats& Stats() const { return stats_; }
    /// True when the last run was stopped through the observer.
    [[nodiscard]] bool Cancelled() const { return cancelled_; }
    /// One message listing the failures, beginning "ERROR: "; empty without failures.
    [[nodiscard]] std::string FailureMessage() const;
    /// The last run's account: counts, reasons for passing over, failures by archive path.
    [[nodiscard]] TransferSummary Summary() const;

  private:
    bool ExportFiles(ExportRun& run, const std::vector<const FileEntry*>& files);
    bool ExportTree(ExportRun& run, const std::string* prefix);
    bool Fail(ExportError error, std::string detail = {});
    void Begin();

    Archive& archive_;
    TransferObserver& observer_;
    TransferSettings settings_;
    ExportError error_ = ExportError::None;
    std::string lastError_;
    std::string errorDetail_;
    std::vector<ExportFailure> failures_;
    std::vector<ExportPassedOver> passedOver_;
    ExportStats stats_;
    bool cancelled_ = false;
};

}  // namespace varnex
