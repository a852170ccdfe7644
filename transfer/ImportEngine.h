#pragma once
// Copies files and directory trees from disk into an archive: every file becomes a FileEntry
// whose data is compressed (for "DOCP") and stored in the scratch file, every directory a
// FolderEntry. Errors are asked through the observer: OK goes on, Cancel stops. What fails
// leaves no record behind, and an entry that existed keeps its data.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/Archive.h"
#include "transfer/DiskNames.h"
#include "transfer/TransferObserver.h"
#include "transfer/TransferSummary.h"

namespace varnex {

/// The import's questions, shown unchanged.
inline constexpr const char* ERROR_INSERT_FILE = "ERROR: Failed to insert new file!";
inline constexpr const char* ERROR_LOAD_FILE = "ERROR: Failed to load file!";
inline constexpr const char* ERROR_IMPORT_FILE = "ERROR: Failed to import file!";
inline constexpr const char* ERROR_INSERT_FOLDER = "ERROR: Failed to insert new folder!";
inline constexpr const char* ERROR_READ_FOLDER = "ERROR: Failed to read directory!";

/// Why a disk file or directory name has no archive name.
inline constexpr const char* ERROR_NO_CP1252 = "the name has no Windows-1252 form";

/// Why `name` (Windows-1252) cannot name an entry an import makes or fills, or none: an entry
/// the archive holds already (`held`) keeps its name, so only a name made now must be one
/// Windows can hold.
[[nodiscard]] const char* CheckImportName(std::string_view name, bool held);
/// Loads the disk file at `path` into `buffer` and compresses it at `level` when asked, as the
/// import stores files; the reason it could not be loaded, empty when it was (an empty file
/// leaves the buffer empty). Runs on any thread.
[[nodiscard]] std::string LoadForImport(DataBuffer* buffer, const std::string& path, bool compress,
                                        int level);

/// What to import and how, as the import dialog chooses it.
struct ImportRequest {
    std::vector<std::string> sources;  // UTF-8 disk paths of files or directories, in order
    int level = -1;                    // -1 the default (6), 0 stored plain, 1 to 9
    bool intoRoot = true;
    bool replaceExisting = false;
    bool includeSubfolders = false;
    /// Refuse the run before any file is loaded when what it would store certainly takes the
    /// archive past the format's 4 GiB limit (for a save that follows at once).
    bool withinFormatLimit = false;
};

/// The folder tree's selection when the import goes into the selected folder.
struct ImportTarget {
    FolderEntry* folder = nullptr;  // none for the root
    bool folderIsImplicit = false;  // the node's path has no record yet: one is made first
    std::string folderPath;         // the selected tree path (Windows-1252, '\' between levels)
};

/// Why an import passes a disk file or directory over on purpose.
enum class PassReason {
    Existing,         // its entry existed before the run and replacing is off
    NamedTwice,       // the same disk object was met before in this run
    DotName,          // a listed name that begins with '.'
    LinkToDirectory,  // a listed link to a directory: following it could loop
    DanglingLink,     // a listed link that leads nowhere
    Special,          // a pipe, socket or device
    Count
};

/// The reason as a short text, e.g. "link to a directory".
[[nodiscard]] const char* PassReasonText(PassReason reason);

struct ImportStats {
    uint32_t imported = 0;
    uint32_t replaced = 0;    // of imported: the data of an entry that existed before
    uint32_t passedOver = 0;  // all of passedOverBy
    uint32_t failed = 0;      // files and directories an error question was asked about
    std::array<uint32_t, size_t(PassReason::Count)> passedOverBy{};
};

/// Number of files an import of the directory takes (its sub-directories' too when asked).
[[nodiscard]] uint32_t CountFiles(const std::string& directory, bool includeSubfolders);

class ImportRun;
struct ImportStep;

class ImportEngine {
  public:
    /// An engine for one archive, reporting to `observer`.
    ImportEngine(Archive& archive, TransferObserver& observer, TransferSettings settings = {});
    ~ImportEngine();

    /// Imports every source in order; false when the run stopped (Cancel), or could not start
    /// (no buffer, or the implied target folder cannot be made: nothing goes into the root).
    bool ImportFiles(const ImportRequest& request, const ImportTarget& target);

    /// Why the last run could not start or stopped early; empty otherwise.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    /// Counts of the last run.
    [[nodiscard]] const ImportStats& Stats() const { return stats_; }
    /// True when the last run changed the archive (records inserted or data stored).
    [[nodiscard]] bool Changed() const { return changed_; }
    /// True when the last run was stopped by Cancel or through the observer.
    [[nodiscard]] bool Cancelled() const { return cancelled_; }
    /// The disk paths of the last run that an error question was asked about, and why.
    [[nodiscard]] const std::vector<NamedFailure>& Failures() const { return failures_; }
    /// The last run's account: counts, reasons for passing over, failures by disk path.
    [[nodiscard]] TransferSummary Summary() const;

  private:
    friend class ImportRun;

    FolderEntry* ChooseTarget(const ImportRequest& request, const ImportTarget& target);
    void Walk(const std::vector<std::string>& sources, FolderEntry* folder);
    bool FitsFormatLimit(const std::vector<std::string>& sources, FolderEntry* folder);
    bool ImportFile(FolderEntry* folder, const std::string& path, const DiskEntry& found);
    bool ImportFolder(FolderEntry* parent, const std::string& path, const DiskEntry& found);
    bool ImportListed(FolderEntry* folder, const std::string& path,
                      const std::vector<DiskEntry>& entries);
    bool StoreLoaded(ImportStep& step, FolderEntry* folder, const std::string& name,
                     FileEntry* existing, const std::string& path);
    bool Refuse(const char* message, const std::string& path, const std::string& reason,
                bool counted);
    bool PassOver(const std::string& path, PassReason reason, bool counted);
    [[nodiscard]] bool Stopping();
    bool Step();
    bool Ask(const char* message, const std::string& path, const std::string& reason);

    Archive& archive_;
    TransferObserver& observer_;
    TransferSettings settings_;
    std::unique_ptr<ImportRun> run_;
    const ImportRequest* request_ = nullptr;
    std::string lastError_;
    ImportStats stats_;
    std::vector<NamedFailure> failures_;
    bool changed_ = false;
    std::string lastImported_;  // the first file stored by the run, to name its undo step
    bool cancelled_ = false;
    bool dry_ = false;   // FitsFormatLimit's walk: nothing is loaded, asked or counted
    int64_t least_ = 0;  // the fewest bytes the saved archive would take, as that walk adds up
};

}  // namespace varnex
