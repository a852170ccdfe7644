// A save never puts the user's archive at risk: it is refused where it could only rewrite the
// archive in place or where the archive is read-only, it keeps owner and group, it leaves no
// temporary file when the process is killed, and it names an entry that blocks it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "archive/ReplacementFile.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

namespace fs = std::filesystem;

// Permission bits on POSIX, the read-only attribute on Windows.
TEST(SaveSafety, AnArchiveWithoutWritePermissionIsRefused) {
    for (unsigned mode : {0444u, 0400u, 0555u}) {
        SCOPED_TRACE(mode);
        test::TempDir dir;
        std::string path = dir / "ro.pak";
        std::string before = test::MakeSaved(path);
        fs::permissions(path, fs::perms(mode));
        Archive a;
        ASSERT_TRUE(a.Open(path.c_str()));
        test::AddFile(a, nullptr, "new.txt", "more");
        EXPECT_FALSE(a.Save(path.c_str(), nullptr, nullptr));
        EXPECT_NE(a.LastError().find("read-only"), std::string::npos) << a.LastError();
        EXPECT_EQ(test::ReadAll(path), before);
#ifdef _WIN32  // the read-only attribute stands for the bits
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
#else
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(mode));
#endif
        // The edit is still there and can be saved elsewhere.
        ASSERT_TRUE(a.Save((dir / "copy.pak").c_str(), nullptr, nullptr)) << a.LastError();
        EXPECT_EQ(test::Contents(a, a.FindFile("new.txt", nullptr)), "more");
        fs::permissions(path, fs::perms::owner_all);  // Windows removes no read-only file
    }
}

#ifndef _WIN32
// Permissions, owners, signals and pipes as POSIX has them; save_safety_windows_test holds what
// stands for them on Windows.
constexpr uid_t kOtherUid = 65534;  // "nobody" on most systems
constexpr gid_t kOtherGid = 65534;

// Runs `body` in a child process and gives its exit code; -1 when it died by a signal.
template <typename Body>
int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SaveSafety, ADirectoryThatTakesNoNewFileRefusesTheSaveAndKeepsTheArchive) {
    test::TempDir dir;
    std::string sub = dir / "locked", path = sub + "/a.pak";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    std::string before = test::MakeSaved(path);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
    // Root may create files anywhere, so the save runs as another user where that is possible.
    bool root = geteuid() == 0;
    int code = InChild([&] {
        Archive a;
        if (!a.Open(path.c_str())) return 4;
        test::AddFile(a, nullptr, "new.txt", "more");
        if (root && (setgid(kOtherGid) != 0 || setuid(kOtherUid) != 0)) return 3;
        if (access(sub.c_str(), W_OK) == 0) return 3;
        if (a.Save(path.c_str(), nullptr, nullptr)) return 1;
        const std::string& why = a.LastError();
        bool says = why.find("cannot create a new file in " + sub) != std::string::npos &&
                    why.find("never rewritten in place") != std::string::npos &&
                    why.find("Save As") != std::string::npos;
        return says ? 0 : 2;
    });
    chmod(sub.c_str(), 0755);
    if (code == 3) GTEST_SKIP() << "cannot arrange a directory that refuses new files";
    EXPECT_EQ(code, 0) << "1: saved in place, 2: the message does not say why and what works";
    EXPECT_EQ(test::ReadAll(path), before);
    EXPECT_EQ(test::ListDir(sub), std::vector<std::string>{"a.pak"});
}

TEST(SaveSafety, TheReplacedArchiveKeepsItsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    test::TempDir dir;
    std::string path = dir / "owned.pak";
    test::MakeSaved(path);
    ASSERT_EQ(chown(path.c_str(), kOtherUid, kOtherGid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str()));
    test::AddFile(a, nullptr, "new.txt", "more");
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUid);
    EXPECT_EQ(st.st_gid, kOtherGid);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// A child saves an edit of the archive and stops at one stage of the save; the parent ends it
// there with a signal. The archive's directory must then hold the archive, unchanged.
TEST(SaveSafety, ASaveEndedBySignalLeavesOnlyTheOriginal) {
    struct Case {
        unsigned stage;
        int signal;
        bool named;  // as on a file system without unnamed files
    } cases[] = {
        {SAVE_STAGE_ENTRY, SIGKILL, false},    {SAVE_STAGE_DIRECTORY, SIGKILL, false},
        {SAVE_STAGE_COPY, SIGKILL, false},     {SAVE_STAGE_COPY, SIGTERM, false},
        {SAVE_STAGE_DIRECTORY, SIGTERM, true}, {SAVE_STAGE_COPY, SIGINT, true},
        {SAVE_STAGE_COPY, SIGHUP, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage) + ", signal " + std::to_string(c.signal) +
                     (c.named ? ", named" : ""));
        test::TempDir dir;
        std::string path = dir / "big.pak";
        std::string before = test::MakeSaved(path);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t pid = fork();
        if (pid == 0) {
            struct Stop {
                unsigned stage;
                int fd;
            } stop{c.stage, ready[1]};
            ReplacementFile::ForceNamedForTests(c.named);
            Archive a;
            if (!a.Open(path.c_str())) _exit(4);
            for (int i = 0; i < 20; ++i)
                test::AddFile(a, nullptr, ("n" + std::to_string(i)).c_str(),
                              test::NoiseBytes(100000, unsigned(i)));
            auto progress = [](unsigned stage, const char*, void* user) {
                auto* s = static_cast<Stop*>(user);
                if (stage != s->stage) return;
                if (write(s->fd, "x", 1) != 1) _exit(5);
                for (;;) pause();
            };
            (void)a.Save(path.c_str(), progress, &stop);
            _exit(6);
        }
        ASSERT_GT(pid, 0);
        close(ready[1]);
        char byte = 0;
        EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the child never reached the stage";
        close(ready[0]);
        kill(pid, c.signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"big.pak"});
        EXPECT_EQ(test::ReadAll(path), before);
    }
}

int g_hangups = 0;

// The save's own handler keeps SA_RESTART (the program's handler had it, and calls of the program
// interrupted by a signal are restarted) and hands the signal on to the program's handler.
TEST(SaveSafety, TheSavesSignalHandlerRestartsCallsAndCallsTheProgramsOwn) {
    test::TempDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
        struct sigaction own {};
        own.sa_handler = [](int) { ++g_hangups; };
        own.sa_flags = SA_RESTART;
        sigemptyset(&own.sa_mask);
        sigaction(SIGHUP, &own, nullptr);
        ReplacementFile::ForceNamedForTests(true);
        ReplacementFile file;
        if (!file.Create(dir.path())) _exit(2);
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        if ((now.sa_flags & SA_RESTART) == 0) _exit(3);
        raise(SIGHUP);
        if (g_hangups != 1 || test::ListDir(dir.path()).size() != 1) _exit(4);
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not made, 3: no SA_RESTART, 4: not handed on";
}

// A named new file that a terminating signal could not remove is not made: the signal handler
// holds a fixed number of names.
TEST(SaveSafety, ANamedFileTheSignalCannotRemoveIsNotMade) {
    test::TempDir dir;
    struct Named {
        Named() { ReplacementFile::ForceNamedForTests(true); }
        ~Named() { ReplacementFile::ForceNamedForTests(false); }
    } named;
    std::vector<std::unique_ptr<ReplacementFile>> files;
    for (;;) {
        auto file = std::make_unique<ReplacementFile>();
        if (!file->Create(dir.path())) break;
        files.push_back(std::move(file));
        ASSERT_LT(files.size(), 1000u) << "never refused";
    }
    EXPECT_GE(files.size(), 1u);
    EXPECT_EQ(test::ListDir(dir.path()).size(), files.size()) << "the refused file was left";
    files.pop_back();
    ReplacementFile again;
    EXPECT_TRUE(again.Create(dir.path())) << "a freed name is taken again";
}

// Opening waits on nothing: a pipe without a writer, a device or a directory is refused at once.
TEST(SaveSafety, AnArchivePathThatIsNoRegularFileIsRefusedAtOnce) {
    test::TempDir dir;
    std::string fifo = dir / "pipe.pak";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), dir.path()}) {
        SCOPED_TRACE(path);
        pid_t pid = fork();
        if (pid == 0) {
            Archive a;
            bool refused = !a.Open(path.c_str()) && a.LastError() == "not a regular file";
            _exit(refused ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                FAIL() << "Open waited on " << path;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not refused as such";
    }
}

#endif

TEST(SaveSafety, AnEntryWhoseDataCannotBeReadIsNamed) {
    test::TempDir dir;
    // "maps\broken.txt" claims 500 bytes at offset 56 of a file that ends long before.
    test::RawArchive raw;
    std::string folders = test::RawArchive::Folder("maps");
    std::string files = test::RawArchive::FileRecord(0, "ok.txt", 56, 2, 2) +
                        test::RawArchive::FileRecord(1, "broken.txt", 56, 500, 500);
    raw.Put(56, "ok");
    raw.Put(58, folders);
    raw.Put(uint32_t(58 + folders.size()), files);
    raw.Header(1, 58, 2, uint32_t(58 + folders.size()));
    std::string path = dir / "damaged.pak";
    test::WriteAll(path, raw.bytes());
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    test::AddFile(a, nullptr, "new.txt", "more");
    EXPECT_FALSE(a.Save(path.c_str(), nullptr, nullptr));
    EXPECT_NE(a.LastError().find("maps\\broken.txt"), std::string::npos) << a.LastError();
    EXPECT_EQ(test::ReadAll(path), raw.bytes());
}

// A save asked to stop, between entries or after the last one, leaves the old file as it was
// and no new file behind, whether the new file has a name or not; asked again it saves.
TEST(SaveSafety, AStoppedSaveLeavesTheOldFileAndNoNewOne) {
    struct Case {
        const char* name;
        int stopAfterAsks;  // the stop callback says so on this ask (1 = at the first entry)
        bool named;
    };
    const Case cases[] = {{"first entry", 1, false},
                          {"a later entry", 3, false},
                          {"before the replace", 5, false},
                          {"a later entry, named file", 3, true},
                          {"before the replace, named file", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacementFile::ForceNamedForTests(c.named);
        test::TempDir dir;
        const std::string path = dir / "a.pak";
        const std::string before = test::MakeSaved(path);
        Archive a;
        ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
        test::AddFile(a, nullptr, "c.txt", "more");
        test::AddFile(a, nullptr, "d.txt", "again");
        // Four entries: asked once each, then once before the replace.
        struct Stop {
            int asks = 0;
            int at = 0;
        } stop{0, c.stopAfterAsks};
        const auto stopped = [](void* user) {
            auto* s = static_cast<Stop*>(user);
            return ++s->asks >= s->at;
        };
        EXPECT_FALSE(a.Save(path.c_str(), nullptr, &stop, stopped));
        EXPECT_EQ(stop.asks, c.stopAfterAsks);
        EXPECT_EQ(a.LastError(), ERROR_SAVE_CANCELLED);
        EXPECT_EQ(test::ReadAll(path), before);
        EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"a.pak"});
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
        Archive reread;
        ASSERT_TRUE(reread.Open(path.c_str())) << reread.LastError();
        EXPECT_EQ(reread.FileCount(), 4u);
        ReplacementFile::ForceNamedForTests(false);
    }
}

}  // namespace
}  // namespace varnex
