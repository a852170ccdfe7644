// varnex-cli mkdir, rm and rename: edits by archive path, each followed by a save.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EditSession.h"

namespace varnex::cli {
namespace {

// The command line of one editing verb.
struct EditArgs {
    std::string archive;
    std::string first;   // mkdir's FOLDER, rename's OLD
    std::string second;  // rename's NEW
    std::vector<std::string> items;
    bool recursive = false;
    bool verbose = false;
};

// The archive is saved; prints what `-v` asked to be told, if anything.
int Saved(bool verbose, const std::string& report) {
    return !verbose || WriteStdout(report) ? EXIT_DONE : EXIT_FAILED;
}

int RunMkdir(const std::string& path, const std::string& typed, bool verbose) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    std::string folder;
    if (!ToArchivePath(path, typed, &folder)) return EXIT_PARTIAL;
    if (archive.FindFolder(folder.c_str())) return EXIT_DONE;
    if (!CheckNewFolder(path, archive, folder)) return EXIT_PARTIAL;
    if (!archive.InsertFolder(folder.c_str())) {
        PrintError(path, Display(folder) + ": no memory for the folder");
        return EXIT_FAILED;
    }
    if (!SaveArchive(archive, path)) return EXIT_FAILED;
    return Saved(verbose, "made " + Display(folder) + "\n");
}

// Adds a "removed" line for each file in `tree` and for each folder of it.
void ReportTree(const Archive& archive, const std::vector<FolderEntry*>& tree,
                std::string* report) {
    std::unordered_set<const FolderEntry*> inTree(tree.begin(), tree.end());
    for (const FileEntry* file : archive.Files()) {
        if (inTree.count(file->Folder())) {
            *report += "removed " + Display(FilePath(*file)) + "\n";
        }
    }
    for (const FolderEntry* folder : tree) {
        *report += "removed " + Display(folder->Name()) + "\n";
    }
}

// Removes one typed path, adding what went to `report`; false (with the reason printed) when
// nothing was removed.
bool RemovePath(Archive& archive, const std::string& path, const std::string& typed, bool recursive,
                std::string* report) {
    std::string target;
    if (!ToArchivePath(path, typed, &target)) return false;
    std::vector<FolderEntry*> tree = FoldersAtOrBelow(archive, target);
    FileEntry* file = FindFileByPath(archive, target);
    if (!file && (tree.empty() || !recursive)) {
        PrintError(path, typed + (tree.empty() ? ": no such file or folder in the archive"
                                               : ": is a folder (use -r)"));
        return false;
    }
    // Every file of that path goes, in case the archive holds it twice.
    for (; file; file = FindFileByPath(archive, target)) {
        *report += "removed " + Display(FilePath(*file)) + "\n";
        archive.RemoveFile(file);
    }
    if (recursive) {
        ReportTree(archive, tree, report);
        RemoveFolders(archive, tree);
    }
    return true;
}

int RunRm(const std::string& path, bool recursive, bool verbose,
          const std::vector<std::string>& items) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    bool failed = false;
    std::string report;
    for (const std::string& typed : items) {
        if (!RemovePath(archive, path, typed, recursive, &report)) failed = true;
    }
    // Every removal adds a line: an empty report means nothing changed.
    if (report.empty()) return EXIT_PARTIAL;
    if (!SaveArchive(archive, path)) return EXIT_FAILED;
    int code = Saved(verbose, report);
    return code == EXIT_DONE && failed ? EXIT_PARTIAL : code;
}

// The new name must be one component: it replaces the last component of OLD.
bool ToNewName(const std::string& path, const std::string& typed, std::string* name) {
    if (!ToArchiveName(path, typed, name)) return false;
    if (name->find_first_of("\\/") != std::string::npos) {
        PrintError(path, "'" + typed + "': NEW must be one name, without '\\' or '/'");
        return false;
    }
    return NameAccepted(path, *name, CheckNewName(*name));
}

// True when `target` already names a file other than `self`. An entry of the other kind is a
// clash, which the name rules name.
bool FileTaken(const Archive& archive, const std::string& target, const FileEntry* self) {
    const FileEntry* file = FindFileByPath(archive, target);
    return file && file != self;
}

bool RenameFile(const std::string& path, Archive& archive, FileEntry* file,
                const std::string& newName) {
    if (!NameAccepted(path, newName, CheckFileFolderClash(archive, file->Folder(), newName))) {
        return false;
    }
    return archive.RenameFile(file, newName.c_str());
}

int RunRename(const std::string& path, const std::string& typedOld, const std::string& typedNew,
              bool verbose) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    std::string oldPath, newName;
    if (!ToArchivePath(path, typedOld, &oldPath) || !ToNewName(path, typedNew, &newName)) {
        return EXIT_PARTIAL;
    }
    std::string folder, oldName;
    SplitArchivePath(oldPath, &folder, &oldName);
    std::string newPath = folder.empty() ? newName : folder + '\\' + newName;
    FileEntry* file = FindFileByPath(archive, oldPath);
    bool isFolder = archive.HasFolderAtOrBelow(oldPath);
    const char* refusal = nullptr;
    if (!file && !isFolder) {
        refusal = ": no such file or folder in the archive";
    } else if (file && isFolder) {
        refusal = ": names both a file and a folder";
    } else if (file && FileTaken(archive, newPath, file)) {
        refusal = ": the new name exists already";
    }
    if (refusal) {
        PrintError(path, typedOld + refusal);
        return EXIT_PARTIAL;
    }
    // The folder tree's own rename: every folder below follows, and clashes are refused.
    bool renamed = file ? RenameFile(path, archive, file, newName)
                        : NameAccepted(path, newPath, RenameFolderTree(archive, oldPath, newName));
    if (!renamed) return EXIT_PARTIAL;
    if (!SaveArchive(archive, path)) return EXIT_FAILED;
    return Saved(verbose, "renamed " + Display(oldPath) + " -> " + Display(newPath) + "\n");
}

}  // namespace

void RegisterMkdir(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "mkdir",
                             "Adds a folder (a path such as maps/textures) and saves; a folder "
                             "that exists already is left as it is.");
    auto args = std::make_shared<EditArgs>();
    AddVerboseFlag(verb, args->verbose, "Name the folder made");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("FOLDER", args->first, "Folder path inside the archive")->required();
    verb->callback(
        [args, &exitCode] { exitCode = RunMkdir(args->archive, args->first, args->verbose); });
}

void RegisterRm(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "rm",
                             "Removes files; with -r also folders with every folder below them "
                             "and their files. Then saves.");
    auto args = std::make_shared<EditArgs>();
    verb->add_flag("-r,--recursive", args->recursive, "Remove folders and everything below them");
    AddVerboseFlag(verb, args->verbose, "Name every file and folder removed");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("PATH", args->items, "Paths inside the archive ('\\' or '/')")->required();
    verb->callback([args, &exitCode] {
        exitCode = RunRm(args->archive, args->recursive, args->verbose, args->items);
    });
}

void RegisterRename(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "rename",
                             "Renames a file or a folder: NEW replaces the last component of "
                             "OLD; folders below a renamed folder follow it. Then saves.");
    auto args = std::make_shared<EditArgs>();
    AddVerboseFlag(verb, args->verbose, "Name the entry renamed and its new path");
    verb->add_option("ARCHIVE", args->archive, "The .pak archive")->required();
    verb->add_option("OLD", args->first, "Path of a file or folder inside the archive")->required();
    verb->add_option("NEW", args->second, "Its new name (one component)")->required();
    verb->callback([args, &exitCode] {
        exitCode = RunRename(args->archive, args->first, args->second, args->verbose);
    });
}

}  // namespace varnex::cli
