#pragma once
// Runs the built varnex-cli as a child process and builds the small archives the tests use.
#include <functional>
#include <string>
#include <vector>

#include "archive/Archive.h"

namespace varnex::test {

struct CliResult {
    int code = -1;
    std::string out;
    std::string err;
};

/// Runs varnex-cli with `args` (no shell), collecting its exit code, stdout and stderr.
[[nodiscard]] CliResult RunCli(const std::vector<std::string>& args);
/// Runs varnex-cli as RunCli does, but keeps stdout byte for byte: for the entries `cat` writes,
/// in which a CR LF is data, not the end of a Windows text line.
[[nodiscard]] CliResult RunCliForBytes(const std::vector<std::string>& args);

#ifndef _WIN32
/// Runs varnex-cli as RunCli does, but with stderr on a terminal 200 columns wide, as a user
/// sees it; `err` is what reached that terminal. POSIX only: Windows has no pseudo-terminal a
/// test can read what the console shows from (and Wine none at all).
[[nodiscard]] CliResult RunCliOnTerminal(const std::vector<std::string>& args);
#endif

/// Runs varnex-cli as RunCli does, with its stdout on a pipe of one page: once the first line has
/// come, `meanwhile` runs while the tool waits at the full pipe, and then the rest is read.
[[nodiscard]] CliResult RunCliPausedAfterFirstLine(const std::vector<std::string>& args,
                                                   const std::function<void()>& meanwhile);

/// One file of a test archive: archive path with '\', contents, and whether to compress it.
struct FileSpec {
    std::string path;
    std::string content;
    bool compress = false;
};

/// Saves an archive holding `folders` (records) and `files` at `path`; false on failure.
[[nodiscard]] bool MakeArchive(const std::string& path, const std::vector<std::string>& folders,
                               const std::vector<FileSpec>& files,
                               uint32_t signature = SIGNATURE_DOCP);
/// "folder\name" of every file of the archive at `path`, sorted; {"<unreadable>"} if it fails.
[[nodiscard]] std::vector<std::string> ArchiveFilePaths(const std::string& path);
/// Folder names of the archive at `path`, sorted.
[[nodiscard]] std::vector<std::string> ArchiveFolders(const std::string& path);
/// Inflated contents of the file at `filePath` in the archive at `path`; "<missing>" if none.
[[nodiscard]] std::string ArchiveContents(const std::string& path, const std::string& filePath);

}  // namespace varnex::test
