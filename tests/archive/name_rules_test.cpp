// The naming rules every verb and view shares.
#include <gtest/gtest.h>

#include "archive/NameRules.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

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

TEST(NameRules, FoldingIsAsciiOnly) {
    EXPECT_TRUE(NamesEqualFolded("MAPS\\X.TXT", "maps\\x.txt"));
    EXPECT_FALSE(NamesEqualFolded("\xC9", "\xE9"));  // E acute and e acute stay apart
    EXPECT_FALSE(NamesEqualFolded("ab", "abc"));
    EXPECT_EQ(FoldName("AbC\xC9"), "abc\xC9");
}

TEST(NameRules, FileAndFolderOfOnePathClash) {
    Archive archive;
    FolderEntry* maps = archive.InsertFolder("Maps");
    archive.InsertFolder("Maps\\Old\\Deep");
    ASSERT_NE(archive.InsertFile("readme", maps), nullptr);
    ASSERT_NE(archive.InsertFile("top", nullptr), nullptr);

    EXPECT_NE(CheckFileFolderClash(archive, nullptr, "maps"), nullptr);
    EXPECT_NE(CheckFileFolderClash(archive, maps, "OLD"), nullptr);  // only implied below Maps
    EXPECT_EQ(CheckFileFolderClash(archive, maps, "Ol"), nullptr);
    EXPECT_EQ(CheckFileFolderClash(archive, nullptr, "map"), nullptr);

    EXPECT_NE(CheckFolderFileClash(archive, "TOP"), nullptr);
    EXPECT_NE(CheckFolderFileClash(archive, "top\\x"), nullptr);
    EXPECT_NE(CheckFolderFileClash(archive, "maps\\README\\x"), nullptr);
    EXPECT_EQ(CheckFolderFileClash(archive, "maps\\readme2"), nullptr);
    EXPECT_EQ(CheckFolderFileClash(archive, "topx"), nullptr);
    EXPECT_EQ(CheckFolderFileClash(archive, "other\\readme"), nullptr);
}

}  // namespace
}  // namespace varnex
