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
    bool verbose = false;
};

// The bar, and with -v a line for everything the import passes over.
class AddObserver : public ProgressBar {
  public:
    AddObserver(bool stopOnError, bool verbose) : ProgressBar(stopOnError), verbose_(verbose) {}

    void PassedOver(const std::string& path, const std::string& reason) override {
        if (!verbose_) return;
        Clear();
        (void)WriteStdout("passed over: " + EscapeControls(path) + " (" + reason + ")\n");
    }

  private:
    bool verbose_;
};

// The folder named by --into: its record, or its path when the import is to make it.
bool ChooseTarget(const Archive& archive, const AddArgs& args, ImportTarget* target) {
    if (args.into.empty()) return true;
    if (!ToArchivePath(args.archive, args.into, &target->folderPath)) return false;
    target->folder = archive.FindFolder(target->folderPath.c_str());
    if (target->folder) return true;
    target->folderIsImplicit = true;
    return CheckNewFolderName(args.archive, archive, target->folderPath);
}

int RunAdd(const AddArgs& args) {
    Archive archive;
    EditSession edit;  // held until the save is done; a new archive's creation is locked too
    if (!edit.Begin(archive, args.archive, true)) return EXIT_FAILED;
    // The save follows at once: a run it would refuse is refused before any work.
    ImportRequest request{args.sources, args.level,     args.into.empty(),
                          args.replace, args.recursive, true};
    ImportTarget target;
    if (!ChooseTarget(archive, args, &target)) return EXIT_FAILED;
    AddObserver bar(args.stopOnError, args.verbose);
    ImportEngine engine(archive, bar, ParallelTransferSettings());
    bool finished = engine.ImportFiles(request, target);
    bar.Clear();
    if (!finished && !engine.LastError().empty()) {
        PrintError(args.archive, engine.LastError());
        return EXIT_FAILED;
    }
    // A run that changed nothing saves nothing: no new archive is made for sources that failed.
    if (engine.Changed() && !SaveArchive(archive, args.archive)) return EXIT_FAILED;
    const TransferSummary summary = engine.Summary();
    std::string passedOver = PassedOverLine(summary);
    if (!passedOver.empty() && !WriteStdout(passedOver + "\n")) return EXIT_FAILED;
    return FinishRun(summary, finished);
}

}  // namespace

void RegisterAdd(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "add",
                             "Imports files and directories into an archive (a missing archive "
                             "is made as a new \"DOCP\" archive), then saves it.");
    auto args = std::make_shared<AddArgs>();
    verb->add_option("--into", args->into, "Archive folder to import into (made when missing)");
    verb->add_option("--level", args->level,
                     "Compression level: -1 the default (6), 0 stored plain, 1 to 9")
        ->check(CLI::Range(-1, 9));
    verb->add_flag("--replace", args->replace, "Replace the data of files that exist already");
    verb->add_flag("-r,--recursive", args->recursive,
                   "Take the sub-directories of directories too");
    verb->add_flag("--stop-on-error", args->stopOnError, "Stop at the first file that fails");
    AddVerboseFlag(verb, args->verbose, "Name every file and directory passed over, and why");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("SOURCE", args->sources, "Files and directories to import")->required();
    verb->callback([args, &exitCode] { exitCode = RunAdd(*args); });
}

}  // namespace varnex::cli
