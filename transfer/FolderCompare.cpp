/*
 * Works out what would have to change for one archive folder to match a disk directory or the same
 * folder of another archive, and writes that to a SyncPlan without touching either side. An
 * ArchiveSide indexes the folder by case-folded path, and the other side is then walked against
 * it, marking each match as seen. Pairs of equal size are not judged at once but queued as
 * CompareJobs, whose contents RunJobs compares on a JobPipeline. AddDeleted turns what is still
 * unseen into Deleted changes, so it must run after the matching. SortChanges comes last because
 * the hash maps give no order of their own.
 */
#include "transfer/FolderCompare.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

#include "archive/Codepage.h"
#include "archive/EntryStream.h"
#include "archive/FolderTree.h"
#include "archive/NameRules.h"
#include "transfer/ContentCompare.h"
#include "transfer/DiskNames.h"
#include "transfer/ImportEngine.h"
#include "transfer/JobPipeline.h"

namespace varnex {
namespace {

// The reason given to a disk entry that lost its name to another one in TakenNames.
const char* const kCaseTwin = "another name in this directory differs from it only in case";

// An empty folder adds no separator: "" and "a.txt" give "a.txt", while "maps" and "a.txt" give
// "maps\a.txt". Paths below the compared folder rely on this, since they begin without a
// separator.
std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty()) path.push_back('\\');
    return path.append(name);
}

// True when a level of the '\'-separated path begins with '.'.
bool HasDotLevel(std::string_view path) {
    for (size_t at = 0; at < path.size(); ++at) {
        // A dot counts only at the start of a level: "a\.git\b" matches at index 2, "a.b\c" does
        // not match.
        if (path[at] == '.' && (at == 0 || path[at - 1] == '\\')) return true;
    }
    return false;
}

SyncChange Change(ChangeKind kind, bool folder, std::string path, std::string diskPath = {},
                  uint64_t size = 0, FileEntry* entry = nullptr) {
    return {kind, folder, std::move(path), std::move(diskPath), size, entry, {}};
}

// A folder of the archive side; one whose `seen` is still false after the matching is reported as
// Deleted.
struct SideFolder {
    std::string path;  // below the compared folder, as the first record through it spells it
    bool seen = false;
};

struct SideFile {
    FileEntry* entry = nullptr;
    std::string path;
    bool seen = false;
};

// One archive folder with everything below it, keyed by path below it with case folded. Levels
// without a record of their own are folders too: the tree shows them.
class ArchiveSide {
  public:
    // With `skipDots`, entries with a level beginning with '.' are left out. A directory walk
    // passes such names over on disk, so without this the archive's own would look deleted.
    ArchiveSide(const Archive& archive, std::string_view folder, bool skipDots) {
        std::unordered_map<const FolderEntry*, std::string> below;
        for (const FolderEntry* record : archive.Folders()) {
            std::string_view name(record->Name());
            if (!folder.empty() && !IsFolderOrBelow(name, folder)) continue;
            // Cuts the compared folder and its separator off: with "maps", the record "maps\e1"
            // gives "e1". For the record "maps" itself the start would be 5 in a name of 4
            // characters, where substr throws; the min makes it 4 and the result empty.
            std::string rel(
                name.substr(folder.empty() ? 0 : std::min(name.size(), folder.size() + 1)));
            if (skipDots && HasDotLevel(rel)) continue;
            // Adds the levels above the record first: "a\b\c" adds "a" and "a\b" here, and the
            // whole path follows below.
            for (size_t cut = rel.find('\\'); cut != std::string::npos;
                 cut = rel.find('\\', cut + 1))
                AddFolder(rel.substr(0, cut));
            if (!rel.empty()) AddFolder(rel);
            // Comes last because it moves `rel` away. The compared folder's own record is kept
            // too, with an empty path, so that the files directly in it are found below.
            below.emplace(record, std::move(rel));
        }
        for (const FileEntry* file : archive.Files()) {
            std::string_view name(file->Name());
            if (skipDots && name.starts_with('.')) continue;
            std::string path;
            if (file->Folder()) {
                auto it = below.find(file->Folder());
                // The file's folder lies outside the compared one or was left out for a dot level.
                if (it == below.end()) continue;
                path = Join(it->second, name);
            } else if (folder.empty()) {
                // A file without a folder stands at the archive's root, so it belongs only when
                // the root is compared.
                path = name;
            } else {
                continue;
            }
            // The key is made before `path` is moved into the value. Of files whose paths fold to
            // one key, the first in archive order is kept.
            std::string key = FoldName(path);
            files.try_emplace(std::move(key),
                              SideFile{const_cast<FileEntry*>(file), std::move(path)});
        }
    }

    std::unordered_map<std::string, SideFolder> folders;
    std::unordered_map<std::string, SideFile> files;

  private:
    // try_emplace leaves an existing record alone, so the first spelling of a level stays.
    void AddFolder(const std::string& rel) { folders.try_emplace(FoldName(rel), SideFolder{rel}); }
};

// `path` of the other archive with its folder spelled as this side spells it, where it has it.
std::string Respelled(const ArchiveSide& side, const std::string& path) {
    // With "maps" on this side, "Maps\new.txt" becomes "maps\new.txt": the last level keeps the
    // other archive's spelling. A path of one level has no folder to respell.
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return path;
    auto it = side.folders.find(FoldName(std::string_view(path).substr(0, cut)));
    return it == side.folders.end() ? path : it->second.path + path.substr(cut);
}

// A pair of files of one name whose contents are to be compared.
struct CompareJob {
    // Made only when both sizes agree, so `size` holds for either side. `diskPath` is empty when
    // `other` is set, which RunJobs uses to choose the path an error is listed under.
    FileEntry* entry;
    const FileEntry* other;  // the other archive's entry, or none against a directory
    std::string diskPath;
    std::string path;
    uint64_t size;
};

// What only the archive holds, as Deleted changes.
void AddDeleted(ArchiveSide& side, SyncPlan* plan) {
    // Everything below a missing folder gets a line of its own as well, not just the topmost
    // folder.
    for (auto& [key, folder] : side.folders) {
        if (!folder.seen) plan->changes.push_back(Change(ChangeKind::Deleted, true, folder.path));
    }
    for (auto& [key, file] : side.files) {
        if (file.seen) continue;
        plan->changes.push_back(Change(ChangeKind::Deleted, false, file.path, {},
                                       file.entry->OriginalSize(), file.entry));
    }
}

// Sorts by path level by level, case ignored: a separator sorts before any character, and a
// folder's own line comes right after a file of its name and before what lies below it.
void SortChanges(std::vector<SyncChange>* changes) {
    // A folder "maps" gets the key "maps\x01", a file "maps" the key "maps", and "maps\a" the key
    // "maps\x01a". The order is thus the file, the folder, its contents, and only then "maps.txt",
    // since '.' sorts after \x01. The index in each pair keeps changes with equal keys in the
    // order they were added.
    std::vector<std::pair<std::string, size_t>> keys;
    keys.reserve(changes->size());
    for (size_t i = 0; i < changes->size(); ++i) {
        const SyncChange& change = (*changes)[i];
        std::string key = FoldName(change.path);
        std::replace(key.begin(), key.end(), '\\', '\x01');
        if (change.folder) key.push_back('\x01');
        keys.emplace_back(std::move(key), i);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<SyncChange> sorted;
    sorted.reserve(changes->size());
    // Each index occurs once in `keys`, so no change is moved from twice.
    for (const auto& key : keys) sorted.push_back(std::move((*changes)[key.second]));
    changes->swap(sorted);
}

// Walks a disk directory against an archive side, noting changes and the pairs to compare.
class DirectoryWalk {
  public:
    DirectoryWalk(ArchiveSide& side, std::string_view base, TransferObserver& observer,
                  SyncPlan* plan, std::vector<CompareJob>* jobs)
        : side_(side), base_(base), observer_(observer), plan_(plan), jobs_(jobs) {}

    // Handles one listed directory and recurses through Directory. `rel` is its path below the
    // compared folder, spelled as the archive spells it where the archive has it.
    void Walk(const std::string& dir, const std::string& rel,
              const std::vector<DiskEntry>& entries) {
        std::vector<std::string> names(entries.size());
        std::vector<size_t> taken = TakenNames(rel, entries, &names);
        for (size_t i = 0; i < entries.size(); ++i) {
            const DiskEntry& entry = entries[i];
            std::string child = JoinDiskPath(dir, entry.name);
            // Errors and skips are tested before `taken`, because TakenNames leaves NO_NAME for
            // those entries too, and they would otherwise be refused for having no Windows-1252
            // form.
            if (!entry.error.empty()) {
                plan_->errors.push_back({child, entry.error});
            } else if (entry.skip != DiskSkip::None) {
                ++plan_->passedOver;
                observer_.PassedOver(child, SkipText(entry.skip));
            } else if (taken[i] == NO_NAME) {
                plan_->refused.push_back({child, ERROR_NO_CP1252});
            } else if (taken[i] != i) {
                plan_->refused.push_back({child, kCaseTwin});
            } else if (entry.kind == DiskKind::Directory) {
                Directory(child, Join(rel, names[i]), names[i]);
            } else {
                File(child, Join(rel, names[i]), names[i], entry.size);
            }
        }
    }

    // For each listed entry, the one that takes its name (case ignored): of names that differ
    // only in case, the one the archive spells so, else the first listed; NO_NAME for a name
    // without a Windows-1252 form. Fills `names` with the Windows-1252 names.
    std::vector<size_t> TakenNames(const std::string& rel, const std::vector<DiskEntry>& entries,
                                   std::vector<std::string>* names) const {
        // Two passes are needed because a later entry can still take a name over. With
        // "README.TXT" at 0, "readme.txt" at 1 and the archive holding "readme.txt", entry 0
        // claims the name and entry 1 takes it, so `taken` is {1, 1} and Walk refuses entry 0. If
        // the archive spells it neither way, entry 0 keeps it.
        std::vector<size_t> taken(entries.size(), NO_NAME);
        std::unordered_map<std::string, size_t> byName;
        for (size_t i = 0; i < entries.size(); ++i) {
            const DiskEntry& entry = entries[i];
            // An empty name is the mark by which the second pass leaves an entry at NO_NAME, so
            // the name is cleared on every way out here.
            if (!entry.error.empty() || entry.skip != DiskSkip::None ||
                !Utf8ToCp1252(entry.name, &(*names)[i])) {
                (*names)[i].clear();
                continue;
            }
            auto [it, first] = byName.try_emplace(FoldName((*names)[i]), i);
            if (!first && SpelledSo(Join(rel, (*names)[i]), entry.kind)) it->second = i;
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!(*names)[i].empty()) taken[i] = byName[FoldName((*names)[i])];
        }
        return taken;
    }

    // True when the archive holds a file (or a folder) spelled exactly `path`.
    bool SpelledSo(const std::string& path, DiskKind kind) const {
        // The folded key finds the record, then the stored spelling is compared exactly. This
        // works below a folder spelled differently on disk because Walk passes on the archive's
        // spelling of the parent.
        std::string key = FoldName(path);
        if (kind == DiskKind::Directory) {
            auto it = side_.folders.find(key);
            return it != side_.folders.end() && it->second.path == path;
        }
        auto it = side_.files.find(key);
        return it != side_.files.end() && it->second.path == path;
    }

    void Directory(const std::string& dir, const std::string& rel, const std::string& name) {
        auto it = side_.folders.find(FoldName(rel));
        const char* refused = nullptr;
        // Name rules are applied only to a folder that would be new. The path rule needs the full
        // archive path, hence `base_` in front of `rel`.
        if (it == side_.folders.end()) {
            refused = CheckImportName(name, false);
            if (!refused) refused = CheckFolderPath(Join(base_, rel));
        }
        if (refused) {
            plan_->refused.push_back({dir, refused});
            return;
        }
        std::vector<DiskEntry> entries;
        std::string error;
        if (!ListDirectory(dir, &entries, &error)) {
            plan_->errors.push_back({dir, error});
            if (it != side_.folders.end()) it->second.seen = true;
            return;
        }
        if (it != side_.folders.end()) {
            it->second.seen = true;
            // The spelling difference is noted here once, and the walk goes on under the archive's
            // spelling, so entries below do not repeat it.
            Respell(true, it->second.path, name, nullptr);
            Walk(dir, it->second.path, entries);
            return;
        }
        // A new folder is listed even when it is empty, and what lies in it is then walked as new
        // under the disk's spelling.
        plan_->changes.push_back(Change(ChangeKind::Added, true, rel, dir));
        Walk(dir, rel, entries);
    }

    void File(const std::string& path, const std::string& rel, const std::string& name,
              uint64_t size) {
        // A match is marked seen whatever the comparison finds. Different sizes prove a change
        // without reading either file; equal sizes leave the verdict to a job.
        auto it = side_.files.find(FoldName(rel));
        if (it != side_.files.end()) {
            SideFile& held = it->second;
            held.seen = true;
            Respell(false, held.path, name, held.entry);
            if (size != held.entry->OriginalSize()) {
                plan_->changes.push_back(
                    Change(ChangeKind::Modified, false, held.path, path, size, held.entry));
            } else {
                jobs_->push_back({held.entry, nullptr, path, held.path, size});
            }
            return;
        }
        // A new file must pass the import's name and size checks to count as Added; otherwise it
        // is refused with the first reason found.
        const char* refused = CheckImportName(name, false);
        if (!refused) refused = CheckLoadSize(size);
        if (refused) {
            plan_->refused.push_back({path, refused});
            return;
        }
        plan_->changes.push_back(Change(ChangeKind::Added, false, rel, path, size));
    }

  private:
    // No index into a listing can reach this value, so it cannot be mistaken for an entry.
    static constexpr size_t NO_NAME = SIZE_MAX;

    // Notes a name the archive holds at `path` that the directory spells otherwise.
    void Respell(bool folder, const std::string& path, const std::string& name, FileEntry* entry) {
        // Compares the last level only, since a differing folder above was noted when that folder
        // was visited. The names were matched with case folded, so only spelling can differ here.
        size_t cut = path.rfind('\\');
        if (path.compare(cut == std::string::npos ? 0 : cut + 1, std::string::npos, name) == 0) {
            return;
        }
        SyncChange change = Change(ChangeKind::Respelled, folder, path, {}, 0, entry);
        change.spelling = name;
        plan_->respelled.push_back(std::move(change));
    }

    static const char* SkipText(DiskSkip skip) {
        switch (skip) {
            case DiskSkip::DotName:
                return "name begins with '.'";
            case DiskSkip::LinkToDirectory:
                return "link to a directory";
            case DiskSkip::DanglingLink:
                return "dangling link";
            default:
                return "not a regular file";
        }
    }

    ArchiveSide& side_;
    std::string base_;
    TransferObserver& observer_;
    SyncPlan* plan_;
    std::vector<CompareJob>* jobs_;
};

// Compares the contents of every pair on the settings' workers; false when cancelled.
bool RunJobs(const std::vector<CompareJob>& jobs, TransferObserver& observer,
             const TransferSettings& settings, SyncPlan* plan) {
    // Work steps may run on other threads, so each writes only to its own result, and the plan is
    // changed in the finish step alone. `jobs` must not change until the pipeline is drained,
    // because both steps hold references into it.
    observer.SetStage(STAGE_COMPARING, uint32_t(std::min<size_t>(jobs.size(), UINT32_MAX)));
    JobPipeline pipeline(settings, [&observer] { observer.KeepAlive(); });
    for (const CompareJob& job : jobs) {
        // Shared by the work and finish steps, so it lives until the later of them is gone.
        auto result = std::make_shared<std::pair<Sameness, std::string>>();
        bool streamed = IsStreamedEntry(*job.entry) || (job.other && IsStreamedEntry(*job.other));
        // Counts both sides of the pair: two files of 1000 bytes count as 2000, while a streamed
        // pair counts as four windows whatever its size.
        uint64_t bytes = streamed ? uint64_t(4) * ENTRY_STREAM_WINDOW : job.size * 2;
        pipeline.Submit(
            bytes,
            [&job, result] {
                result->first =
                    job.other
                        ? CompareEntries(job.entry->Data(), job.other->Data(), &result->second)
                        : CompareWithDiskFile(job.entry->Data(), job.diskPath, &result->second);
            },
            [&job, result, &observer, plan](const std::string& thrown) {
                // Once cancelled, results are dropped, so the plan may lack changes that were
                // still to be compared.
                if (observer.IsCancelled()) return false;
                observer.SetAction(Cp1252ToUtf8(job.path));
                // Work that threw may have left the result at its initial value, which says
                // nothing about the contents, so it is overwritten as a failure.
                if (!thrown.empty()) *result = {Sameness::Failed, thrown};
                if (result->first == Sameness::Different) {
                    plan->changes.push_back(Change(ChangeKind::Modified, false, job.path,
                                                   job.diskPath, job.size, job.entry));
                } else if (result->first == Sameness::Failed) {
                    plan->errors.push_back(
                        {job.diskPath.empty() ? Cp1252ToUtf8(job.path) : job.diskPath,
                         result->second});
                } else {
                    ++plan->unchanged;
                }
                observer.StepIt();
                return true;
            });
        if (pipeline.Stopped()) break;
    }
    // The observer is asked again because a cancel can come during the walk or after the last job,
    // when no finish step is left to notice it.
    return pipeline.Drain() && !observer.IsCancelled();
}

}  // namespace

std::string ChangeLine(const SyncChange& change) {
    std::string line(1, char(change.kind));
    line += ' ';
    line += Cp1252ToUtf8(change.path);
    if (change.folder) line += '\\';
    if (change.kind == ChangeKind::Respelled) {
        size_t cut = change.path.rfind('\\');
        std::string renamed = cut == std::string::npos ? "" : change.path.substr(0, cut + 1);
        line += " -> " + Cp1252ToUtf8(renamed + change.spelling) + (change.folder ? "\\" : "");
    }
    return line;
}

FolderCompare::FolderCompare(const Archive& archive, TransferObserver& observer,
                             TransferSettings settings)
    : archive_(archive), observer_(observer), settings_(settings) {}

// False means either that the directory could not be listed, with no changes noted, or that the
// run was cancelled, with a partial plan left behind. Trouble further down the tree goes to the
// plan's errors and does not make the result false.
bool FolderCompare::WithDirectory(std::string_view folder, const std::string& directory,
                                  SyncPlan* plan) {
    *plan = {};
    lastError_.clear();
    plan->folder = folder;
    plan->directory = TrimTrailingSeparators(directory);
    std::vector<DiskEntry> entries;
    std::string error;
    if (KindOf(plan->directory) != DiskKind::Directory) {
        lastError_ = directory + ": not a directory";
        return false;
    }
    if (!ListDirectory(plan->directory, &entries, &error)) {
        lastError_ = directory + ": " + error;
        return false;
    }
    ArchiveSide side(archive_, folder, true);
    std::vector<CompareJob> jobs;
    // The walk fills `jobs` completely before RunJobs starts, as the jobs are referred to in place
    // while they run.
    DirectoryWalk(side, folder, observer_, plan, &jobs).Walk(plan->directory, "", entries);
    bool finished = RunJobs(jobs, observer_, settings_, plan);
    AddDeleted(side, plan);
    SortChanges(&plan->changes);
    SortChanges(&plan->respelled);
    if (!finished) lastError_ = "cancelled";
    return finished;
}

// The same folder path is looked up in both archives. Names beginning with '.' take part here, as
// neither side comes from a disk listing that passes them over.
bool FolderCompare::WithArchive(std::string_view folder, const Archive& other, SyncPlan* plan) {
    *plan = {};
    lastError_.clear();
    plan->folder = folder;
    ArchiveSide side(archive_, folder, false);
    ArchiveSide theirs(other, folder, false);
    for (auto& [key, folder] : theirs.folders) {
        // Both sides fold their keys alike, so the key of one finds its match in the other
        // directly.
        auto it = side.folders.find(key);
        if (it != side.folders.end()) {
            it->second.seen = true;
        } else {
            plan->changes.push_back(Change(ChangeKind::Added, true, Respelled(side, folder.path)));
        }
    }
    std::vector<CompareJob> jobs;
    for (auto& [key, file] : theirs.files) {
        auto it = side.files.find(key);
        uint64_t size = file.entry->OriginalSize();
        if (it == side.files.end()) {
            // The change carries neither an entry nor a disk path; only its path and size describe
            // the new file.
            plan->changes.push_back(
                Change(ChangeKind::Added, false, Respelled(side, file.path), {}, size));
            continue;
        }
        it->second.seen = true;
        if (size != it->second.entry->OriginalSize()) {
            plan->changes.push_back(
                Change(ChangeKind::Modified, false, it->second.path, {}, size, it->second.entry));
        } else {
            jobs.push_back({it->second.entry, file.entry, {}, it->second.path, size});
        }
    }
    bool finished = RunJobs(jobs, observer_, settings_, plan);
    AddDeleted(side, plan);
    // Only the changes are sorted, since comparing two archives notes no respelled names.
    SortChanges(&plan->changes);
    if (!finished) lastError_ = "cancelled";
    return finished;
}

}  // namespace varnex
