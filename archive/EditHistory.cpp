#include "archive/EditHistory.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <unordered_set>
#include <variant>

#include "archive/Archive.h"
#include "archive/Codepage.h"
#include "archive/RecordAccess.h"

namespace varnex {
namespace {

// A record entering (`inserted`) or leaving the list. `prev` is where it stood when it last left
// it: steps are undone in reverse, so that neighbour is back in the list whenever it returns.
template <typename Record>
struct Membership {
    Record* record;
    Record* prev;
    bool inserted;
};

template <typename Record>
struct Naming {
    Record* record;
    std::string before, after;
};

struct Placement {
    FileEntry* file;
    FolderEntry* before;
    FolderEntry* after;
};

struct Contents {
    FileEntry* file;
    DataRef before, after;
};

struct Signing {
    uint32_t before, after;
};

}  // namespace

struct EditHistory::Change
    : std::variant<Membership<FileEntry>, Membership<FolderEntry>, Naming<FileEntry>,
                   Naming<FolderEntry>, Placement, Contents, Signing> {
    using variant::variant;
};

struct EditHistory::Step {
    uint64_t id = 0;
    std::string name;
    std::vector<Change> changes;
};

namespace {

// Calls `visit(File*& file, uint32_t& offset, uint32_t size)` for every data reference a step
// may bring back: the records it holds outside the lists and both sides of every data change.
template <typename Steps, typename Visit>
void VisitData(Steps& steps, bool done, Visit visit) {
    for (auto& step : steps) {
        for (auto& change : step->changes) {
            if (auto* m = std::get_if<Membership<FileEntry>>(&change)) {
                FileEntry& f = *m->record;
                if (m->inserted != done)
                    visit(RecordAccess::DataFile(f), RecordAccess::DataOffset(f), f.StoredSize());
            } else if (auto* c = std::get_if<Contents>(&change)) {
                visit(c->before.file, c->before.offset, c->before.storedSize);
                visit(c->after.file, c->after.offset, c->after.storedSize);
            }
        }
    }
}

// A block of a file, as a sort key.
struct Place {
    const File* file;
    uint32_t offset, size;
    bool operator==(const Place&) const = default;
};
bool operator<(const Place& a, const Place& b) {
    if (a.file != b.file) return std::less<const File*>()(a.file, b.file);
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.size < b.size;
}

}  // namespace

EditHistory::EditHistory(Archive& archive) : archive_(archive) {}

EditHistory::~EditHistory() {
    Clear();
}

std::string EditHistory::UndoName() const {
    return undo_.empty() ? std::string() : undo_.back()->name;
}

std::string EditHistory::RedoName() const {
    return redo_.empty() ? std::string() : redo_.back()->name;
}

uint64_t EditHistory::TopId() const {
    return undo_.empty() ? baseId_ : undo_.back()->id;
}

void EditHistory::Begin(std::string name) {
    if (depth_++ > 0 || !Enabled()) return;
    open_ = std::make_unique<Step>();
    open_->name = std::move(name);
}

bool EditHistory::JoinLastTwo(std::string name) {
    if (depth_ > 0 || undo_.size() < 2) return false;
    Step& below = *undo_[undo_.size() - 2];
    if (savedId_ == below.id) return false;
    std::unique_ptr<Step> top = std::move(undo_.back());
    undo_.pop_back();
    below.changes.insert(below.changes.end(), std::make_move_iterator(top->changes.begin()),
                         std::make_move_iterator(top->changes.end()));
    below.name = std::move(name);
    if (savedId_ == top->id) savedId_ = below.id;
    return true;
}

void EditHistory::Rename(std::string name) {
    if (open_) open_->name = std::move(name);
}

void EditHistory::End() {
    if (depth_ == 0 || --depth_ > 0 || !open_) return;
    std::unique_ptr<Step> step = std::move(open_);
    if (step->changes.empty()) return;
    if (CancelsOut(*step)) {
        // Only records made and dropped again within the step: nothing to undo. They are freed
        // as a done step's removed records are.
        Discard(std::move(step), true);
        return;
    }
    step->id = ++nextId_;
    undo_.push_back(std::move(step));
    Trim();
}

bool EditHistory::CancelsOut(const Step& step) {
    // Per record: its first change inserts it and its last removes it.
    std::unordered_map<const void*, std::pair<bool, bool>> ends;
    for (const Change& change : step.changes) {
        const void* record = nullptr;
        bool inserted = false;
        if (auto* f = std::get_if<Membership<FileEntry>>(&change)) {
            record = f->record;
            inserted = f->inserted;
        } else if (auto* d = std::get_if<Membership<FolderEntry>>(&change)) {
            record = d->record;
            inserted = d->inserted;
        } else {
            return false;
        }
        auto [it, first] = ends.try_emplace(record, inserted, inserted);
        if (!first) it->second.second = inserted;
    }
    for (const auto& [record, firstLast] : ends) {
        if (!firstLast.first || firstLast.second) return false;
    }
    return true;
}

void EditHistory::Note(Change&& change) {
    if (!open_) {
        // Every primitive opens a step; this only guards a change made past them.
        auto step = std::make_unique<Step>();
        step->name = "Edit";
        step->changes.push_back(std::move(change));
        DiscardRedo();
        step->id = ++nextId_;
        undo_.push_back(std::move(step));
        Trim();
        return;
    }
    // The first change makes every undone step's state unreachable.
    if (open_->changes.empty()) DiscardRedo();
    open_->changes.push_back(std::move(change));
}

void EditHistory::Linked(FileEntry* file) {
    if (Enabled()) Note(Membership<FileEntry>{file, nullptr, true});
}

void EditHistory::Linked(FolderEntry* folder) {
    if (Enabled()) Note(Membership<FolderEntry>{folder, nullptr, true});
}

void EditHistory::Unlinked(FileEntry* file, FileEntry* prev) {
    if (!Enabled()) {
        delete file;
        return;
    }
    Note(Membership<FileEntry>{file, prev, false});
}

void EditHistory::Unlinked(FolderEntry* folder, FolderEntry* prev) {
    if (!Enabled()) {
        delete folder;
        return;
    }
    Note(Membership<FolderEntry>{folder, prev, false});
}

void EditHistory::Renamed(FileEntry* file, std::string before) {
    if (Enabled()) Note(Naming<FileEntry>{file, std::move(before), file->name});
}

void EditHistory::Renamed(FolderEntry* folder, std::string before) {
    if (Enabled()) Note(Naming<FolderEntry>{folder, std::move(before), folder->name});
}

void EditHistory::Moved(FileEntry* file, FolderEntry* before) {
    if (Enabled()) Note(Placement{file, before, file->folder});
}

void EditHistory::DataChanged(FileEntry* file, const DataRef& before) {
    if (Enabled()) Note(Contents{file, before, file->Data()});
}

void EditHistory::Signed(uint32_t before) {
    if (Enabled()) Note(Signing{before, archive_.signature_});
}

void EditHistory::Apply(Step& step, bool forward) {
    Archive& a = archive_;
    auto apply = [&](Change& change) {
        std::visit(
            [&](auto& c) {
                using T = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<T, Membership<FileEntry>> ||
                              std::is_same_v<T, Membership<FolderEntry>>) {
                    if (c.inserted == forward)
                        a.Link(c.record, c.prev);
                    else
                        c.prev = a.Unlink(c.record);
                } else if constexpr (std::is_same_v<T, Placement>) {
                    a.SetFolder(c.file, forward ? c.after : c.before);
                } else if constexpr (std::is_same_v<T, Contents>) {
                    a.SetData(c.file, forward ? c.after : c.before);
                } else if constexpr (std::is_same_v<T, Signing>) {
                    a.signature_ = forward ? c.after : c.before;
                } else {
                    a.SetIndexedName(c.record, (forward ? c.after : c.before).c_str());
                }
            },
            static_cast<Change::variant&>(change));
    };
    if (forward) {
        for (Change& change : step.changes) apply(change);
    } else {
        for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) apply(*it);
    }
}

bool EditHistory::Undo() {
    if (InStep()) return archive_.Fail("cannot undo while an edit is in progress");
    if (undo_.empty()) return archive_.Fail("nothing to undo");
    std::unique_ptr<Step> step = std::move(undo_.back());
    undo_.pop_back();
    Apply(*step, false);
    redo_.push_back(std::move(step));
    return true;
}

bool EditHistory::Redo() {
    if (InStep()) return archive_.Fail("cannot redo while an edit is in progress");
    if (redo_.empty()) return archive_.Fail("nothing to redo");
    std::unique_ptr<Step> step = std::move(redo_.back());
    redo_.pop_back();
    Apply(*step, true);
    undo_.push_back(std::move(step));
    return true;
}

// A record outside the lists belongs to the one step whose change put it there: a done removal
// or an undone insert. Freeing exactly those frees each such record once.
void EditHistory::Discard(std::unique_ptr<Step> step, bool done) {
    for (Change& change : step->changes) {
        if (auto* m = std::get_if<Membership<FileEntry>>(&change)) {
            if (m->inserted != done) delete m->record;
        } else if (auto* d = std::get_if<Membership<FolderEntry>>(&change)) {
            if (d->inserted != done) delete d->record;
        }
    }
}

void EditHistory::DiscardRedo() {
    if (redo_.empty()) return;
    while (!redo_.empty()) {
        if (savedId_ == redo_.back()->id) savedId_ = NO_STATE;
        Discard(std::move(redo_.back()), false);
        redo_.pop_back();
    }
    CollectRetired();
}

void EditHistory::Trim() {
    if (undo_.size() <= limit_) return;
    while (undo_.size() > limit_) {
        // The state below the oldest step goes; the state after it becomes the base.
        if (savedId_ == baseId_) savedId_ = NO_STATE;
        std::unique_ptr<Step> oldest = std::move(undo_.front());
        undo_.pop_front();
        baseId_ = oldest->id;
        Discard(std::move(oldest), true);
    }
    CollectRetired();
}

void EditHistory::SetLimit(size_t limit) {
    limit_ = limit;
    if (limit_ > 0) {
        Trim();
        return;
    }
    bool saved = AtSavedState();
    Clear();
    if (!saved) savedId_ = NO_STATE;
}

void EditHistory::Clear() {
    open_.reset();
    depth_ = 0;
    while (!redo_.empty()) {
        Discard(std::move(redo_.back()), false);
        redo_.pop_back();
    }
    while (!undo_.empty()) {
        Discard(std::move(undo_.back()), true);
        undo_.pop_back();
    }
    retired_.clear();
    baseId_ = savedId_ = nextId_;
}

template <typename Visit>
void EditHistory::VisitAll(Visit visit) {
    VisitData(undo_, true, visit);
    VisitData(redo_, false, visit);
}

bool EditHistory::RetireForSave(File& source, File& scratch, const std::vector<uint32_t>& saved) {
    try {
        return Retire(source, scratch, saved);
    } catch (const std::bad_alloc&) {
        // The old data cannot be kept track of: the steps that need them go.
        Clear();
        savedId_ = NO_STATE;
        return true;
    }
}

bool EditHistory::Retire(File& source, File& scratch, const std::vector<uint32_t>& saved) {
    if (undo_.empty() && redo_.empty()) return true;
    // The steps' references into the two files, sorted by block and looked up once per live
    // file: the work grows with what the steps hold, and no table of every file saved is made.
    struct Ref {
        Place place;
        File** file;
        uint32_t* offset;
        uint32_t to = 0;
        bool copied = false;
    };
    std::vector<Ref> refs;
    VisitAll([&](File*& file, uint32_t& offset, uint32_t size) {
        if (file == &source || file == &scratch)
            refs.push_back({{file, offset, size}, &file, &offset});
    });
    const auto byPlace = [](const Ref& a, const Ref& b) { return a.place < b.place; };
    std::sort(refs.begin(), refs.end(), byPlace);
    // A block the save copies is read from the new archive from now on, as its live record is;
    // only blocks it leaves behind keep their old file open.
    size_t i = 0;
    for (const FileEntry* f = archive_.files; f && !refs.empty() && i < saved.size();
         f = f->next, ++i) {
        const Ref key{{f->dataFile, f->dataOffset, f->storedSize}, nullptr, nullptr};
        auto [first, last] = std::equal_range(refs.begin(), refs.end(), key, byPlace);
        if (first == last || first->copied) continue;
        for (auto it = first; it != last; ++it) {
            it->to = saved[i];
            it->copied = true;
        }
    }
    bool needSource = false, needScratch = false;
    for (const Ref& ref : refs) {
        if (!ref.copied) (ref.place.file == &source ? needSource : needScratch) = true;
    }
    auto retire = [&](File& old, File&& replacement) {
        retired_.push_back(std::make_unique<File>(std::move(old)));
        File* kept = retired_.back().get();
        VisitAll([&](File*& file, uint32_t&, uint32_t) {
            if (file == &old) file = kept;
        });
        old = std::move(replacement);
    };
    bool emptyScratch = true;
    if (needSource) retire(source, File());
    if (needScratch) {
        // The scratch file goes on under a new, empty file; without one it stays as it is.
        File fresh;
        std::string path;
        if (fresh.CreateUnique(TempDirectory(), "Pak", &path)) {
            DeletePath(path);
            retire(scratch, std::move(fresh));
        } else {
            emptyScratch = false;
        }
    }
    // `source` is about to hold the new archive.
    for (const Ref& ref : refs) {
        if (!ref.copied) continue;
        *ref.file = &source;
        *ref.offset = ref.to;
    }
    CollectRetired();
    return emptyScratch;
}

void EditHistory::CollectRetired() {
    if (retired_.empty()) return;
    std::unordered_set<const File*> used;
    VisitAll([&](File*& file, uint32_t&, uint32_t) { used.insert(file); });
    std::erase_if(retired_, [&](const std::unique_ptr<File>& f) { return !used.count(f.get()); });
}

EditStep::EditStep(Archive& archive, std::string name) : history_(archive.History()) {
    opened_ = !history_.InStep();
    history_.Begin(std::move(name));
}

EditStep::EditStep(Archive& archive, const char* verb, std::string_view subject)
    : history_(archive.History()) {
    opened_ = !history_.InStep();
    history_.Begin(opened_ && history_.Enabled() ? StepName(verb, 1, subject, "") : std::string());
}

EditStep::~EditStep() {
    history_.End();
}

void EditStep::SetName(std::string name) {
    if (opened_) history_.Rename(std::move(name));
}

std::string StepName(const char* verb, size_t count, std::string_view name, const char* plural) {
    if (count == 1) return std::string(verb) + " '" + Cp1252ToUtf8(name) + "'";
    return std::string(verb) + " " + std::to_string(count) + " " + plural;
}

}  // namespace varnex
