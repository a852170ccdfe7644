// Which archive names a disk takes, how it tells one path from another, and where a Windows path
// starts. The rules take the disk as a parameter, so both disks' rules are checked everywhere.
#include <gtest/gtest.h>

#include <string>

#include "transfer/DiskNames.h"

namespace varnex::test {
namespace {

// One name with its verdict under both sets of rules. The folder path test uses it too, with a
// whole path as the name.
struct NameCase {
    const char* name;     // Windows-1252
    const char* posix;    // part of the reason under POSIX rules; empty: taken
    const char* windows;  // the same under Windows rules
};

// `want` empty: the name is taken; else the refusal's text holds `want`.
void ExpectVerdict(const char* got, const char* want) {
    // The checks return null for a name that is taken and the reason as text for one that is
    // refused.
    EXPECT_EQ(got == nullptr, want[0] == '\0') << (got ? got : "taken");
    // A failed EXPECT does not end the function, so got can still be null here, and making a
    // std::string from null is undefined.
    if (got && want[0]) {
        EXPECT_NE(std::string(got).find(want), std::string::npos) << got;
    }
}

TEST(DiskNameRules, HostileNamesAreRefusedWhereTheyAreDangerous) {
    // Separators, '..' and ':' are refused under both rules; the rest only under Windows rules. A
    // device name counts in any case and with any ending, so Nul.tar.gz is refused. It must be the
    // whole part before the first dot: console is taken. COM and LPT need one digit from 1 to 9,
    // so COM0 and LPT10 are taken, while the superscript one in COM\xB9 counts as a digit.
    const NameCase cases[] = {
        {"readme.txt", "", ""},
        {"caf\xE9 \x80.txt", "", ""},
        {".hidden", "", ""},
        {"..\\x", "'\\' or '/'", "'\\' or '/'"},
        {"../x", "'\\' or '/'", "'\\' or '/'"},
        {"..", "'.' and '..'", "'.' and '..'"},
        {"a:b", "':'", "':'"},
        {"C:x", "':'", "':'"},
        {"CON", "", "devices"},
        {"con.txt", "", "devices"},
        {"Nul.tar.gz", "", "devices"},
        {"PRN", "", "devices"},
        {"aux.h", "", "devices"},
        {"COM1", "", "devices"},
        {"lpt9.log", "", "devices"},
        {"COM\xB9", "", "devices"},
        {"COM0", "", ""},
        {"LPT10", "", ""},
        {"console", "", ""},
        {"trail.", "", "ends in a dot"},
        {"trail ", "", "ends in a space"},
        {" lead", "", ""},
        {"what?.txt", "", "'?'"},
        {"a|b", "", "'|'"},
        {"star*", "", "'*'"},
        {"q\"", "", "'\"'"},
        {"<x>", "", "'<'"},
        {"tab\there", "", "control"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVerdict(CheckDiskFileName(c.name, DiskRules::Posix), c.posix);
        ExpectVerdict(CheckDiskFileName(c.name, DiskRules::Windows), c.windows);
    }
}

TEST(DiskNameRules, EveryLevelOfAFolderPathIsChecked) {
    // Both '\' and '/' divide levels here, although a file name may hold neither. The bad level
    // stands first, in the middle or last, so a check of only one end of the path would fail.
    const NameCase cases[] = {
        {"maps\\level1", "", ""},
        {"maps/level1", "", ""},
        {"maps\\..\\up", "'.' and '..'", "'.' and '..'"},
        {"con\\x", "", "devices"},
        {"x\\LPT3.dir\\y", "", "devices"},
        {"x\\y\\aux", "", "devices"},
        {"dir.\\x", "", "ends in a dot"},
        {"x\\dir ", "", "ends in a space"},
        {"x/a:b", "':'", "':'"},
        {"x\\wh?t", "", "'?'"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectVerdict(CheckDiskFolderPath(c.name, DiskRules::Posix), c.posix);
        ExpectVerdict(CheckDiskFolderPath(c.name, DiskRules::Windows), c.windows);
    }
}

TEST(DiskPathKeys, WindowsFoldsTheCaseOfEveryLetterWindows1252Spells) {
    struct Case {
        const char* a;  // UTF-8 paths
        const char* b;
        bool sameOnWindows;
    };
    // é and É lie 0x20 apart in Windows-1252, but so do × and ÷, which must stay distinct, so
    // shifting the whole range would be wrong. ÿ and Ÿ do not follow that distance at all and need
    // a mapping of their own.
    const Case cases[] = {
        {"out/a.txt", "out/A.TXT", true},
        {"OUT/Maps/x", "out/maps/X", true},
        {"caf\xC3\xA9", "CAF\xC3\x89", true},                            // é, É
        {"\xC3\xBE\xC3\xA0", "\xC3\x9E\xC3\x80", true},                  // þà, ÞÀ
        {"\xC5\xA1\xC5\x93\xC5\xBE", "\xC5\xA0\xC5\x92\xC5\xBD", true},  // šœž, ŠŒŽ
        {"\xC3\xBF", "\xC5\xB8", true},                                  // ÿ, Ÿ
        {"\xC3\x97", "\xC3\xB7", false},                                 // × and ÷ are no letters
        {"a.txt", "a.txt ", false},
        {"\xE2\x82\xAC", "\xE2\x82\xAC", true},  // €
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(DiskPathKey(c.a, DiskRules::Windows) == DiskPathKey(c.b, DiskRules::Windows),
                  c.sameOnWindows);
        // Under POSIX rules two keys are equal only if the paths are the same byte for byte.
        EXPECT_EQ(DiskPathKey(c.a, DiskRules::Posix) == DiskPathKey(c.b, DiskRules::Posix),
                  std::string(c.a) == c.b);
    }
}

TEST(DiskPaths, WhereAPathStartsIsNeverMade) {
    struct Case {
        const char* path;
        // Length in bytes of the part that must exist already, with the separator after it if
        // there is one.
        size_t windowsRoot;
    };
    const Case cases[] = {
        {"/tmp/out", 1},        {"out/x", 0},          {"C:\\out\\x", 3},
        {"c:/out", 3},          {"C:out", 2},          {"\\\\server\\share\\out", 15},
        {"//server/share", 14}, {"\\\\?\\C:\\out", 7}, {"\\\\?\\UNC\\server\\share\\out", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
#ifdef _WIN32
        // DiskRootLength takes no rules parameter, so each build can check only its own platform.
        EXPECT_EQ(DiskRootLength(c.path), c.windowsRoot);
        // The last separator of a drive's root must stay, since C: alone means the current
        // directory on that drive.
        EXPECT_EQ(TrimTrailingSeparators("C:\\"), "C:\\");
        EXPECT_EQ(LastComponent("C:\\out\\name.txt"), "name.txt");
#else
        EXPECT_EQ(DiskRootLength(c.path), 0u) << "a POSIX path starts at its first '/'";
        EXPECT_EQ(LastComponent("/out/x\\name.txt"), "x\\name.txt") << "'\\' is a name's own";
#endif
    }
}

}  // namespace
}  // namespace varnex::test
