// The editing verbs of varnex-cli (mkdir, rm, rename): what each leaves in the saved archive,
// and that a refused edit leaves the archive file untouched.
#include <gtest/gtest.h>

#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

using test::FileSpec;
using test::RunCli;
using Names = std::vector<std::string>;

struct EditCase {
    Names before;  // options, before the archive
    Names after;   // positional arguments after the archive
    int code;
    Names files;      // expected file paths, sorted; empty with `unchanged`
    Names folders;    // expected folder names, sorted
    bool unchanged;   // the archive file must be byte-identical
    std::string err;  // text expected on stderr; empty means stderr stays empty
};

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
    for (const EditCase& c : cases) {
        SCOPED_TRACE(Describe(c));
        test::TempDir dir;
        std::string pak = dir / "e.pak";
        ASSERT_TRUE(make(pak));
        std::string original = test::ReadAll(pak);
        Names args = {verb};
        args.insert(args.end(), c.before.begin(), c.before.end());
        args.push_back(pak);
        args.insert(args.end(), c.after.begin(), c.after.end());
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, "");
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.err.rfind("varnex-cli: " + pak + ": ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        }
        if (c.unchanged) {
            EXPECT_TRUE(test::ReadAll(pak) == original) << "the archive was rewritten";
        } else {
            EXPECT_EQ(test::ArchiveFilePaths(pak), c.files);
            EXPECT_EQ(test::ArchiveFolders(pak), c.folders);
        }
        EXPECT_EQ(test::ListDir(dir.path()), Names{"e.pak"}) << "a temporary file stayed";
    }
}

TEST(CliMkdir, AddsOneFolderOrLeavesTheArchiveAsItIs) {
    auto make = [](const std::string& pak) {
        return test::MakeArchive(pak, {"maps"}, {{"maps\\a.txt", "aaa"}});
    };
    const Names files = {"maps\\a.txt"};
    RunEditCases("mkdir", make,
                 {
                     {{}, {"maps/textures"}, 0, files, {"maps", "maps\\textures"}, false, ""},
                     {{}, {"caf\xC3\xA9\\"}, 0, files, {"caf\xe9", "maps"}, false, ""},
                     {{}, {"MAPS"}, 0, {}, {}, true, ""},
                     {{}, {"Maps/A.TXT"}, 1, {}, {}, true, "a file of that path exists"},
                     {{}, {"a/../b"}, 2, {}, {}, true, "not allowed"},
                     {{}, {"\xE6\x97\xA5"}, 2, {}, {}, true, "Windows-1252"},
                     {{}, {std::string(256, 'x')}, 2, {}, {}, true, "longer than 255"},
                     {{}, {"//"}, 2, {}, {}, true, "empty archive path"},
                 });
}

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

TEST(CliRm, RemovesFilesAndWithRWholeFolderTrees) {
    const Names folders = {"Maps\\x\\y", "deep\\a\\b", "maps", "maps2", "maps\\x"};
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
            // Options come first: a "-r" after the archive is a path.
            {{}, {"maps", "-r"}, 1, {}, {}, true, "-r: no such file or folder"},
            {{"-r"}, {"map"}, 1, {}, {}, true, "map: no such file or folder"},
        });
}

TEST(CliRm, KeepsTheDataOfTheFilesThatStay) {
    test::TempDir dir;
    std::string pak = dir / "k.pak";
    ASSERT_TRUE(MakeTree(pak));
    ASSERT_EQ(RunCli({"rm", "-r", pak, "maps", "deep/a/b/d.txt"}).code, 0);
    EXPECT_EQ(test::ArchiveContents(pak, "maps2\\m2.txt"), std::string(3000, '2'));
    EXPECT_EQ(test::ArchiveContents(pak, "r.txt"), "root");
    EXPECT_EQ(RunCli({"test", pak}).code, 0);
}

TEST(CliRename, RenamesFilesAndFoldersWithEverythingBelow) {
    const Names files = {"Maps\\x\\y\\y.txt", "deep\\a\\b\\d.txt", "maps2\\m2.txt",
                         "maps\\m.txt",       "maps\\x\\x.txt",    "r.txt"};
    const Names folders = {"Maps\\x\\y", "deep\\a\\b", "maps", "maps2", "maps\\x"};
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
                     {{}, {"maps", "MAPS2"}, 1, {}, {}, true, "maps: the new name exists already"},
                     {{}, {"r.txt", "maps"}, 1, {}, {}, true, "the new name exists already"},
                     {{}, {"maps2", "deep"}, 1, {}, {}, true, "the new name exists already"},
                     {{}, {"nope", "x"}, 1, {}, {}, true, "nope: no such file or folder"},
                     {{}, {"maps", std::string(252, 'n')}, 1, {}, {}, true, "longer than 255"},
                     {{}, {"r.txt", "a/b"}, 2, {}, {}, true, "NEW must be one name"},
                     {{}, {"r.txt", "a\\b"}, 2, {}, {}, true, "NEW must be one name"},
                     {{}, {"r.txt", ""}, 2, {}, {}, true, "NEW must be one name"},
                     {{}, {"r.txt", ".."}, 1, {}, {}, true, "not allowed"},
                     {{}, {"r.txt", "\xE6\x97\xA5"}, 2, {}, {}, true, "Windows-1252"},
                 });
}

TEST(CliRename, RenamedFileKeepsItsData) {
    test::TempDir dir;
    std::string pak = dir / "d.pak";
    ASSERT_TRUE(MakeTree(pak));
    ASSERT_EQ(RunCli({"rename", pak, "maps2/m2.txt", "M2.TXT"}).code, 0);
    ASSERT_EQ(RunCli({"rename", pak, "maps2", "other"}).code, 0);
    EXPECT_EQ(test::ArchiveContents(pak, "other\\M2.TXT"), std::string(3000, '2'));
}

}  // namespace
}  // namespace varnex
