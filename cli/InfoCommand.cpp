// varnex-cli info: what the header says and what the tables add up to.
#include <CLI/CLI.hpp>
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "archive/Archive.h"
#include "archive/ArchiveFormat.h"
#include "cli/Commands.h"
#include "cli/Common.h"

namespace varnex::cli {
namespace {

// Opens the archive, adds up the sizes in its file table and prints them with the signature,
// version and counts as one block of text.
int RunInfo(const std::string& path) {
    Archive archive;
    if (!OpenArchive(archive, path)) return EXIT_FAILED;
    // Sums are 64-bit because many files together can pass 4 GiB.
    uint64_t original = 0;
    uint64_t stored = 0;
    for (const FileEntry* file : archive.Files()) {
        original += file->OriginalSize();
        stored += file->StoredSize();
    }
    // The version printed follows from the signature: DOCP gives VERSION_DOCP, anything else
    // VERSION_NORK.
    bool docp = archive.Signature() == SIGNATURE_DOCP;
    // Labels and line ends take 72 characters and the five numbers at most 70, leaving 113 for the
    // signature text before snprintf would cut the output.
    char text[256];
    std::snprintf(text, sizeof text,
                  "signature: %s\nversion: %u\nfolders: %" PRIu32 "\nfiles: %" PRIu32
                  "\noriginal bytes: %" PRIu64 "\nstored bytes: %" PRIu64 "\n",
                  SignatureText(archive.Signature()), docp ? VERSION_DOCP : VERSION_NORK,
                  archive.FolderCount(), archive.FileCount(), original, stored);
    return WriteStdout(text) ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace

void RegisterInfo(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "info", "Signature, version, counts and total sizes.");
    auto path = std::make_shared<std::string>();
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->callback([path, &exitCode] { exitCode = RunInfo(*path); });
}

}  // namespace varnex::cli
