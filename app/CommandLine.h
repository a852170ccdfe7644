#pragma once
// The editor's command line: at most one archive path, or --help, or --version.
#include <string>
#include <vector>

namespace varnex {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string path;   // the archive to open; empty: reopen the most recent one
    std::string error;  // what is wrong, for Action::Error
};

/// Reads the arguments after the program name; --help and --version win over everything else.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string>& args);
/// The text --help prints; it names `settingsFile` when one is given.
[[nodiscard]] std::string UsageText(const std::string& settingsFile = {});
/// The text --version prints.
[[nodiscard]] std::string VersionText();

}  // namespace varnex
