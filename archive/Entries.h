#pragma once
// The archive's records: plain, fixed-size structures with the name inline, linked into the
// Archive's two lists. A record keeps its address until it is removed or the archive reset.
#include <cstdint>

namespace varnex {

class File;

/// Longest name a record holds; longer texts are cut.
inline constexpr unsigned MAX_NAME_LENGTH = 255;
/// Size of a record's name array, NUL included.
inline constexpr unsigned NAME_BUFFER_SIZE = 259;

struct FolderEntry {
    uint8_t nameLength;
    char name[NAME_BUFFER_SIZE];
    uint32_t index;
    FolderEntry* prev;
    FolderEntry* next;

    /// Names the folder: the first 255 bytes of `text`. A record in an Archive is renamed
    /// through Archive::RenameFolder instead, which keeps its name index right.
    void SetName(const char* text);
};

struct FileEntry {
    uint8_t nameLength;
    char name[NAME_BUFFER_SIZE];
    const char* extension;  // after the last '.' of name, or an empty text
    File* dataFile;         // the Archive's source or scratch file; none without data
    uint32_t dataOffset;
    uint32_t storedSize;
    uint32_t originalSize;
    FileEntry* prev;
    FileEntry* next;
    FolderEntry* folder;  // none means the root

    /// Names the file: the first 255 bytes of `text`; recomputes `extension`. A record in an
    /// Archive is renamed through Archive::RenameFile instead.
    void SetName(const char* text);
    /// Names the file from `length` bytes as stored in an archive (at most 255).
    void SetName(const char* bytes, unsigned length);
    /// True when the stored bytes are a zlib stream.
    [[nodiscard]] bool IsCompressed() const { return storedSize != originalSize; }
};

/// Compares two names, folding only ASCII A-Z; <0, 0 or >0 like strcmp.
[[nodiscard]] int CompareNames(const char* a, const char* b);
/// True when two names are equal under the same rule.
[[nodiscard]] bool NamesEqual(const char* a, const char* b);

}  // namespace varnex
