// Choosing names by what a user typed, the natural order of names, and the archive-wide search
// over a snapshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/FileSearch.h"
#include "archive/FileTypeTable.h"
#include "archive/NameMatch.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

TEST(NamePattern, PiecesAndWildcards) {
    struct Case {
        const char* typed;
        const char* name;
        bool chosen;
    };
    const Case cases[] = {
        {"", "anything.txt", true},
        {"ex", "Texture.BMP", true},  // a piece anywhere, case ignored
        {"EX", "texture.bmp", true},
        {"xe", "texture.bmp", false},
        {"*.bmp", "Texture.BMP", true},  // a pattern covers the whole name
        {"*.bmp", "texture.bmp.old", false},
        {"t?x*", "TEXTURE.bmp", true},
        {"t?x", "texture", false},
        {"?", "", false},
        {"*", "", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"\xC9t\xE9", "\xC9t\xE9.wav", true},  // bytes above ASCII compare as they are
        {"\xE9", "\xC9", false},               // and do not fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NamePattern(c.typed).Matches(c.name), c.chosen) << c.typed << " / " << c.name;
    }
}

TEST(NaturalKey, OrdersNumbersByValueAndIgnoresCase) {
    // Each name sorts before the next.
    const std::vector<std::string> ordered = {
        "",     "0",     "1",      "2",     "9",      "10", "099x",     "100", "a",
        "A1",   "a2",    "a10",    "a10b",  "a011c",  "B",  "f2",       "F10", "f10.bmp",
        "file", "file1", "file1a", "file2", "file10", "z",  "\xC9t\xE9"};
    for (size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(NaturalKey(ordered[i - 1]), NaturalKey(ordered[i]))
            << "\"" << ordered[i - 1] << "\" before \"" << ordered[i] << "\"";
        EXPECT_LT(CompareNatural(ordered[i - 1], ordered[i]), 0);
    }
    EXPECT_EQ(NaturalKey("File02"), NaturalKey("file2"));  // equal but for case and zeros
    EXPECT_NE(CompareNatural("File02", "file2"), 0);       // the bytes still decide
    // A run as long as a name can hold still sorts by its length first.
    EXPECT_LT(NaturalKey(std::string(200, '9')), NaturalKey("1" + std::string(200, '0')));
}

class FileSearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FolderEntry* maps = archive.InsertFolder("maps");
        FolderEntry* deep = archive.InsertFolder("maps\\deep");
        Add("readme.txt", nullptr, 10);
        Add("Level1.TRN", maps, 5000);
        Add("level2.trn", maps, 20000);
        Add("sky.bmp", deep, 1000);
        Add("level.bmp", deep, 999);
        snapshot = FileSearchSnapshot::Take(archive);
    }

    void Add(const char* name, FolderEntry* folder, std::uint32_t size) {
        FileEntry* file = archive.InsertFile(name, folder);
        test::ForgeSizes(file, size / 2, size);
    }

    std::vector<std::string> Find(const FileSearchQuery& query) const {
        std::atomic<bool> stop{false};
        std::vector<std::uint32_t> found;
        EXPECT_TRUE(SearchFiles(*snapshot, query, stop, &found));
        std::vector<std::string> paths;
        for (const std::uint32_t i : found) paths.push_back(snapshot->Path(snapshot->files[i]));
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    Archive archive;
    std::shared_ptr<const FileSearchSnapshot> snapshot;
};

TEST_F(FileSearchTest, ByNameTypeAndSize) {
    using Paths = std::vector<std::string>;
    const auto query = [](const char* typed, const char* type = "", std::uint64_t min = 0,
                          std::uint64_t max = ~std::uint64_t(0)) {
        FileSearchQuery q;
        q.pattern = NamePattern(typed);
        q.type = type;
        q.minSize = min;
        q.maxSize = max;
        return q;
    };
    const std::string trnType = FileTypeTable::Lookup("trn").typeName;
    EXPECT_EQ(Find(query("")).size(), 5u);
    EXPECT_EQ(Find(query("LEVEL")),
              (Paths{"maps\\Level1.TRN", "maps\\deep\\level.bmp", "maps\\level2.trn"}));
    EXPECT_EQ(Find(query("*.bmp")), (Paths{"maps\\deep\\level.bmp", "maps\\deep\\sky.bmp"}));
    // A separator in the pattern: whole paths, '/' taken as '\', '*' across levels.
    EXPECT_EQ(Find(query("maps\\*.trn")), (Paths{"maps\\Level1.TRN", "maps\\level2.trn"}));
    EXPECT_EQ(Find(query("maps/deep/s*")), (Paths{"maps\\deep\\sky.bmp"}));
    EXPECT_EQ(Find(query("deep\\")), (Paths{"maps\\deep\\level.bmp", "maps\\deep\\sky.bmp"}));
    EXPECT_EQ(Find(query("", trnType.c_str())), (Paths{"maps\\Level1.TRN", "maps\\level2.trn"}));
    EXPECT_TRUE(Find(query("", "No Such Type")).empty());
    EXPECT_EQ(Find(query("", "", 1000, 5000)), (Paths{"maps\\Level1.TRN", "maps\\deep\\sky.bmp"}));
    EXPECT_EQ(Find(query("level", "", 0, 999)), (Paths{"maps\\deep\\level.bmp"}));
}

TEST_F(FileSearchTest, SnapshotOutlivesTheRecordsAndStopEndsASearch) {
    // The snapshot holds copies: emptying the archive leaves it whole.
    archive.Reset();
    EXPECT_EQ(Find(FileSearchQuery{}).size(), 5u);
    std::atomic<bool> stop{true};
    std::vector<std::uint32_t> found;
    EXPECT_FALSE(SearchFiles(*snapshot, FileSearchQuery{}, stop, &found));
}

}  // namespace
}  // namespace varnex
