// varnex-cli add, run as the built tool: what lands in the archive, exit codes, the summary
// line, and the lines that name what failed or was passed over.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <iostream>

#include "TransferTestUtil.h"
#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"
#include "tests/platform/TestLinks.h"

namespace varnex::test {
namespace {

using Args = std::vector<std::string>;
using Names = std::vector<std::string>;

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
    std::string src = MakeSource(dir);
    for (const char* recursive : {"--recursive", "-r"}) {
        SCOPED_TRACE(recursive);
        std::string pak = dir / (std::string("new") + recursive + ".pak"), out = pak + ".out";
        CliResult r = RunCli({"add", recursive, pak, src});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "3 imported, 0 passed over, 0 failed\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(ArchiveFilePaths(pak), (Names{"src\\a.txt", "src\\empty", "src\\sub\\b.bin"}));
        EXPECT_EQ(ReadAll(pak).substr(0, 4), "DOCP");
        ASSERT_EQ(RunCli({"extract", "-C", out, pak}).code, 0);
        EXPECT_EQ(TreeContents(out + "/src"), TreeContents(src));
    }
}

// The scratch file goes to /tmp, as the C library's temporary names do, when TMPDIR names no
// directory.
TEST(CliAdd, WorksWhenTmpdirNamesNoDirectory) {
    TempDir dir;
    std::string src = MakeSource(dir), pak = dir / "new.pak";
    ScopedEnv tmpdir("TMPDIR", dir / "missing");
    CliResult r = RunCli({"add", "--recursive", pak, src});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ArchiveContents(pak, "src\\a.txt"), std::string(4000, 'a'));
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
    EXPECT_EQ(keep.out, "passed over: 2 existing entries\n0 imported, 2 passed over, 0 failed\n");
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

#ifndef _WIN32
// POSIX only: a Windows disk holds none of these names, so no import can meet them there.
// The game runs on Windows: a name made by an import must be one Windows can hold. Each refused
// disk object is named with the reason and the rest goes in.
TEST(CliAdd, NamesWindowsCannotHoldAreRefusedOneByOne) {
    TempDir dir;
    std::string src = dir / "src", pak = dir / "w.pak";
    MakeDirs(src + "/AUX");
    MakeDirs(src + "/ok");
    for (const char* name : {"a|b.txt", "CON", "nul.txt", "date.", "sp ", "fine.txt", "AUX/in.txt",
                             "ok/q?.txt", "ok/Com1.tar.gz", "ok/in.txt"}) {
        WriteAll(src + "/" + name, name);
    }
    CliResult r = RunCli({"add", "--recursive", pak, src});
    EXPECT_EQ(r.code, 1);
    for (const char* name :
         {"a|b.txt", "CON", "nul.txt", "date.", "sp ", "ok/q?.txt", "ok/Com1.tar.gz"}) {
        EXPECT_NE(r.err.find(src + "/" + name +
                             ": ERROR: Failed to insert new file! (Windows cannot hold this name"),
                  std::string::npos)
            << name << "\n"
            << r.err;
    }
    EXPECT_NE(r.err.find(src + "/AUX: ERROR: Failed to insert new folder! (Windows cannot hold"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ArchiveFilePaths(pak), (Names{"src\\fine.txt", "src\\ok\\in.txt"}));
    EXPECT_EQ(ArchiveFolders(pak), (Names{"src", "src\\ok"}));

    // --into makes its folder: the same rule, and the run does not start.
    CliResult into = RunCli({"add", "--into", "maps/lpt1.x", pak, src + "/fine.txt"});
    EXPECT_EQ(into.code, 2);
    EXPECT_NE(into.err.find("maps\\lpt1.x: Windows cannot hold this name"), std::string::npos)
        << into.err;
    EXPECT_EQ(ArchiveFolders(pak), (Names{"src", "src\\ok"}));
}
#endif

#ifndef _WIN32
// POSIX only: device names cannot be made as files or folders on a Windows disk.
// Names the archive holds already are not made by an import: it still goes into them and
// replaces their files.
TEST(CliAdd, NamesTheArchiveHoldsAlreadyStayUsable) {
    TempDir dir;
    std::string pak = dir / "held.pak";
    ASSERT_TRUE(MakeArchive(pak, {"CON", "AUX"}, {{"CON\\nul.txt", "old"}}));
    MakeDirs(dir / "d/AUX");
    WriteAll(dir / "d/nul.txt", "new");
    WriteAll(dir / "d/AUX/x.txt", "x");
    CliResult replace = RunCli({"add", "--into", "con", "--replace", pak, dir / "d/nul.txt"});
    EXPECT_EQ(replace.code, 0) << replace.err;
    EXPECT_EQ(ArchiveContents(pak, "CON\\nul.txt"), "new");
    CliResult folder = RunCli({"add", "--recursive", pak, dir / "d/AUX"});
    EXPECT_EQ(folder.code, 0) << folder.err;
    EXPECT_EQ(ArchiveFilePaths(pak), (Names{"AUX\\x.txt", "CON\\nul.txt"}));
    CliResult below = RunCli({"add", "--into", "CON/made", pak, dir / "d/AUX/x.txt"});
    EXPECT_EQ(below.code, 0) << below.err;
    EXPECT_EQ(ArchiveFolders(pak), (Names{"AUX", "CON", "CON\\made"}));
}
#endif

TEST(CliAdd, ARunThatImportsNothingMakesNoArchive) {
    TempDir dir;
    WriteAll(dir / "ok.txt", "ok");
    const std::vector<Args> cases = {
        {"add", dir / "new.pak", dir / "missing-file"},
        {"add", "--into", "gfx", dir / "new.pak", dir / "missing-file"},
        {"add", "--stop-on-error", dir / "new.pak", dir / "missing-file", dir / "ok.txt"},
    };
    for (const Args& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        CliResult r = RunCli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(dir / "missing-file: ERROR: Failed to load file! (No such file"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(Exists(dir / "new.pak"));
    }
}

// A file refused for its folder path (over 255 bytes) leaves no trace: not the folders made on
// the way to it, and no archive when nothing else came.
TEST(CliAdd, ARefusedPathLeavesNoFoldersMadeOnTheWay) {
    TempDir dir;
    const std::string deep = dir / ("src/" + std::string(100, 'a') + "/" + std::string(100, 'b') +
                                    "/" + std::string(100, 'c'));
    MakeDirs(deep);
    WriteAll(deep + "/f.txt", "f");
    const std::string fresh = dir / "fresh.pak", held = dir / "held.pak";
    ASSERT_TRUE(MakeArchive(held, {}, {{"keep.txt", "k"}}));
    for (const std::string& pak : {fresh, held}) {
        SCOPED_TRACE(pak);
        CliResult r = RunCli({"add", "-r", pak, dir / "src"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(deep + ": ERROR: Failed to insert new folder!"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "0 imported, 0 passed over, 1 failed\n");
    }
    EXPECT_FALSE(Exists(fresh));
    EXPECT_EQ(ArchiveFolders(held), Names{});
    EXPECT_EQ(ArchiveFilePaths(held), Names{"keep.txt"});
}

// What would take the archive past 4 GiB is refused before a byte is read; the files are sparse.
TEST(CliAdd, AnAddPastTheFormatLimitIsRefusedBeforeAnyWork) {
    TempDir dir;
    MakeDirs(dir / "big");
    for (const char* name : {"big/a.bin", "big/b.bin"}) {
        WriteAll(dir / name, "");
        std::filesystem::resize_file(dir / name, uintmax_t(5) << 29);  // 2.5 GiB
    }
    CliResult r = RunCli({"add", "--level", "0", "-r", dir / "new.pak", dir / "big"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("the archive would pass its format's limit of 4 GiB"), std::string::npos)
        << r.err;
    EXPECT_FALSE(Exists(dir / "new.pak"));
}

#ifndef _WIN32
// POSIX only: where the disk folds case (Windows) two spellings are one file.
TEST(CliAdd, NamesOfOneSpellingCollideAndExitOne) {
    TempDir dir;
    MakeDirs(dir / "c");
    WriteAll(dir / "c/A.txt", "first");
    WriteAll(dir / "c/a.txt", "second");
    std::string pak = dir / "c.pak";
    CliResult r = RunCli({"add", "--replace", pak, dir / "c"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(
        r.err.find(dir / "c/a.txt: ERROR: Failed to insert new file! (the file " + dir / "c/A.txt"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "1 imported, 0 passed over, 1 failed\n");
    EXPECT_EQ(ArchiveFilePaths(pak), Names{"c\\A.txt"});
    EXPECT_EQ(ArchiveContents(pak, "c\\A.txt"), "first");
}
#endif

TEST(CliAdd, WhatIsPassedOverIsCountedByReasonAndNamedWithVerbose) {
    TempDir dir;
    std::string src = dir / "src", pak = dir / "p.pak";
    MakeDirs(src + "/.git");
    WriteAll(src + "/a.txt", "a");
    WriteAll(src + "/.hidden", "h");
    std::string noLink;
    const bool linkDir = MakeLink(src + "/linkdir", dir.path(), true, &noLink);
    const bool dangling = MakeLink(src + "/dangling", "nowhere", false, &noLink);
#ifdef _WIN32
    if (!linkDir || !dangling) std::cout << "links not shown here: " << noLink << "\n";
    const bool pipe = false;  // Windows has no pipe or device that stands in a folder
#else
    ASSERT_TRUE(linkDir && dangling) << noLink;
    ASSERT_EQ(mkfifo((src + "/pipe").c_str(), 0600), 0);
    const bool pipe = true;
#endif
    // What was made is expected, counted and named in the order the tool gives them.
    auto counts = [&](bool existing) {
        std::string line = "passed over: ";
        if (existing) line += "1 existing entry, ";
        line += "2 dot-files";
        if (linkDir) line += ", 1 link to a directory";
        if (dangling) line += ", 1 dangling link";
        if (pipe) line += ", 1 pipe, socket or device";
        return line + "\n";
    };
    const int passed = 2 + linkDir + dangling + pipe;
    CliResult first = RunCli({"add", pak, src});
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(first.out,
              counts(false) + "1 imported, " + std::to_string(passed) + " passed over, 0 failed\n");
    CliResult again = RunCli({"add", "-v", pak, src});
    EXPECT_EQ(again.code, 0) << again.err;
    std::string named = "passed over: " + src + "/.git (name begins with '.')\n" +
                        "passed over: " + src + "/.hidden (name begins with '.')\n" +
                        "passed over: " + src + "/a.txt (already in the archive)\n";
    if (dangling) named += "passed over: " + src + "/dangling (dangling link)\n";
    if (linkDir) named += "passed over: " + src + "/linkdir (link to a directory)\n";
    if (pipe) named += "passed over: " + src + "/pipe (not a regular file)\n";
    EXPECT_EQ(again.out, named + counts(true) + "0 imported, " + std::to_string(passed + 1) +
                             " passed over, 0 failed\n");
}

}  // namespace
}  // namespace varnex::test
