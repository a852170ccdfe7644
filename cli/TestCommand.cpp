// varnex-cli test: reads and inflates every entry and names each one that is unsound.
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

int RunTest(const std::string& path) {
    Archive archive;
    if (!OpenArchive(archive, path)) return EXIT_FAILED;
    EntryVerifier verifier(archive);
    uint32_t unsound = 0;
    for (const FileEntry* file = archive.files; file; file = file->next) {
        if (verifier.Check(*file) == EntryFault::NONE) continue;
        ++unsound;
        PrintError(path, Display(FilePath(*file)) + ": " + verifier.Detail());
    }
    std::string summary = std::to_string(archive.fileCount) + " files checked, " +
                          (unsound ? std::to_string(unsound) + " unsound" : "all sound") + "\n";
    if (!WriteStdout(summary)) return EXIT_FAILED;
    return unsound ? EXIT_PARTIAL : EXIT_DONE;
}

}  // namespace

void RegisterTest(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "test",
                             "Reads every entry, inflates the compressed ones and names each "
                             "entry that is unsound. Exit 1 when there is one.");
    auto path = std::make_shared<std::string>();
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->callback([path, &exitCode] { exitCode = RunTest(*path); });
}

}  // namespace varnex::cli
