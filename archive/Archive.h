#pragma once
// The in-memory archive: two flat doubly linked lists of records, the file they were read from
// and a scratch file for data stored since the last save. Operations report by their results;
// LastError() says why the last one failed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/ArchiveFormat.h"
#include "archive/DataBuffer.h"
#include "archive/EditHistory.h"
#include "archive/Entries.h"
#include "archive/File.h"
#include "archive/NameIndex.h"
#include "archive/RecordId.h"
#include "archive/RecordRange.h"

namespace varnex {

/// Save stages reported to a SaveProgressFn.
inline constexpr unsigned SAVE_STAGE_SORT = 1;
inline constexpr unsigned SAVE_STAGE_ENTRY = 2;
inline constexpr unsigned SAVE_STAGE_DIRECTORY = 3;
inline constexpr unsigned SAVE_STAGE_COPY = 4;
inline constexpr unsigned SAVE_STAGE_DELETE = 5;

/// Why the stored bytes of an archive whose file another program rewrote in place are refused.
inline constexpr const char* ERROR_SOURCE_CHANGED =
    "The archive was changed on disk by another program since it was opened. Its files can no "
    "longer be read from it.";

/// Progress callback of Archive::Save: stage code, text or null, the caller's pointer.
using SaveProgressFn = void (*)(unsigned stage, const char* text, void* userData);
/// Asked by Archive::Save between entries and before the new file replaces the old: true stops
/// the save. Gets the caller's pointer given for the progress callback.
using SaveStopFn = bool (*)(void* userData);

/// LastError of a save that its SaveStopFn stopped.
inline constexpr const char* ERROR_SAVE_CANCELLED = "the save was cancelled";

/// An archive file whose tables were read whole and that no archive holds yet.
class ReadTables;
/// Frees read tables that no archive took over (the type stays the reader's own).
struct ReadTablesDeleter {
    void operator()(ReadTables* read) const;
};
using ReadTablesPtr = std::unique_ptr<ReadTables, ReadTablesDeleter>;

class Archive {
  public:
    /// Makes an empty "DOCP" archive and creates its scratch file in TempDirectory().
    Archive();
    /// Resets, closes and deletes the scratch file.
    virtual ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// Frees all records, empties the scratch file, closes the source file.
    void Reset();
    /// Reads an archive file's tables; on failure the archive stays as it was and LastError()
    /// says what is wrong and where.
    [[nodiscard]] bool Open(const char* path);
    /// Open's first half: reads the file's tables without touching what this archive holds, so
    /// it may run on another thread while this one's records are in use; none on failure, with
    /// LastError() set. Unlike Open it also builds the look-ups (each folder's files) there.
    [[nodiscard]] ReadTablesPtr ReadFile(const char* path);
    /// Open's second half: the read tables replace everything the archive held.
    void TakeOver(ReadTablesPtr read);
    /// Writes the archive to `path` and makes it the source; on failure the lists stay sorted
    /// and nothing else changes. Refused while SourceChanged(). When `stop` says so before the
    /// file is replaced, the old file stays untouched and the new one is removed.
    [[nodiscard]] bool Save(const char* path, SaveProgressFn progress, void* userData,
                            SaveStopFn stop = nullptr);

    /// The length of the file a Save would write now: header, every stored block and the tables.
    [[nodiscard]] uint64_t SavedSize() const;
    /// The first folder in list order named `name` (ASCII case folded), or none.
    [[nodiscard]] FolderEntry* FindFolder(const char* name) const;
    /// The first file in list order named `name` in `folder` (none = root), or none.
    [[nodiscard]] FileEntry* FindFile(const char* name, const FolderEntry* folder) const;
    /// True when a folder record lies at folder path `path` or below it (ASCII case folded),
    /// so that the level is shown even without a record of its own.
    [[nodiscard]] bool HasFolderAtOrBelow(std::string_view path) const;
    /// True when a file stands at folder path `path` ('\'-separated) or at one of its levels.
    [[nodiscard]] bool HasFileOnLevels(std::string_view path) const;
    /// A new folder record at the head of the list, or none for an empty name.
    FolderEntry* InsertFolder(const char* name);
    /// A new file record without data at the head of the list, or none for an empty name.
    FileEntry* InsertFile(const char* name, FolderEntry* folder);
    /// Removes the folder and its own files (not sub-folders); returns the new folderCount.
    uint32_t RemoveFolder(FolderEntry* folder);
    /// Removes the file record; returns the new fileCount.
    uint32_t RemoveFile(FileEntry* file);
    /// Renames a folder record alone (its files stay with it); false for an empty name.
    bool RenameFolder(FolderEntry* folder, const char* name);
    /// Renames a file record; false for an empty name. Live records are renamed only through
    /// these two, never by SetName, so that the look-ups keep finding them.
    bool RenameFile(FileEntry* file, const char* name);
    /// Puts a file record into `folder` (none = root), checking nothing; false without a file.
    bool MoveFile(FileEntry* file, FolderEntry* folder);

    /// The files in list order, for range-for.
    [[nodiscard]] RecordRange<FileEntry> Files() { return RecordRange<FileEntry>(files); }
    /// The files in list order, read-only.
    [[nodiscard]] RecordRange<const FileEntry> Files() const {
        return RecordRange<const FileEntry>(files);
    }
    /// The folder records in list order, for range-for.
    [[nodiscard]] RecordRange<FolderEntry> Folders() { return RecordRange<FolderEntry>(folders); }
    /// The folder records in list order, read-only.
    [[nodiscard]] RecordRange<const FolderEntry> Folders() const {
        return RecordRange<const FolderEntry>(folders);
    }
    /// Number of file records.
    [[nodiscard]] uint32_t FileCount() const { return fileCount; }
    /// Number of folder records.
    [[nodiscard]] uint32_t FolderCount() const { return folderCount; }
    /// The files of `folder` (none = root) in list order.
    [[nodiscard]] std::vector<FileEntry*> FilesOf(const FolderEntry* folder) const;
    /// The files of `folder` (none = root) in no particular order; costs that folder's files.
    [[nodiscard]] std::vector<FileEntry*> FilesIn(const FolderEntry* folder) const;
    /// Number of files in `folder` (none = root).
    [[nodiscard]] size_t FileCountIn(const FolderEntry* folder) const;
    /// Counts and byte sums of every file and folder record, kept as the archive changes.
    [[nodiscard]] ArchiveTotals Totals() const;

    /// The id of a record in this archive (see RecordId.h); the empty id for none.
    [[nodiscard]] FileId IdOf(const FileEntry* file) const;
    /// The id of a folder record; the empty id for none (the root).
    [[nodiscard]] FolderId IdOf(const FolderEntry* folder) const;
    /// The record `id` names while it is in the lists; none once it is gone (removed, or the
    /// archive reset or opened anew since the id was taken).
    [[nodiscard]] FileEntry* Resolve(FileId id) const;
    /// The folder record `id` names while it is in the lists, else none.
    [[nodiscard]] FolderEntry* Resolve(FolderId id) const;
    /// Every change is a step of this history (see EditStep for grouping).
    [[nodiscard]] EditHistory& History() { return history_; }
    /// The history, read-only.
    [[nodiscard]] const EditHistory& History() const { return history_; }

    /// A new empty buffer holding one reference, or none.
    [[nodiscard]] DataBuffer* NewBuffer();
    /// Loads the file's stored bytes into `buffer`; false (buffer empty) without all of them.
    [[nodiscard]] bool ReadEntry(const FileEntry* file, DataBuffer* buffer);
    /// NewBuffer followed by ReadEntry; none when the read fails.
    [[nodiscard]] DataBuffer* LoadEntry(const FileEntry* file);
    /// Appends the buffer's bytes to the scratch file and points the file at them.
    [[nodiscard]] bool StoreEntry(FileEntry* file, const DataBuffer* buffer);

    /// True when another program changed the open source file in place since it was read or
    /// saved: its stored bytes are then refused to every reader (ERROR_SOURCE_CHANGED), while
    /// those stored since the last save can still be read.
    [[nodiscard]] bool SourceChanged() const { return source_.ChangedSincePinned(); }
    /// Why the last failed operation failed.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }
    /// Keeps `text` as LastError and returns false, for the engine's operations beside Archive.
    bool Fail(const std::string& text);
    /// Path of the open source file, empty while none is open.
    [[nodiscard]] const std::string& SourcePath() const { return sourcePath_; }

    // Fields read directly by callers, in their documented order.
    File* sourceFile = nullptr;   // &source_ while an archive file is open
    File* scratchFile = nullptr;  // &scratch_ when the scratch file could be created
    char scratchPath[260] = {};   // the name the scratch file was made under; removed at once

    /// SIGNATURE_DOCP or SIGNATURE_NORK: the format a save writes.
    [[nodiscard]] uint32_t Signature() const { return signature_; }
    /// Makes the archive save in the format of `signature`, as one undo step; nothing changes
    /// when it is the present one.
    void SetSignature(uint32_t signature);

  private:
    friend class ArchiveReader;
    friend class ReadTables;
    friend struct RecordAccess;
    friend class ArchiveWriter;
    friend class EditHistory;

    // The record lists: changed only through the operations above, so that the index and the
    // history see every change.
    uint32_t signature_ = SIGNATURE_DOCP;
    uint32_t folderCount = 0;
    uint32_t fileCount = 0;
    FolderEntry* folders = nullptr;
    FileEntry* files = nullptr;

    // Sorts folders by name and files by (root first, folder order, name): the order a save
    // writes. Only Save calls it.
    bool Sort();
    NameIndex& Index() const;
    ReadTablesPtr ReadTablesOf(const char* path, bool index);
    template <typename Record>
    bool RenameRecord(Record* record, const char* name);
    // The history's primitives: they keep the lists, the counts and the index right and record
    // nothing. Link puts a record after `prev` (none = at the head); Unlink returns its prev.
    void Link(FileEntry* file, FileEntry* prev);
    void Link(FolderEntry* folder, FolderEntry* prev);
    FileEntry* Unlink(FileEntry* file);
    FolderEntry* Unlink(FolderEntry* folder);
    template <typename Record>
    void SetIndexedName(Record* record, const char* name);
    void SetFolder(FileEntry* file, FolderEntry* folder);
    // Points a file at other stored bytes, keeping the byte totals.
    void SetData(FileEntry* file, const DataRef& data);
    // Adds (+1) or takes away (-1) a file's sizes from the totals.
    void CountData(const FileEntry& file, int sign);
    template <typename Record>
    bool GiveSlot(Record* record);

    File source_;
    File scratch_;
    uint64_t scratchEnd_ = 0;
    std::string sourcePath_;
    std::string lastError_;
    // Built by ReadFile on its thread, else at the first look-up after Reset, then kept up to
    // date by every change of a name or of the lists.
    mutable NameIndex index_;
    // Ids: a slot per record made since the last Reset; `epoch_` tells one contents from the next.
    SlotTable<FileEntry> fileSlots_;
    SlotTable<FolderEntry> folderSlots_;
    uint32_t epoch_ = 1;
    uint64_t storedBytes_ = 0;
    uint64_t originalBytes_ = 0;
    uint32_t compressedFiles_ = 0;
    EditHistory history_{*this};
};

}  // namespace varnex
