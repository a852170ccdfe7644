// One writer at a time: the lock follows the archive across a save that replaces the file, and
// a missing archive's creation is locked as well. Locks taken through separate descriptors
// exclude each other within one process too, so threads stand in for processes here.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <future>

#include "archive/ArchiveLock.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

void SaveWith(const std::string& path, const char* name) {
    Archive a;
    if (test::Exists(path)) {
        ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    }
    test::AddFile(a, nullptr, name, name);
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
}

// A waiter that gets the lock after a save replaced the file holds the new file, so a third
// editor finds it taken instead of editing beside it.
TEST(ArchiveLock, AWaiterFollowsTheFileThatASaveLeavesInPlace) {
    for (bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing archive" : "archive made by the first editor");
        test::TempDir dir;
        std::string path = dir / "a.pak";
        if (existed) SaveWith(path, "first");

        ArchiveLock first;
        ASSERT_TRUE(first.Acquire(path, true)) << first.LastError();
        EXPECT_EQ(first.ForCreation(), !existed);
        ArchiveLock second;
        auto waiting = std::async(std::launch::async, [&] { return second.Acquire(path, true); });
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
            << "the second editor did not wait";
        SaveWith(path, "second");
        first.Release();
        ASSERT_TRUE(waiting.get()) << second.LastError();
        EXPECT_FALSE(second.ForCreation());

        ArchiveLock third;
        EXPECT_FALSE(third.Acquire(path, true, 0));
        EXPECT_EQ(third.LastError(), "another program is changing it");
        second.Release();
        EXPECT_TRUE(third.Acquire(path, true, 0)) << third.LastError();
    }
}

TEST(ArchiveLock, RefusesWhatIsNoArchiveFile) {
    test::TempDir dir;
#ifdef _WIN32
    // A device stands for the pipe: both would be waited on, not read, if they were taken.
    const std::string fifo = "NUL";
#else
    std::string fifo = dir / "pipe.pak";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
#endif
    struct Case {
        std::string path;
        bool mayCreate;
        std::string error;
    } cases[] = {
        {fifo, true, "not a regular file"},
        {dir.path(), true, "not a regular file"},
        {dir / "missing.pak", false, "No such file or directory"},
        {dir / "no-dir/new.pak", true, "cannot lock the directory " + dir / "no-dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ArchiveLock lock;
        EXPECT_FALSE(lock.Acquire(c.path, c.mayCreate));
        EXPECT_EQ(lock.LastError().substr(0, c.error.size()), c.error);
        EXPECT_FALSE(lock.Held());
    }
}

}  // namespace
}  // namespace varnex
