// Directories on each system: the output tree's levels made once and never opened through a link,
// files made there exclusively or in place of what stood there, and a walk that tells what each
// listed name leads to. Links are made with std::filesystem; a Windows that may not make them
// says so and skips those tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <system_error>

#include "platform/Directory.h"
#include "tests/platform/TestLinks.h"

namespace varnex::platform {
namespace {

namespace fs = std::filesystem;

// A tree of its own below the temporary directory, with an "outside" directory beside the
// target that links lead to.
class Tree : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random number gives each test a tree of its own, so tests running at once do not
        // share it and TearDown removes nothing of another's.
        root = fs::temp_directory_path() / ("varnex-dir-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "target");
        fs::create_directories(root / "outside");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test reads it.
        std::ofstream(root / "outside" / "file") << "outside";
        std::string error;
        ASSERT_TRUE(target.Open(Path("target"), &error)) << error;
    }
    void TearDown() override {
        // With an error code remove_all reports instead of throwing, so leftovers do not fail a
        // test; symbolic links are deleted themselves, not followed.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    std::string Path(const char* relative) const { return (root / relative).string(); }

    // Makes a link at `at` (below the root) leading to `to`; false with the reason when this
    // system may not make one.
    bool Link(const char* at, const fs::path& to, bool toDirectory, std::string* why) const {
        // `to` is passed on as given, so callers pass full paths: a symbolic link resolves a
        // relative one from its own directory, not from the root.
        return test::MakeLink(root / at, to, toDirectory, why);
    }

    fs::path root;
    Directory target;
};

TEST_F(Tree, LevelsAreMadeOnceAndFilesExclusivelyOrInPlaceOfWhatStoodThere) {
    Directory sub, again, made, fileLevel;
    bool wasMade = false;
    std::string error;
    ASSERT_TRUE(sub.OpenLevel(target, "sub", false, &wasMade, &error)) << error;
    EXPECT_TRUE(wasMade);
    // wasMade is still true from the call above, so the check below proves that OpenLevel sets it
    // to false, not merely that it leaves it alone.
    ASSERT_TRUE(again.OpenLevel(target, "sub", true, &wasMade, &error)) << error;
    EXPECT_FALSE(wasMade) << "making first, an existing level is opened";

    OutputFile file;
    ASSERT_TRUE(sub.NewFile("f.txt", false, &file, &error)) << error;
    EXPECT_TRUE(file.Close(&error)) << error;
    EXPECT_TRUE(sub.Holds("f.txt"));
    EXPECT_TRUE(again.Holds("f.txt")) << "both handles are the one directory";
    EXPECT_FALSE(sub.NewFile("f.txt", false, &file, &error));
    EXPECT_EQ(error, "exists already");
    ASSERT_TRUE(sub.NewFile("f.txt", true, &file, &error)) << error;
    file.Close(&error);

    // A directory where a file belongs stays; a file where a level belongs is no level.
    ASSERT_TRUE(made.OpenLevel(sub, "d", false, &wasMade, &error)) << error;
    EXPECT_FALSE(sub.NewFile("d", true, &file, &error));
    EXPECT_EQ(error, "a directory of that name exists");
    // The text of the refused NewFile is still in error; without clearing it the check for a
    // reason would pass even if OpenLevel gave none.
    error.clear();
    EXPECT_FALSE(fileLevel.OpenLevel(sub, "f.txt", false, &wasMade, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error, LINK_NOT_FOLLOWED);

    EXPECT_TRUE(sub.Remove("f.txt", &error)) << error;
    EXPECT_FALSE(sub.Holds("f.txt"));
    EXPECT_TRUE(sub.Remove("f.txt", &error)) << "a missing file is gone already";
}

TEST_F(Tree, NamesOfOtherCaseAreOneWhereTheDiskFoldsCase) {
    Directory lower, upper;
    bool wasMade = false;
    std::string error;
    ASSERT_TRUE(lower.OpenLevel(target, "maps", false, &wasMade, &error)) << error;
    // This call overwrites wasMade, so the checks below tell whether MAPS was new, not maps.
    ASSERT_TRUE(upper.OpenLevel(target, "MAPS", false, &wasMade, &error)) << error;
    OutputFile file;
    ASSERT_TRUE(lower.NewFile("a.txt", false, &file, &error)) << error;
    file.Close(&error);
#ifdef _WIN32
    EXPECT_FALSE(wasMade) << "NTFS takes MAPS for maps";
    EXPECT_TRUE(upper.Holds("A.TXT"));
    EXPECT_FALSE(upper.NewFile("A.TXT", false, &file, &error));
#else
    EXPECT_TRUE(wasMade) << "this disk tells case apart";
    // upper is a separate, empty directory here, so this would hold for any name; the check on
    // lower compares A.TXT with an a.txt that is really there.
    EXPECT_FALSE(upper.Holds("A.TXT"));
    EXPECT_FALSE(lower.Holds("A.TXT"));
#endif
}

TEST_F(Tree, ALinkIsNeverALevelAndIsReplacedRatherThanWrittenThrough) {
    struct Case {
        const char* name;
        fs::path to;
        bool toDirectory;
    };
    // Following the first link would open outside as a level, writing through the second would
    // change outside/file, and writing through the third would create outside/none.
    const Case cases[] = {
        {"to-dir", root / "outside", true},
        {"to-file", root / "outside" / "file", false},
        {"dangling", root / "outside" / "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::string at = std::string("target/") + c.name;
        // GTEST_SKIP leaves the whole test, not just this round: cases already run keep their
        // checks, later ones are not tried.
        if (!Link(at.c_str(), c.to, c.toDirectory, &why)) {
            GTEST_SKIP() << "this system makes no links (junctions or symbolic links) here: "
                         << why;
        }
        Directory level;
        bool wasMade = false;
        std::string error;
        EXPECT_FALSE(level.OpenLevel(target, c.name, false, &wasMade, &error));
        EXPECT_EQ(error, LINK_NOT_FOLLOWED);
        EXPECT_FALSE(level.OpenLevel(target, c.name, true, &wasMade, &error));
        EXPECT_EQ(error, LINK_NOT_FOLLOWED);
        // Holds asks about the name itself, so it must be true even for the dangling link, and the
        // refused calls must have left the link standing.
        EXPECT_TRUE(target.Holds(c.name));

        OutputFile file;
        EXPECT_FALSE(target.NewFile(c.name, false, &file, &error));
        EXPECT_EQ(error, "exists already");
        if (!c.toDirectory) {
            ASSERT_TRUE(target.NewFile(c.name, true, &file, &error)) << error;
            file.Close(&error);
            EXPECT_FALSE(fs::is_symlink(root / at)) << "the link itself was replaced";
        }
        std::ifstream outside(root / "outside" / "file");
        std::string text;
        outside >> text;
        EXPECT_EQ(text, "outside");
        EXPECT_FALSE(fs::exists(root / "outside" / "none"));
    }
}

TEST_F(Tree, AWalkTellsWhatEachNameLeadsTo) {
    std::ofstream(root / "target" / "file") << "abc";
    fs::create_directories(root / "target" / "dir");
    std::string why;
    bool links = Link("target/link-dir", root / "outside", true, &why) &&
                 Link("target/link-file", root / "target" / "file", false, &why) &&
                 Link("target/dangling", root / "outside" / "none", false, &why);
    DirectoryWalk walk;
    std::string error;
    ASSERT_TRUE(walk.Open(Path("target"), &error)) << error;
    // Keyed by name because a directory is listed in no fixed order.
    std::map<std::string, NodeInfo> seen;
    std::string name;
    NodeKind quick;
    while (walk.Next(&name, &quick)) {
        NodeInfo info;
        EXPECT_TRUE(walk.Classify(name, &info, &error)) << name << ": " << error;
        // Missing from Next means that the listing alone did not tell the kind; a kind it does
        // give must agree with the full look by Classify.
        if (quick != NodeKind::Missing) {
            EXPECT_EQ(quick, info.kind) << name;
        }
        seen[name] = info;
    }
    EXPECT_TRUE(walk.Failed().empty()) << walk.Failed();
    ASSERT_EQ(seen.size(), links ? 5u : 2u);
    EXPECT_EQ(seen["file"].kind, NodeKind::File);
    EXPECT_EQ(seen["file"].size, 3u);
    EXPECT_FALSE(seen["file"].link);
    EXPECT_EQ(seen["dir"].kind, NodeKind::Directory);
    NodeInfo looked;
    ASSERT_TRUE(LookUp(Path("target/file"), &looked, &error)) << error;
    EXPECT_EQ(looked.inode, seen["file"].inode);
    EXPECT_FALSE(LookUp(Path("target/none"), &looked, &error));
    // Skipped only now, so that the checks on file and dir above have counted on a system without
    // links too.
    if (!links)
        GTEST_SKIP() << "this system makes no links (junctions or symbolic links) here: " << why;
    // The link flag describes the name itself while kind describes what it leads to, so link-dir
    // is both a link and a directory.
    EXPECT_TRUE(seen["link-dir"].link);
    EXPECT_EQ(seen["link-dir"].kind, NodeKind::Directory);
    EXPECT_TRUE(seen["link-file"].link);
    EXPECT_EQ(seen["link-file"].kind, NodeKind::File);
    EXPECT_EQ(seen["link-file"].inode, seen["file"].inode) << "one disk object";
    EXPECT_EQ(seen["link-file"].device, seen["file"].device);
    EXPECT_TRUE(seen["dangling"].dangling);
    // Something stands at that name even though outside/none does not exist, so the name counts as
    // taken.
    EXPECT_TRUE(Exists(Path("target/dangling")));
}

TEST_F(Tree, MakingADirectorySaysWhatStandsInTheWay) {
    std::string error;
    EXPECT_TRUE(MakeDirectory(Path("target/new"), &error)) << error;
    EXPECT_TRUE(MakeDirectory(Path("target/new"), &error)) << "a directory there is enough";
    EXPECT_FALSE(MakeDirectory(Path("outside/file"), &error));
    EXPECT_EQ(error, "exists and is not a directory");
    // Neither missing nor level exists, and MakeDirectory does not make parents on the way, so the
    // absent one makes it fail.
    EXPECT_FALSE(MakeDirectory(Path("missing/level"), &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace varnex::platform
