// Edits of one archive at the same time take turns: none loses another's changes, also while
// the archive is being made by the first of them.
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <future>
#include <random>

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

// A pipe at a path, as a user may give one for the archive: a FIFO in `dir` on POSIX, a named
// pipe (\\.\pipe\...) whose server end is held here on Windows. Release() hands a tool that
// waits on it a writer that leaves at once (POSIX) or breaks the pipe (Windows).
class PathPipe {
  public:
#ifdef _WIN32
    PathPipe(const TempDir&, const std::string& name)
        : path("\\\\.\\pipe\\varnex-test-" + std::to_string(std::random_device()()) + "-" + name) {
        server_ =
            CreateNamedPipeW(std::filesystem::u8path(path).wstring().c_str(), PIPE_ACCESS_DUPLEX,
                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        made = server_ != INVALID_HANDLE_VALUE;
    }
    ~PathPipe() {
        Release();
    }
    void Release() {
        if (server_ != INVALID_HANDLE_VALUE) CloseHandle(server_);
        server_ = INVALID_HANDLE_VALUE;
    }
#else
    PathPipe(const TempDir& dir, const std::string& name) : path(dir / name) {
        made = mkfifo(path.c_str(), 0600) == 0;
    }
    void Release() {
        int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
#endif
    PathPipe(const PathPipe&) = delete;
    PathPipe& operator=(const PathPipe&) = delete;

    const std::string path;
    bool made = false;

  private:
#ifdef _WIN32
    HANDLE server_ = INVALID_HANDLE_VALUE;
#endif
};

TEST(CliLock, APipeGivenAsTheArchiveIsRefusedAtOnce) {
    TempDir dir;
    WriteAll(dir / "h.txt", "hello");
    const std::pair<std::string, std::string> runs[] = {{"add", dir / "h.txt"}, {"mkdir", "maps"}};
    for (const auto& [verb, operand] : runs) {
        SCOPED_TRACE(verb);
        // A pipe of its own for each run: a named pipe serves one client.
        PathPipe pipe(dir, verb + ".pak");
        ASSERT_TRUE(pipe.made) << pipe.path;
        auto run = std::async(std::launch::async, [&, verb = verb, operand = operand] {
            return RunCli({verb, pipe.path, operand});
        });
        if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            pipe.Release();
            ADD_FAILURE() << "varnex-cli waits on the pipe";
        }
        CliResult result = run.get();
        EXPECT_NE(result.code, 0);
        EXPECT_NE(result.err.find("not a regular file"), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace varnex::test
