#pragma once
// Undo and redo of an Archive's edits. Every change of the record lists, of a name, of a file's
// folder or of its data is noted in the open step; a step is one user action ("Delete 3 Files").
//
// Nothing is copied: a removed record leaves the lists but keeps its address, owned by the step
// that removed it (or, once that insert is undone, by the step that inserted it) until the step
// leaves the history. Data are (file, offset) references: a save keeps the old source file and
// the scratch file open ("retired", reachable only through our descriptors) for as long as a
// step refers to their bytes, so undo works across saves without copying any data.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnex {

class Archive;
class File;
class FileEntry;
class FolderEntry;
struct DataRef;

class EditHistory {
  public:
    /// Most steps kept unless SetLimit says otherwise.
    static constexpr size_t DEFAULT_LIMIT = 100;

    explicit EditHistory(Archive& archive);
    /// Frees the records only the history holds.
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    /// True when there is a step to undo.
    [[nodiscard]] bool CanUndo() const { return !undo_.empty(); }
    /// True when there is an undone step to redo.
    [[nodiscard]] bool CanRedo() const { return !redo_.empty(); }
    /// The name of the step Undo would undo (UTF-8), empty when none.
    [[nodiscard]] std::string UndoName() const;
    /// The name of the step Redo would redo (UTF-8), empty when none.
    [[nodiscard]] std::string RedoName() const;
    /// Number of steps that can be undone.
    [[nodiscard]] size_t UndoCount() const { return undo_.size(); }
    /// Number of steps that can be redone.
    [[nodiscard]] size_t RedoCount() const { return redo_.size(); }
    /// Undoes the last step; false (the archive's LastError says why) when none or a step is open.
    bool Undo();
    /// Redoes the last undone step; false when none or a step is open.
    bool Redo();

    /// True when the archive is in the state of its last save (or of its open or reset).
    [[nodiscard]] bool AtSavedState() const { return TopId() == savedId_; }
    /// Marks the present state as saved; Archive::Save does this itself.
    void MarkSaved() { savedId_ = TopId(); }
    /// Most steps kept; the oldest go first. 0 records nothing and frees removed records at once.
    [[nodiscard]] size_t Limit() const { return limit_; }
    /// Sets the limit, dropping the oldest steps beyond it; not while a step is open.
    void SetLimit(size_t limit);
    /// Makes the last step part of the one before it, named `name` (UTF-8): an insert and the name
    /// then typed undo as one. False, changing nothing, while a step is open, with fewer than two
    /// steps, or when the state between them is the saved one.
    bool JoinLastTwo(std::string name);
    /// Forgets every step and frees what only they held; the present state counts as saved.
    void Clear();
    /// True when changes are recorded (a limit above 0).
    [[nodiscard]] bool Enabled() const { return limit_ > 0; }
    /// True while a step is open.
    [[nodiscard]] bool InStep() const { return depth_ > 0; }
    /// Number of old archive and scratch files kept open for the steps' data.
    [[nodiscard]] size_t RetiredFiles() const { return retired_.size(); }
    /// True while any step is kept.
    [[nodiscard]] bool HoldsSteps() const { return !undo_.empty() || !redo_.empty(); }

  private:
    friend class Archive;
    friend class ArchiveWriter;
    friend class EditStep;
    struct Step;
    struct Change;

    static constexpr uint64_t NO_STATE = UINT64_MAX;

    [[nodiscard]] uint64_t TopId() const;
    void Begin(std::string name);
    void Rename(std::string name);
    void End();
    [[nodiscard]] static bool CancelsOut(const Step& step);
    void Note(Change&& change);
    void Apply(Step& step, bool forward);
    void Discard(std::unique_ptr<Step> step, bool done);
    void DiscardRedo();
    void Trim();
    void CollectRetired();

    // Called by the Archive's primitives after each change.
    void Linked(FileEntry* file);
    void Linked(FolderEntry* folder);
    void Unlinked(FileEntry* file, FileEntry* prev);
    void Unlinked(FolderEntry* folder, FolderEntry* prev);
    void Renamed(FileEntry* file, std::string before);
    void Renamed(FolderEntry* folder, std::string before);
    void Moved(FileEntry* file, FolderEntry* before);
    void DataChanged(FileEntry* file, const DataRef& before);
    void Signed(uint32_t before);

    // A save, once the new archive is in place and before `source` takes it over (`saved`: where
    // the save put each live file's block, in list order, while the records still name the old
    // places): steps' blocks that the save copied point into the new archive; those it left
    // behind keep their old `source` or `scratch` file open. Returns true when the scratch file
    // may be emptied.
    bool RetireForSave(File& source, File& scratch, const std::vector<uint32_t>& saved);
    bool Retire(File& source, File& scratch, const std::vector<uint32_t>& saved);
    template <typename Visit>
    void VisitAll(Visit visit);

    Archive& archive_;
    size_t limit_ = DEFAULT_LIMIT;
    int depth_ = 0;
    std::unique_ptr<Step> open_;
    std::deque<std::unique_ptr<Step>> undo_;
    std::deque<std::unique_ptr<Step>> redo_;
    uint64_t nextId_ = 0;
    uint64_t baseId_ = 0;   // the state below the oldest step kept
    uint64_t savedId_ = 0;  // the state of the last save, NO_STATE when no longer reachable
    std::vector<std::unique_ptr<File>> retired_;
};

/// Groups every change made while it lives into one undo step, e.g. an import run. A step begun
/// while another is open joins that one (its name does not count).
class EditStep {
  public:
    /// Opens a step named `name` (UTF-8, as menus show it) unless one is open.
    EditStep(Archive& archive, std::string name);
    /// Opens a step named "<verb> '<subject>'" (subject in Windows-1252) unless one is open;
    /// the name is made only when this opens the step.
    EditStep(Archive& archive, const char* verb, std::string_view subject);
    /// Closes the step; a step without changes leaves no trace.
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

    /// Renames the step, e.g. once its count is known; only when this one opened it.
    void SetName(std::string name);

  private:
    EditHistory& history_;
    bool opened_ = false;
};

/// "<verb> '<name>'" for one item, "<verb> <count> <plural>" for several (UTF-8).
[[nodiscard]] std::string StepName(const char* verb, size_t count, std::string_view name,
                                   const char* plural);

}  // namespace varnex
