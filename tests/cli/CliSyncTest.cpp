// varnex-cli diff and sync run as a user runs them: the lines and exit codes of diff against a
// directory, a folder and a second archive, its JSON, and what sync leaves in the saved archive
// (nothing at all after a dry run or a failure part-way).
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

namespace fs = std::filesystem;
using test::RunCli;
using Names = std::vector<std::string>;

// A name a disk holds but the archive refuses, made from `name`, one Windows keeps for a device
// (con, aux.txt). Windows cannot make such a file (Wine not even through \\?\), so there the
// name gets a character Windows-1252 cannot spell instead.
std::string Refused(const std::string& name) {
#ifdef _WIN32
    return "\xE6\x97\xA5" + name;
#else
    return name;
#endif
}

// An archive with a plain and a compressed file and a folder below another, and its copy on
// disk, which each case then changes.
class CliSyncTest : public ::testing::Test {
  public:
    void SetUp() override {
        pak = dir / "g.pak";
        ASSERT_TRUE(test::MakeArchive(pak, {"maps", "maps\\deep"},
                                      {{"readme.txt", "root text"},
                                       {"maps\\a.ter", std::string(3000, 'a'), true},
                                       {"maps\\deep\\c.ter", "map c"}}));
        disk = dir / "disk";
        fs::create_directories(disk + "/maps/deep");
        test::WriteAll(disk + "/readme.txt", "root text");
        test::WriteAll(disk + "/maps/a.ter", std::string(3000, 'a'));
        test::WriteAll(disk + "/maps/deep/c.ter", "map c");
    }

    // Edits, adds and deletes one file each.
    void ChangeThree() {
        test::WriteAll(disk + "/readme.txt", "root TEXT");
        test::WriteAll(disk + "/new.txt", "new");
        fs::remove(disk + "/maps/deep/c.ter");
    }

    test::TempDir dir;
    std::string pak, disk;
};

struct DiffCase {
    const char* what;
    std::function<void(CliSyncTest&)> change;
    Names args;  // after "diff"; "PAK" and "DISK" stand for the fixture's paths
    int code;
    std::string out;
    std::string err = {};  // a piece of stderr; empty: stderr stays empty
};

TEST_F(CliSyncTest, DiffListsDifferencesAndExitsByThem) {
    const std::vector<DiffCase> cases = {
        {"equal", [](auto&) {}, {"PAK", "DISK"}, 0, ""},
        {"three changes, sorted by path",
         [](auto& t) { t.ChangeThree(); },
         {"PAK", "DISK"},
         1,
         "D maps\\deep\\c.ter\nA new.txt\nM readme.txt\n"},
        {"folders on one side only",
         [](auto& t) {
             fs::remove_all(t.disk + "/maps/deep");
             fs::create_directories(t.disk + "/gfx");
         },
         {"PAK", "DISK"},
         1,
         "A gfx\\\nD maps\\deep\\\nD maps\\deep\\c.ter\n"},
        {"case only",
         [](auto& t) { fs::rename(t.disk + "/maps", t.disk + "/MAPS"); },
         {"PAK", "DISK"},
         0,
         ""},
        // A refused name was never compared, so the sides are not known to be equal.
        {"a refused name",
         [](auto& t) { test::WriteAll(t.disk + "/" + Refused("aux.txt"), "x"); },
         {"PAK", "DISK"},
         2,
         "",
         Refused("aux.txt") + ": refused: "},
        {"a refused name beside a difference",
         [](auto& t) {
             test::WriteAll(t.disk + "/" + Refused("aux.txt"), "x");
             test::WriteAll(t.disk + "/readme.txt", "root TEXT");
         },
         {"PAK", "DISK"},
         1,
         "M readme.txt\n",
         Refused("aux.txt") + ": refused: "},
#ifndef _WIN32
        // POSIX only: Windows' folders match names without regard to case, so this write
        // would land on a.ter itself (Wine's too).
        {"two disk names of one archive name",
         [](auto& t) { test::WriteAll(t.disk + "/maps/A.TER", std::string(3000, 'a')); },
         {"PAK", "DISK"},
         2,
         "",
         "refused: "},
#endif
        {"a folder with its directory",
         [](auto& t) { t.ChangeThree(); },
         {"--folder", "maps", "PAK", "DISK/maps"},
         1,
         "D deep\\c.ter\n"},
        {"a missing directory", [](auto&) {}, {"PAK", "DISK/none"}, 2, "", "DISK/none"},
        {"an archive that cannot be read",
         [](auto& t) { test::WriteAll(t.pak, "junk"); },
         {"PAK", "DISK"},
         2,
         "",
         "PAK"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(disk);
        SetUp();
        c.change(*this);
        Names args = {"diff"};
        for (std::string arg : c.args) {
            if (arg.rfind("PAK", 0) == 0) arg.replace(0, 3, pak);
            if (arg.rfind("DISK", 0) == 0) arg.replace(0, 4, disk);
            args.push_back(arg);
        }
        test::CliResult r = RunCli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            std::string err = c.err;
            if (err.rfind("PAK", 0) == 0) err.replace(0, 3, pak);
            if (err.rfind("DISK", 0) == 0) err.replace(0, 4, disk);
            EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
        }
    }
}

TEST_F(CliSyncTest, DiffComparesTwoArchivesByContents) {
    std::string other = dir / "other.pak";
    // The same contents stored otherwise (plain for compressed) are no difference.
    ASSERT_TRUE(test::MakeArchive(other, {"MAPS"},
                                  {{"README.TXT", "root text", true},
                                   {"maps\\a.ter", std::string(3000, 'a')},
                                   {"maps\\b.ter", "new"}}));
    test::CliResult r = RunCli({"diff", pak, other});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.out, "A maps\\b.ter\nD maps\\deep\\\nD maps\\deep\\c.ter\n");
    r = RunCli({"diff", "--folder", "maps/deep", pak, pak});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(CliSyncTest, DiffJsonNamesEveryChangeRefusalAndCount) {
    ChangeThree();
    test::WriteAll(disk + "/" + Refused("con"), "device");
    test::CliResult r = RunCli({"diff", "--json", pak, disk});
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["equal"], false);
    EXPECT_EQ(json["unchanged"], 1);
    ASSERT_EQ(json["changes"].size(), 3u);
    EXPECT_EQ(json["changes"][0],
              (nlohmann::json{{"status", "D"}, {"path", "maps\\deep\\c.ter"}, {"folder", false}}));
    EXPECT_EQ(json["changes"][1]["status"], "A");
    EXPECT_EQ(json["changes"][2]["path"], "readme.txt");
    ASSERT_EQ(json["refused"].size(), 1u);
    EXPECT_EQ(json["refused"][0]["path"], disk + "/" + Refused("con"));
    EXPECT_TRUE(json["errors"].empty());
}

TEST_F(CliSyncTest, SyncMakesTheArchiveHoldTheDirectoryAndSavesOnce) {
    ChangeThree();
    std::string original = test::ReadAll(pak);
    test::CliResult r = RunCli({"sync", "--dry-run", "-v", pak, disk});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "A new.txt\nM readme.txt\n1 added, 1 replaced, 0 removed, 1 unchanged\n");
    EXPECT_TRUE(test::ReadAll(pak) == original) << "a dry run rewrote the archive";

    r = RunCli({"sync", pak, disk});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "1 added, 1 replaced, 0 removed, 1 unchanged\n");
    EXPECT_EQ(test::ArchiveFilePaths(pak),
              (Names{"maps\\a.ter", "maps\\deep\\c.ter", "new.txt", "readme.txt"}));
    EXPECT_EQ(test::ArchiveContents(pak, "readme.txt"), "root TEXT");
    EXPECT_EQ(RunCli({"diff", pak, disk}).out, "D maps\\deep\\c.ter\n");

    r = RunCli({"sync", "--delete", "-v", pak, disk});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "D maps\\deep\\c.ter\n0 added, 0 replaced, 1 removed, 3 unchanged\n");
    EXPECT_EQ(RunCli({"diff", pak, disk}).code, 0);
}

TEST_F(CliSyncTest, SyncIntoAFolderOrANewArchiveAndWithARefusedName) {
    std::string fresh = dir / "fresh.pak";
    test::CliResult r = RunCli({"sync", "--folder", "data", fresh, disk + "/maps"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::ArchiveFilePaths(fresh), (Names{"data\\a.ter", "data\\deep\\c.ter"}));
    test::WriteAll(disk + "/maps/" + Refused("lpt1.ter"), "device");
    test::WriteAll(disk + "/maps/b.ter", "b");
    r = RunCli({"sync", "--folder", "DATA", fresh, disk + "/maps"});
    EXPECT_EQ(r.code, 1) << "a refused name is named and makes the run partial";
    EXPECT_NE(r.err.find(Refused("lpt1.ter") + ": refused: "), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "1 added, 0 replaced, 0 removed, 2 unchanged\n");
    EXPECT_EQ(test::ArchiveContents(fresh, "data\\b.ter"), "b");
}

// A file the tool cannot read: on POSIX a link to one that even root cannot read; on Windows a
// file held open here without sharing. Its load fails after the changes sorted before it were
// made, and none of them is saved.
TEST_F(CliSyncTest, AFailurePartWaySavesNothing) {
    ChangeThree();
    const std::string blocked = disk + "/zz.txt";
#ifdef _WIN32
    test::WriteAll(blocked, "held");
    HANDLE held = CreateFileW(fs::u8path(blocked).wstring().c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
    const char* unreadable = "/sys/bus/pci/rescan";
    int fd = open(unreadable, O_RDONLY);
    if (fd >= 0 || access(unreadable, F_OK) != 0) {
        if (fd >= 0) close(fd);
        GTEST_SKIP() << "no file here that cannot be read";
    }
    ASSERT_EQ(symlink(unreadable, blocked.c_str()), 0);
#endif
    std::string original = test::ReadAll(pak);
    test::CliResult r = RunCli({"sync", "--delete", pak, disk});
#ifdef _WIN32
    CloseHandle(held);
#endif
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("nothing was saved"), std::string::npos) << r.err;
    EXPECT_TRUE(test::ReadAll(pak) == original) << "the archive was rewritten";
}

}  // namespace
}  // namespace varnex
