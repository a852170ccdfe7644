// The editing verbs of varnex-cli (mkdir, rm, rename, mv): what each leaves in the saved archive,
// that a refused edit leaves the archive file untouched, and that a name extraction would refuse
// is never made (exit 1, as for any entry that fails).
#include <gtest/gtest.h>

#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

using test::FileSpec;
using test::RunCli;
using Names = std::vector<std::string>;

// One row of the tables below. RunEditCases builds the command line from `before` and `after`, and
// the other fields say what to compare. `err` is matched as a piece of stderr, while `out` must
// equal stdout exactly, so a row that leaves `out` at its default also demands that nothing is
// printed there.
struct EditCase {
    Names before;  // options, before the archive
    Names after;   // positional arguments after the archive
    int code;
    // The comparison is of whole vectors, so the order counts, and it goes by byte value: 'M'
    // sorts before 'd' and 'm', and '2' before '\', which puts "maps2\m2.txt" ahead of
    // "maps\m.txt".
    Names files;           // expected file paths, sorted; empty with `unchanged`
    Names folders;         // expected folder names, sorted
    // When this is true, `files` and `folders` are not looked at; the {} in those rows is a
    // placeholder and does not mean an empty archive. It is independent of `code`: a run may
    // succeed without writing, and a run that exits 1 may still have saved part of its work.
    bool unchanged;        // the archive file must be byte-identical
    std::string err;       // text expected on stderr; empty means stderr stays empty
    std::string out = {};  // expected on stdout (what -v tells)
};

// Gives the trace line that tells a failing row from its neighbours. The archive stands as the
// word ARCHIVE because its real path lies in a new temporary directory for each row, so `rm -r` on
// "MAPS" reads "-r ARCHIVE MAPS".
std::string Describe(const EditCase& c) {
    std::string text;
    for (const auto& a : c.before) text += a + " ";
    text += "ARCHIVE";
    for (const auto& a : c.after) text += " " + a;
    return text;
}

// Runs each case on a fresh copy of the archive `make` builds.
template <typename Make>
void RunEditCases(const char* verb, Make make, const std::vector<EditCase>& cases) {
    // Rows share nothing, so they can be added, removed or reordered freely. A failed EXPECT lets
    // the remaining rows run.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        test::TempDir dir;
        std::string pak = dir / "e.pak";
        // ASSERT leaves only this helper, which is why it must return void; the rows after a
        // failed build are then skipped.
        ASSERT_TRUE(make(pak));
        // Taken before the tool runs, as the reference for rows marked `unchanged`.
        std::string original = test::ReadAll(pak);
        // The order is verb, `before`, archive, `after`. Options placed in `after` therefore reach
        // the tool behind the archive path, which is how the rows on options standing anywhere
        // work.
        Names args = {verb};
        args.insert(args.end(), c.before.begin(), c.before.end());
        args.push_back(pak);
        args.insert(args.end(), c.after.begin(), c.after.end());
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        // An empty `err` is a check of its own: a warning on an otherwise successful run fails the
        // row.
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            // rfind with start position 0 can match only at the beginning, so this is a "starts
            // with" test: the message has to open with the program's name and the archive's path.
            // The next check then looks for the row's own text anywhere in stderr.
            EXPECT_EQ(r.err.rfind("varnex-cli: " + pak + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        if (c.unchanged) {
            // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of
            // the raw bytes of both archives.
            EXPECT_TRUE(test::ReadAll(pak) == original) << "the archive was rewritten";
        } else {
            // Both lists are read back from the saved file, so they show what reached the disk and
            // not merely what the tool reported. Names come back in the archive's own Windows-1252
            // bytes, hence "\xe9" in the expectations where the command line had the UTF-8 pair C3
            // A9.
            EXPECT_EQ(test::ArchiveFilePaths(pak), c.files);
            EXPECT_EQ(test::ArchiveFolders(pak), c.folders);
        }
        // Holds for refused and successful edits alike: whatever the tool creates beside the
        // archive while it works must be gone when it exits.
        EXPECT_EQ(test::ListDir(dir.path()), Names{"e.pak"}) << "a temporary file stayed";
    }
}

// Covers three outcomes: a new folder is saved, a folder that exists already under another case
// ("MAPS") exits 0 without a write, and a refused name exits 1 without a write.
TEST(CliMkdir, AddsOneFolderOrLeavesTheArchiveAsItIs) {
    auto make = [](const std::string& pak) {
        return test::MakeArchive(pak, {"maps"}, {{"maps\\a.txt", "aaa"}, {"r.txt", "r"}});
    };
    // Making a folder must not disturb any file, so every row that saves expects this same list.
    const Names files = {"maps\\a.txt", "r.txt"};
    // The length rows sit on either side of two separate limits. A single name of 255 bytes passes
    // and one of 256 fails. "maps\" plus 251 bytes has a legal last name, but the whole path is 5
    // + 251 = 256 bytes, so it fails with the other message.
    RunEditCases(
        "mkdir", make,
        {
            {{}, {"maps/textures"}, 0, files, {"maps", "maps\\textures"}, false, ""},
            {{}, {"caf\xC3\xA9\\"}, 0, files, {"caf\xe9", "maps"}, false, ""},
            {{}, {std::string(255, 'x')}, 0, files, {"maps", std::string(255, 'x')}, false, ""},
            // Options anywhere; "--" lets a path begin with '-'.
            {{}, {"-v", "--", "-new"}, 0, files, {"-new", "maps"}, false, "", "made -new\n"},
            {{}, {"new", "--verbose"}, 0, files, {"maps", "new"}, false, "", "made new\n"},
            {{}, {"MAPS"}, 0, {}, {}, true, ""},
            // Refused: every reason exits 1 and leaves the archive as it was.
            {{}, {"a/../b"}, 1, {}, {}, true, "a\\..\\b: '.' and '..' are not allowed"},
            {{}, {"maps/."}, 1, {}, {}, true, "not allowed"},
            {{}, {"a:b"}, 1, {}, {}, true, "a:b: Windows cannot hold this name (it holds ':')"},
            {{}, {"maps/a|b"}, 1, {}, {}, true, "maps\\a|b: Windows cannot hold this name"},
            {{}, {"maps/date."}, 1, {}, {}, true, "Windows cannot hold this name (it ends in a"},
            {{}, {"trail /x"}, 1, {}, {}, true, "Windows cannot hold this name (it ends in a"},
            {{}, {"Com1.tar.gz"}, 1, {}, {}, true, "Com1.tar.gz: Windows cannot hold this name"},
            {{}, {"new/CON/deeper"}, 1, {}, {}, true, "Windows cannot hold this name"},
            {{}, {"\xE6\x97\xA5"}, 1, {}, {}, true, "Windows-1252"},
            // The message names the whole name and the limit it breaks, uncut.
            {{},
             {std::string(256, 'x')},
             1,
             {},
             {},
             true,
             std::string(256, 'x') + ": a name may not be longer than 255 bytes\n"},
            {{},
             {"maps/" + std::string(251, 'x')},
             1,
             {},
             {},
             true,
             "maps\\" + std::string(251, 'x') +
                 ": a folder's whole path may not be longer than 255 bytes\n"},
            {{}, {"//"}, 1, {}, {}, true, "empty archive path"},
            // A folder where a file stands, at its path or at a level above it.
            {{}, {"Maps/A.TXT"}, 1, {}, {}, true, "Maps\\A.TXT: a file of that name exists"},
            {{}, {"R.TXT"}, 1, {}, {}, true, "R.TXT: a file of that name exists"},
            {{}, {"r.txt/sub"}, 1, {}, {}, true, "a file of that name exists"},
        });
}

// The tree the rm, rename and mv tests start from, with traps for path matching. "maps2" begins
// with "maps" but is not below it, so a plain prefix comparison would catch too much. "Maps\x\y"
// differs in case from its parents' records, so a case-sensitive comparison would catch too
// little. Changing an entry here means changing the expected lists in all three tests.
bool MakeTree(const std::string& pak) {
    // "deep\a\b" has no parent records: its parents exist only through it.
    return test::MakeArchive(pak, {"maps", "maps\\x", "Maps\\x\\y", "maps2", "deep\\a\\b"},
                             {{"r.txt", "root"},
                              {"maps\\m.txt", "m", true},
                              {"maps\\x\\x.txt", "x"},
                              {"Maps\\x\\y\\y.txt", "y"},
                              {"maps2\\m2.txt", std::string(3000, '2'), true},
                              {"deep\\a\\b\\d.txt", "d"}});
}

// Removing files leaves their folders in place even when they become empty, while -r takes the
// folder records below as well. "-r MAPS" must take "Maps\x\y" yet spare "maps2", and "map" must
// match nothing. When one of several paths is missing, the others are still removed and saved with
// exit 1; when nothing can be removed, the file stays untouched.
TEST(CliRm, RemovesFilesAndWithRWholeFolderTrees) {
    const Names folders = {"Maps\\x\\y", "deep\\a\\b", "maps", "maps2", "maps\\x"};
    // The -v row also fixes the order of the report: the removed files first, then the folders,
    // each in the spelling of its record and not as typed.
    RunEditCases(
        "rm", MakeTree,
        {
            {{},
             {"maps/m.txt"},
             0,
             {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\x\\x.txt", "r.txt"},
             folders,
             false,
             ""},
            {{"-r"},
             {"MAPS"},
             0,
             {"deep\\a\\b\\d.txt", "maps2\\m2.txt", "r.txt"},
             {"deep\\a\\b", "maps2"},
             false,
             ""},
            {{"-r"},
             {"deep\\"},
             0,
             {"Maps\\x\\y\\y.txt", "maps2\\m2.txt", "maps\\m.txt", "maps\\x\\x.txt", "r.txt"},
             {"Maps\\x\\y", "maps", "maps2", "maps\\x"},
             false,
             ""},
            {{"--recursive"},
             {"maps/x/y/y.txt", "r.txt"},
             0,
             {"deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\m.txt", "maps\\x\\x.txt"},
             folders,
             false,
             ""},
            {{},
             {"r.txt", "nope.txt", "maps\\x\\x.txt"},
             1,
             {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\m.txt"},
             folders,
             false,
             "nope.txt: no such file or folder"},
            {{}, {"maps"}, 1, {}, {}, true, "maps: is a folder (use -r)"},
            {{"-r"}, {"map"}, 1, {}, {}, true, "map: no such file or folder"},
            // Options anywhere; after "--" a "-r" is a path.
            {{},
             {"MAPS", "-r", "-v"},
             0,
             {"deep\\a\\b\\d.txt", "maps2\\m2.txt", "r.txt"},
             {"deep\\a\\b", "maps2"},
             false,
             "",
             "removed maps\\m.txt\nremoved maps\\x\\x.txt\nremoved Maps\\x\\y\\y.txt\n"
             "removed maps\nremoved maps\\x\nremoved Maps\\x\\y\n"},
            {{"-r"}, {"--", "-r"}, 1, {}, {}, true, "-r: no such file or folder"},
        });
}

// Checks contents, which the path lists of RunEditCases cannot show. The entries kept stand on
// both sides of the removed ones in MakeTree's list: "r.txt" before the files of "maps", and
// "maps2\m2.txt" after them.
TEST(CliRm, KeepsTheDataOfTheFilesThatStay) {
    test::TempDir dir;
    std::string pak = dir / "k.pak";
    ASSERT_TRUE(MakeTree(pak));
    // A folder and a single file in one run; ASSERT, because the checks below mean nothing if the
    // edit failed.
    ASSERT_EQ(RunCli({"rm", "-r", pak, "maps", "deep/a/b/d.txt"}).code, 0);
    EXPECT_EQ(test::ArchiveContents(pak, "maps2\\m2.txt"), std::string(3000, '2'));
    EXPECT_EQ(test::ArchiveContents(pak, "r.txt"), "root");
    // Has the tool verify the whole saved archive, beyond the two entries read above.
    EXPECT_EQ(RunCli({"test", pak}).code, 0);
}

// The new name replaces one level of the path, in every record at or below it. Clashes are judged
// without regard to case, but an entry does not clash with itself, so "x" can become "X" while
// "maps" cannot become "MAPS2".
TEST(CliRename, RenamesFilesAndFoldersWithEverythingBelow) {
    const Names files = {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt",
                         "maps\\m.txt",       "maps\\x\\x.txt",    "r.txt"};
    // Renaming a file must leave the folder records as they are, so the rows that rename files
    // share this list.
    const Names folders = {"Maps\\x\\y", "deep\\a\\b", "maps", "maps2", "maps\\x"};
    // Two length rows fail for different folders. With "maps" renamed to 252 bytes, that name
    // itself fits, but "Maps\x\y" below it would come to 252 + 4 = 256 bytes. With "deep\a\b" the
    // renamed folder itself is too long: 7 bytes for "deep\a\" plus 250 make 257.
    RunEditCases("rename", MakeTree,
                 {
                     {{},
                      {"maps/m.txt", "new.dat"},
                      0,
                      {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\new.dat",
                       "maps\\x\\x.txt", "r.txt"},
                      folders,
                      false,
                      ""},
                     {{},
                      {"maps", "levels"},
                      0,
                      {"deep\\a\\b\\d.txt", "levels\\m.txt", "levels\\x\\x.txt",
                       "levels\\x\\y\\y.txt", "maps2\\m2.txt", "r.txt"},
                      {"deep\\a\\b", "levels", "levels\\x", "levels\\x\\y", "maps2"},
                      false,
                      ""},
                     // Only the renamed level changes; the levels above keep each record's
                     // spelling.
                     {{},
                      {"MAPS/x", "X"},
                      0,
                      {"Maps\\X\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\X\\x.txt",
                       "maps\\m.txt", "r.txt"},
                      {"Maps\\X\\y", "deep\\a\\b", "maps", "maps2", "maps\\X"},
                      false,
                      ""},
                     {{},
                      {"deep/a", "caf\xC3\xA9"},
                      0,
                      {"Maps\\x\\y\\y.txt", "deep\\caf\xe9\\b\\d.txt", "maps2\\m2.txt",
                       "maps\\m.txt", "maps\\x\\x.txt", "r.txt"},
                      {"Maps\\x\\y", "deep\\caf\xe9\\b", "maps", "maps2", "maps\\x"},
                      false,
                      ""},
                     // Options anywhere; "--" lets the new name begin with '-'.
                     {{},
                      {"r.txt", "-v", "--", "-r.txt"},
                      0,
                      {"-r.txt", "Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt",
                       "maps\\m.txt", "maps\\x\\x.txt"},
                      folders,
                      false,
                      "",
                      "renamed r.txt -> -r.txt\n"},
                     {{},
                      {"r.txt", std::string(255, 'n')},
                      0,
                      {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps\\m.txt",
                       "maps\\x\\x.txt", std::string(255, 'n')},
                      folders,
                      false,
                      ""},
                     {{}, {"maps", "MAPS2"}, 1, {}, {}, true, "MAPS2: a folder of that name"},
                     {{}, {"maps2", "deep"}, 1, {}, {}, true, "deep: a folder of that name"},
                     {{}, {"nope", "x"}, 1, {}, {}, true, "nope: no such file or folder"},
                     // Refused names: every reason exits 1 and leaves the archive as it was.
                     {{},
                      {"maps", std::string(252, 'n')},
                      1,
                      {},
                      {},
                      true,
                      "a folder below would get a whole path longer than 255 bytes"},
                     {{},
                      {"deep/a/b", std::string(250, 'n')},
                      1,
                      {},
                      {},
                      true,
                      "a folder's whole path may not be longer than 255 bytes"},
                     {{},
                      {"r.txt", std::string(256, 'n')},
                      1,
                      {},
                      {},
                      true,
                      std::string(256, 'n') + ": a name may not be longer than 255 bytes\n"},
                     {{}, {"r.txt", "a/b"}, 1, {}, {}, true, "NEW must be one name"},
                     {{}, {"r.txt", "a\\b"}, 1, {}, {}, true, "NEW must be one name"},
                     {{}, {"r.txt", ""}, 1, {}, {}, true, "the name is empty"},
                     {{}, {"r.txt", ".."}, 1, {}, {}, true, "'.' and '..' are not allowed"},
                     {{}, {"maps/x", "."}, 1, {}, {}, true, "'.' and '..' are not allowed"},
                     {{}, {"r.txt", "c:x"}, 1, {}, {}, true, "c:x: Windows cannot hold this name"},
                     {{}, {"maps", "c:"}, 1, {}, {}, true, "c:: Windows cannot hold this name"},
                     {{},
                      {"r.txt", "a|b<c>\"*?.txt "},
                      1,
                      {},
                      {},
                      true,
                      "a|b<c>\"*?.txt : Windows cannot hold this name (it holds '|')"},
                     {{}, {"r.txt", "CON.txt"}, 1, {}, {}, true, "Windows cannot hold this name"},
                     {{}, {"maps/m.txt", "nul"}, 1, {}, {}, true, "Windows cannot hold this name"},
                     {{}, {"maps", "lpt9"}, 1, {}, {}, true, "lpt9: Windows cannot hold this"},
                     {{}, {"maps/x", "date."}, 1, {}, {}, true, "Windows cannot hold this name"},
                     {{}, {"r.txt", "tab\tx"}, 1, {}, {}, true, "a control character"},
                     {{}, {"r.txt", "\xE6\x97\xA5"}, 1, {}, {}, true, "Windows-1252"},
                     // A file and a folder of one path: the file where a folder stands, even
                     // one that only deeper folders imply, and a folder where a file stands.
                     {{}, {"r.txt", "maps"}, 1, {}, {}, true, "maps: a folder of that name exists"},
                     {{}, {"r.txt", "DEEP"}, 1, {}, {}, true, "DEEP: a folder of that name exists"},
                     {{}, {"maps2", "R.txt"}, 1, {}, {}, true, "R.txt: a file of that name exists"},
                     {{}, {"maps/x", "m.txt"}, 1, {}, {}, true, "a file of that name exists"},
                 });
}

// Two renames in a row, each saving the archive, must leave the file's bytes reachable under the
// combined new path.
TEST(CliRename, RenamedFileKeepsItsData) {
    test::TempDir dir;
    std::string pak = dir / "d.pak";
    ASSERT_TRUE(MakeTree(pak));
    // A change of case only, which must not be refused as a clash of the file with itself.
    ASSERT_EQ(RunCli({"rename", pak, "maps2/m2.txt", "M2.TXT"}).code, 0);
    // Renames the parent of the file just renamed, so this run starts from the archive the
    // previous one saved.
    ASSERT_EQ(RunCli({"rename", pak, "maps2", "other"}).code, 0);
    EXPECT_EQ(test::ArchiveContents(pak, "other\\M2.TXT"), std::string(3000, '2'));
}

// The last positional argument is the target folder and those before it are the sources; each
// source keeps its last name and loses the levels above. So "deep/a" moved to "/" turns "deep\a\b"
// into "a\b". The target is found whatever its case, and the result takes the record's spelling:
// "MAPS2" gives "maps2\r.txt".
TEST(CliMv, MovesFilesAndFoldersIntoAFolder) {
    // Moving a file into a folder that has a record neither adds nor removes folder records.
    const Names folders = {"Maps\\x\\y", "deep\\a\\b", "maps", "maps2", "maps\\x"};
    // With -v, mv reports one line for each source and not for each entry below it: "deep\a" gets
    // a single line although a folder and a file move with it. This differs from rm, which lists
    // every entry.
    RunEditCases(
        "mv", MakeTree,
        {
            {{"-v"},
             {"r.txt", "MAPS2"},
             0,
             {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps2\\r.txt",
              "maps\\m.txt", "maps\\x\\x.txt"},
             folders,
             false,
             "",
             "moved r.txt -> maps2\\r.txt\n"},
            // A folder takes every folder and file below it, whatever their records' spelling.
            {{},
             {"maps/x", "maps2"},
             0,
             {"deep\\a\\b\\d.txt", "maps2\\m2.txt", "maps2\\x\\x.txt", "maps2\\x\\y\\y.txt",
              "maps\\m.txt", "r.txt"},
             {"deep\\a\\b", "maps", "maps2", "maps2\\x", "maps2\\x\\y"},
             false,
             ""},
            // Several sources, an implied folder among them, into the root.
            {{},
             {"maps2/m2.txt", "deep/a", "/", "--verbose"},
             0,
             {"Maps\\x\\y\\y.txt", "a\\b\\d.txt", "m2.txt", "maps\\m.txt", "maps\\x\\x.txt",
              "r.txt"},
             {"Maps\\x\\y", "a\\b", "maps", "maps2", "maps\\x"},
             false,
             "",
             "moved maps2\\m2.txt -> m2.txt\nmoved deep\\a -> a\n"},
            // Into a level that only deeper folders imply: it gets a record.
            {{},
             {"r.txt", "deep/a"},
             0,
             {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "deep\\a\\r.txt", "maps2\\m2.txt",
              "maps\\m.txt", "maps\\x\\x.txt"},
             {"Maps\\x\\y", "deep\\a", "deep\\a\\b", "maps", "maps2", "maps\\x"},
             false,
             ""},
        });
}

// Builds the clashes for the next test: "a\x.txt" against "b\X.TXT", which differ only in case,
// and "sub", a file in "a" but a folder in "b", so both directions of file against folder can be
// tried. The folder list omits "b" itself, yet the expected results hold a record for it, even in
// the row that moves nothing into it.
bool MakeClashes(const std::string& pak) {
    return test::MakeArchive(
        pak, {"a", "a\\deep\\er", "b\\sub", std::string(250, 'l')},
        {{"a\\x.txt", "x"}, {"a\\y.txt", "y"}, {"a\\sub", "s"}, {"b\\X.TXT", "other x"}});
}

// Each source is judged by itself: one that is refused gives exit 1, but the archive is rewritten
// if any other source moved. In the messages the source appears as typed, with '/', while the path
// it clashes with appears in the archive's form, with '\'.
TEST(CliMv, RefusesEachClashAndMovesTheRest) {
    // 250 bytes, so that moving "a\deep" here gives 250 + 5 = 255 for the folder itself, which is
    // just allowed, but 258 for "deep\er" below it. The move must be refused because of the deeper
    // folder.
    const std::string longFolder(250, 'l');
    // In the last row the order of the sources decides: "a\x.txt" reaches the root first, so
    // "b\X.TXT" then finds its name taken and stays in "b". The check therefore has to see the
    // moves already made in the same run, not only the archive as it was opened.
    RunEditCases(
        "mv", MakeClashes,
        {
            {{}, {"a/x.txt", "b"}, 1, {}, {}, true, "a/x.txt: the file 'b\\x.txt' exists already"},
            {{}, {"a/sub", "B"}, 1, {}, {}, true, "a/sub: the folder 'B\\sub' exists already"},
            {{}, {"b/sub", "a"}, 1, {}, {}, true, "b/sub: the file 'a\\sub' exists already"},
            {{}, {"a", "a/deep"}, 1, {}, {}, true, "'a' cannot move into itself or a folder below"},
            {{}, {"a", "A"}, 1, {}, {}, true, "'a' cannot move into itself"},
            {{}, {"a/x.txt", "A"}, 1, {}, {}, true, "a/x.txt: is in that folder already"},
            {{}, {"a/deep", longFolder}, 1, {}, {}, true, "would be longer than 255 bytes"},
            {{}, {"nope", "b"}, 1, {}, {}, true, "nope: no such file or folder in the archive"},
            {{}, {"a/x.txt", "zzz"}, 1, {}, {}, true, "zzz: no such folder in the archive"},
            {{}, {"a/x.txt", "a/y.txt"}, 1, {}, {}, true, "a/y.txt: is a file; DEST must be"},
            {{}, {"//", "b"}, 1, {}, {}, true, "empty archive path"},
            // A refused source is named; the others still move and the archive is saved.
            {{},
             {"a/y.txt", "a/x.txt", "b"},
             1,
             {"a\\sub", "a\\x.txt", "b\\X.TXT", "b\\y.txt"},
             {"a", "a\\deep\\er", "b", "b\\sub", longFolder},
             false,
             "a/x.txt: the file 'b\\x.txt' exists already"},
            // Two sources of one name: the second meets the first in the target.
            {{},
             {"a/x.txt", "b/X.TXT", "/"},
             1,
             {"a\\sub", "a\\y.txt", "b\\X.TXT", "x.txt"},
             {"a", "a\\deep\\er", "b", "b\\sub", longFolder},
             false,
             "b/X.TXT: the file 'X.TXT' exists"},
        });
}

// Reads contents back after a move, since the tables above compare paths only.
TEST(CliMv, MovedEntriesKeepTheirData) {
    test::TempDir dir;
    std::string pak = dir / "m.pak";
    ASSERT_TRUE(MakeTree(pak));
    // Moves a file and a whole folder in one run, into a target three levels deep.
    ASSERT_EQ(RunCli({"mv", pak, "maps2/m2.txt", "maps", "deep/a/b"}).code, 0);
    // This file's folder was recorded as "Maps\x\y", in another case than the "maps" being moved,
    // and lies two levels below it; it must come along with its data.
    EXPECT_EQ(test::ArchiveContents(pak, "deep\\a\\b\\maps\\x\\y\\y.txt"), "y");
    // The compressed entry, moved on its own, must still unpack to all 3000 bytes.
    EXPECT_EQ(test::ArchiveContents(pak, "deep\\a\\b\\m2.txt"), std::string(3000, '2'));
    EXPECT_EQ(RunCli({"test", pak}).code, 0);
}

}  // namespace
}  // namespace varnex
