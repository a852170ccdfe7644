#pragma once
// The engine's way into the records' fields, for its free functions and for the few tests and
// benchmarks that forge a damaged record. Included only by archive/ sources and those helpers:
// every other change goes through the Archive's operations, which record undo steps.
#include "archive/Entries.h"

namespace varnex {

class Archive;

struct RecordAccess {
    template <typename Record>
    static Record*& Next(Record& record) {
        return record.next;
    }
    template <typename Record>
    static Record*& Prev(Record& record) {
        return record.prev;
    }
    static void SetName(FolderEntry& folder, const char* text) { folder.SetName(text); }
    static void SetName(FileEntry& file, const char* text) { file.SetName(text); }
    static void SetName(FileEntry& file, const char* bytes, unsigned length) {
        file.SetName(bytes, length);
    }
    static void SetIndex(FolderEntry& folder, uint32_t index) { folder.index = index; }
    static void SetFolder(FileEntry& file, FolderEntry* folder) { file.folder = folder; }
    static FolderEntry* Folder(FileEntry& file) { return file.folder; }
    // Sets the data of a file that is in `archive`'s lists, keeping the archive's totals.
    static void SetData(Archive& archive, FileEntry& file, const DataRef& data);
    // Sets the data of a record on its own: the totals of an archive holding it do not follow.
    static void SetData(FileEntry& file, const DataRef& data) {
        file.dataFile = data.file;
        file.dataOffset = data.offset;
        file.storedSize = data.storedSize;
        file.originalSize = data.originalSize;
    }
    // The data file and offset themselves, for the history's rewrite of references at a save.
    static File*& DataFile(FileEntry& file) { return file.dataFile; }
    static uint32_t& DataOffset(FileEntry& file) { return file.dataOffset; }
};

}  // namespace varnex
