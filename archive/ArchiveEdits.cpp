/*
 * Carries out removals, renames and moves of many records as single undo steps, working only
 * through Archive's public operations. A tree is a set of folder records whose names hold whole
 * paths, so moving one means rewriting the front of each name, while the files follow because they
 * point at their folder record. Renames and moves first collect the records and build or check
 * every new name against what stays behind, and only then open an EditStep and change the lists.
 * MoveFiles and MoveFolderTree explain a refusal through LastError, whereas RenameFolderTree
 * returns the reason as text.
 */
#include "archive/ArchiveEdits.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/FolderTree.h"
#include "archive/NameRules.h"

namespace varnex {
namespace {

std::string_view NameOf(const FolderEntry* folder) {
    return folder->Name();
}

// The result is a view into `path`, so it lives only as long as the caller's bytes.
std::string_view LastLevel(std::string_view path) {
    size_t cut = path.rfind('\\');
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// An empty folder means the root and adds no separator: "" and "a.txt" give "a.txt", not "\a.txt".
std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty()) path.push_back('\\');
    return path.append(name);
}

// A path as messages show it.
std::string Quoted(std::string_view path) {
    return path.empty() ? std::string("[Root]") : "'" + Cp1252ToUtf8(path) + "'";
}

// The names the records of `moving` (all at or below a path of `pathLength` bytes) take when
// that path becomes its first `keep` bytes, in each record's own spelling, then `middle`; false
// (LastError naming the first) when one would be too long.
bool NewNames(Archive& archive, const std::vector<FolderEntry*>& moving, size_t pathLength,
              size_t keep, std::string_view middle, std::vector<std::string>* names) {
    names->reserve(moving.size());
    for (const FolderEntry* folder : moving) {
        std::string_view name = NameOf(folder);
        // With path "a\b" (pathLength 3), keep 2 and middle "c", a record "A\b\x" becomes "A\" +
        // "c" + "\x" = "A\c\x". This needs keep <= pathLength <= the name's length, which holds
        // because each record lies at or below the path.
        names->push_back(std::string(name.substr(0, keep)) + std::string(middle) +
                         std::string(name.substr(pathLength)));
        if (names->back().size() > MAX_NAME_LENGTH)
            return archive.Fail(Quoted(names->back()) + " would be longer than 255 bytes");
    }
    return true;
}

// Checks nothing itself: the callers have run NewNames and the clash tests before, and names[i]
// belongs to moving[i].
void RenameAll(Archive& archive, const std::vector<FolderEntry*>& moving,
               const std::vector<std::string>& names, std::string stepName) {
    EditStep step(archive, std::move(stepName));
    for (size_t i = 0; i < moving.size(); ++i) archive.RenameFolder(moving[i], names[i].c_str());
}

}  // namespace

size_t RemoveFiles(Archive& archive, const std::vector<FileEntry*>& files) {
    // The step's name is made from files[0], so an empty list must leave before it.
    if (files.empty()) return 0;
    EditStep step(archive, StepName("Delete", files.size(), files[0]->CName(), "Files"));
    size_t before = archive.FileCount();
    for (FileEntry* file : files) archive.RemoveFile(file);
    return before - archive.FileCount();
}

size_t RemoveFolders(Archive& archive, const std::vector<FolderEntry*>& folders) {
    if (folders.empty()) return 0;
    EditStep step(archive,
                  StepName("Delete Folder", folders.size(), folders[0]->CName(), "Folders"));
    // RemoveFolder returns the folder count, so the number of files gone is taken from the file
    // count before and after.
    size_t before = archive.FileCount();
    for (FolderEntry* folder : folders) archive.RemoveFolder(folder);
    return before - archive.FileCount();
}

size_t RemoveFolderTree(Archive& archive, std::string_view path) {
    // Opened before RemoveFolders opens its own step, so that the whole removal is one step named
    // after the level, even an implied one.
    EditStep step(archive, "Delete Folder", LastLevel(path));
    return RemoveFolders(archive, FoldersAtOrBelow(archive, path));
}

const char* RenameFolderTree(Archive& archive, std::string_view path, std::string_view newName) {
    std::vector<FolderEntry*> moving = FoldersAtOrBelow(archive, path);
    if (moving.empty()) return "no such folder";
    // Every level named here is made now, so each must be a name Windows can hold.
    if (const char* reason = CheckNewFolderPath(newName)) return reason;
    std::string level(newName);
    std::replace(level.begin(), level.end(), '/', '\\');
    size_t separator = path.rfind('\\');
    // Includes the separator: for "a\b" it is 2, keeping "a\"; for a top-level "a" it is 0.
    size_t parentLength = separator == std::string_view::npos ? 0 : separator + 1;
    std::string newPath = std::string(path.substr(0, parentLength)) + level;
    // Every new name is made and checked before anything changes.
    std::vector<std::string> names;
    if (!NewNames(archive, moving, path.size(), parentLength, level, &names)) {
        return newPath.size() > MAX_NAME_LENGTH
                   ? "a folder's whole path may not be longer than 255 bytes"
                   : "a folder below would get a whole path longer than 255 bytes";
    }

    // Only what stays behind can clash: the moved folders and their files move together.
    std::unordered_set<const FolderEntry*> moved(moving.begin(), moving.end());
    for (const FolderEntry* folder : archive.Folders()) {
        // Asks whether a folder staying behind is at or below the new path. Skipping the moved
        // records lets a rename that changes only the case pass.
        if (!moved.count(folder) && IsFolderOrBelow(NameOf(folder), newPath)) {
            return "a folder of that name exists";
        }
    }
    std::string filePath;
    for (const FileEntry* file : archive.Files()) {
        if (file->Folder() && moved.count(file->Folder())) continue;
        filePath.clear();
        if (file->Folder()) filePath.append(NameOf(file->Folder())).push_back('\\');
        filePath.append(file->Name());
        // The arguments are the other way round here: a file blocks the rename when it stands at
        // the new path or at a level above it, since "x\y" cannot be a folder while "x" is a file.
        if (IsFolderOrBelow(newPath, filePath)) return "a file of that name exists";
    }
    RenameAll(archive, moving, names, StepName("Rename Folder", 1, LastLevel(path), ""));
    return nullptr;
}

bool MoveFiles(Archive& archive, const std::vector<FileEntry*>& files,
               std::string_view targetPath) {
    std::string target = NormalizeArchivePath(targetPath);
    FolderEntry* folder = target.empty() ? nullptr : archive.FindFolder(target.c_str());
    // The target is shown as a level of deeper folders but has no record yet, so `folder` is null
    // although the root is not meant.
    bool implied = folder == nullptr && !target.empty();
    if (implied && !archive.HasFolderAtOrBelow(target))
        return archive.Fail("no folder " + Quoted(target));

    // Holds views of the records' own names, which stay valid because nothing is renamed in the
    // loop. Names differing only in case count as the same.
    std::unordered_set<std::string_view, FoldedHash, FoldedEqual> arriving;
    std::vector<FileEntry*> moving;
    for (FileEntry* file : files) {
        // Without the `implied` test, files in the root would match the null folder and be taken
        // as already there.
        if (!file || (!implied && file->Folder() == folder)) continue;  // there already
        std::string_view name(file->Name());
        std::string path = Join(target, name);
        if (!arriving.insert(name).second)
            return archive.Fail("two files named " + Quoted(name) + " would meet in " +
                                Quoted(target));
        if (archive.HasFileOnLevels(path))
            return archive.Fail("the file " + Quoted(path) + " exists already");
        if (archive.HasFolderAtOrBelow(path))
            return archive.Fail("the folder " + Quoted(path) + " exists already");
        moving.push_back(file);
    }
    // Leaves before the step and before InsertFolder, so that a move with nothing to do makes no
    // record for an implied target.
    if (moving.empty()) return true;
    EditStep step(archive, StepName("Move", moving.size(), moving[0]->CName(), "Files"));
    // Made inside the step, so that one undo takes back the new record together with the moves.
    if (implied && !(folder = archive.InsertFolder(target.c_str()))) return false;
    for (FileEntry* file : moving) archive.MoveFile(file, folder);
    return true;
}

bool MoveFolderTree(Archive& archive, std::string_view pathIn, std::string_view targetIn) {
    std::string path = NormalizeArchivePath(pathIn);
    std::string target = NormalizeArchivePath(targetIn);
    // An empty path is the root, which cannot be moved; it yields no records and is refused below.
    std::vector<FolderEntry*> moving =
        path.empty() ? std::vector<FolderEntry*>() : FoldersAtOrBelow(archive, path);
    if (moving.empty()) return archive.Fail("no folder " + Quoted(path));
    if (!target.empty() && !archive.HasFolderAtOrBelow(target))
        return archive.Fail("no folder " + Quoted(target));
    if (IsFolderOrBelow(target, path))
        return archive.Fail(Quoted(path) + " cannot move into itself or a folder below it");
    std::string_view level = LastLevel(path);
    // Takes off the last level and, if there is a parent, its separator: "a\bc" gives 4 - 2 - 1 =
    // 1, so "a"; "bc" gives 2 - 2 - 0 = 0, the root.
    std::string_view parent(path.data(), path.size() - level.size() - (level.size() < path.size()));
    // Must come before the clash tests, which would find the folder itself at `newPath` and
    // refuse.
    if (NamesEqualFolded(parent, target)) return true;  // where it is already
    std::string newPath = Join(target, level);
    if (archive.HasFolderAtOrBelow(newPath))
        return archive.Fail("the folder " + Quoted(newPath) + " exists already");
    if (archive.HasFileOnLevels(newPath))
        return archive.Fail("the file " + Quoted(newPath) + " exists already");
    std::vector<std::string> names;
    // Keeps nothing of the old front: moving "a\b" into "c" turns "a\b\x" into "c\b" + "\x". On
    // failure NewNames has already set LastError.
    if (!NewNames(archive, moving, path.size(), 0, newPath, &names)) return false;
    RenameAll(archive, moving, names, StepName("Move Folder", 1, level, ""));
    return true;
}

}  // namespace varnex
