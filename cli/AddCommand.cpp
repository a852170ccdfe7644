// varnex-cli add: imports files and directories into an archive through the import engine.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EditSession.h"
#include "cli/ProgressBar.h"
#include "transfer/DiskNames.h"
#include "transfer/ImportEngine.h"

namespace varnex::cli {
namespace {

struct AddArgs {
    std::string archive;
    std::vector<std::string> sources;
    std::string into;
    int level = -1;
    bool replace = false;
    bool recursive = false;
    bool stopOnError = false;
};

// The folder named by --into: its record, or its path when the import is to make it.
bool ChooseTarget(const Archive& archive, const AddArgs& args, ImportTarget* target) {
    if (args.into.empty()) return true;
    if (!ToArchivePath(args.archive, args.into, &target->folderPath)) return false;
    target->folder = archive.FindFolder(target->folderPath.c_str());
    if (target->folder) return true;
    target->folderIsImplicit = true;
    return CheckNewName(args.archive, target->folderPath);
}

// Sources that do not exist are reported here; the engine would pass them over silently.
uint32_t ReportMissing(const std::vector<std::string>& sources) {
    uint32_t missing = 0;
    for (const std::string& source : sources) {
        if (KindOf(source) != DiskKind::Missing) continue;
        PrintError(source, "No such file or directory");
        ++missing;
    }
    return missing;
}

int RunAdd(const AddArgs& args) {
    Archive archive;
    EditSession edit;  // held until the save is done; a new archive's creation is locked too
    if (!edit.Begin(archive, args.archive, true)) return EXIT_FAILED;
    bool isNew = edit.IsNew();
    ImportRequest request{args.sources, args.level, args.into.empty(), args.replace,
                          args.recursive};
    ImportTarget target;
    if (!ChooseTarget(archive, args, &target)) return EXIT_FAILED;
    uint32_t missing = ReportMissing(args.sources);
    ProgressBar bar(args.stopOnError);
    ImportEngine engine(archive, bar, ParallelTransferSettings());
    bool finished = engine.ImportFiles(request, target);
    bar.Clear();
    if (!finished && !engine.LastError().empty()) {
        PrintError(args.archive, engine.LastError());
        return EXIT_FAILED;
    }
    if ((isNew || engine.Changed()) && !SaveArchive(archive, args.archive)) return EXIT_FAILED;
    const ImportStats& stats = engine.Stats();
    return FinishRun(stats.imported, "imported", stats.passedOver, stats.failed + missing,
                     finished);
}

}  // namespace

void RegisterAdd(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "add",
                             "Imports files and directories into an archive (a missing archive "
                             "is made as a new \"DOCP\" archive), then saves it.");
    auto args = std::make_shared<AddArgs>();
    verb->add_option("--into", args->into, "Archive folder to import into (made when missing)");
    verb->add_option("--level", args->level,
                     "Compression level: -1 zlib's default, 0 stored plain, 1 to 9")
        ->check(CLI::Range(-1, 9));
    verb->add_flag("--replace", args->replace, "Replace the data of files that exist already");
    verb->add_flag("--recursive", args->recursive, "Take the sub-directories of directories too");
    verb->add_flag("--stop-on-error", args->stopOnError, "Stop at the first file that fails");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("SOURCE", args->sources, "Files and directories to import")->required();
    verb->callback([args, &exitCode] { exitCode = RunAdd(*args); });
}

}  // namespace varnex::cli
