// Another program rewrites the open archive's file in place (same inode), as `cp` and `cp -p`
// do: the archive's records then point at bytes of another archive, so every read of them is
// refused with the reason, while bytes stored since the last save still read. A file replaced by
// rename leaves the old one open and readable.
#include <gtest/gtest.h>

#include <cstdio>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/EntryStream.h"
#include "archive/Verify.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

constexpr const char* kChanged = "changed on disk by another program";

enum class Change { CopyOver, CopyKeepingTimes, RenameOver };

const char* Describe(Change change) {
    switch (change) {
        case Change::CopyOver:
            return "cp over it";
        case Change::CopyKeepingTimes:
            return "cp -p over it";
        default:
            return "renamed over it";
    }
}

// Two archives of one layout, sizes and names: only the bytes of the entries differ, so a copy
// of one over the other that keeps the times leaves only the change time to tell.
std::string MakePair(test::TempDir& dir, const std::string& name, char fill) {
    Archive a;
    FolderEntry* maps = a.InsertFolder("maps");
    test::AddFile(a, nullptr, "readme.txt", std::string(300, fill));
    test::AddFile(a, maps, "e1m1.bsp", std::string(2000, fill) + "end", 6);
    test::AddFile(a, maps, "big.bin", std::string(ENTRY_STREAM_THRESHOLD + 10, fill));
    const std::string path = dir / name;
    EXPECT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    return path;
}

void ApplyChange(Change change, const std::string& path, const std::string& other) {
    if (change == Change::RenameOver) {
        ASSERT_TRUE(RenameFile(other, path)) << SystemErrorText();  // as a save elsewhere does
        return;
    }
    test::RewriteInPlace(path, test::ReadAll(other), change == Change::CopyKeepingTimes);
}

FileEntry* Find(Archive& a, const char* folder, const char* name) {
    return a.FindFile(name, folder ? a.FindFolder(folder) : nullptr);
}

TEST(ChangedInPlace, ReadsOfTheArchivesBytesAreRefusedAfterACopyOverItNotAfterARename) {
    for (Change change : {Change::CopyOver, Change::CopyKeepingTimes, Change::RenameOver}) {
        SCOPED_TRACE(Describe(change));
        // Windows tells the replaced file by its deletion (no link left, or pending); Wine
        // reports neither for a file that is open, so there the rename cannot be told apart.
        if (change == Change::RenameOver && test::UnderWine()) {
            std::printf("[ NOT RUN  ] renamed over it: Wine shows no deletion of an open file\n");
            continue;
        }
        test::TempDir dir;
        const std::string path = MakePair(dir, "game.pak", 'A');
        const std::string other = MakePair(dir, "backup.pak", 'B');
        ASSERT_EQ(test::ReadAll(path).size(), test::ReadAll(other).size());
        Archive a;
        ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
        ASSERT_NO_FATAL_FAILURE(ApplyChange(change, path, other));
        const std::string onDisk = test::ReadAll(path);
        const bool refused = change != Change::RenameOver;
        EXPECT_EQ(a.SourceChanged(), refused);

        // Whole reads, as View and the export of a small entry make them.
        DataBuffer buffer;
        EXPECT_EQ(a.ReadEntry(Find(a, nullptr, "readme.txt"), &buffer), !refused);
        if (refused) {
            EXPECT_NE(a.LastError().find(kChanged), std::string::npos) << a.LastError();
            EXPECT_TRUE(buffer.IsEmpty());
        } else {
            EXPECT_EQ(test::Contents(a, Find(a, nullptr, "readme.txt")), std::string(300, 'A'));
        }
        // Writing entries out, whole and streamed.
        for (const char* name : {"e1m1.bsp", "big.bin"}) {
            SCOPED_TRACE(name);
            std::string error;
            const std::string out = dir / (std::string(name) + ".out");
            EXPECT_EQ(WriteEntryToDiskFile(a, *Find(a, "maps", name), out, 0600, &error), !refused);
            if (refused) {
                EXPECT_NE(error.find(kChanged), std::string::npos) << error;
                EXPECT_FALSE(test::Exists(out));
            } else {
                EXPECT_EQ(test::ReadAll(out).substr(0, 3), "AAA");
            }
        }
        // Checking them.
        VerifyArchive(a, 2, [&](const FileEntry& file, EntryFault fault, const std::string& why) {
            EXPECT_EQ(fault == EntryFault::NONE, !refused) << file.CName() << ": " << why;
            if (refused) {
                EXPECT_NE(why.find(kChanged), std::string::npos) << why;
            }
        });
        // A save, over the file and elsewhere, writes nothing.
        for (const std::string& target : {path, dir / "elsewhere.pak"}) {
            SCOPED_TRACE(target);
            EXPECT_EQ(a.Save(target.c_str(), nullptr, nullptr), !refused) << a.LastError();
            if (!refused) continue;
            EXPECT_NE(a.LastError().find(kChanged), std::string::npos) << a.LastError();
            EXPECT_EQ(test::ReadAll(path), onDisk);
            EXPECT_FALSE(test::Exists(dir / "elsewhere.pak"));
        }
    }
}

TEST(ChangedInPlace, BytesStoredSinceTheLastSaveStillRead) {
    test::TempDir dir;
    const std::string path = MakePair(dir, "game.pak", 'A');
    const std::string other = MakePair(dir, "backup.pak", 'B');
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    test::AddFile(a, nullptr, "new.txt", "imported here", 6);
    ASSERT_NO_FATAL_FAILURE(test::RewriteInPlace(path, test::ReadAll(other), true));

    EXPECT_EQ(test::Contents(a, Find(a, nullptr, "new.txt")), "imported here");
    std::string error;
    EXPECT_TRUE(
        WriteEntryToDiskFile(a, *Find(a, nullptr, "new.txt"), dir / "new.out", 0600, &error))
        << error;
    EXPECT_EQ(test::ReadAll(dir / "new.out"), "imported here");
    EXPECT_EQ(test::Contents(a, Find(a, nullptr, "readme.txt")), "<unreadable>");
}

// After a save the archive reads from the file it wrote; a later copy over that one is caught
// as well, and opening the file again reads what is there now.
TEST(ChangedInPlace, TheFileASaveWroteIsWatchedAndReopeningClearsIt) {
    test::TempDir dir;
    const std::string path = MakePair(dir, "game.pak", 'A');
    const std::string other = MakePair(dir, "backup.pak", 'B');
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    test::AddFile(a, nullptr, "new.txt", "saved here");
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    EXPECT_FALSE(a.SourceChanged());
    ASSERT_NO_FATAL_FAILURE(test::RewriteInPlace(path, test::ReadAll(other), true));
    EXPECT_TRUE(a.SourceChanged());
    EXPECT_EQ(test::Contents(a, Find(a, nullptr, "new.txt")), "<unreadable>");

    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    EXPECT_FALSE(a.SourceChanged());
    EXPECT_EQ(Find(a, nullptr, "new.txt"), nullptr);
    EXPECT_EQ(test::Contents(a, Find(a, nullptr, "readme.txt")), std::string(300, 'B'));
}

}  // namespace
}  // namespace varnex
