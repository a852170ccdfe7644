// varnex-cli extract and add, run as the built tool: what lands on disk or in the archive,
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
    return MakeArchive(pak, {"maps", "maps\\level1", "mapsold", "unused"},
                       {{"readme", "root"},
                        {"logo.BMP", "logo"},
                        {"maps\\a.txt", "maps a", true},
                        {"maps\\level1\\b.txt", "level1 b"},
                        {"mapsold\\a.txt", "old a"},
                        {"mapsold\\c.txt", std::string(3000, 'c'), true}});
}

struct ExtractCase {
    Args options;  // between the verb and the archive
    Args paths;    // after the archive
    int code;
    Names tree;  // what the target holds afterwards
    std::string summary;
};

TEST(CliExtract, OptionsChooseScopeLayoutAndFilter) {
    const std::string c3000(3000, 'c');
    const Names all = {
        "logo.BMP=logo",       "maps/a.txt=maps a",      "maps/level1/b.txt=level1 b",
        "mapsold/a.txt=old a", "mapsold/c.txt=" + c3000, "readme=root"};
    const std::vector<ExtractCase> cases = {
        {{}, {}, 0, all, "6 written, 0 passed over, 0 failed\n"},
        {{"--flat"},
         {},
         0,
         {"a.txt=maps a", "b.txt=level1 b", "c.txt=" + c3000, "logo.BMP=logo", "readme=root"},
         "5 written, 1 passed over, 0 failed\n"},
        {{"--flat", "--overwrite"},
         {},
         0,
         {"a.txt=old a", "b.txt=level1 b", "c.txt=" + c3000, "logo.BMP=logo", "readme=root"},
         "6 written, 0 passed over, 0 failed\n"},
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
    std::string pak = dir / "s.pak", out = dir / "deep/er/out";
    ASSERT_TRUE(MakeSample(pak));
    ASSERT_EQ(RunCli({"extract", "-C", out, pak}).code, 0);
    WriteAll(out + "/readme", "mine");
    CliResult again = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(again.out, "0 written, 6 passed over, 0 failed\n");
    EXPECT_EQ(ReadAll(out + "/readme"), "mine");
    EXPECT_EQ(RunCli({"extract", "--overwrite", "-C", out, pak}).code, 0);
    EXPECT_EQ(ReadAll(out + "/readme"), "root");
}

TEST(CliExtract, DamagedEntriesAreNamedAndExitOne) {
    TempDir dir;
    std::string pak = dir / "s.pak", out = dir / "out";
    ASSERT_TRUE(MakeSample(pak));
    uint32_t offset = 0;
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(pak.c_str()));
        offset = FindFileByPath(archive, "mapsold\\c.txt")->dataOffset;
    }
    std::string bytes = ReadAll(pak);
    bytes.replace(offset + 2, 8, "garbage!");
    WriteAll(pak, bytes);
    CliResult r = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("varnex-cli: " + pak + ": mapsold\\c.txt: "), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(out + "/mapsold/c.txt"));
    EXPECT_EQ(ReadAll(out + "/mapsold/a.txt"), "old a");
    EXPECT_EQ(r.out, "5 written, 0 passed over, 1 failed\n");

    WriteAll(dir / "file", "");
    EXPECT_EQ(RunCli({"extract", "-C", dir / "file/out", pak}).code, 2);
    EXPECT_EQ(RunCli({"extract", dir / "missing.pak"}).code, 2);
}

// A small tree to add: two levels, an empty file and a compressible one.
std::string MakeSource(const TempDir& dir) {
    std::string src = dir / "src";
    MakeDirs(src + "/sub");
    WriteAll(src + "/a.txt", std::string(4000, 'a'));
    WriteAll(src + "/empty", "");
    WriteAll(src + "/sub/b.bin", NoiseBytes(2000, 3));
    return src;
}

TEST(CliAdd, MakesANewArchiveThatExtractsToTheSameTree) {
    TempDir dir;
    std::string src = MakeSource(dir), pak = dir / "new.pak";
    CliResult r = RunCli({"add", "--recursive", pak, src});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "3 imported, 0 passed over, 0 failed\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ArchiveFilePaths(pak), (Names{"src\\a.txt", "src\\empty", "src\\sub\\b.bin"}));
    EXPECT_EQ(ReadAll(pak).substr(0, 4), "DOCP");
    ASSERT_EQ(RunCli({"extract", "-C", dir / "out", pak}).code, 0);
    EXPECT_EQ(TreeContents(dir / "out/src"), TreeContents(src));
}

TEST(CliAdd, IntoLevelAndReplace) {
    TempDir dir;
    std::string src = MakeSource(dir), pak = dir / "a.pak";
    ASSERT_EQ(RunCli({"add", "--into", "gfx/new", "--level", "0", pak, src}).code, 0);
    EXPECT_EQ(ArchiveFolders(pak), (Names{"gfx\\new", "gfx\\new\\src"}));
    {
        Archive archive;
        ASSERT_TRUE(archive.Open(pak.c_str()));
        EXPECT_FALSE(FindFileByPath(archive, "gfx\\new\\src\\a.txt")->IsCompressed());
    }
    WriteAll(src + "/a.txt", "changed");
    CliResult keep = RunCli({"add", "--into", "gfx\\new", pak, src});
    EXPECT_EQ(keep.out, "0 imported, 2 passed over, 0 failed\n");
    EXPECT_EQ(ArchiveContents(pak, "gfx\\new\\src\\a.txt"), std::string(4000, 'a'));
    ASSERT_EQ(RunCli({"add", "--into", "gfx\\new", "--replace", pak, src}).code, 0);
    EXPECT_EQ(ArchiveContents(pak, "gfx\\new\\src\\a.txt"), "changed");

    EXPECT_EQ(RunCli({"add", "--level", "10", pak, src}).code, 2);
    WriteAll(dir / "junk.pak", "not an archive at all");
    EXPECT_EQ(RunCli({"add", dir / "junk.pak", src}).code, 2);
}

TEST(CliAdd, FailuresGoOnOrStopAndExitOne) {
    TempDir dir;
    Args sources = {dir / "one.txt", dir / "\xE6\x97\xA5.txt", dir / "missing", dir / "two.txt"};
    for (const std::string& s : sources) {
        if (s != dir / "missing") WriteAll(s, "x");
    }
    Args args = {"add", dir / "go.pak"};
    args.insert(args.end(), sources.begin(), sources.end());
    CliResult goOn = RunCli(args);
    EXPECT_EQ(goOn.code, 1);
    EXPECT_NE(goOn.err.find(sources[1] + ": ERROR: Failed to insert new file!"), std::string::npos)
        << goOn.err;
    EXPECT_NE(goOn.err.find(sources[2] + ": "), std::string::npos);
    EXPECT_EQ(ArchiveFilePaths(dir / "go.pak"), (Names{"one.txt", "two.txt"}));
    EXPECT_EQ(goOn.out, "2 imported, 0 passed over, 2 failed\n");

    args[1] = dir / "stop.pak";
    args.insert(args.begin() + 1, "--stop-on-error");
    CliResult stop = RunCli(args);
    EXPECT_EQ(stop.code, 1);
    EXPECT_EQ(ArchiveFilePaths(dir / "stop.pak"), Names{"one.txt"});
}

}  // namespace
}  // namespace varnex::test
