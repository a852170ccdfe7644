// varnex-cli extract: writes files of an archive to disk through the export engine.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/FolderTree.h"
#include "archive/NameMatch.h"
#include "archive/NameRules.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/ProgressBar.h"
#include "transfer/ExportEngine.h"

namespace varnex::cli {
namespace {

// Turns one command line into an export scope and selection, runs the engine on them and maps the
// outcome to an exit code. RegisterExtract binds the options to a shared ExtractArgs, and its
// callback hands that to RunExtract once parsing is done. RunExtract opens the archive, lets
// SelectPaths or SelectFolder fill the selection, then runs the engine. A run that could not start
// goes to ReportStop; otherwise ReportEntries prints the details and FinishRun gets the summary,
// including the PATHs that chose nothing.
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
    bool verbose = false;
};

// The selection for --folder: the folder record, or for --tree also a path without one.
bool SelectFolder(const Archive& archive, const ExtractArgs& args, ExportSelection* selection) {
    // An empty path leaves the selection untouched; only RunExtract's `haveFolder` separates this
    // from a missing --folder.
    if (args.folder.empty()) return true;  // the root
    if (!ToArchivePath(args.archive, args.folder, &selection->folderPath)) return false;
    selection->folder = archive.FindFolder(selection->folderPath.c_str());
    if (selection->folder) return true;
    // A path can exist only through folders below it: with a record for maps\textures alone,
    // "maps" finds no record but a non-empty tree. `folder` is then null, so the flag and
    // `folderPath` carry the choice. Without --tree this is refused, since such a path has no
    // record that files could belong to.
    if (args.tree && !FoldersAtOrBelow(archive, selection->folderPath).empty()) {
        selection->folderIsImplicit = true;
        return true;
    }
    PrintError(args.archive, args.folder + ": no such folder in the archive");
    return false;
}

// Files chosen by the PATHs, each once, in the order the PATHs choose them.
class PathSelection {
  public:
    PathSelection(const Archive& archive, ExportSelection* selection)
        : archive_(archive), selection_(selection) {}

    /// Adds the files one typed PATH chooses: a file, a folder's own files, or a wildcard
    /// pattern over whole paths; false when it chooses nothing.
    bool Add(std::string_view path) {
        // Tested first, so a PATH holding '*' or '?' is always a pattern and is never looked up as
        // a literal name.
        if (path.find_first_of("*?") != std::string_view::npos) {
            return AddEach(
                [path](const FileEntry* f) { return WildcardMatch(FilePath(*f), path); });
        }
        // A file wins over a folder of the same path.
        if (const FileEntry* file = FindFileByPath(archive_, path)) {
            Take(file);
            return true;
        }
        // Every record of the folder's path counts, also one spelt in another case.
        if (!archive_.FindFolder(std::string(path).c_str())) return false;
        // The result is dropped on purpose: an existing folder without files is a valid choice,
        // not a missing PATH. Whole folder names are compared, so "maps" takes files of "maps" and
        // "MAPS" but not of "maps\textures". Files in the root have no folder record, hence the
        // null test.
        AddEach([path](const FileEntry* f) {
            return f->Folder() && NamesEqualFolded(f->Folder()->Name(), path);
        });
        return true;
    }

  private:
    template <typename Pred>
    bool AddEach(Pred chosen) {
        // Set on a match even if Take skips the file as a duplicate, so a PATH repeating an
        // earlier choice is not reported as missing.
        bool any = false;
        for (const FileEntry* f : archive_.Files()) {
            if (!chosen(f)) continue;
            Take(f);
            any = true;
        }
        return any;
    }

    void Take(const FileEntry* file) {
        // insert() reports true only the first time: "b.txt" followed by "*.txt" puts b.txt first
        // and does not add it again.
        if (taken_.insert(file).second) selection_->files.push_back(file);
    }

    const Archive& archive_;
    ExportSelection* selection_;
    std::unordered_set<const FileEntry*> taken_;
};

// The files named on the command line; PATHs that choose nothing are reported and counted.
uint32_t SelectPaths(const Archive& archive, const ExtractArgs& args, ExportSelection* selection) {
    // Counts typed PATHs, not files. A bad one does not stop the others; RunExtract passes the
    // count on to the summary.
    uint32_t missing = 0;
    PathSelection chosen(archive, selection);
    for (const std::string& typed : args.paths) {
        std::string path;
        if (!ToArchivePath(args.archive, typed, &path)) {
            ++missing;
        } else if (!chosen.Add(path)) {
            bool pattern = path.find_first_of("*?") != std::string::npos;
            PrintError(args.archive, Display(path) + (pattern ? ": no file in the archive matches"
                                                              : ": no such file or folder in "
                                                                "the archive"));
            ++missing;
        }
    }
    return missing;
}

// Says why the run could not start, naming the path concerned.
void ReportStop(const ExtractArgs& args, const ExportEngine& engine) {
    std::string text = engine.LastError();
    if (!engine.ErrorDetail().empty()) text += " (" + engine.ErrorDetail() + ")";
    PrintError(args.directory, text);
}

// With -v, a line for every entry passed over and why; then the entries that failed.
bool ReportEntries(const ExtractArgs& args, const ExportEngine& engine) {
    if (args.verbose) {
        std::string lines;
        for (const ExportPassedOver& entry : engine.PassedOver()) {
            lines += "passed over: " + Display(FilePath(*entry.file)) + " (" + entry.reason + ")\n";
        }
        // Written before the failures; if standard output refuses it, the report ends here and
        // RunExtract returns EXIT_FAILED.
        if (!WriteStdout(lines)) return false;
    }
    // A folder whose directory cannot be made is named with a trailing '\'.
    for (const ExportFailure& failure : engine.Failures()) {
        PrintError(args.archive, failure.archivePath + ": " + failure.reason);
    }
    return true;
}

int RunExtract(const ExtractArgs& args) {
    Archive archive;
    if (!OpenArchive(archive, args.archive)) return EXIT_FAILED;
    ExportSelection selection;
    ExportScope scope = ExportScope::Archive;
    uint32_t missing = 0;
    // The parser refuses PATHs together with --folder, so the order of these branches never
    // discards an option. With neither given, the scope stays the whole archive.
    if (!args.paths.empty()) {
        scope = ExportScope::SelectedFiles;
        missing = SelectPaths(archive, args, &selection);
    } else if (args.haveFolder) {
        if (!SelectFolder(archive, args, &selection)) return EXIT_FAILED;
        scope = args.tree ? ExportScope::FolderTree : ExportScope::FolderFiles;
        // FolderFiles gets its files listed here, while FolderTree leaves the engine to work from
        // the folder fields that SelectFolder set.
        if (!args.tree) {
            for (const FileEntry* f : archive.FilesOf(selection.folder))
                selection.files.push_back(f);
        }
    }
    ExportOptions options{args.directory, !args.flat, args.overwrite, args.type};
    ProgressBar bar;
    ExportEngine engine(archive, bar, ParallelTransferSettings());
    bool finished = engine.Run(scope, selection, options);
    // Cleared on every outcome, before any message is printed, so that the bar and the text do not
    // mix.
    bar.Clear();
    // An unfinished run without an error text is not a failed start: it falls through, and
    // FinishRun learns of it from `finished`.
    if (!finished && !engine.LastError().empty()) {
        ReportStop(args, engine);
        return EXIT_FAILED;
    }
    if (!ReportEntries(args, engine)) return EXIT_FAILED;
    TransferSummary summary = engine.Summary();
    // The engine never saw these PATHs, so its own summary cannot include them.
    summary.failedUnnamed = missing;
    return FinishRun(summary, finished);
}

}  // namespace

void RegisterExtract(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "extract",
                             "Writes files of an archive to disk, uncompressed: the PATHs given, "
                             "the files of --folder, or everything. Exit 1 when an entry failed, "
                             "also one whose name cannot be used on disk.");
    // The options write into this object during parsing, after this function has returned; the
    // callback's copy of the pointer keeps it alive until then. `exitCode` is held by reference
    // and must outlive the parse too.
    auto args = std::make_shared<ExtractArgs>();
    verb->add_option("-C,--directory", args->directory,
                     "Target directory, made level by level (default: the current one)");
    verb->add_flag("--flat", args->flat, "Write every file straight into the target directory");
    verb->add_flag("-o,--overwrite", args->overwrite,
                   "Replace files that exist already (a link there is replaced, not followed)");
    verb->add_option("--type", args->type,
                     "Only files with this extension (\"txt\" or \".txt\", case ignored)");
    CLI::Option* folder =
        verb->add_option("--folder", args->folder, "The files of this folder (\"\" for the root)");
    verb->add_flag("--tree", args->tree, "With --folder: that folder and every folder below it")
        ->needs(folder);
    AddVerboseFlag(verb, args->verbose, "Name every file passed over, and why");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("PATH", args->paths,
                     "Files to extract: an archive path, a folder (its own files) or a pattern "
                     "where '*' and '?' stand for any characters and one (case ignored)")
        ->excludes(folder);
    verb->callback([args, folder, &exitCode] {
        // `--folder ""` and no --folder both leave the string empty; only the option's count tells
        // the root from the whole archive.
        args->haveFolder = folder->count() > 0;
        exitCode = RunExtract(*args);
    });
}

}  // namespace varnex::cli
