#include "archive/NameRules.h"

#include "archive/Archive.h"
#include "archive/Entries.h"

namespace varnex {
namespace {

const char* const kNameTooLong = "a name may not be longer than 255 bytes";
const char* const kPathTooLong = "a folder's whole path may not be longer than 255 bytes";

// What no level of a name may be, new or stored.
const char* CheckShape(std::string_view level) {
    if (level.empty()) return "an empty folder level";
    if (level.size() > MAX_NAME_LENGTH) return kNameTooLong;
    if (level == "." || level == "..") return "'.' and '..' are not allowed as names";
    return nullptr;
}

// A stored level: what a disk needs. ':' would name a drive or a stream.
const char* CheckLevel(std::string_view level) {
    if (const char* reason = CheckShape(level)) return reason;
    if (level.find(':') != std::string_view::npos) return "a name may not hold ':'";
    return nullptr;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Calls `level(text, offset)` for each level of `path` ('\' or '/' between levels) until it
// returns a reason, which is then the result.
template <typename Fn>
const char* FirstRefusedLevel(std::string_view path, Fn level) {
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        if (const char* reason = level(path.substr(start, end - start), start)) return reason;
        if (end == path.size()) return nullptr;
        start = end + 1;
    }
}

// The part of a name Windows matches against its device names: up to the first dot, so that
// "nul.txt" and "Com1.tar.gz" name devices too.
bool IsDeviceName(std::string_view name) {
    std::string base = FoldName(name.substr(0, name.find('.')));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
    if (base.size() != 4 || (base.compare(0, 3, "com") != 0 && base.compare(0, 3, "lpt") != 0)) {
        return false;
    }
    // COM1-9 and LPT1-9, and the superscripts 1, 2, 3 (Windows-1252 B9, B2, B3) Windows also
    // takes for those digits.
    auto digit = static_cast<unsigned char>(base[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

const char* ReservedCharReason(char c) {
    switch (c) {
        case '<':
            return "Windows cannot hold this name (it holds '<')";
        case '>':
            return "Windows cannot hold this name (it holds '>')";
        case ':':
            return "Windows cannot hold this name (it holds ':')";
        case '"':
            return "Windows cannot hold this name (it holds '\"')";
        case '|':
            return "Windows cannot hold this name (it holds '|')";
        case '?':
            return "Windows cannot hold this name (it holds '?')";
        case '*':
            return "Windows cannot hold this name (it holds '*')";
        default:
            break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        return "Windows cannot hold this name (it holds a control character)";
    }
    return nullptr;
}

// A level made now: what a disk needs, and what Windows can hold (which shuts out ':' too).
const char* CheckNewLevel(std::string_view level) {
    if (const char* reason = CheckShape(level)) return reason;
    return CheckWindowsName(level);
}

}  // namespace

std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = FoldNameChar(c);
    return out;
}

bool NamesEqualFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldNameChar(a[i]) != FoldNameChar(b[i])) return false;
    }
    return true;
}

const char* CheckFileName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.size() > MAX_NAME_LENGTH) return kNameTooLong;
    for (char c : name) {
        if (IsSeparator(c)) return "a file name may not hold '\\' or '/'";
    }
    return CheckLevel(name);
}

const char* CheckFolderPath(std::string_view path) {
    if (path.empty()) return "the name is empty";
    const char* reason =
        FirstRefusedLevel(path, [](std::string_view level, size_t) { return CheckLevel(level); });
    // A level over the limit is the rule it breaks; the whole path's limit comes after.
    if (reason == nullptr && path.size() > MAX_NAME_LENGTH) return kPathTooLong;
    return reason;
}

const char* CheckWindowsName(std::string_view name) {
    for (char c : name) {
        if (const char* reason = ReservedCharReason(c)) return reason;
    }
    if (!name.empty() && name.back() == ' ') {
        return "Windows cannot hold this name (it ends in a space)";
    }
    if (!name.empty() && name.back() == '.')
        return "Windows cannot hold this name (it ends in a dot)";
    if (IsDeviceName(name)) {
        return "Windows cannot hold this name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name "
               "devices, with any extension)";
    }
    return nullptr;
}

const char* CheckNewName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    for (char c : name) {
        if (IsSeparator(c)) return "a new name must be one name, without '\\' or '/'";
    }
    return CheckNewLevel(name);
}

const char* CheckNewFolderPath(std::string_view path, const Archive* archive) {
    if (path.empty()) return "the name is empty";
    const char* reason = FirstRefusedLevel(path, [&](std::string_view level, size_t start) {
        // A level the archive holds already is not made now, whatever its name.
        bool held = archive && archive->HasFolderAtOrBelow(path.substr(0, start + level.size()));
        return held ? CheckLevel(level) : CheckNewLevel(level);
    });
    if (reason == nullptr && path.size() > MAX_NAME_LENGTH) return kPathTooLong;
    return reason;
}

const char* CheckFileFolderClash(const Archive& archive, const FolderEntry* folder,
                                 std::string_view name) {
    std::string path;
    if (folder) path.assign(folder->Name()).push_back('\\');
    path.append(name);
    return archive.HasFolderAtOrBelow(path) ? "a folder of that name exists" : nullptr;
}

const char* CheckFolderFileClash(const Archive& archive, std::string_view path) {
    return archive.HasFileOnLevels(path) ? "a file of that name exists" : nullptr;
}

}  // namespace varnex
