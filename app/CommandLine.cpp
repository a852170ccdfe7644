/*
 * Turns the program's arguments into one action with its path or error, and builds the texts for
 * help and version. Nothing here prints or opens anything; the caller acts on the returned value.
 */
#include "app/CommandLine.h"

#include "varnex/Version.h"

namespace varnex {

// Looks at all arguments before deciding, so the order of options does not matter: {"-x",
// "--help"} gives Help, while {"a.pak", "b.pak"} gives Error.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        // From here on a leading dash is part of a name: {"--", "-old.pak"} yields the path
        // "-old.pak".
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            help = true;
        } else if (!optionsEnded && arg == "--version") {
            version = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // The first unknown option is the one reported. A lone "-" does not come here; it
            // counts as a path.
            if (result.error.empty()) result.error = "unknown option '" + arg + "'";
        } else {
            paths.push_back(arg);
        }
    }
    // A fresh result, so an error noted in the loop is dropped.
    if (help) return {CommandLine::Action::Help, {}, {}};
    if (version) return {CommandLine::Action::Version, {}, {}};
    if (result.error.empty() && paths.size() > 1)
        result.error = "at most one archive can be opened";
    // An empty path in the result means "reopen the most recent", so an empty argument must not
    // pass as one.
    if (result.error.empty() && paths.size() == 1 && paths[0].empty()) {
        result.error = "the archive path is empty";
    }
    if (!result.error.empty()) {
        result.action = CommandLine::Action::Error;
        return result;
    }
    if (!paths.empty()) result.path = paths[0];
    return result;
}

std::string UsageText(const std::string& settingsFile) {
    std::string text =
        "Usage: varnex [ARCHIVE.pak]\n"
        "Varnex, an editor for the game's .pak archives.\n"
        "\n"
        "Opens ARCHIVE.pak, or without it the most recently used archive.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this text and exit\n"
        "      --version  show the version and exit\n"
        "\n"
        "Without a desktop session, use varnex-cli (varnex-cli --help).\n";
    if (!settingsFile.empty())
        text += "\nSettings and recent files are kept in " + settingsFile + "\n";
    return text;
}

std::string VersionText() {
    return std::string("Varnex Version ") + VERSION + "\n";
}

}  // namespace varnex
