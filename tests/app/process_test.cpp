// The editor as a process: --help and --version need no display; two editors running at once
// each keep their own private directory, and a termination signal still removes it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../archive/TestUtil.h"
#include "varnex/Version.h"

using varnex::test::ListDir;
using varnex::test::ReadAll;
using varnex::test::TempDir;

namespace {

// Starts the editor with `env` added to a display-less environment; stdout goes to `out`.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& out) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    for (const std::string& pair : env) putenv(const_cast<char*>(pair.c_str()));
    if (!freopen(out.c_str(), "w", stdout)) _exit(126);
    if (!freopen("/dev/null", "w", stderr)) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(VARNEX_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(VARNEX_BINARY, argv.data());
    _exit(127);
}

int WaitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> PakDirs(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : ListDir(dir)) {
        if (name.rfind("Pak", 0) == 0) found.push_back(name);
    }
    return found;
}

TEST(EditorProcessTest, HelpAndVersionAnswerWithoutADisplay) {
    TempDir dir;
    const std::string out = dir / "out.txt";
    EXPECT_EQ(WaitExit(Spawn({"--version"}, {}, out)), 0);
    EXPECT_EQ(ReadAll(out), std::string("Varnex Version ") + varnex::VERSION + "\n");
    // The help names the file that keeps the settings, wherever the desktop keeps them.
    TempDir config;
    EXPECT_EQ(WaitExit(Spawn({"--help"}, {"XDG_CONFIG_HOME=" + config.path()}, out)), 0);
    EXPECT_NE(ReadAll(out).find("Usage: varnex [ARCHIVE.pak]"), std::string::npos);
    EXPECT_NE(ReadAll(out).find(config.path() + "/Corvane Software Development/Varnex.conf\n"),
              std::string::npos)
        << ReadAll(out);
    EXPECT_TRUE(ListDir(config.path()).empty());  // named, not made
    EXPECT_TRUE(PakDirs(dir.path()).empty());
}

TEST(EditorProcessTest, TwoRunningEditorsHaveTwoPrivateDirectoriesEachRemovedAtItsEnd) {
    TempDir temp;
    TempDir config;
    const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + temp.path(),
                                          "XDG_CONFIG_HOME=" + config.path(),
                                          "XDG_RUNTIME_DIR=" + config.path()};
    const pid_t first = Spawn({}, env, "/dev/null");
    const pid_t second = Spawn({}, env, "/dev/null");
    // Both are up once both directories exist (a slow machine may take a while).
    std::vector<std::string> dirs;
    for (int i = 0; i < 600 && dirs.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        dirs = PakDirs(temp.path());
    }
    ASSERT_EQ(dirs.size(), 2u);
    EXPECT_NE(dirs[0], dirs[1]);

    kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first), 0);
    EXPECT_EQ(PakDirs(temp.path()).size(), 1u);  // the other editor's stays while it runs
    kill(second, SIGTERM);
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_TRUE(PakDirs(temp.path()).empty());
}

}  // namespace
