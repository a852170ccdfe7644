// An edit whose archive another program rewrites in place while the tool is at work (it holds
// the lock, but the other program may not take it) saves nothing and says why.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/File.h"
#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex {
namespace {

TEST(CliChanged, AnEditRefusesToSaveOverAnArchiveRewrittenInPlaceMeanwhile) {
    for (bool keepTimes : {false, true}) {
        SCOPED_TRACE(keepTimes ? "cp -p" : "cp");
        test::TempDir dir;
        const std::string archive = dir / "game.pak";
        ASSERT_TRUE(test::MakeArchive(archive, {}, {{"a.txt", std::string(500, 'A')}}));
        ASSERT_TRUE(test::MakeArchive(dir / "backup.pak", {}, {{"a.txt", std::string(500, 'B')}}));
        const std::string backup = test::ReadAll(dir / "backup.pak");
        // The dot-files are passed over one line each with -v: more lines than the pipe holds,
        // so the tool is still importing when the archive is rewritten.
        ASSERT_TRUE(std::filesystem::create_directory(dir / "src"));
        test::WriteAll(dir / "src/new.txt", "new");
        for (int i = 0; i < 400; ++i) {
            test::WriteAll(dir / ("src/.hidden-file-number-" + std::to_string(i)), "x");
        }
        FileIdentity before;
        ASSERT_TRUE(IdentifyPath(archive, &before));

        test::CliResult result =
            test::RunCliPausedAfterFirstLine({"add", "-v", archive, dir / "src"}, [&] {
                // cp backup.pak game.pak: the same file, other bytes of the same length.
                test::RewriteInPlace(archive, backup, keepTimes);
            });

        EXPECT_NE(result.code, 0) << result.out;
        EXPECT_NE(result.err.find("changed on disk by another program"), std::string::npos)
            << result.err;
        EXPECT_EQ(test::ReadAll(archive), backup);
        FileIdentity after;
        ASSERT_TRUE(IdentifyPath(archive, &after));
        EXPECT_EQ(after.inode, before.inode) << "the archive was replaced";
    }
}

}  // namespace
}  // namespace varnex
