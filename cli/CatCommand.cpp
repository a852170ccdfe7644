// varnex-cli cat: writes the contents of archive files to standard output, one after another,
// streamed so that an entry of any size needs little memory.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/EntryStream.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "platform/File.h"

namespace varnex::cli {
namespace {

struct CatArgs {
    std::string archive;
    std::vector<std::string> paths;
};

// The file a typed PATH names; prints why there is none.
const FileEntry* FindTyped(const Archive& archive, const CatArgs& args, const std::string& typed) {
    std::string path;
    if (!ToArchivePath(args.archive, typed, &path)) return nullptr;
    if (const FileEntry* file = FindFileByPath(archive, path)) return file;
    const bool folder = archive.HasFolderAtOrBelow(path);
    PrintError(args.archive, Display(path) + (folder ? ": a folder, not a file"
                                                     : ": no such file in the archive"));
    return nullptr;
}

int RunCat(const CatArgs& args) {
    Archive archive;
    if (!OpenArchive(archive, args.archive)) return EXIT_FAILED;
    std::fflush(stdout);  // the entries go to the descriptor itself, past stdio's buffer
    EntryStream stream;
    bool outputFailed = false;
    const EntryStream::Sink sink = [&outputFailed](const uint8_t* data, size_t size) {
        outputFailed = !WriteStandardOutput(data, size);
        return !outputFailed;
    };
    int code = EXIT_DONE;
    for (const std::string& typed : args.paths) {
        const FileEntry* file = FindTyped(archive, args, typed);
        if (!file) {
            code = EXIT_PARTIAL;
            continue;
        }
        if (stream.Pump(file->Data(), sink) == EntryFault::NONE) continue;
        if (outputFailed) {
            PrintError("standard output", SystemErrorText());
            return EXIT_FAILED;
        }
        // What was written of it already stays written: the reader is told it is not the file.
        PrintError(args.archive, Display(FilePath(*file)) + ": " + stream.Detail());
        code = EXIT_PARTIAL;
    }
    return code;
}

}  // namespace

void RegisterCat(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "cat",
                             "Writes the contents of files of an archive, uncompressed, to "
                             "standard output in the order given. Exit 1 when one is missing or "
                             "damaged (named on stderr; a damaged one may be written in part).");
    auto args = std::make_shared<CatArgs>();
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("PATH", args->paths, "Archive paths of the files")->required();
    verb->callback([args, &exitCode] { exitCode = RunCat(*args); });
}

}  // namespace varnex::cli
