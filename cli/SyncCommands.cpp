// varnex-cli diff and sync: an archive folder compared with a directory (or another archive),
// and made to hold what the directory holds, through the compare and sync engines.
#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "archive/Archive.h"
#include "archive/Codepage.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EditSession.h"
#include "cli/ProgressBar.h"
#include "transfer/DiskNames.h"
#include "transfer/FolderCompare.h"
#include "transfer/FolderSync.h"

namespace varnex::cli {
namespace {

// Values of the diff options. The folder is kept as typed; RunDiff turns it into the archive's
// form and hands that to Compare separately.
struct DiffArgs {
    std::string archive;
    std::string other;
    std::string folder;
    bool json = false;
};

// Values of the sync options. The level keeps LEVEL_AS_STORED unless --level is given, which is
// how a run without the option differs from one that asks for a level.
struct SyncArgs {
    std::string archive;
    std::string directory;
    std::string folder;
    int level = LEVEL_AS_STORED;
    bool deleteMissing = false;
    bool dryRun = false;
    bool verbose = false;
};

// The typed --folder in the archive's form; empty for the root.
bool FolderOf(const std::string& archiveFile, const std::string& typed, std::string* folder) {
    // Cleared first, so an empty typed folder succeeds with the root and ToArchivePath runs just
    // for typed text.
    folder->clear();
    return typed.empty() || ToArchivePath(archiveFile, typed, folder);
}

void PrintNamed(const std::vector<NamedFailure>& names, const char* lead) {
    for (const NamedFailure& named : names) PrintError(named.name, lead + named.reason);
}

// Builds the whole report as one line of JSON. Change paths are converted from the archive's code
// page to UTF-8, while the names in the refused and error lists go in as they are, which is why
// the dump must cope with invalid UTF-8.
std::string DiffJson(const SyncPlan& plan) {
    using Json = nlohmann::ordered_json;
    Json changes = Json::array();
    for (const SyncChange& change : plan.changes) {
        // The kind's value is itself a character, so the cast yields the one-letter status.
        changes.push_back(Json{{"status", std::string(1, char(change.kind))},
                               {"path", Cp1252ToUtf8(change.path)},
                               {"folder", change.folder}});
    }
    auto named = [](const std::vector<NamedFailure>& list) {
        Json out = Json::array();
        for (const NamedFailure& item : list) {
            out.push_back(Json{{"path", item.name}, {"reason", item.reason}});
        }
        return out;
    };
    // An empty change list is not enough to be equal: with no changes but one refused name this is
    // false, in line with the exit code, which is then EXIT_FAILED.
    Json root{{"equal", plan.Equal() && plan.refused.empty() && plan.errors.empty()},
              {"changes", std::move(changes)},
              {"unchanged", plan.unchanged},
              {"refused", named(plan.refused)},
              {"errors", named(plan.errors)}};
    // Disk names need not be UTF-8; the JSON must still be written.
    return EscapeJsonControls(root.dump(-1, ' ', false, Json::error_handler_t::replace)) + '\n';
}

// Compares the archive with a directory or with a second archive; false when it cannot.
bool Compare(const Archive& archive, const DiffArgs& args, const std::string& folder,
             SyncPlan* plan) {
    // Made without stopOnError, so Ask prints a problem and answers Ok, and the comparison may go
    // on to collect further ones.
    ProgressBar bar;
    FolderCompare compare(archive, bar, ParallelTransferSettings());
    bool ok = true;
    // A directory is compared as such; whatever else was named is opened as a second archive.
    if (KindOf(args.other) == DiskKind::Directory) {
        ok = compare.WithDirectory(folder, args.other, plan);
    } else {
        // This archive lives just for this branch and is gone when the caller reads the plan, so
        // the plan must not depend on it.
        Archive other;
        if (!OpenArchive(other, args.other)) return false;
        ok = compare.WithArchive(folder, other, plan);
    }
    // The bar is erased before the error is printed, so the message starts on a clean line.
    bar.Clear();
    if (!ok) PrintError(args.other, compare.LastError());
    return ok;
}

int RunDiff(const DiffArgs& args) {
    Archive archive;
    std::string folder;
    // The archive is opened before the folder is resolved, and a failure of either ends the run
    // before anything is compared.
    if (!OpenArchive(archive, args.archive) || !FolderOf(args.archive, args.folder, &folder)) {
        return EXIT_FAILED;
    }
    SyncPlan plan;
    if (!Compare(archive, args, folder, &plan)) return EXIT_FAILED;
    std::string out;
    // JSON carries refused names and errors inside the object. The text form prints them as errors
    // and keeps standard output for the change lines.
    if (args.json) {
        out = DiffJson(plan);
    } else {
        PrintNamed(plan.refused, "refused: ");
        PrintNamed(plan.errors, "");
        for (const SyncChange& change : plan.changes)
            out += EscapeControls(ChangeLine(change)) + '\n';
    }
    // The output is written before the errors are judged, so differences that were found still
    // appear. Errors outrank them: three changes and one error print three lines and end with
    // EXIT_FAILED, not EXIT_PARTIAL.
    if (!WriteStdout(out) || !plan.errors.empty()) return EXIT_FAILED;
    if (!plan.Equal()) return EXIT_PARTIAL;
    // Names that were refused were never compared: the two sides are not known to be equal.
    return plan.refused.empty() ? EXIT_DONE : EXIT_FAILED;
}

// Opens the archive to sync: locked for the edit, or only read for a dry run. A missing
// archive is made, as `add` makes one.
bool OpenForSync(Archive& archive, EditSession& edit, const SyncArgs& args) {
    if (!args.dryRun) return edit.Begin(archive, args.archive, true);
    // For a dry run on a missing archive nothing is opened or created: the Archive object stays as
    // constructed, and the directory is compared with that.
    return !ExistsOnDisk(args.archive) || OpenArchive(archive, args.archive);
}

// Plans with the same Compare as diff, then applies the plan and saves once. A dry run leaves out
// the applying and saving but prints the same kind of lines and counts, taken from the plan.
int RunSync(const SyncArgs& args) {
    Archive archive;
    EditSession edit;  // held until the save is done
    std::string folder;
    if (!OpenForSync(archive, edit, args) || !FolderOf(args.archive, args.folder, &folder)) {
        return EXIT_FAILED;
    }
    // Checked here because Compare would take a path that is not a directory for a second archive.
    if (KindOf(args.directory) != DiskKind::Directory) {
        PrintError(args.directory, "not a directory");
        return EXIT_FAILED;
    }
    SyncPlan plan;
    // Compare takes just the other side from these arguments; the folder it uses is the resolved
    // one passed beside them.
    if (!Compare(archive, {args.archive, args.directory, args.folder, false}, folder, &plan)) {
        return EXIT_FAILED;
    }
    PrintNamed(plan.refused, "refused: ");
    if (!plan.errors.empty()) {
        // What could not be read cannot be told apart from what is missing: change nothing.
        PrintNamed(plan.errors, "");
        PrintError(args.archive, "nothing was changed");
        return EXIT_FAILED;
    }
    // The same options go to the verbose list, the planned counts and Apply, so that preview and
    // run follow the same choices.
    SyncOptions options{args.deleteMissing, args.level};
    std::string lines;
    for (const SyncChange& change : plan.changes) {
        if (args.verbose && SyncMakes(change, options))
            lines += EscapeControls(ChangeLine(change)) + '\n';
    }
    // Respelled entries are kept apart from the changes: they are listed here without the options
    // filter, and diff does not print them.
    for (const SyncChange& change : plan.respelled) {
        if (args.verbose) lines += EscapeControls(ChangeLine(change)) + '\n';
    }
    // Written before Apply, so a standard output that cannot be written stops the run while the
    // archive is untouched.
    if (!WriteStdout(lines)) return EXIT_FAILED;
    // These counts are final for a dry run; a real run replaces them with what Apply counted.
    SyncCounts counts = PlannedCounts(plan, options);
    // Names can be refused while comparing and again while applying; one from either step makes
    // the result EXIT_PARTIAL.
    bool refused = !plan.refused.empty();
    if (!args.dryRun) {
        ProgressBar bar(true);  // the first failure stops the run, and nothing is saved
        FolderSync sync(archive, bar, ParallelTransferSettings());
        bool finished = sync.Apply(plan, options);
        bar.Clear();
        // Leaving here skips SaveArchive, so changes already made to the archive in memory are
        // dropped with the object.
        if (!finished) {
            PrintError(args.archive, sync.LastError() + "; nothing was saved");
            return EXIT_FAILED;
        }
        PrintNamed(sync.Refused(), "refused: ");
        refused = refused || !sync.Refused().empty();
        // An archive that already matches is not written again.
        if (sync.Changed() && !SaveArchive(archive, args.archive)) return EXIT_FAILED;
        counts = sync.Counts();
    }
    // In a real run this comes after the save, so the counts do not announce work that failed to
    // be saved.
    if (!WriteStdout(SyncCountsLine(counts) + "\n")) return EXIT_FAILED;
    return refused ? EXIT_PARTIAL : EXIT_DONE;
}

}  // namespace

// Options are bound to the fields of a shared argument object. The parser fills them after this
// function has returned, so the callback holds a shared pointer that keeps them alive; exitCode is
// held by reference and must outlive the parse.
void RegisterDiff(CLI::App& app, int& exitCode) {
    CLI::App* verb =
        AddVerb(app, "diff",
                "Compares an archive with a directory or another archive: one line "
                "per difference, sorted by path: A only on the right, D only in the "
                "archive, M contents differ (size, then bytes); folders end in '\\'. "
                "Case is ignored in names. Exit 0 equal, 1 different, 2 errors, or names "
                "refused and nothing else different.");
    auto args = std::make_shared<DiffArgs>();
    verb->add_option("--folder", args->folder,
                     "Archive folder to compare (with a second archive: that folder of both)");
    verb->add_flag("--json", args->json, "Print the differences as one JSON object");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("OTHER", args->other, "A directory, or a second .pak archive")->required();
    verb->callback([args, &exitCode] { exitCode = RunDiff(*args); });
}

// Registered like diff: the callback owns the arguments and runs during the parse, leaving its
// result in exitCode.
void RegisterSync(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "sync",
                             "Makes an archive (or one of its folders) hold what a directory "
                             "holds: adds new files and folders, replaces changed files, and with "
                             "--delete removes what the directory does not hold; then saves once. "
                             "A failure part-way saves nothing.");
    auto args = std::make_shared<SyncArgs>();
    verb->add_option("--folder", args->folder,
                     "Archive folder the directory matches (made when missing)");
    verb->add_flag("--delete", args->deleteMissing,
                   "Remove files and folders missing from the directory");
    verb->add_flag("--dry-run", args->dryRun, "Show what would change; change nothing");
    // The range check applies to a typed level; without the option the field keeps its initial
    // value.
    verb->add_option("--level", args->level,
                     "Compression level: -1 the default (6), 0 stored plain, 1 to 9; without it "
                     "a replaced file is stored as its entry was")
        ->check(CLI::Range(-1, 9));
    AddVerboseFlag(verb, args->verbose, "Name every change");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("DIR", args->directory, "The directory")->required();
    verb->callback([args, &exitCode] { exitCode = RunSync(*args); });
}

}  // namespace varnex::cli
