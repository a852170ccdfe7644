/*
 * Describes files for display from three parallel arrays, in which one position stands for one
 * extension. Lookup scans them in order and makes up a name for an extension it doesn't find; the
 * two functions after it turn sizes into text and a percentage.
 */
#include "archive/FileTypeTable.h"

#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/NameRules.h"

namespace varnex {

// Position i here belongs to position i of typeNames and iconIndices, so a new extension must go
// in at the same place in all three, with knownTypeCount raised. A forgotten name would still
// compile and leave a null pointer at the end.
const char* const FileTypeTable::extensions[knownTypeCount] = {
    "pic", "tga", "bmp", "wav", "odf", "cfg", "inf", "ini", "txt", "des", "otf",
    "wat", "bzn", "ter", "trn", "sky", "hgt", "lgt", "mat", "xsi", "msh"};

// The extra last entry, at index knownTypeCount, is the name for files without an extension.
const char* const FileTypeTable::typeNames[knownTypeCount + 1] = {"Pic Image",
                                                                  "Targa Image",
                                                                  "Windows Bitmap",
                                                                  "Microsoft Wave",
                                                                  "Object Definition File",
                                                                  "Configuration File",
                                                                  "Configuration File",
                                                                  "Configuration File",
                                                                  "Text File",
                                                                  "Description File",
                                                                  "Objectives File",
                                                                  "Level Data",
                                                                  "Level Data",
                                                                  "Level Data",
                                                                  "Level Data",
                                                                  "Level Data",
                                                                  "Level Data (Legacy)",
                                                                  "Level Data (Legacy)",
                                                                  "Level Data (Legacy)",
                                                                  "3D Object Data",
                                                                  "3D Mesh Data",
                                                                  "Unknown Format"};

// The last icon serves both a missing and an unlisted extension.
const int FileTypeTable::iconIndices[knownTypeCount + 1] = {1, 1, 1, 2, 4, 4, 4, 4, 3, 3, 3,
                                                            0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 6};

FileType FileTypeTable::Lookup(std::string_view extension) {
    for (int i = 0; i < knownTypeCount; ++i)
        if (NamesEqualFolded(extension, extensions[i])) return {typeNames[i], iconIndices[i]};
    if (extension.empty()) return {typeNames[knownTypeCount], iconIndices[knownTypeCount]};
    std::string name;
    // An unlisted "xyz" becomes "XYZ File". At most 32 bytes are used, and bytes outside a to z
    // stay as they are.
    for (size_t i = 0; i < 32 && i < extension.size(); ++i) {
        char c = extension[i];
        name.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    return {name + " File", iconIndices[knownTypeCount]};
}

std::string FormatSize(uint32_t size) {
    // 12345 gives 12 and 345 / 100 = 3, so "12,3 KB"; 99 gives "0,0 KB".
    return std::to_string(size / 1000) + "," + std::to_string(size % 1000 / 100) + " KB";
}

int SavedPercent(uint32_t storedSize, uint32_t originalSize) {
    int p = MulDiv(storedSize, 100, originalSize);
    // 250 stored of 1000 is 25, so 75 percent is saved. Data that grew, such as 1200 of 1000,
    // gives 120 and is shown as 0.
    return (p >= 0 && p <= 100) ? 100 - p : 0;
}

}  // namespace varnex
