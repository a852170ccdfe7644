// A termination signal ends the editor within a few seconds whatever it is doing: a save, an
// import, a question the import asks, a message box. The work stops at its next step, the
// archive stays whole and nothing is left in the temporary directories.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../archive/TestUtil.h"
#include "archive/Archive.h"

using varnex::test::ListDir;
using varnex::test::ReadAll;
using varnex::test::TempDir;
using varnex::test::WriteAll;

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    const char* mode;  // what session_end_child does
    int signal;
};

// Starts the child in a display-less environment with `env` added.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::fflush(stdout);  // the child would write out the parent's buffered lines again
    const pid_t pid = fork();
    if (pid != 0) return pid;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const std::string& pair : env) putenv(const_cast<char*>(pair.c_str()));
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(SESSION_END_CHILD)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(SESSION_END_CHILD, argv.data());
    _exit(127);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The child's wait status once it ended within `limit`; -1 (and the child killed) otherwise.
int WaitWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// An archive of `files` stored entries at `path`.
void MakeArchive(const std::string& path, int files) {
    varnex::Archive archive;
    for (int i = 0; i < files; ++i) {
        varnex::test::AddFile(archive, nullptr, ("f" + std::to_string(i) + ".bin").c_str(),
                              varnex::test::NoiseBytes(2000, unsigned(i)));
    }
    ASSERT_TRUE(archive.Save(path.c_str(), nullptr, nullptr)) << archive.LastError();
}

class SessionEndTest : public ::testing::TestWithParam<Case> {};

TEST_P(SessionEndTest, ASignalEndsTheEditorSoonAndLeavesTheArchiveWhole) {
    const Case& c = GetParam();
    TempDir temp;
    TempDir config;
    TempDir data;
    const std::string archive = data / "big.pak";
    const std::string marker = data / "started";
    const std::string sources = data / "sources";
    constexpr int kFiles = 3000;
    MakeArchive(archive, kFiles);
    ASSERT_EQ(mkdir(sources.c_str(), 0755), 0);
    if (std::string(c.mode) == "ask") {
        // A name Windows cannot hold: the import asks whether to go on.
        WriteAll(sources + "/CON.txt", "con");
    } else {
        for (int i = 0; i < kFiles; ++i) WriteAll(sources + "/s" + std::to_string(i), "source");
    }
    std::string opened = archive;
    if (std::string(c.mode) == "open") {
        opened = data / "damaged.pak";
        WriteAll(opened, "DOCP but not an archive");
    }
    const std::string before = ReadAll(archive);

    const pid_t pid =
        Spawn({c.mode, opened, marker, sources},
              {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.path(),
               "XDG_CONFIG_HOME=" + config.path(), "XDG_RUNTIME_DIR=" + config.path()});
    // A slow machine may take a while to start the editor and open the archive.
    for (int i = 0; i < 1200 && !Exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Exists(marker)) << "the work did not start";
    ASSERT_EQ(kill(pid, c.signal), 0);
    const int status = WaitWithin(pid, std::chrono::seconds(5));
    ASSERT_NE(status, -1) << "still running 5 s after the signal";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);

    // Saved whole or not at all: the same entries, as the file was.
    EXPECT_EQ(ReadAll(archive), before);
    EXPECT_TRUE(ListDir(temp.path()).empty()) << ListDir(temp.path()).front();
    std::vector<std::string> left = ListDir(data.path());
    std::erase_if(left, [](const std::string& name) {
        return name == "big.pak" || name == "started" || name == "sources" || name == "damaged.pak";
    });
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(Work, SessionEndTest,
                         ::testing::Values(Case{"save", SIGTERM}, Case{"save", SIGINT},
                                           Case{"import", SIGTERM}, Case{"import", SIGHUP},
                                           Case{"ask", SIGTERM}, Case{"open", SIGTERM}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.mode) + "_" +
                                    std::to_string(info.param.signal);
                         });

}  // namespace
