// The save lock on each system: one holder at a time, a waiter told BUSY when its wait runs out,
// the file kinds a lock refuses, and a file renamed in place of the locked one told apart from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/SaveLock.h"

namespace varnex::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder of its own, removed with what it holds.
struct Folder {
    fs::path dir =
        fs::temp_directory_path() / ("varnex-lock-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(dir); }
    ~Folder() { fs::remove_all(dir); }
    std::string File(const char* name, const char* text = "x") const {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
};

TEST(SaveLock, OneHolderAtATime) {
    Folder folder;
    std::string path = folder.File("a.pak");
    LockHandle first, second;
    ASSERT_EQ(first.OpenFile(path), LockHandle::Opened::OK);
    ASSERT_EQ(first.Lock(0), LockHandle::Outcome::LOCKED);
    ASSERT_EQ(second.OpenFile(path), LockHandle::Opened::OK);
    EXPECT_EQ(second.Lock(0), LockHandle::Outcome::BUSY);
    EXPECT_EQ(second.Lock(60), LockHandle::Outcome::BUSY);
    first.Close();
    EXPECT_EQ(second.Lock(0), LockHandle::Outcome::LOCKED);
    EXPECT_TRUE(second.IsAt(path));
}

TEST(SaveLock, WhatCannotBeLockedIsToldApart) {
    Folder folder;
    LockHandle handle;
    EXPECT_EQ(handle.OpenFile((folder.dir / "missing.pak").string()), LockHandle::Opened::MISSING);
    EXPECT_EQ(handle.OpenFile(folder.dir.string()), LockHandle::Opened::NOT_REGULAR);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_FALSE(PathExists((folder.dir / "missing.pak").string()));
}

TEST(SaveLock, AFileRenamedInPlaceOfTheLockedOneIsAnother) {
    Folder folder;
    std::string path = folder.File("a.pak", "old");
    std::string saved = folder.File("new.tmp", "new");
    LockHandle handle;
    ASSERT_EQ(handle.OpenFile(path), LockHandle::Opened::OK);
    ASSERT_EQ(handle.Lock(-1), LockHandle::Outcome::LOCKED);
    EXPECT_TRUE(handle.IsAt(path));
    // Moved aside first: replacing a file that is open is the save's own business on Windows.
    fs::rename(path, (folder.dir / "a.old").string());
    fs::rename(saved, path);
    EXPECT_FALSE(handle.IsAt(path));
}

TEST(SaveLock, CreatorsTakeTurns) {
    Folder folder;
    std::string path = (folder.dir / "new.pak").string();
    LockHandle first, second;
    ASSERT_TRUE(first.OpenCreation(path));
    ASSERT_EQ(first.Lock(0), LockHandle::Outcome::LOCKED);
    ASSERT_TRUE(second.OpenCreation(path));
    EXPECT_EQ(second.Lock(0), LockHandle::Outcome::BUSY);
    first.Close();
    EXPECT_EQ(second.Lock(0), LockHandle::Outcome::LOCKED);
}

}  // namespace
}  // namespace varnex::platform
