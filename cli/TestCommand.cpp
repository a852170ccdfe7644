// varnex-cli test: reads and inflates every entry on all cores and names, in archive order, each
// one that is unsound and each one whose name extraction would refuse.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Verify.h"
#include "cli/Commands.h"
#include "cli/Common.h"

namespace varnex::cli {
namespace {

// Checks names and contents in one pass. An entry that fails both ways prints two lines but counts
// once, so the summary counts entries, not messages.
int RunTest(const std::string& path) {
    Archive archive;
    if (!OpenArchive(archive, path)) return EXIT_FAILED;
    uint32_t unsound = 0;
    // Must be called for sound entries too, since the name is checked here: with EntryFault::NONE
    // and a refused name, the entry still counts. The counter is a plain integer, so calls must
    // not overlap.
    auto report = [&](const FileEntry& file, EntryFault fault, const std::string& detail) {
        std::string name = UnsafeNameReason(file);
        if (!name.empty()) PrintError(path, Display(FilePath(file)) + ": " + name);
        if (fault != EntryFault::NONE) PrintError(path, Display(FilePath(file)) + ": " + detail);
        if (fault != EntryFault::NONE || !name.empty()) ++unsound;
    };
    VerifyArchive(archive, 0, report);
    std::string summary = std::to_string(archive.FileCount()) + " files checked, " +
                          (unsound ? std::to_string(unsound) + " unsound" : "all sound") + "\n";
    if (!WriteStdout(summary)) return EXIT_FAILED;
    // Unsound entries give EXIT_PARTIAL; EXIT_FAILED is left for an archive that does not open or
    // a summary that cannot be written.
    return unsound ? EXIT_PARTIAL : EXIT_DONE;
}

}  // namespace

void RegisterTest(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "test",
                             "Reads every entry, inflates the compressed ones and names each "
                             "entry that is unsound or that extraction would refuse by its name. "
                             "Exit 1 when there is one.");
    // Shared with the callback, because parsing fills the path after this function returns.
    auto path = std::make_shared<std::string>();
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->callback([path, &exitCode] { exitCode = RunTest(*path); });
}

}  // namespace varnex::cli
