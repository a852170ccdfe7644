// varnex-cli extract: writes files of an archive to disk through the export engine.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/ProgressBar.h"
#include "transfer/ExportEngine.h"

namespace varnex::cli {
namespace {

struct ExtractArgs {
    std::string archive;
    std::vector<std::string> paths;
    std::string directory = ".";
    bool flat = false;
    bool overwrite = false;
    std::string type;
    std::string folder;
    bool haveFolder = false;
    bool tree = false;
};

bool AnyFolderBeginsWith(const Archive& archive, const std::string& prefix) {
    for (const FolderEntry* f = archive.folders; f; f = f->next) {
        std::string head(f->name, std::min<size_t>(f->nameLength, prefix.size()));
        if (NamesEqual(head.c_str(), prefix.c_str())) return true;
    }
    return false;
}

// The selection for --folder: the folder record, or for --tree also a path without one.
bool SelectFolder(const Archive& archive, const ExtractArgs& args, ExportSelection* selection) {
    if (args.folder.empty()) return true;  // the root
    if (!ToArchivePath(args.archive, args.folder, &selection->folderPath)) return false;
    selection->folder = archive.FindFolder(selection->folderPath.c_str());
    if (selection->folder) return true;
    if (args.tree && AnyFolderBeginsWith(archive, selection->folderPath)) {
        selection->folderIsImplicit = true;
        return true;
    }
    PrintError(args.archive, args.folder + ": no such folder in the archive");
    return false;
}

// The files named on the command line; those not found are reported and counted.
uint32_t SelectPaths(const Archive& archive, const ExtractArgs& args, ExportSelection* selection) {
    uint32_t missing = 0;
    for (const std::string& typed : args.paths) {
        std::string path;
        const FileEntry* file = nullptr;
        if (ToArchivePath(args.archive, typed, &path)) {
            file = FindFileByPath(archive, path);
            if (!file) PrintError(args.archive, typed + ": no such file in the archive");
        }
        if (file) {
            selection->files.push_back(file);
        } else {
            ++missing;
        }
    }
    return missing;
}

int RunExtract(const ExtractArgs& args) {
    Archive archive;
    if (!OpenArchive(archive, args.archive)) return EXIT_FAILED;
    ExportSelection selection;
    ExportScope scope = EXPORT_ARCHIVE;
    uint32_t missing = 0;
    if (!args.paths.empty()) {
        scope = EXPORT_SELECTED_FILES;
        missing = SelectPaths(archive, args, &selection);
    } else if (args.haveFolder) {
        if (!SelectFolder(archive, args, &selection)) return EXIT_FAILED;
        scope = args.tree ? EXPORT_FOLDER_TREE : EXPORT_FOLDER_FILES;
        for (const FileEntry* f = archive.files; f && !args.tree; f = f->next) {
            if (f->folder == selection.folder) selection.files.push_back(f);
        }
    }
    ExportOptions options{args.directory, !args.flat, args.overwrite, args.type};
    ProgressBar bar;
    ExportEngine engine(archive, bar, ParallelTransferSettings());
    bool finished = engine.Run(scope, selection, options);
    bar.Clear();
    if (!finished && !engine.LastError().empty()) {
        PrintError(args.directory, engine.LastError());
        if (engine.LastError() == ERROR_TARGET_DIRECTORY) return EXIT_FAILED;
    }
    for (const ExportFailure& failure : engine.Failures()) {
        PrintError(args.archive, failure.archivePath + ": " + failure.reason);
    }
    return FinishRun(engine.Stats().written, "written", engine.Stats().passedOver,
                     engine.Failures().size() + missing, finished);
}

}  // namespace

void RegisterExtract(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "extract",
                             "Writes files of an archive to disk, uncompressed: the PATHs given, "
                             "the files of --folder, or everything.");
    auto args = std::make_shared<ExtractArgs>();
    verb->add_option("-C,--directory", args->directory,
                     "Target directory, made level by level (default: the current one)");
    verb->add_flag("--flat", args->flat, "Write every file straight into the target directory");
    verb->add_flag("--overwrite", args->overwrite, "Write over files that exist already");
    verb->add_option("--type", args->type, "Only files with this extension (case ignored)");
    CLI::Option* folder =
        verb->add_option("--folder", args->folder, "The files of this folder (\"\" for the root)");
    verb->add_flag("--tree", args->tree,
                   "With --folder: every folder whose name begins with FOLDER")
        ->needs(folder);
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("PATH", args->paths, "Archive paths of files to extract")->excludes(folder);
    verb->callback([args, folder, &exitCode] {
        args->haveFolder = folder->count() > 0;
        exitCode = RunExtract(*args);
    });
}

}  // namespace varnex::cli
