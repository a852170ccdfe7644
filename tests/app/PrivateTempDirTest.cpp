// The private temporary directory: where it is made, what names it, and that removing it takes
// everything inside but nothing outside.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/PrivateTempDir.h"

namespace fs = std::filesystem;
using varnex::PrivateTempDir;

namespace {

std::optional<std::string> Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

// A fresh base directory that TMPDIR names for the test; the old variables come back after.
class PrivateTempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldTmpDir_ = Env("TMPDIR");
        oldTmp_ = Env("TMP");
        char name[] = "/tmp/varnex-tempdir-testXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        base_ = name;
        setenv("TMPDIR", base_.c_str(), 1);
        setenv("TMP", "/somewhere/else", 1);
    }
    void TearDown() override {
        oldTmpDir_ ? (void)setenv("TMPDIR", oldTmpDir_->c_str(), 1) : (void)unsetenv("TMPDIR");
        oldTmp_ ? (void)setenv("TMP", oldTmp_->c_str(), 1) : (void)unsetenv("TMP");
        std::error_code ec;
        fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(base_, ec);
    }

    fs::path base_;
    std::optional<std::string> oldTmpDir_;
    std::optional<std::string> oldTmp_;
};

TEST_F(PrivateTempDirTest, IsMadeInsideTheSystemTemporaryDirectoryAndNamedByTmpdirAndTmp) {
    PrivateTempDir dir;
    ASSERT_TRUE(dir.Create());
    ASSERT_TRUE(dir.Ready());
    const fs::path path = dir.Path();
    EXPECT_EQ(path.parent_path(), base_);
    EXPECT_EQ(path.filename().string().substr(0, 3), "Pak");
    EXPECT_GT(path.filename().string().size(), 3u);

    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(Env("TMPDIR"), path.string());
    EXPECT_EQ(Env("TMP"), path.string());
}

TEST_F(PrivateTempDirTest, RemoveTakesEverythingInsideAndGivesTheVariablesBack) {
    PrivateTempDir dir;
    ASSERT_TRUE(dir.Create());
    const fs::path path = dir.Path();
    fs::create_directories(path / "a" / "b" / "c");
    Touch(path / "scratch");
    Touch(path / "a" / "b" / "c" / "deep.txt");
    fs::create_directory(path / "locked");
    Touch(path / "locked" / "file");
    fs::permissions(path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Touch(path / "readonly.txt");
    fs::permissions(path / "readonly.txt", fs::perms::owner_read);

    dir.Remove();
    EXPECT_FALSE(dir.Ready());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(Env("TMPDIR"), base_.string());
    EXPECT_EQ(Env("TMP"), "/somewhere/else");
}

TEST_F(PrivateTempDirTest, RemoveNeverFollowsSymbolicLinksOutOfTheDirectory) {
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside / "sub");
    Touch(outside / "keep.txt");
    Touch(outside / "sub" / "keep2.txt");
    {
        PrivateTempDir dir;
        ASSERT_TRUE(dir.Create());
        const fs::path path = dir.Path();
        fs::create_directory_symlink(outside, path / "linkdir");
        fs::create_symlink(outside / "keep.txt", path / "linkfile");
        fs::create_directory(path / "inner");
        fs::create_directory_symlink(outside / "sub", path / "inner" / "nested");
        fs::create_symlink("/nonexistent/target", path / "dangling");
    }  // the destructor removes it
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "sub" / "keep2.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 1);
}

TEST_F(PrivateTempDirTest, FailsQuietlyWhenTheSystemTemporaryDirectoryCannotHoldIt) {
    setenv("TMPDIR", (base_ / "missing").c_str(), 1);
    PrivateTempDir dir;
    EXPECT_FALSE(dir.Create());
    EXPECT_FALSE(dir.Ready());
    EXPECT_TRUE(dir.Path().empty());
    EXPECT_EQ(Env("TMPDIR"), (base_ / "missing").string());
    EXPECT_EQ(Env("TMP"), "/somewhere/else");
    dir.Remove();  // nothing to do, nothing touched
    EXPECT_EQ(Env("TMPDIR"), (base_ / "missing").string());
}

TEST_F(PrivateTempDirTest, RemoveTreeTakesAPlainFileOrLinkWithoutTouchingItsTarget) {
    Touch(base_ / "target");
    fs::create_symlink(base_ / "target", base_ / "link");
    EXPECT_TRUE(varnex::RemoveTree((base_ / "link").string()));
    EXPECT_TRUE(fs::exists(base_ / "target"));
    EXPECT_TRUE(varnex::RemoveTree((base_ / "target").string()));
    EXPECT_FALSE(fs::exists(base_ / "target"));
    EXPECT_TRUE(varnex::RemoveTree((base_ / "never-was").string()));
}

// Two processes at once (two running editors) each get their own directory and remove only it.
TEST_F(PrivateTempDirTest, TwoProcessesGetTwoDirectoriesEachRemovedByItsOwner) {
    int toParent[2][2];
    int toChild[2][2];
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(pipe(toParent[i]), 0);
        ASSERT_EQ(pipe(toChild[i]), 0);
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            PrivateTempDir dir;
            const bool made = dir.Create();
            const std::string path = made ? dir.Path() : std::string();
            (void)!write(toParent[i][1], path.c_str(), path.size() + 1);
            char go;
            (void)!read(toChild[i][0], &go, 1);
            dir.Remove();
            _exit(made ? 0 : 1);
        }
    }
    std::string paths[2];
    for (int i = 0; i < 2; ++i) {
        char buffer[512] = {};
        ASSERT_GT(read(toParent[i][0], buffer, sizeof buffer - 1), 0);
        paths[i] = buffer;
        ASSERT_FALSE(paths[i].empty());
        EXPECT_TRUE(fs::is_directory(paths[i]));
    }
    EXPECT_NE(paths[0], paths[1]);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(write(toChild[i][1], "g", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_FALSE(fs::exists(paths[i]));
        if (i == 0) {
            EXPECT_TRUE(fs::is_directory(paths[1]));
        }
        for (int fd : {toParent[i][0], toParent[i][1], toChild[i][0], toChild[i][1]}) close(fd);
    }
}

}  // namespace
