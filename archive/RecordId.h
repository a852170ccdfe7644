#pragma once
// Ids that views and jobs hold in place of record pointers. An id names one record for the life
// of one archive's contents (until Reset or Open): it resolves in O(1) to the record while the
// record is in the lists and to none ("gone") while it is removed. A record an undo brings back
// is the same record, so its id resolves again; slots are never reused within one archive's
// contents, so an id never comes to name another record.
#include <cstdint>
#include <vector>

namespace varnex {

template <typename Tag>
struct RecordId {
    uint32_t slot = 0;   // 0: no record
    uint32_t epoch = 0;  // the archive contents the slot belongs to
    /// False for the id of no record (the root, for a folder).
    explicit operator bool() const { return slot != 0; }
    bool operator==(const RecordId&) const = default;
};

struct FileIdTag;
struct FolderIdTag;
/// Names a file record.
using FileId = RecordId<FileIdTag>;
/// Names a folder record; the empty id stands for the root, which has no record.
using FolderId = RecordId<FolderIdTag>;

/// Slot -> record while it is in the lists; slot 0 is never handed out.
template <typename Record>
class SlotTable {
  public:
    /// A new slot for a record not yet in the lists; 0 when no more can be had.
    uint32_t Reserve() {
        if (slots_.size() >= UINT32_MAX) return 0;
        slots_.push_back(nullptr);
        return uint32_t(slots_.size() - 1);
    }
    /// Says that `slot` holds `record` (none: its record left the lists).
    void Set(uint32_t slot, Record* record) {
        if (slot != 0 && slot < slots_.size()) slots_[slot] = record;
    }
    /// The record in `slot`, or none.
    [[nodiscard]] Record* At(uint32_t slot) const {
        return slot < slots_.size() ? slots_[slot] : nullptr;
    }
    /// Forgets every slot.
    void Clear() { slots_.assign(1, nullptr); }
    /// Room for `count` more slots.
    void ReserveRoom(size_t count) { slots_.reserve(slots_.size() + count); }

  private:
    std::vector<Record*> slots_{nullptr};
};

/// What the archive holds in all, kept as it edits so that nobody walks the lists to learn it.
struct ArchiveTotals {
    uint32_t files = 0;
    uint32_t folders = 0;
    uint64_t storedBytes = 0;  // 32-bit sizes may add up past 4 GiB
    uint64_t originalBytes = 0;
    uint32_t compressedFiles = 0;
    bool operator==(const ArchiveTotals&) const = default;
};

}  // namespace varnex
