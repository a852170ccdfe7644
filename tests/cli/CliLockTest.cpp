// Edits of one archive at the same time take turns: none loses another's changes, also while
// the archive is being made by the first of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>

#include "tests/archive/TestUtil.h"
#include "tests/cli/CliRun.h"

namespace varnex::test {
namespace {

TEST(CliLock, ParallelAddsOfOneFileEachKeepEveryFile) {
    constexpr int kEditors = 12;
    for (bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing archive" : "new archive");
        TempDir dir;
        std::string archive = dir / "shared.pak";
        std::vector<std::string> expected;
        if (existed) {
            ASSERT_TRUE(MakeArchive(archive, {}, {{"old.txt", "old"}}));
            expected.push_back("old.txt");
        }
        std::vector<std::future<CliResult>> runs;
        for (int i = 0; i < kEditors; ++i) {
            std::string name = "f" + std::to_string(i) + ".txt";
            WriteAll(dir / name, std::string(1000 + i, char('a' + i)));
            expected.push_back(name);
            runs.push_back(std::async(std::launch::async, [archive, source = dir / name] {
                return RunCli({"add", archive, source});
            }));
        }
        for (auto& run : runs) {
            CliResult result = run.get();
            EXPECT_EQ(result.code, 0) << result.err;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ArchiveFilePaths(archive), expected);
        EXPECT_EQ(ArchiveContents(archive, "f7.txt"), std::string(1007, 'h'));
    }
}

TEST(CliLock, APipeGivenAsTheArchiveIsRefusedAtOnce) {
    TempDir dir;
    std::string fifo = dir / "pipe.pak";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteAll(dir / "h.txt", "hello");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", fifo, dir / "h.txt"},
          std::vector<std::string>{"mkdir", fifo, "maps"}}) {
        SCOPED_TRACE(args[0]);
        auto run = std::async(std::launch::async, [&] { return RunCli(args); });
        if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Give the waiting reader a writer that leaves at once, so the run can end.
            int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            ADD_FAILURE() << "varnex-cli waits on the pipe";
        }
        CliResult result = run.get();
        EXPECT_NE(result.code, 0);
        EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace varnex::test
