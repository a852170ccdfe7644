// The naming rules every verb and view shares.
#include <gtest/gtest.h>

#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

// The check answers null for a usable name and a reason otherwise. "." and ".." are refused only
// as whole names, so "..a" and "a.." pass, and 255 bytes is the longest length allowed.
TEST(NameRules, FileNames) {
    struct Case {
        std::string name;
        bool ok;
    } cases[] = {
        {"a.txt", true},
        {"..a", true},
        {"a..", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"back\\slash.txt", false},
        {"a/b", false},
        {"c:x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckFileName(c.name) == nullptr, c.ok) << c.name;
}

// Either separator may stand between levels, but no level may be empty, so a leading, trailing or
// doubled separator is refused. A ".." is refused in the middle of a path as well.
TEST(NameRules, FolderPaths) {
    struct Case {
        std::string path;
        bool ok;
    } cases[] = {
        {"maps", true},
        {"maps\\new", true},
        {"maps/new", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'x'), false},
        {"", false},
        {"maps\\", false},
        {"\\maps", false},
        {"a\\\\b", false},
        {"a\\..\\b", false},
        {".", false},
        {"c:\\x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckFolderPath(c.path) == nullptr, c.ok) << c.path;
}

// A rule's answer: none when `expected` is none, else a reason that holds `expected`.
void ExpectReason(const char* reason, const char* expected, const std::string& what) {
    if (expected == nullptr) {
        // The message is built only when the check fails, that is, when `reason` is not null, so a
        // null pointer is never printed.
        EXPECT_EQ(reason, nullptr) << what << ": " << reason;
        return;
    }
    // A failed ASSERT leaves only this helper, so the caller's loop goes on to its next case. It
    // also keeps the null from reaching std::string below.
    ASSERT_NE(reason, nullptr) << what;
    EXPECT_NE(std::string(reason).find(expected), std::string::npos) << what << ": " << reason;
}

// Names made now must also be names Windows can hold, as the game runs there.
TEST(NameRules, NewNamesFollowWhatWindowsCanHold) {
    const char* const windows = "Windows cannot hold this name";
    // A device name is judged by what stands before the first dot, in any case: "Com1.tar.gz" is
    // refused for "Com1", while "CONSOLE", "COM0" and "LPT10" pass.
    struct Case {
        // A std::string, because one case has a zero byte inside. Given with its length of 5 it is
        // checked whole; as a C string it would end after "nul".
        std::string name;
        const char* reason;  // a part of it; none: accepted
    } cases[] = {
        {"a.txt", nullptr},
        {"..a", nullptr},
        {" lead", nullptr},
        {"CONSOLE", nullptr},
        {"con_x.txt", nullptr},
        {"COM0", nullptr},
        {"LPT10", nullptr},
        {"xnul", nullptr},
        {"caf\xE9 \xA9", nullptr},  // Windows-1252 letters and signs
        {"del\x7F", nullptr},       // DEL is no control to Windows
        {std::string(255, 'x'), nullptr},
        {"a|b<c>\"*?.txt ", windows},
        {"a<b", "'<'"},
        {"a>b", "'>'"},
        {"c:x", "':'"},
        {"say \"hi\"", "'\"'"},
        {"a|b", "'|'"},
        {"why?", "'?'"},
        {"*.txt", "'*'"},
        {"tab\there", "a control character"},
        {std::string("nul\0x", 5), "a control character"},
        {"\x1F", "a control character"},
        {"date.", "ends in a dot"},
        {"name ", "ends in a space"},
        {"CON", "device"},
        {"con", "device"},
        {"Prn", "device"},
        {"aux.dat", "device"},
        {"nul.txt", "device"},
        {"Com1.tar.gz", "device"},
        {"com9", "device"},
        {"LPT1", "device"},
        {"lpt9.log", "device"},
        {"COM\xB9", "device"},  // superscript one
        {"", "the name is empty"},
        {".", "'.' and '..'"},
        {"..", "'.' and '..'"},
        {"a\\b", "must be one name"},
        {"a/b", "must be one name"},
        {std::string(256, 'x'), "a name may not be longer than 255 bytes"},
    };
    for (const Case& c : cases) {
        const char* reason = CheckNewName(c.name);
        ExpectReason(reason, c.reason, c.name);
        // Every Windows reason begins alike, so that a user meets one text for one rule.
        if (reason && std::string(reason).find("Windows") != std::string::npos) {
            // Searching backwards from position 0 can match only at the very start, so this asks
            // whether the reason begins with the shared text.
            EXPECT_EQ(std::string(reason).rfind(windows, 0), 0u) << reason;
        }
    }
}

TEST(NameRules, StoredNamesWindowsCannotHoldStayUsableOnDisk) {
    // The same five names pass the rules for stored names and fail the rule for new ones. Using
    // the stricter rule on stored names would shut out records an archive already has.
    for (const char* name : {"CON", "nul.txt", "a|b<c>\"*?.txt ", "date.", "tab\there"}) {
        EXPECT_EQ(CheckFileName(name), nullptr) << name;
        EXPECT_EQ(CheckFolderPath(std::string("maps\\") + name), nullptr) << name;
        EXPECT_NE(CheckNewName(name), nullptr) << name;
    }
}

// A level the archive holds already is not made again; only the levels made now must be names
// Windows can hold. The limit broken is the one named.
TEST(NameRules, NewFolderPathsCheckTheLevelsMadeNow) {
    Archive archive;
    // There is no record for "CON" itself; it exists only as a level of this path. That is enough
    // for "CON\\new" to pass, as only "new" would be made.
    archive.InsertFolder("CON\\deep");
    archive.InsertFolder("maps");
    // Joined by a separator these make 261 bytes: each level is within the limit but the path is
    // not, so the path limit is named. A single level of 256 bytes breaks the name limit, and that
    // one is reported.
    const std::string long200(200, 'l'), long60(60, 'm');
    struct Case {
        std::string path;
        bool withArchive;
        const char* reason;  // a part of it; none: accepted
    } cases[] = {
        {"maps\\new", true, nullptr},
        {"con\\deep\\new", true, nullptr},
        {"CON\\new", true, nullptr},
        {"CON\\new", false, "device"},
        {"maps\\aux", true, "device"},
        {"maps\\new.\\x", true, "ends in a dot"},
        {"maps\\a|b", true, "'|'"},
        {"new\\c:", true, "':'"},
        {"maps\\..\\x", true, "'.' and '..'"},
        {"maps\\\\x", true, "an empty folder level"},
        {std::string(255, 'x'), true, nullptr},
        {std::string(256, 'x'), true, "a name may not be longer than 255 bytes"},
        {long200 + "\\" + long60, true, "a folder's whole path may not be longer than 255 bytes"},
        {"", true, "the name is empty"},
    };
    for (const Case& c : cases) {
        // Without an archive no level counts as present, so "CON\\new" is refused for its first
        // level.
        ExpectReason(CheckNewFolderPath(c.path, c.withArchive ? &archive : nullptr), c.reason,
                     c.path);
    }
    EXPECT_STREQ(CheckFolderPath(long200 + "\\" + long60),
                 "a folder's whole path may not be longer than 255 bytes");
}

TEST(NameRules, FoldingIsAsciiOnly) {
    EXPECT_TRUE(NamesEqualFolded("MAPS\\X.TXT", "maps\\x.txt"));
    EXPECT_FALSE(NamesEqualFolded("\xC9", "\xE9"));  // E acute and e acute stay apart
    // A name that is only the beginning of another is not equal to it.
    EXPECT_FALSE(NamesEqualFolded("ab", "abc"));
    EXPECT_EQ(FoldName("AbC\xC9"), "abc\xC9");
}

TEST(NameRules, FileAndFolderOfOnePathClash) {
    Archive archive;
    FolderEntry* maps = archive.InsertFolder("Maps");
    // Only the full path gets a record, so "Maps\\Old" exists as a level without one and must
    // still clash with a file "OLD" in Maps.
    archive.InsertFolder("Maps\\Old\\Deep");
    ASSERT_NE(archive.InsertFile("readme", maps), nullptr);
    ASSERT_NE(archive.InsertFile("top", nullptr), nullptr);

    EXPECT_NE(CheckFileFolderClash(archive, nullptr, "maps"), nullptr);
    EXPECT_NE(CheckFileFolderClash(archive, maps, "OLD"), nullptr);  // only implied below Maps
    // Names are compared by whole levels: "Ol" is only the beginning of "Old", and "map" only of
    // "Maps", so neither clashes.
    EXPECT_EQ(CheckFileFolderClash(archive, maps, "Ol"), nullptr);
    EXPECT_EQ(CheckFileFolderClash(archive, nullptr, "map"), nullptr);

    EXPECT_NE(CheckFolderFileClash(archive, "TOP"), nullptr);
    // To hold "x", "top" would have to be a folder, but it is already a file in the root. Every
    // level of a new path is therefore checked, not just the last.
    EXPECT_NE(CheckFolderFileClash(archive, "top\\x"), nullptr);
    EXPECT_NE(CheckFolderFileClash(archive, "maps\\README\\x"), nullptr);
    EXPECT_EQ(CheckFolderFileClash(archive, "maps\\readme2"), nullptr);
    EXPECT_EQ(CheckFolderFileClash(archive, "topx"), nullptr);
    // The file "readme" lies in Maps, so the same name below another folder is free.
    EXPECT_EQ(CheckFolderFileClash(archive, "other\\readme"), nullptr);
}

}  // namespace
}  // namespace varnex
