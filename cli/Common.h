#pragma once
// Helpers shared by the verbs of varnex-cli: opening and saving with the error format of the
// tool, and the conversions between typed paths and the archive's Windows-1252 names.
#include <cstdint>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace varnex {
class Archive;
class FileEntry;
struct TransferSummary;
}  // namespace varnex

namespace varnex::cli {

/// Adds a verb; its options may stand anywhere, and "--" ends them.
CLI::App* AddVerb(CLI::App& app, const std::string& name, const std::string& description);
/// Adds "-v,--verbose" to a verb, so that every verb spells and describes it alike.
void AddVerboseFlag(CLI::App* verb, bool& verbose, const std::string& description);
/// Opens `path`, printing the reason when it cannot be read.
[[nodiscard]] bool OpenArchive(Archive& archive, const std::string& path);
/// Saves the archive onto `path`, printing the reason when the save fails.
[[nodiscard]] bool SaveArchive(Archive& archive, const std::string& path);
/// A typed name (UTF-8) as the archive's Windows-1252 bytes; prints why not and returns false.
[[nodiscard]] bool ToArchiveName(const std::string& archiveFile, std::string_view typed,
                                 std::string* bytes);
/// Typed archive path (UTF-8, '\' or '/') in the archive's form; prints why not and returns false.
[[nodiscard]] bool ToArchivePath(const std::string& archiveFile, std::string_view typed,
                                 std::string* path);
/// True when `reason` is none; else prints that `name` (archive bytes) is refused for it.
[[nodiscard]] bool NameAccepted(const std::string& archiveFile, std::string_view name,
                                const char* reason);
/// Checks a folder path about to be made in `archive` by the naming rules for its new levels;
/// prints why not and returns false.
[[nodiscard]] bool CheckNewFolderName(const std::string& archiveFile, const Archive& archive,
                                      const std::string& path);
/// Checks a folder path about to be made: the naming rule, then no file on any of its levels.
[[nodiscard]] bool CheckNewFolder(const std::string& archiveFile, const Archive& archive,
                                  const std::string& path);
/// Writes `text` to stdout and flushes; prints the reason and returns false when that fails.
[[nodiscard]] bool WriteStdout(std::string_view text);
/// Prints "N <done>, N passed over, N failed" and gives the run's exit code.
[[nodiscard]] int FinishRun(const TransferSummary& summary, bool finished);
/// JSON text with DEL and the C1 controls as \u escapes: they still decode to the exact name,
/// and the text is safe to print on a terminal.
[[nodiscard]] std::string EscapeJsonControls(const std::string& json);
/// An archive path or name (Windows-1252) as UTF-8 for messages and listings, controls escaped.
[[nodiscard]] std::string Display(std::string_view bytes);
/// Text for a terminal: control characters (C0, DEL, C1) and bytes that are not UTF-8 become
/// escapes such as "\x1b", "\t", "\n"; everything else, '\' included, stays as it is.
[[nodiscard]] std::string EscapeControls(std::string text);

}  // namespace varnex::cli
