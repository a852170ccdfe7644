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
struct FileEntry;
}  // namespace varnex

namespace varnex::cli {

/// Adds a verb; its options must come before its positional arguments.
CLI::App* AddVerb(CLI::App& app, const std::string& name, const std::string& description);
/// Opens `path`, printing the reason when it cannot be read.
[[nodiscard]] bool OpenArchive(Archive& archive, const std::string& path);
/// Saves the archive onto `path`, printing the reason when the save fails.
[[nodiscard]] bool SaveArchive(Archive& archive, const std::string& path);
/// Typed archive path (UTF-8, '\' or '/') in the archive's form; prints why not and returns false.
[[nodiscard]] bool ToArchivePath(const std::string& archiveFile, std::string_view typed,
                                 std::string* path);
/// Checks a folder path or name that is about to be stored; prints why not and returns false.
[[nodiscard]] bool CheckNewName(const std::string& archiveFile, const std::string& name);
/// Writes `text` to stdout and flushes; prints the reason and returns false when that fails.
[[nodiscard]] bool WriteStdout(std::string_view text);
/// Prints "N <done>, N passed over, N failed" and gives the run's exit code.
[[nodiscard]] int FinishRun(uint64_t done, const char* doneWord, uint64_t passedOver,
                            uint64_t failed, bool finished);
/// An archive path or name (Windows-1252) as UTF-8 for messages and listings.
[[nodiscard]] std::string Display(std::string_view bytes);

}  // namespace varnex::cli
