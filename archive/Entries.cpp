/*
 * Gives folder and file records their names, cut to what the inline array allows, and compares
 * names byte by byte.
 */
#include "archive/Entries.h"

#include <cstring>

#include "archive/NameRules.h"

namespace varnex {
namespace {

const char kNoExtension[] = "";

// A 300-byte text is cut to 255 with its NUL at index 255, so the returned length fits the
// records' uint8_t.
unsigned CopyName(const char* text, size_t n, char* name) {
    if (n > MAX_NAME_LENGTH) n = MAX_NAME_LENGTH;
    std::memcpy(name, text, n);
    name[n] = '\0';
    return unsigned(n);
}

}  // namespace

void FolderEntry::SetName(const char* text) {
    nameLength = uint8_t(CopyName(text, std::strlen(text), name));
}

void FileEntry::SetName(const char* text) {
    SetName(text, unsigned(std::strlen(text)));
}

void FileEntry::SetName(const char* bytes, unsigned length) {
    nameLength = uint8_t(CopyName(bytes, length, name));
    // `extension` points into this record's own name, so each renaming recomputes it: "a.tar.gz"
    // gives "gz", "a." an empty text.
    const char* dot = std::strrchr(name, '.');
    extension = dot ? dot + 1 : kNoExtension;
}

int CompareNames(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        // Every byte but A-Z compares by its unsigned value, whatever the locale.
        int d = int(static_cast<unsigned char>(FoldNameChar(char(*x)))) -
                int(static_cast<unsigned char>(FoldNameChar(char(*y))));
        // With d at 0, both names end here together.
        if (d != 0 || *x == 0) return d;
    }
}

bool NamesEqual(const char* a, const char* b) {
    return CompareNames(a, b) == 0;
}

}  // namespace varnex
