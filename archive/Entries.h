#pragma once
// The archive's records: fixed-size structures with the name inline, linked into the Archive's
// two lists. A record keeps its address until it is removed or the archive reset. Outside the
// engine a record is read through its accessors and changed only through the Archive's
// operations; the engine reaches its fields through RecordAccess.h.
#include <cstdint>
#include <string_view>

namespace varnex {

class File;
struct RecordAccess;
template <typename Record>
class RecordRange;

/// Longest name a record holds; longer texts are cut.
inline constexpr unsigned MAX_NAME_LENGTH = 255;
/// Size of a record's name array, NUL included.
inline constexpr unsigned NAME_BUFFER_SIZE = 259;

/// Where a file's stored bytes lie, as its record says.
struct DataRef {
    File* file = nullptr;  // the Archive's source or scratch file; none without data
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t originalSize = 0;

    /// True when the stored bytes are a zlib stream.
    [[nodiscard]] bool IsCompressed() const { return storedSize != originalSize; }
    bool operator==(const DataRef&) const = default;
};

class FolderEntry {
  public:
    /// The folder's path as stored: up to 255 Windows-1252 bytes, levels split by '\'.
    [[nodiscard]] std::string_view Name() const { return {name, nameLength}; }
    /// The same bytes followed by a NUL, for the look-ups that take a C string.
    [[nodiscard]] const char* CName() const { return name; }
    /// The folder's place in the folder table of the file it was read from or last saved to;
    /// 0 for a folder made since.
    [[nodiscard]] uint32_t TableIndex() const { return index; }

  private:
    friend struct RecordAccess;
    friend class Archive;
    friend class ArchiveReader;
    friend class ArchiveWriter;
    friend class EditHistory;
    friend class NameIndex;
    template <typename Record>
    friend class RecordRange;

    // Names the folder: the first 255 bytes of `text`.
    void SetName(const char* text);

    uint8_t nameLength;
    char name[NAME_BUFFER_SIZE];
    uint32_t index;
    uint32_t slot;  // the record's id within its archive (RecordId.h)
    FolderEntry* prev;
    FolderEntry* next;
};

class FileEntry {
  public:
    /// The file's name as stored: up to 255 Windows-1252 bytes.
    [[nodiscard]] std::string_view Name() const { return {name, nameLength}; }
    /// The same bytes followed by a NUL, for the look-ups that take a C string.
    [[nodiscard]] const char* CName() const { return name; }
    /// The name after its last '.', or empty.
    [[nodiscard]] std::string_view Extension() const { return extension; }
    /// The folder the file is in; none means the root.
    [[nodiscard]] const FolderEntry* Folder() const { return folder; }
    /// Bytes the file takes in the archive.
    [[nodiscard]] uint32_t StoredSize() const { return storedSize; }
    /// Bytes of the file's contents.
    [[nodiscard]] uint32_t OriginalSize() const { return originalSize; }
    /// True when the stored bytes are a zlib stream.
    [[nodiscard]] bool IsCompressed() const { return storedSize != originalSize; }
    /// Where the stored bytes lie, for the readers of the contents.
    [[nodiscard]] DataRef Data() const { return {dataFile, dataOffset, storedSize, originalSize}; }

  private:
    friend struct RecordAccess;
    friend class Archive;
    friend class ArchiveReader;
    friend class ArchiveWriter;
    friend class EditHistory;
    friend class NameIndex;
    template <typename Record>
    friend class RecordRange;

    // Names the file: the first 255 bytes of `text`; recomputes `extension`.
    void SetName(const char* text);
    // Names the file from `length` bytes as stored in an archive (at most 255).
    void SetName(const char* bytes, unsigned length);

    uint8_t nameLength;
    char name[NAME_BUFFER_SIZE];
    uint32_t slot;          // the record's id within its archive (RecordId.h); fits the padding
    const char* extension;  // after the last '.' of name, or an empty text
    File* dataFile;         // the Archive's source or scratch file; none without data
    uint32_t dataOffset;
    uint32_t storedSize;
    uint32_t originalSize;
    FileEntry* prev;
    FileEntry* next;
    FolderEntry* folder;  // none means the root
};

/// Compares two names, folding only ASCII A-Z; <0, 0 or >0 like strcmp.
[[nodiscard]] int CompareNames(const char* a, const char* b);
/// True when two names are equal under the same rule.
[[nodiscard]] bool NamesEqual(const char* a, const char* b);

}  // namespace varnex
