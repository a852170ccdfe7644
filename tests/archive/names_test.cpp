// Names at the edges: Windows-1252 conversion, typed archive paths, and the file list's texts.
#include <gtest/gtest.h>

#include "archive/ArchivePath.h"
#include "archive/Codepage.h"
#include "archive/FileTypeTable.h"
#include "archive/SizeText.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

TEST(Codepage, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Windows-1252 leaves a few byte values undefined, such as 0x81. They need a code point of
    // their own too, or the way back would lose them.
    for (int b = 1; b < 256; ++b) all.push_back(char(b));
    std::string utf8 = Cp1252ToUtf8(all);
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(utf8, &back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
    EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");      // undefined byte -> U+0081
    EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");      // e acute
}

TEST(Codepage, RefusesWhatWindows1252CannotHold) {
    const char* refused[] = {
        "\xE4\xB8\xAD",      // a CJK character
        "\xC3",              // cut sequence
        "\xC0\xAF",          // overlong slash
        "\xED\xA0\x80",      // surrogate
        "\xF0\x9F\x98\x80",  // emoji
    };
    for (const char* s : refused) {
        // The preset text shows whether a refused conversion wrote anything: the output must stay
        // as it was, with no converted beginning left in it.
        std::string out = "untouched";
        EXPECT_FALSE(Utf8ToCp1252(s, &out)) << s;
        EXPECT_EQ(out, "untouched");
    }
}

TEST(ArchivePaths, AcceptBothSeparators) {
    struct Case {
        const char *typed, *folder, *name;
    } cases[] = {{"a.txt", "", "a.txt"},
                 {"maps/t/a.txt", "maps\\t", "a.txt"},
                 {"\\maps\\\\a.txt", "maps", "a.txt"},
                 {"maps/", "", "maps"}};
    // Empty levels are dropped and the last level left is the name. So "\\maps\\\\a.txt" gives
    // folder "maps" and name "a.txt", while "maps/" gives the name "maps" and no folder.
    for (const auto& c : cases) {
        std::string folder, name;
        SplitArchivePath(c.typed, &folder, &name);
        EXPECT_EQ(folder, c.folder) << c.typed;
        EXPECT_EQ(name, c.name) << c.typed;
    }
    Archive a;
    FileEntry* f = a.InsertFile("x.bzn", a.InsertFolder("Maps\\T"));
    EXPECT_EQ(FindFileByPath(a, "maps/t/X.BZN"), f);
    // A bare name means the root only; it does not search the folders.
    EXPECT_EQ(FindFileByPath(a, "x.bzn"), nullptr);
    // The path comes back in the spelling of the records, whatever case was used to find the file.
    EXPECT_EQ(FilePath(*f), "Maps\\T\\x.bzn");
}

TEST(FileTypes, LookupByExtension) {
    struct Case {
        const char* extension;
        const char* type;
        int icon;
    } cases[] = {{"PIC", "Pic Image", 1},          {"Pic", "Pic Image", 1},
                 {"ini", "Configuration File", 4}, {"inf", "Configuration File", 4},
                 {"trn", "Level Data", 0},         {"msh", "3D Mesh Data", 5},
                 {"dat", "DAT File", 6},           {"Dat", "DAT File", 6},
                 {"", "Unknown Format", 6}};
    for (const auto& c : cases) {
        FileType t = FileTypeTable::Lookup(c.extension);
        EXPECT_EQ(t.typeName, c.type) << c.extension;
        EXPECT_EQ(t.iconIndex, c.icon) << c.extension;
    }
    // An extension without an entry becomes its own type name in capitals, cut to 32 characters,
    // so 40 letters lose their last 8.
    std::string forty(40, 'q');
    EXPECT_EQ(FileTypeTable::Lookup(forty.c_str()).typeName, std::string(32, 'Q') + " File");
}

// The command-line tool's sizes for people: the unit chosen by the exact count, one decimal.
TEST(FileTypes, SizesForPeopleInBytesThenUnitsOf1024) {
    // 1048575 is one byte short of a megabyte, so it stays in KB although rounding shows 1024.0.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},         {1, "1 byte"},           {1023, "1023 bytes"},
        {1024, "1.0 KB"},       {1536, "1.5 KB"},        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},    {62914560, "60.0 MB"},   {1073741823, "1024.0 MB"},
        {1073741824, "1.0 GB"}, {0xFFFFFFFFu, "4.0 GB"}, {uint64_t(5) << 40, "5.0 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeForPeople(bytes), text) << bytes;
}

TEST(FileTypes, SizesAndRatiosAsTheListShowsThem) {
    // These sizes use units of 1000 and are cut, not rounded: 999 gives 0,9 and 4294967295 gives
    // 4294967,2. The unit stays KB however large the size.
    EXPECT_EQ(FormatSize(999), "0,9 KB");
    EXPECT_EQ(FormatSize(1000), "1,0 KB");
    EXPECT_EQ(FormatSize(0), "0,0 KB");
    EXPECT_EQ(FormatSize(1000000), "1000,0 KB");
    EXPECT_EQ(FormatSize(0xFFFFFFFF), "4294967,2 KB");
    // The stored size comes first: 200 of 800 bytes leaves 600 saved, or 75 percent. A file that
    // grew shows 0 instead of a negative share, and an original size of 0 must not lead to a
    // division by it.
    EXPECT_EQ(SavedPercent(200, 800), 75);
    EXPECT_EQ(SavedPercent(900, 800), 0);
    EXPECT_EQ(SavedPercent(0, 0), 0);
    EXPECT_EQ(SavedPercent(800, 800), 0);
}

}  // namespace
}  // namespace varnex
