// The mv verb: files and folders into a folder of the same archive, with the editor's refusals.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchiveEdits.h"
#include "archive/ArchivePath.h"
#include "archive/NameRules.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EditSession.h"

namespace varnex::cli {
namespace {

struct MoveArgs {
    std::string archive;
    std::vector<std::string> sources;
    std::string dest;
    bool verbose = false;
};

std::string Join(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + '\\' + std::string(name);
}

std::string LastLevel(const std::string& path) {
    const size_t cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// DEST as the archive's folder path; "/" or "\" (or nothing) is the root. Prints why not.
bool ToTargetFolder(const std::string& file, const Archive& archive, const std::string& typed,
                    std::string* target) {
    std::string bytes;
    if (!ToArchiveName(file, typed, &bytes)) return false;
    *target = NormalizeArchivePath(bytes);
    if (target->empty() || archive.HasFolderAtOrBelow(*target)) return true;
    PrintError(file, typed + (FindFileByPath(archive, *target)
                                  ? ": is a file; DEST must be a folder"
                                  : ": no such folder in the archive (mkdir makes one)"));
    return false;
}

// Moves one typed source into `target`, adding a line to `report`; false (with the reason
// printed) when nothing moved.
bool MovePath(Archive& archive, const std::string& file, const std::string& typed,
              const std::string& target, std::string* report) {
    std::string source;
    if (!ToArchivePath(file, typed, &source)) return false;
    FileEntry* entry = FindFileByPath(archive, source);
    const bool isFolder = archive.HasFolderAtOrBelow(source);
    std::string folder, name;
    SplitArchivePath(source, &folder, &name);
    const char* refusal = nullptr;
    if (!entry && !isFolder) {
        refusal = ": no such file or folder in the archive";
    } else if (entry && isFolder) {
        refusal = ": names both a file and a folder";
    } else if (NamesEqualFolded(folder, target)) {
        refusal = ": is in that folder already";
    }
    if (refusal) {
        PrintError(file, typed + refusal);
        return false;
    }
    const bool moved =
        entry ? MoveFiles(archive, {entry}, target) : MoveFolderTree(archive, source, target);
    if (!moved) {
        PrintError(file, typed + ": " + archive.LastError());
        return false;
    }
    // Named as the archive now spells it: the target's record, the file's own name.
    const FolderEntry* into = target.empty() ? nullptr : archive.FindFolder(target.c_str());
    const std::string newPath =
        entry ? FilePath(*entry)
              : Join(into ? std::string(into->Name()) : target, LastLevel(source));
    *report += "moved " + Display(source) + " -> " + Display(newPath) + "\n";
    return true;
}

int RunMv(const MoveArgs& args) {
    const std::string& file = args.archive;
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, file)) return EXIT_FAILED;
    std::string target;
    if (!ToTargetFolder(file, archive, args.dest, &target)) return EXIT_PARTIAL;
    bool failed = false;
    std::string report;
    // One source after the other, as mv does: a refused one leaves the others to move.
    for (const std::string& typed : args.sources) {
        if (!MovePath(archive, file, typed, target, &report)) failed = true;
    }
    if (report.empty()) return EXIT_PARTIAL;
    if (!SaveArchive(archive, file)) return EXIT_FAILED;
    if (args.verbose && !WriteStdout(report)) return EXIT_FAILED;
    return failed ? EXIT_PARTIAL : EXIT_DONE;
}

}  // namespace

void RegisterMv(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "mv",
                             "Moves files and folders (with everything below them) into the "
                             "folder DEST of the same archive, keeping their names. Then saves.");
    auto args = std::make_shared<MoveArgs>();
    AddVerboseFlag(verb, args->verbose, "Name every file and folder moved and its new path");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("SRC", args->sources, "Paths of files or folders inside the archive")
        ->required();
    // CLI11 hands every word to SRC; the last one is split off as DEST when the verb runs.
    verb->add_option("DEST", args->dest,
                     "The folder they go into: always the last path ('/' for the root)");
    verb->callback([args, &exitCode] {
        if (args->dest.empty() && args->sources.size() >= 2) {
            args->dest = args->sources.back();
            args->sources.pop_back();
        }
        if (args->dest.empty()) {
            PrintError(args->archive, "DEST is required: mv ARCHIVE SRC... DEST");
            exitCode = EXIT_FAILED;
            return;
        }
        exitCode = RunMv(*args);
    });
}

}  // namespace varnex::cli
