#include "cli/Common.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/Entries.h"
#include "archive/File.h"
#include "cli/Commands.h"

namespace varnex::cli {

void PrintError(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "varnex-cli: %s: %s\n", file.c_str(), reason.c_str());
}

CLI::App* AddVerb(CLI::App& app, const std::string& name, const std::string& description) {
    CLI::App* verb = app.add_subcommand(name, description);
    // Everything after the first positional argument is positional, so a path such as "-r"
    // that follows the archive is taken as a path.
    verb->positionals_at_end();
    return verb;
}

bool OpenArchive(Archive& archive, const std::string& path) {
    if (archive.Open(path.c_str())) return true;
    PrintError(path, archive.LastError().empty() ? "cannot open the archive" : archive.LastError());
    return false;
}

bool SaveArchive(Archive& archive, const std::string& path) {
    if (archive.Save(path.c_str(), nullptr, nullptr)) return true;
    PrintError(path, "cannot save: " + archive.LastError());
    return false;
}

int FinishRun(uint64_t done, const char* doneWord, uint64_t passedOver, uint64_t failed,
              bool finished) {
    std::string summary = std::to_string(done) + " " + doneWord + ", " +
                          std::to_string(passedOver) + " passed over, " + std::to_string(failed) +
                          " failed\n";
    if (!WriteStdout(summary)) return EXIT_FAILED;
    return finished && failed == 0 ? EXIT_DONE : EXIT_PARTIAL;
}

bool WriteStdout(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0) {
        return true;
    }
    PrintError("<stdout>", "write error: " + SystemErrorText());
    return false;
}

std::string Display(std::string_view bytes) {
    return Cp1252ToUtf8(bytes);
}

bool ToArchivePath(const std::string& archiveFile, std::string_view typed, std::string* path) {
    std::string bytes;
    if (!Utf8ToCp1252(typed, &bytes)) {
        PrintError(archiveFile, std::string(typed) + ": the name has no Windows-1252 form");
        return false;
    }
    *path = NormalizeArchivePath(bytes);
    if (path->empty()) {
        PrintError(archiveFile, "'" + std::string(typed) + "': empty archive path");
        return false;
    }
    return true;
}

bool CheckNewName(const std::string& archiveFile, const std::string& name) {
    std::string reason;
    if (name.size() > MAX_NAME_LENGTH) {
        reason = "longer than 255 bytes";
    }
    // "." and ".." would turn into parent directories when the archive is extracted.
    for (size_t start = 0; start <= name.size() && reason.empty();) {
        size_t end = name.find('\\', start);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + start, end - start);
        if (part == "." || part == "..") reason = "'.' and '..' are not allowed as names";
        start = end + 1;
    }
    if (reason.empty()) return true;
    PrintError(archiveFile, Display(name) + ": " + reason);
    return false;
}

}  // namespace varnex::cli
