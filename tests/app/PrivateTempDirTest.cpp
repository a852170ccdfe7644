// The private temporary directory: where it is made, what names it, and that removing it takes
// everything inside but nothing outside.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/PrivateDirOwner.h"
#include "app/PrivateTempDir.h"

namespace fs = std::filesystem;
using varnex::PrivateTempDir;

namespace {

// Copies the value, since a later setenv may invalidate the pointer getenv gave. An unset variable
// gives nullopt, which keeps it apart from one set to an empty text.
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
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/varnex-tempdir-testXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        base_ = name;
        setenv("TMPDIR", base_.c_str(), 1);
        // TMP differs from TMPDIR on purpose: the tests can then see which of the two decides the
        // place, and that each gets its own value back.
        setenv("TMP", "/somewhere/else", 1);
    }
    void TearDown() override {
        // A variable that was unset before is unset again, not left behind as an empty one.
        oldTmpDir_ ? (void)setenv("TMPDIR", oldTmpDir_->c_str(), 1) : (void)unsetenv("TMPDIR");
        oldTmp_ ? (void)setenv("TMP", oldTmp_->c_str(), 1) : (void)unsetenv("TMP");
        std::error_code ec;
        // The owner's rights come back first, because entries cannot be removed from a directory
        // without write permission. Errors go to ec, so the cleanup throws nothing for them.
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

    // lstat does not follow links, so a symbolic link to a directory would fail the check below.
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask 07777 keeps the set-id and sticky bits too, so the mode must be exactly 0700 with
    // none of them set.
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
    // Without write permission on "locked" an ordinary user cannot unlink the file in it, so
    // Remove has to deal with the directory's mode first. For readonly.txt the file's own mode
    // does not matter to unlink, only that of the directory around it.
    fs::permissions(path / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    Touch(path / "readonly.txt");
    fs::permissions(path / "readonly.txt", fs::perms::owner_read);

    dir.Remove();
    EXPECT_FALSE(dir.Ready());
    // symlink_status looks at the name itself, so even a dangling link left there would count as
    // not removed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    EXPECT_EQ(Env("TMPDIR"), base_.string());
    EXPECT_EQ(Env("TMP"), "/somewhere/else");
}

TEST_F(PrivateTempDirTest, RemoveNeverFollowsSymbolicLinksOutOfTheDirectory) {
    // The target lies beside the private directory, inside base_, so TearDown clears it whatever
    // the outcome.
    const fs::path outside = base_ / "outside";
    fs::create_directories(outside / "sub");
    Touch(outside / "keep.txt");
    Touch(outside / "sub" / "keep2.txt");
    {
        PrivateTempDir dir;
        ASSERT_TRUE(dir.Create());
        const fs::path path = dir.Path();
        // Links to a directory and to a file, at the top and one level down, and one with no
        // target: each must go as a link, with what it points at left alone.
        fs::create_directory_symlink(outside, path / "linkdir");
        fs::create_symlink(outside / "keep.txt", path / "linkfile");
        fs::create_directory(path / "inner");
        fs::create_directory_symlink(outside / "sub", path / "inner" / "nested");
        fs::create_symlink("/nonexistent/target", path / "dangling");
    }  // the destructor removes it
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "sub" / "keep2.txt"));
    // One entry is left in base_, "outside" itself, so the private directory is gone as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(base_), fs::directory_iterator()), 1);
}

// /proc takes no new directory, not even from root.
TEST_F(PrivateTempDirTest, FailsQuietlyWhenTheSystemTemporaryDirectoryCannotHoldIt) {
    setenv("TMPDIR", "/proc", 1);
    PrivateTempDir dir;
    EXPECT_FALSE(dir.Create());
    EXPECT_FALSE(dir.Ready());
    EXPECT_TRUE(dir.Path().empty());
    // A failed Create must leave both variables as they were, and the Remove after it must not put
    // any other value in them.
    EXPECT_EQ(Env("TMPDIR"), "/proc");
    EXPECT_EQ(Env("TMP"), "/somewhere/else");
    dir.Remove();  // nothing to do, nothing touched
    EXPECT_EQ(Env("TMPDIR"), "/proc");
}

// As the C library's temporary names do, a TMPDIR that names no directory means /tmp.
TEST_F(PrivateTempDirTest, ATmpdirThatNamesNoDirectoryMeansTmp) {
    Touch(base_ / "plain-file");
    for (const fs::path& named : {base_ / "missing", base_ / "plain-file"}) {
        SCOPED_TRACE(named);
        setenv("TMPDIR", named.c_str(), 1);
        PrivateTempDir dir;
        ASSERT_TRUE(dir.Create());
        // This directory is made outside base_, where TearDown does not reach, so it has to be
        // removed by its owner.
        EXPECT_EQ(fs::path(dir.Path()).parent_path(), "/tmp");
        dir.Remove();
        // The variable gets back the unusable name it had, not the /tmp that was used instead.
        EXPECT_EQ(Env("TMPDIR"), named.string());
    }
}

// Writes a marker as an editor `pid` that started at `start` would have left it.
void Mark(const fs::path& dir, long pid, unsigned long long start) {
    fs::create_directories(dir);
    std::ofstream(dir / varnex::OWNER_MARKER) << "varnex " << pid << ' ' << start << '\n';
}

// A child makes its private directory and is killed with SIGKILL, so nothing of it runs after.
fs::path DirectoryOfAKilledEditor() {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        PrivateTempDir dir;
        // The terminating zero is sent too, so a failed Create still sends one byte. The parent
        // then returns an empty path instead of waiting for data.
        const std::string path = dir.Create() ? dir.Path() : std::string();
        (void)!write(pipeFds[1], path.c_str(), path.size() + 1);
        // The child must never leave this loop: a return would run the destructor and remove the
        // directory the test needs left behind.
        for (;;) pause();
    }
    // Zero-filled and read one byte short of its size, so the text is terminated however much
    // arrives.
    char buffer[512] = {};
    (void)!read(pipeFds[0], buffer, sizeof buffer - 1);
    kill(child, SIGKILL);
    // Until it is reaped, a killed child stays a zombie and keeps its process id.
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    return buffer;
}

TEST_F(PrivateTempDirTest, AtStartTheDirectoriesOfKilledEditorsOfThisUserGo) {
    const fs::path killed = DirectoryOfAKilledEditor();
    ASSERT_FALSE(killed.empty());
    ASSERT_TRUE(fs::exists(killed / varnex::OWNER_MARKER));
    Touch(killed / "viewed.txt");
    const long self = getpid();
    const unsigned long long started = varnex::ProcessStartTime(self);
    ASSERT_NE(started, 0u);
    const fs::path outside = base_ / "outside";
    // The process id is above the highest that Linux gives out, 4194304, so the marker names an
    // editor that cannot be running.
    Mark(outside, 999999999, 1);

    struct Case {
        const char* label;
        fs::path path;
        bool removed;
    };
    std::vector<Case> cases = {
        {"killed editor", killed, true},
        {"reused process id", base_ / "PakReused", true},
        {"running editor", base_ / "PakRunnin", false},
        {"no marker", base_ / "PakNoMark", false},
        {"not our name", base_ / "Pak1234567", false},
        {"link to a marked directory", base_ / "PakLinked", false},
        {"marker is a link", base_ / "PakMLinkd", false},
    };
    // The process id is that of this running test, but the start time is one off, so the marker's
    // writer must count as gone. With the matching time, in the next line, it counts as running.
    Mark(base_ / "PakReused", self, started + 1);
    Mark(base_ / "PakRunnin", self, started);
    fs::create_directory(base_ / "PakNoMark");
    // Seven characters follow "Pak" here and six in the other names. The marker names a dead
    // process, so only the name can spare this directory.
    Mark(base_ / "Pak1234567", 999999999, 1);
    fs::create_directory_symlink(outside, base_ / "PakLinked");
    fs::create_directory(base_ / "PakMLinkd");
    // The link leads to a valid marker of a dead process; reading through it would wrongly condemn
    // the directory.
    fs::create_symlink(outside / varnex::OWNER_MARKER, base_ / "PakMLinkd" / varnex::OWNER_MARKER);
    Mark(base_ / "PakOthers", 999999999, 1);
    // Only a privileged test run can give a directory to another user.
    if (chown((base_ / "PakOthers").c_str(), 4242, 4242) == 0 &&
        chown((base_ / "PakOthers" / varnex::OWNER_MARKER).c_str(), 4242, 4242) == 0) {
        cases.push_back({"another user's", base_ / "PakOthers", false});
    }

    PrivateTempDir dir;
    // The sweep must have run by the time Create returns, so the marks above have to be in place
    // before it.
    ASSERT_TRUE(dir.Create());
    for (const Case& c : cases) {
        EXPECT_EQ(!fs::exists(fs::symlink_status(c.path)), c.removed) << c.label;
    }
    EXPECT_TRUE(fs::exists(outside / varnex::OWNER_MARKER)) << "a link is never followed";
    EXPECT_TRUE(fs::exists(fs::path(dir.Path()) / varnex::OWNER_MARKER));
}

TEST_F(PrivateTempDirTest, RemoveTreeTakesAPlainFileOrLinkWithoutTouchingItsTarget) {
    Touch(base_ / "target");
    fs::create_symlink(base_ / "target", base_ / "link");
    EXPECT_TRUE(varnex::RemoveTree((base_ / "link").string()));
    EXPECT_TRUE(fs::exists(base_ / "target"));
    EXPECT_TRUE(varnex::RemoveTree((base_ / "target").string()));
    EXPECT_FALSE(fs::exists(base_ / "target"));
    // A path that does not exist counts as removed.
    EXPECT_TRUE(varnex::RemoveTree((base_ / "never-was").string()));
}

// Two processes at once (two running editors) each get their own directory and remove only it.
TEST_F(PrivateTempDirTest, TwoProcessesGetTwoDirectoriesEachRemovedByItsOwner) {
    // The first pipe of each child brings its path to the parent; the second carries the byte that
    // lets it go on to Remove.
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
            // Waiting here keeps both directories in being until the parent has compared them.
            char go;
            (void)!read(toChild[i][0], &go, 1);
            dir.Remove();
            // The child is a copy of the whole test process. _exit ends it at once, where a return
            // would carry on into TearDown and the tests that follow.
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
        // The second child is still waiting for its byte, so its directory must have survived the
        // first one's Remove.
        if (i == 0) {
            EXPECT_TRUE(fs::is_directory(paths[1]));
        }
        for (int fd : {toParent[i][0], toParent[i][1], toChild[i][0], toChild[i][1]}) close(fd);
    }
}

}  // namespace
