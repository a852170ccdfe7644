// The output tree on its own: the target made level by level, its levels opened or made once per
// run, and the level that fails named with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "transfer/DiskNames.h"
#include "transfer/OutputTree.h"

namespace varnex::test {
namespace {

namespace fs = std::filesystem;

class OutputTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root =
            (fs::temp_directory_path() / ("varnex-tree-" + std::to_string(std::random_device{}())))
                .generic_string();
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    std::string root;
};

TEST_F(OutputTreeTest, TheTargetIsMadeLevelByLevelAndALevelInTheWayIsNamed) {
    std::ofstream(root + "/file") << "x";
    struct Case {
        std::string target;
        std::string failed;  // the level named, with its reason; empty: made
    };
    const Case cases[] = {
        {root + "/a/b/c", ""},
        {root + "/a/b/c/", ""},
        {root + "/a//d", ""},
        {root + "/file/x", root + "/file: "},
        {root + "/file", root + "/file: exists and is not a directory"},
        {"", "no target directory given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string error;
        bool made = MakeTargetDirectory(c.target, &error);
        EXPECT_EQ(made, c.failed.empty()) << error;
        if (made) {
            EXPECT_TRUE(fs::is_directory(c.target));
        } else {
            EXPECT_EQ(error.rfind(c.failed, 0), 0u) << error;
        }
    }
}

TEST_F(OutputTreeTest, LevelsAreOpenedOnceAndAFileWhereALevelBelongsFailsItsPathOnly) {
    fs::create_directories(root + "/out/old");
    std::ofstream(root + "/out/blocked") << "x";
    OutputTree tree;
    std::string error;
    ASSERT_TRUE(tree.Open(root + "/out/", &error)) << error;
    struct Case {
        const char* relative;
        bool made;           // by this run
        const char* failed;  // the level named; empty: opened
    };
    const Case cases[] = {
        {"", false, ""},        {"old", false, ""},      {"new/deep", true, ""},
        {"new/deep", true, ""}, {"new/other", true, ""}, {"blocked/x", false, "blocked: "},
        {"old/x", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        std::shared_ptr<OutputDirectory> dir = tree.Directory(c.relative, &error);
        if (c.failed[0] != '\0') {
            EXPECT_EQ(dir, nullptr);
            EXPECT_EQ(error.rfind(root + "/out/" + c.failed, 0), 0u) << error;
            continue;
        }
        ASSERT_NE(dir, nullptr) << error;
        EXPECT_EQ(dir->Made(), c.made);
        EXPECT_TRUE(fs::is_directory(root + "/out/" + c.relative));
        platform::OutputFile file;
        ASSERT_TRUE(dir->NewFile("f.txt", true, &file, &error)) << error;
        EXPECT_TRUE(file.Close(&error)) << error;
    }
    // In a directory this run made, a name it wrote is its caller's to know; elsewhere the disk
    // is asked.
    EXPECT_FALSE(tree.Directory("new/deep", &error)->Holds("f.txt"));
    EXPECT_TRUE(tree.Directory("old", &error)->Holds("f.txt"));
}

TEST_F(OutputTreeTest, NamesOfOtherCaseShareALevelWhereTheDiskFoldsCase) {
    OutputTree tree;
    std::string error;
    ASSERT_TRUE(tree.Open(root, &error)) << error;
    ASSERT_NE(tree.Directory("Maps", &error), nullptr) << error;
    std::shared_ptr<OutputDirectory> other = tree.Directory("maps", &error);
    ASSERT_NE(other, nullptr) << error;
    // A level of another spelling is never taken for one this run made: the disk is asked.
    EXPECT_EQ(other->Made(), HOST_DISK_RULES == DiskRules::Posix);
    EXPECT_EQ(fs::is_directory(root + "/maps"), true);
}

}  // namespace
}  // namespace varnex::test
