// varnex-cli extract, run as the built tool: what lands on disk or in the archive,
// exit codes, the summary line and the error lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex::test {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

// Sorted by the save: logo.BMP, readme, maps\a.txt, maps\level1\b.txt, mapsold\a.txt, c.txt.
bool MakeSample(const std::string& pak) {
    // a.txt occurs in two folders so that a flat extraction has a collision, and maps\a.txt sorts
    // first, so it is the one that gets the name. The folder unused holds no file and adds nothing
    // to an expected tree.
    return MakeArchive(pak, {"maps", "maps\\level1", "mapsold", "unused"},
                       {{"readme", "root"},
                        {"logo.BMP", "logo"},
                        {"maps\\a.txt", "maps a", true},
                        {"maps\\level1\\b.txt", "level1 b"},
                        {"mapsold\\a.txt", "old a"},
                        {"mapsold\\c.txt", std::string(3000, 'c'), true}});
}

// One command line, built as extract -C out, options, archive, paths, with its expected result.
struct ExtractCase {
    Args options;  // between the verb and the archive
    Args paths;    // after the archive
    int code;
    // Not compared when code is 2, as the run is then refused before extraction.
    Names tree;  // what the target holds afterwards
    // Empty where the summary line is not checked.
    std::string summary;
};

TEST(CliExtract, OptionsChooseScopeLayoutAndFilter) {
    const std::string c3000(3000, 'c');
    // Kept in the order TreeContents gives, so that cases can pick entries by index: all[1] and
    // all[2] are the files under maps.
    const Names all = {
        "logo.BMP=logo",       "maps/a.txt=maps a",      "maps/level1/b.txt=level1 b",
        "mapsold/a.txt=old a", "mapsold/c.txt=" + c3000, "readme=root"};
    // Flat, six files share five names, so one fails and the exit code is 1. Overwriting changes
    // nothing there: it applies to files from before the run, not to one entry replacing another.
    // With --folder alone only the folder's own files come; --tree adds the levels below. Files
    // the type filter drops count as passed over, 1 + 5 making up the six. The cases with exit 2
    // are an unknown folder, --tree without --folder, and --folder together with a path.
    const std::vector<ExtractCase> cases = {
        {{}, {}, 0, all, "6 written, 0 passed over, 0 failed\n"},
        // Flat, the second a.txt is named as not written, also when overwriting.
        {{"--flat"},
         {},
         1,
         {"a.txt=maps a", "b.txt=level1 b", "c.txt=" + c3000, "logo.BMP=logo", "readme=root"},
         "5 written, 0 passed over, 1 failed\n"},
        {{"--flat", "--overwrite"},
         {},
         1,
         {"a.txt=maps a", "b.txt=level1 b", "c.txt=" + c3000, "logo.BMP=logo", "readme=root"},
         "5 written, 0 passed over, 1 failed\n"},
        {{"--flat", "-o"},
         {},
         1,
         {"a.txt=maps a", "b.txt=level1 b", "c.txt=" + c3000, "logo.BMP=logo", "readme=root"},
         "5 written, 0 passed over, 1 failed\n"},
        {{"--folder", "maps"},
         {},
         0,
         {"maps/a.txt=maps a"},
         "1 written, 0 passed over, 0 failed\n"},
        {{"--folder", "maps", "--tree"},
         {},
         0,
         {all[1], all[2]},
         "2 written, 0 passed over, 0 failed\n"},
        {{"--folder", "maps/", "--tree"}, {}, 0, {all[1], all[2]}, ""},
        {{"--folder", ""}, {}, 0, {"logo.BMP=logo", "readme=root"}, ""},
        {{"--type", "bmp"}, {}, 0, {"logo.BMP=logo"}, "1 written, 5 passed over, 0 failed\n"},
        {{}, {"maps/level1/b.txt", "readme"}, 0, {all[2], all[5]}, ""},
        {{}, {"readme", "nope.txt"}, 1, {all[5]}, "1 written, 0 passed over, 1 failed\n"},
        {{"--folder", "nosuch"}, {}, 2, {}, ""},
        {{"--folder", "nosuch", "--tree"}, {}, 2, {}, ""},
        {{"--tree"}, {}, 2, {}, ""},
        {{"--folder", "maps"}, {"readme"}, 2, {}, ""},
    };
    TempDir dir;
    std::string pak = dir / "s.pak";
    ASSERT_TRUE(MakeSample(pak));
    for (const ExtractCase& c : cases) {
        std::string out = dir / "out";
        // Each case needs an empty target, or files from the one before would be passed over.
        std::filesystem::remove_all(out);
        Args args = {"extract", "-C", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(pak);
        args.insert(args.end(), c.paths.begin(), c.paths.end());
        SCOPED_TRACE(::testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code != 2) {
            EXPECT_EQ(TreeContents(out), c.tree);
        }
        if (!c.summary.empty()) {
            EXPECT_EQ(r.out, c.summary);
        }
        EXPECT_EQ(r.err.empty(), c.code == 0) << r.err;
    }
}

TEST(CliExtract, ExistingFilesArePassedOverUnlessOverwriting) {
    TempDir dir;
    // None of these three levels exists yet; the first extraction has to make them all.
    std::string pak = dir / "s.pak", out = dir / "deep/er/out";
    ASSERT_TRUE(MakeSample(pak));
    ASSERT_EQ(RunCli({"extract", "-C", out, pak}).code, 0);
    // Content that differs from the archive's shows whether the file was left alone or written
    // again; the counts alone would not prove it.
    WriteAll(out + "/readme", "mine");
    CliResult again = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(again.out, "0 written, 6 passed over, 0 failed\n");
    EXPECT_EQ(ReadAll(out + "/readme"), "mine");
    // Overwriting brings back the archive's own content, root, in place of mine.
    EXPECT_EQ(RunCli({"extract", "--overwrite", "-C", out, pak}).code, 0);
    EXPECT_EQ(ReadAll(out + "/readme"), "root");
}

TEST(CliExtract, DamagedEntriesAreNamedAndExitOne) {
    TempDir dir;
    std::string pak = dir / "s.pak", out = dir / "out";
    ASSERT_TRUE(MakeSample(pak));
    uint32_t offset = 0;
    {
        // The archive is opened in a block of its own, so the object is gone before the file is
        // read and rewritten below.
        Archive archive;
        ASSERT_TRUE(archive.Open(pak.c_str()));
        offset = FindFileByPath(archive, "mapsold\\c.txt")->Data().offset;
    }
    std::string bytes = ReadAll(pak);
    // Eight bytes replace eight, so the file keeps its length and the offsets of the other entries
    // and tables stay right. Only the data of c.txt is harmed, from its third byte on.
    bytes.replace(offset + 2, 8, "garbage!");
    WriteAll(pak, bytes);
    CliResult r = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("varnex-cli: " + pak + ": mapsold\\c.txt: "), std::string::npos) << r.err;
    // A damaged entry must leave no partly written file behind.
    EXPECT_FALSE(Exists(out + "/mapsold/c.txt"));
    // The damage costs just that one entry: its neighbour in the same folder still arrives, and
    // the summary shows 5 written and 1 failed.
    EXPECT_EQ(ReadAll(out + "/mapsold/a.txt"), "old a");
    EXPECT_EQ(r.out, "5 written, 0 passed over, 1 failed\n");

    // A target below a plain file and an archive that does not exist both end with exit 2, unlike
    // the damaged entry, which gives 1.
    WriteAll(dir / "file", "");
    EXPECT_EQ(RunCli({"extract", "-C", dir / "file/out", pak}).code, 2);
    EXPECT_EQ(RunCli({"extract", dir / "missing.pak"}).code, 2);
}

}  // namespace
}  // namespace varnex::test
