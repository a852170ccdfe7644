// varnex-cli mkdir, rm and rename: edits by archive path, each followed by a save.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/FolderTree.h"
#include "cli/Commands.h"
#include "cli/Common.h"
#include "cli/EditSession.h"

namespace varnex::cli {
namespace {

int RunMkdir(const std::string& path, const std::string& typed) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    std::string folder;
    if (!ToArchivePath(path, typed, &folder) || !CheckNewName(path, folder)) return EXIT_FAILED;
    if (archive.FindFolder(folder.c_str())) return EXIT_DONE;
    if (FindFileByPath(archive, folder)) {
        PrintError(path, typed + ": a file of that path exists already");
        return EXIT_PARTIAL;
    }
    if (!archive.InsertFolder(folder.c_str())) {
        PrintError(path, "no memory for the folder");
        return EXIT_FAILED;
    }
    return SaveArchive(archive, path) ? EXIT_DONE : EXIT_FAILED;
}

// Removes one typed path; false (with the reason printed) when nothing was removed.
bool RemovePath(Archive& archive, const std::string& path, const std::string& typed,
                bool recursive) {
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
    for (; file; file = FindFileByPath(archive, target)) archive.RemoveFile(file);
    if (recursive) RemoveFolders(archive, tree);
    return true;
}

int RunRm(const std::string& path, bool recursive, const std::vector<std::string>& items) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    bool changed = false;
    bool failed = false;
    for (const std::string& typed : items) {
        if (RemovePath(archive, path, typed, recursive)) {
            changed = true;
        } else {
            failed = true;
        }
    }
    if (changed && !SaveArchive(archive, path)) return EXIT_FAILED;
    return failed ? EXIT_PARTIAL : EXIT_DONE;
}

// The new name must be one component: it replaces the last component of OLD.
bool ToNewName(const std::string& path, const std::string& typed, std::string* name) {
    if (!Utf8ToCp1252(typed, name)) {
        PrintError(path, typed + ": the name has no Windows-1252 form");
        return false;
    }
    if (name->empty() || name->find_first_of("\\/") != std::string::npos) {
        PrintError(path, "'" + typed + "': NEW must be one name, without '\\' or '/'");
        return false;
    }
    return true;
}

// True when `target` already names a file, or a folder not in `tree`.
bool PathTaken(const Archive& archive, const std::string& target, const FileEntry* self,
               const std::vector<FolderEntry*>& tree) {
    const FileEntry* file = FindFileByPath(archive, target);
    if (file && file != self) return true;
    for (FolderEntry* folder : FoldersAtOrBelow(archive, target)) {
        if (std::find(tree.begin(), tree.end(), folder) == tree.end()) return true;
    }
    return false;
}

// Gives the folder and every folder below it the new prefix, as the folder tree's rename does.
// Only the renamed component changes: each record keeps its own spelling of the levels above.
bool RenameFolderTree(const std::string& path, const std::vector<FolderEntry*>& tree,
                      const std::string& oldPath, const std::string& oldName,
                      const std::string& newName) {
    size_t parentLength = oldPath.size() - oldName.size();
    std::vector<std::string> names;
    for (const FolderEntry* folder : tree) {
        std::string_view name(folder->name, folder->nameLength);
        names.push_back(std::string(name.substr(0, parentLength)) + newName +
                        std::string(name.substr(oldPath.size())));
        // Checked before anything changes, so a refused rename leaves every folder as it was.
        if (!CheckNewName(path, names.back())) return false;
    }
    for (size_t i = 0; i < tree.size(); ++i) tree[i]->SetName(names[i].c_str());
    return true;
}

int RunRename(const std::string& path, const std::string& typedOld, const std::string& typedNew) {
    Archive archive;
    EditSession edit;  // held until the save is done
    if (!edit.Begin(archive, path)) return EXIT_FAILED;
    std::string oldPath, newName;
    if (!ToArchivePath(path, typedOld, &oldPath) || !ToNewName(path, typedNew, &newName)) {
        return EXIT_FAILED;
    }
    std::string folder, oldName;
    SplitArchivePath(oldPath, &folder, &oldName);
    std::string newPath = folder.empty() ? newName : folder + '\\' + newName;
    FileEntry* file = FindFileByPath(archive, oldPath);
    std::vector<FolderEntry*> tree = FoldersAtOrBelow(archive, oldPath);
    const char* refusal = nullptr;
    if (!file && tree.empty()) {
        refusal = ": no such file or folder in the archive";
    } else if (file && !tree.empty()) {
        refusal = ": names both a file and a folder";
    } else if (PathTaken(archive, newPath, file, tree)) {
        refusal = ": the new name exists already";
    }
    if (refusal) {
        PrintError(path, typedOld + refusal);
        return EXIT_PARTIAL;
    }
    if (file) {
        if (!CheckNewName(path, newPath)) return EXIT_PARTIAL;
        file->SetName(newName.c_str());
    } else if (!RenameFolderTree(path, tree, oldPath, oldName, newName)) {
        return EXIT_PARTIAL;
    }
    return SaveArchive(archive, path) ? EXIT_DONE : EXIT_FAILED;
}

}  // namespace

void RegisterMkdir(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "mkdir",
                             "Adds a folder (a path such as maps/textures) and saves; a folder "
                             "that exists already is left as it is.");
    auto path = std::make_shared<std::string>();
    auto folder = std::make_shared<std::string>();
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->add_option("FOLDER", *folder, "Folder path inside the archive")->required();
    verb->callback([path, folder, &exitCode] { exitCode = RunMkdir(*path, *folder); });
}

void RegisterRm(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "rm",
                             "Removes files; with -r also folders with every folder below them "
                             "and their files. Then saves.");
    auto path = std::make_shared<std::string>();
    auto recursive = std::make_shared<bool>(false);
    auto items = std::make_shared<std::vector<std::string>>();
    verb->add_flag("-r,--recursive", *recursive, "Remove folders and everything below them");
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->add_option("PATH", *items, "Paths inside the archive ('\\' or '/')")->required();
    verb->callback(
        [path, recursive, items, &exitCode] { exitCode = RunRm(*path, *recursive, *items); });
}

void RegisterRename(CLI::App& app, int& exitCode) {
    CLI::App* verb = AddVerb(app, "rename",
                             "Renames a file or a folder: NEW replaces the last component of "
                             "OLD; folders below a renamed folder follow it. Then saves.");
    auto path = std::make_shared<std::string>();
    auto oldPath = std::make_shared<std::string>();
    auto newName = std::make_shared<std::string>();
    verb->add_option("ARCHIVE", *path, "The .pak archive")->required();
    verb->add_option("OLD", *oldPath, "Path of a file or folder inside the archive")->required();
    verb->add_option("NEW", *newName, "Its new name (one component)")->required();
    verb->callback(
        [path, oldPath, newName, &exitCode] { exitCode = RunRename(*path, *oldPath, *newName); });
}

}  // namespace varnex::cli
