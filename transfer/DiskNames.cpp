/*
 * Turns disk look-ups into DiskEntry records, checks archive names against a disk's rules, and
 * converts, splits and joins path strings. LookAt and ListDirectory share TakeNode, which maps the
 * platform's node kinds to DiskKind. A listing also passes each name through ClassifyListed, which
 * decides what is left out on purpose. No state is kept between calls.
 */
#include "transfer/DiskNames.h"

#include <algorithm>

#include "archive/Codepage.h"
#include "archive/NameRules.h"
#include "platform/Directory.h"

namespace varnex {
namespace {

DiskKind KindOfNode(platform::NodeKind kind) {
    switch (kind) {
        case platform::NodeKind::Missing:
            return DiskKind::Missing;
        case platform::NodeKind::File:
            return DiskKind::File;
        case platform::NodeKind::Directory:
            return DiskKind::Directory;
        case platform::NodeKind::Other:
            break;
    }
    return DiskKind::Other;
}

// Fills kind, size and identity from what the look-up found.
void TakeNode(const platform::NodeInfo& info, DiskEntry* entry) {
    entry->kind = KindOfNode(info.kind);
    if (entry->kind == DiskKind::File) entry->size = info.size;
    // Marked as left out on purpose, so that a caller can tell it from a look-up that failed,
    // which sets `error` instead.
    if (entry->kind == DiskKind::Other) entry->skip = DiskSkip::Special;
    entry->device = info.device;
    entry->inode = info.inode;
}

// Classifies one listed name; a link is followed only to see what it leads to.
DiskEntry ClassifyListed(const platform::DirectoryWalk& walk, const std::string& name) {
    DiskEntry entry;
    entry.name = name;
    // Decided from the name alone, without a look-up: the entry keeps kind Missing and an empty
    // `error`, so only `skip` explains it.
    if (name[0] == '.') {
        entry.skip = DiskSkip::DotName;
        return entry;
    }
    platform::NodeInfo info;
    if (!walk.Classify(name, &info, &entry.error)) return entry;
    if (info.dangling) {
        entry.skip = DiskSkip::DanglingLink;
    } else if (info.link && info.kind == platform::NodeKind::Directory) {
        // Not Directory, because CountListedFiles descends into that kind, and a link back to a
        // parent would make it recurse without end.
        entry.kind = DiskKind::Other;
        entry.skip = DiskSkip::LinkToDirectory;
    } else {
        TakeNode(info, &entry);
    }
    return entry;
}

// The small letter of a capital U+00C0..U+017F that Windows-1252 can spell, else 0.
char32_t SmallOf(char32_t c) {
    // U+00D7 is the multiplication sign, which sits among the capitals and has no small form; the
    // range stops before U+00DF, which is a small letter already.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    if (c == 0x152 || c == 0x160 || c == 0x17D) return c + 1;
    // This one capital has its small letter in the lower block, at U+00FF, not at the next code
    // point.
    return c == 0x178 ? 0xFF : 0;
}

// Right for U+0080 to U+07FF only, which covers what SmallOf returns: U+00E9 becomes C3 A9.
void AppendTwoByte(std::string* out, char32_t c) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
}

}  // namespace

const char* CheckDiskFileName(std::string_view name, DiskRules rules) {
    if (const char* reason = CheckFileName(name)) return reason;
    return rules == DiskRules::Windows ? CheckWindowsName(name) : nullptr;
}

const char* CheckDiskFolderPath(std::string_view path, DiskRules rules) {
    if (const char* reason = CheckFolderPath(path)) return reason;
    if (rules != DiskRules::Windows) return nullptr;
    size_t start = 0;
    // With `<=`, an empty level after a trailing separator is checked too; the last level sets
    // `start` to size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = path.size();
        if (const char* reason = CheckWindowsName(path.substr(start, end - start))) return reason;
        start = end + 1;
    }
    return nullptr;
}

std::string DiskPathKey(std::string_view path, DiskRules rules) {
    if (rules == DiskRules::Posix) return std::string(path);
    std::string key;
    key.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        auto c = uint8_t(path[i]);
        if (c >= 'A' && c <= 'Z') {
            key.push_back(char(c + ('a' - 'A')));
        } else if ((c == 0xC3 || c == 0xC5) && i + 1 < path.size()) {
            // Lead bytes C3 and C5 cover the capitals SmallOf knows. For C3 89 this gives 3 << 6 |
            // 9 = U+00C9, whose small letter U+00E9 is written as C3 A9, so the key keeps the
            // path's length.
            char32_t point = char32_t(c & 0x1F) << 6 | (uint8_t(path[i + 1]) & 0x3F);
            char32_t small = SmallOf(point);
            if (small) AppendTwoByte(&key, small);
            if (!small) key.append(path.substr(i, 2));
            ++i;
        } else {
            // Other bytes are copied one by one, including a lead byte cut off at the end of the
            // path.
            key.push_back(char(c));
        }
    }
    return key;
}

std::string DiskNameOf(std::string_view archiveName) {
    std::string name = Cp1252ToUtf8(archiveName);
    // Done after the conversion: in UTF-8 the byte of a backslash is never part of a longer
    // character.
    std::replace(name.begin(), name.end(), '\\', DISK_SEPARATOR);
    return name;
}

std::string LastComponent(std::string_view path) {
    size_t last = path.size();
    while (last > 0 && !IsDiskSeparator(path[last - 1])) --last;
    return std::string(path.substr(last));
}

std::string TrimTrailingSeparators(std::string_view path) {
    // The minimum of 1 keeps "/" where the root length is 0. On Windows the root keeps the
    // separator of `C:\`, since `C:` alone means the drive's current directory.
    size_t keep = std::max<size_t>(DiskRootLength(path), 1);
    while (path.size() > keep && IsDiskSeparator(path.back())) path.remove_suffix(1);
    return std::string(path);
}

std::string JoinDiskPath(std::string_view dir, std::string_view name) {
    std::string path(dir);
    // An empty `dir` gets no separator, which would turn a relative name into a path from the
    // root.
    if (!path.empty() && !IsDiskSeparator(path.back())) path += DISK_SEPARATOR;
    path += name;
    return path;
}

// On Windows `C:\x` gives 3, `C:x` gives 2, `\x` gives 1 and `\\srv\share\d` gives 12. The
// long-path forms count their prefix as well, so `\\?\C:\x` gives 7.
size_t DiskRootLength(std::string_view path) {
#ifdef _WIN32
    // After `from`, the end of `levels` more levels and their separators.
    auto afterLevels = [path](size_t from, int levels) {
        // A path that ends before all its levels are found counts as root to its end, so `\\srv`
        // gives 5.
        for (; levels > 0 && from < path.size(); --levels) {
            while (from < path.size() && !IsDiskSeparator(path[from])) ++from;
            if (from < path.size()) ++from;
        }
        return from;
    };
    auto isDrive = [path](size_t at) {
        return path.size() >= at + 2 && path[at + 1] == ':' &&
               ((path[at] >= 'A' && path[at] <= 'Z') || (path[at] >= 'a' && path[at] <= 'z'));
    };
    auto driveEnd = [&](size_t at) {
        return at + 2 + (path.size() > at + 2 && IsDiskSeparator(path[at + 2]) ? 1 : 0);
    };
    if (isDrive(0)) return driveEnd(0);
    bool twoSeparators = path.size() >= 2 && IsDiskSeparator(path[0]) && IsDiskSeparator(path[1]);
    if (!twoSeparators) return path.empty() || !IsDiskSeparator(path[0]) ? 0 : 1;
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && IsDiskSeparator(path[3])) {
        if (isDrive(4)) return driveEnd(4);
        bool unc = path.size() >= 8 && path.substr(4, 3) == "UNC" && IsDiskSeparator(path[7]);
        return unc ? afterLevels(8, 2) : afterLevels(4, 1);
    }
    return afterLevels(2, 2);  // a share: two separators, the server and the share
#else
    (void)path;
    return 0;
#endif
}

DiskKind KindOf(const std::string& path, uint64_t* size) {
    platform::NodeInfo info;
    std::string error;
    // A failed look-up also counts as Missing and leaves `size` untouched; LookAt is the call that
    // keeps the reason.
    if (!platform::LookUp(path, &info, &error)) return DiskKind::Missing;
    if (size) *size = info.size;
    return KindOfNode(info.kind);
}

bool ExistsOnDisk(const std::string& path) {
    return platform::Exists(path);
}

DiskEntry LookAt(const std::string& path) {
    DiskEntry entry;
    entry.name = LastComponent(path);
    platform::NodeInfo info;
    if (platform::LookUp(path, &info, &entry.error)) TakeNode(info, &entry);
    return entry;
}

bool ListDirectory(const std::string& path, std::vector<DiskEntry>* entries, std::string* error) {
    entries->clear();
    platform::DirectoryWalk walk;
    std::string failure;
    if (!walk.Open(path, &failure)) {
        if (error) *error = failure;
        return false;
    }
    std::string name;
    platform::NodeKind quick;
    while (walk.Next(&name, &quick)) entries->push_back(ClassifyListed(walk, name));
    // Next returns false both at the end and on a failure, so Failed must be asked before the list
    // is used; a partial list is dropped.
    if (!walk.Failed().empty()) {
        if (error) *error = walk.Failed();
        entries->clear();
        return false;
    }
    // Byte order of the names, so the result does not depend on the order in which the system
    // lists them.
    std::sort(entries->begin(), entries->end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.name < b.name; });
    return true;
}

uint32_t CountListedFiles(const std::string& path, bool includeSubfolders) {
    uint32_t count = 0;
    std::vector<std::string> subdirectories;
    {
        // Closed before the sub-directories are counted, so one descriptor is open at a time.
        platform::DirectoryWalk walk;
        std::string failure;
        if (!walk.Open(path, &failure)) return 0;
        std::string name;
        platform::NodeKind quick;
        while (walk.Next(&name, &quick)) {
            // Dot names are never taken.
            if (name[0] == '.') continue;
            // The kind that comes with the listing spares a look-up for each name where it is
            // known.
            DiskKind kind = quick == platform::NodeKind::Missing
                                ? ClassifyListed(walk, name).kind  // only a look-up tells
                                : KindOfNode(quick);
            if (kind == DiskKind::File) ++count;
            if (kind == DiskKind::Directory && includeSubfolders) subdirectories.push_back(name);
        }
    }
    // A sub-directory that cannot be opened adds 0, and the others are still counted.
    for (const std::string& sub : subdirectories) {
        count += CountListedFiles(JoinDiskPath(path, sub), true);
    }
    return count;
}

}  // namespace varnex
