// varnex-cli extract and test on what a user types and on hostile archives: PATH selection by
// folder and wildcard, the folder tree level by level, refused names named with exit 1, the
// reasons given for a target that cannot be made, and -v naming what is passed over.
#include <gtest/gtest.h>

#include <filesystem>

#include "TransferTestUtil.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex::test {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

// maps, mapsold and maps2 begin alike, so a selection that compared only the start of a folder's
// name would bring in files of the other two. The upper-case endings of logo.BMP and d.TXT let the
// cases show that matching ignores case.
bool MakeMaps(const std::string& pak) {
    return MakeArchive(pak, {"maps", "maps\\level1", "mapsold", "maps2"},
                       {{"readme", "root"},
                        {"logo.BMP", "logo"},
                        {"maps\\a.txt", "maps a", true},
                        {"maps\\level1\\b.txt", "level1 b"},
                        {"mapsold\\a.txt", "old a"},
                        {"mapsold\\c.txt", "old c"},
                        {"maps2\\d.TXT", "two d"}});
}

// An archive written byte by byte, so that it can hold names no editor would make.
struct RawFile {
    uint32_t folder;  // 0: the root, else the number of the folder record
    std::string name;
    std::string content;
};
// Lays the archive out as the contents from byte 64 on, then the folder records, then the file
// records. Names go in unchecked, which is the point: MakeArchive is for ordinary names, this for
// the rest.
std::string HostileArchive(const Names& folders, const std::vector<RawFile>& files) {
    RawArchive raw;
    uint32_t offset = 64;
    std::string fileTable;
    // The file records are built while the contents are placed, since each record needs its
    // content's offset. Four contents of one byte get offsets 64 to 67 and leave offset at 68,
    // where the tables begin. Both sizes in a record are the content's own length, as it is put in
    // as it stands.
    for (const RawFile& f : files) {
        raw.Put(offset, f.content);
        uint32_t size = uint32_t(f.content.size());
        fileTable += RawArchive::FileRecord(f.folder, f.name, offset, size, size);
        offset += size;
    }
    std::string folderTable;
    for (const std::string& name : folders) folderTable += RawArchive::Folder(name);
    // Folder records must come first: the header below gives offset as the place of the folder
    // table and offset plus that table's size as the place of the file table.
    raw.Put(offset, folderTable + fileTable);
    raw.Header(uint32_t(folders.size()), offset, uint32_t(files.size()),
               offset + uint32_t(folderTable.size()));
    return raw.bytes();
}

// One run of extract and everything it must leave behind. The tree is compared whole, so a file
// too many fails a case as surely as a missing one.
struct SelectCase {
    Args args;  // after "extract -C out"; the archive is marked by "@"
    int code;
    Names tree;
    std::string summary;  // empty: not checked
};

TEST(CliExtractSelect, PathsFoldersWildcardsAndTheTree) {
    // Entries read path=content. TreeContents gives them in byte order of the path, where '2'
    // comes before 'o', so the cases list a[4] (maps2) ahead of a[2] and a[3] (mapsold).
    const Names a = {"maps/a.txt=maps a", "maps/level1/b.txt=level1 b", "mapsold/a.txt=old a",
                     "mapsold/c.txt=old c", "maps2/d.TXT=two d"};
    const std::vector<SelectCase> cases = {
        {{"@", "maps"}, 0, {a[0]}, "1 written, 0 passed over, 0 failed\n"},
        {{"@", "MAPS/Level1"}, 0, {a[1]}, ""},
        {{"@", "maps/"}, 0, {a[0]}, ""},
        {{"@", "*.txt"}, 0, {a[0], a[1], a[4], a[2], a[3]}, ""},
        {{"@", "maps\\*"}, 0, {a[0], a[1]}, ""},
        {{"@", "maps?/*"}, 0, {a[4]}, ""},
        {{"@", "*OLD/?.TXT"}, 0, {a[2], a[3]}, ""},
        {{"@", "read*", "readme", "*"},
         0,
         {"logo.BMP=logo", a[0], a[1], a[4], a[2], a[3], "readme=root"},
         "7 written, 0 passed over, 0 failed\n"},
        {{"@", "nomatch*"}, 1, {}, "0 written, 0 passed over, 1 failed\n"},
        {{"@", "nosuch", "readme"}, 1, {"readme=root"}, "1 written, 0 passed over, 1 failed\n"},
        {{"--folder", "maps", "--tree", "@"},
         0,
         {a[0], a[1]},
         "2 written, 0 passed over, 0 failed\n"},
        {{"--folder", "MAPS\\LEVEL1", "--tree", "@"}, 0, {a[1]}, ""},
        {{"--type", ".txt", "--folder", "mapsold", "@"}, 0, {a[2], a[3]}, ""},
        {{"--type", ".bmp", "@"}, 0, {"logo.BMP=logo"}, "1 written, 6 passed over, 0 failed\n"},
        {{"--type", "BMP", "@"}, 0, {"logo.BMP=logo"}, "1 written, 6 passed over, 0 failed\n"},
    };
    TempDir dir;
    std::string pak = dir / "m.pak", out = dir / "out";
    ASSERT_TRUE(MakeMaps(pak));
    for (const SelectCase& c : cases) {
        // Files left by the case before would be passed over as existing and would spoil both the
        // tree and the counts.
        std::filesystem::remove_all(out);
        Args args = {"extract", "-C", out};
        // The marker lets a case place options before the archive and paths after it.
        for (const std::string& arg : c.args) args.push_back(arg == "@" ? pak : arg);
        SCOPED_TRACE(::testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(TreeContents(out), c.tree);
        if (!c.summary.empty()) {
            EXPECT_EQ(r.out, c.summary);
        }
        // Messages on stderr and a non-zero exit code go together: a clean run prints nothing
        // there, and a failing one must say something.
        EXPECT_EQ(r.err.empty(), c.code == 0) << r.err;
    }
}

// Names Windows cannot hold, in an archive another tool made: the rule for names made now never
// stops an archive that holds them from being listed, tested and extracted.
TEST(CliExtractSelect, StoredNamesWindowsCannotHoldStillListTestAndExtract) {
    TempDir dir;
    std::string pak = dir / "held.pak", out = dir / "out";
    // The number in each file refers to the folder list: 1 is CON, 2 is aux\a|b, 0 the root. The
    // names cover devices, a dot or space at the end, and characters Windows reserves.
    WriteAll(pak, HostileArchive({"CON", "aux\\a|b"}, {{1, "nul.txt", "n"},
                                                       {0, "date.", "d"},
                                                       {0, "a|b<c>\"*?.txt ", "w"},
                                                       {2, "Com1.tar.gz", "c"}}));
    CliResult list = RunCli({"list", pak});
    EXPECT_EQ(list.code, 0) << list.err;
    for (const char* shown : {"CON\\nul.txt", "date.", "a|b<c>\"*?.txt ", "aux\\a|b\\Com1"}) {
        EXPECT_NE(list.out.find(shown), std::string::npos) << shown << "\n" << list.out;
    }
    // The test verb accepts these names on both platforms. It reports names that are unsafe
    // everywhere, such as those in UnsafeNamesAreNamedWithTheReasonAndExitOne, not those that only
    // a Windows disk refuses.
    CliResult test = RunCli({"test", pak});
    EXPECT_EQ(test.code, 0) << test.err;
    CliResult r = RunCli({"extract", "-C", out, pak});
#ifdef _WIN32
    // Where the disk cannot hold them, each is named with the reason and nothing is written.
    EXPECT_EQ(r.code, 1);
    for (const char* name : {"CON\\nul.txt", "date.", "a|b<c>\"*?.txt ", "aux\\a|b\\Com1.tar.gz"}) {
        EXPECT_NE(r.err.find(std::string(name) + ": the name cannot be used on disk: Windows "
                                                 "cannot hold this name"),
                  std::string::npos)
            << name << "\n"
            << r.err;
    }
    // Whether the target directory itself was made is left open; only files in it would be wrong.
    EXPECT_TRUE(!Exists(out) || TreeContents(out).empty());
#else
    EXPECT_EQ(r.code, 0) << r.err;
    // The archive's '\' becomes a directory level, and all other characters reach the disk
    // unchanged, including the space at the end of .txt.
    EXPECT_EQ(TreeContents(out),
              (Names{"CON/nul.txt=n", "aux/a|b/Com1.tar.gz=c", "a|b<c>\"*?.txt =w", "date.=d"}));
#endif
}

TEST(CliExtractSelect, ErrorsNameThePathAndTheCause) {
    TempDir dir;
    std::string pak = dir / "m.pak", file = dir / "afile";
    ASSERT_TRUE(MakeMaps(pak));
    WriteAll(file, "");
    // The second target lies two levels below the file, yet the message must name the file itself,
    // as that is what stands in the way.
    for (const std::string& target : {file, file + "/sub/deeper"}) {
        CliResult r = RunCli({"extract", "-C", target, pak});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(file + ": exists and is not a directory"), std::string::npos) << r.err;
    }
    // A file where a folder's directory belongs stops the run, naming that directory.
    std::string out = dir / "out";
    MakeDirs(out);
    // The target itself is usable here, so the run starts and the trouble shows only at the folder
    // mapsold: exit 1, not the 2 of a target that cannot be made.
    WriteAll(out + "/mapsold", "in the way");
    CliResult r = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(out + "/mapsold: "), std::string::npos) << r.err;

    // An unknown --folder ends the run with exit 2, whereas an unknown PATH is counted as one
    // failure and gives exit 1.
    CliResult typo = RunCli({"extract", "--folder", "mapz", pak});
    EXPECT_EQ(typo.code, 2);
    EXPECT_NE(typo.err.find("mapz: no such folder"), std::string::npos) << typo.err;
}

TEST(CliExtractSelect, VerboseNamesEveryEntryPassedOverAndWhy) {
    TempDir dir;
    std::string pak = dir / "m.pak", out = dir / "out";
    ASSERT_TRUE(MakeMaps(pak));
    // Puts maps/a.txt on disk, so that the verbose run below has an existing file to pass over.
    ASSERT_EQ(RunCli({"extract", "-C", out, pak, "maps"}).code, 0);
    // The two entries are passed over for different reasons: maps\a.txt is of the type asked for
    // but exists, while readme has no ending to match. Neither is a failure, so the exit code
    // stays 0.
    CliResult r = RunCli({"extract", "-v", "--type", "txt", "-C", out, pak, "maps", "readme"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "passed over: maps\\a.txt (exists already)\n"
              "passed over: readme (not of type txt)\n"
              "0 written, 2 passed over, 0 failed\n");
    CliResult quiet = RunCli({"extract", "-C", out, pak, "maps"});
    EXPECT_EQ(quiet.out, "0 written, 1 passed over, 0 failed\n");
}

TEST(CliExtractRefused, UnsafeNamesAreNamedWithTheReasonAndExitOne) {
    TempDir dir;
    std::string pak = dir / "evil.pak";
    WriteAll(pak, HostileArchive({"..\\up", "ok"}, {{0, "fine.txt", "fine"},
                                                    {0, "..\\..\\evil.txt", "evil"},
                                                    {0, "C:x.txt", "drive"},
                                                    {0, "..", "dots"},
                                                    {1, "f.txt", "up"},
                                                    {2, "g.txt", "ok"}}));
    const Names unsafe = {"..\\..\\evil.txt: ", "C:x.txt: ", "..: ", "..\\up\\f.txt: "};

    std::string out = dir / "place/out";
    CliResult r = RunCli({"extract", "-C", out, pak});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "2 written, 0 passed over, 4 failed\n");
    for (const std::string& name : unsafe) {
        EXPECT_NE(r.err.find("varnex-cli: " + pak + ": " + name), std::string::npos) << name << "\n"
                                                                                     << r.err;
    }
    EXPECT_NE(r.err.find("'\\' or '/'"), std::string::npos) << r.err;
    EXPECT_EQ(ListDir(dir / "place"), Names{"out"});
    EXPECT_EQ(TreeContents(out), (Names{"fine.txt=fine", "ok/g.txt=ok"}));

    // Flat, the folder's name plays no part; the files' own names still do.
    CliResult flat = RunCli({"extract", "--flat", "-C", dir / "flat", pak});
    EXPECT_EQ(flat.code, 1);
    EXPECT_EQ(flat.out, "3 written, 0 passed over, 3 failed\n");

    // Testing judges the full paths, as extraction with folders does, so it finds the same 4 of 6
    // without writing anything.
    CliResult test = RunCli({"test", pak});
    EXPECT_EQ(test.code, 1);
    EXPECT_EQ(test.out, "6 files checked, 4 unsound\n");
    for (const std::string& name : unsafe) {
        EXPECT_NE(test.err.find("varnex-cli: " + pak + ": " + name), std::string::npos)
            << name << "\n"
            << test.err;
    }
    EXPECT_NE(test.err.find("can never be extracted safely"), std::string::npos) << test.err;
    // A sound entry must not be mentioned among the errors.
    EXPECT_EQ(test.err.find("fine.txt"), std::string::npos) << test.err;
}

}  // namespace
}  // namespace varnex::test
