// New contents for an entry from a disk file (an edited copy taken back): the form the entry
// keeps, the undo step, and what is refused with the archive left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../archive/TestUtil.h"
#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/Verify.h"
#include "transfer/EntryUpdate.h"

namespace {

using varnex::test::AddFile;
using varnex::test::Contents;
using varnex::test::TempDir;
using varnex::test::WriteAll;

// A row gives an entry's form before the update and whether it is compressed afterwards. The
// signature stands beside the level because the archive's format decides whether compressed data
// can be held at all.
struct FormCase {
    const char* what;
    uint32_t signature;
    int level;  // of the entry before; -2 stored plain
    std::string before;
    // True for the empty entry although it was stored plain: without contents it has no form to
    // keep, so the new data is compressed where the format allows it.
    bool compressedAfter;
};

TEST(UpdateEntryFromDiskTest, KeepsTheEntrysFormAndSavesSoundly) {
    const std::string text = varnex::test::Lines(20000);
    const FormCase cases[] = {
        {"compressed DOCP entry", varnex::SIGNATURE_DOCP, 9, varnex::test::Lines(5000), true},
        {"plain DOCP entry", varnex::SIGNATURE_DOCP, -2, varnex::test::Lines(5000), false},
        {"empty DOCP entry", varnex::SIGNATURE_DOCP, -2, "", true},
        {"NORK entry", varnex::SIGNATURE_NORK, -2, varnex::test::Lines(5000), false},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        varnex::Archive archive;
        archive.SetSignature(c.signature);
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        varnex::FileEntry* file = AddFile(archive, maps, "a.ter", c.before, c.level);
        WriteAll(dir / "a.ter", text);

        std::string error;
        ASSERT_TRUE(varnex::UpdateEntryFromDisk(archive, *file, dir / "a.ter", &error)) << error;
        EXPECT_EQ(file->IsCompressed(), c.compressedAfter);
        EXPECT_EQ(file->OriginalSize(), text.size());
        // The step is named after the last part of the path: maps\a.ter gives 'a.ter'.
        EXPECT_EQ(archive.History().UndoName(), "Update 'a.ter'");

        // Reading back through a second Archive tests the record and data on disk; the first
        // archive's state in memory could look right while the saved file did not.
        const std::string saved = dir / "saved.pak";
        ASSERT_TRUE(archive.Save(saved.c_str(), nullptr, nullptr)) << archive.LastError();
        varnex::Archive reopened;
        ASSERT_TRUE(reopened.Open(saved.c_str())) << reopened.LastError();
        const varnex::FileEntry* back = varnex::FindFileByPath(reopened, "maps\\a.ter");
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Contents(reopened, back), text);
        int faults = 0;
        varnex::VerifyArchive(
            reopened, 1,
            [&](const varnex::FileEntry&, varnex::EntryFault fault, const std::string&) {
                // The comparison adds 1 for a real fault and 0 for NONE, so a callback made with
                // NONE does not count.
                faults += fault != varnex::EntryFault::NONE;
            });
        EXPECT_EQ(faults, 0);
    }
}

// A level from 1 to 9 is passed on and one outside that range becomes -1: compressed data in a
// DOCP archive turns 10 into -1. Plain data, or a NORK archive, gives 0, so a chosen 9 has no
// effect there.
TEST(UpdateLevelTest, TheChosenLevelAppliesOnlyToCompressedDataTheArchiveCanHold) {
    struct Case {
        std::uint32_t signature;
        bool compressed;
        int chosen;
        int expected;  // -1: zlib's default level
    };
    const Case cases[] = {
        {varnex::SIGNATURE_DOCP, true, 1, 1},   {varnex::SIGNATURE_DOCP, true, 9, 9},
        {varnex::SIGNATURE_DOCP, true, 0, -1},  {varnex::SIGNATURE_DOCP, true, 10, -1},
        {varnex::SIGNATURE_DOCP, true, -1, -1}, {varnex::SIGNATURE_DOCP, false, 9, 0},
        {varnex::SIGNATURE_NORK, true, 9, 0},
    };
    for (const Case& c : cases) {
        varnex::Archive archive;
        archive.SetSignature(c.signature);
        EXPECT_EQ(varnex::UpdateLevel(archive, c.compressed, c.chosen), c.expected)
            << c.signature << " " << c.compressed << " " << c.chosen;
    }
}

TEST(UpdateEntryFromDiskTest, AnEmptyFileEmptiesTheEntry) {
    TempDir dir;
    varnex::Archive archive;
    varnex::FileEntry* file = AddFile(archive, nullptr, "a.txt", "contents", 6);
    WriteAll(dir / "a.txt", "");
    std::string error;
    ASSERT_TRUE(varnex::UpdateEntryFromDisk(archive, *file, dir / "a.txt", &error)) << error;
    // zlib's stream for no input still takes a few bytes, so a stored size of 0 shows that the
    // entry holds no stream at all, though it was added with level 6.
    EXPECT_EQ(file->StoredSize(), 0U);
    EXPECT_EQ(file->OriginalSize(), 0U);
}

TEST(UpdateEntryFromDiskTest, WhatCannotBeReadLeavesTheEntryAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    // A folder is tried beside the missing path because some systems let a directory be opened and
    // fail at the first read, later than a missing file would.
    for (const std::string& path : {dir / "missing", dir / "folder"}) {
        varnex::Archive archive;
        varnex::FileEntry* file = AddFile(archive, nullptr, "a.txt", "contents", 6);
        // Counted after AddFile, so a step that adding may record is not taken for one left by the
        // refused update.
        const size_t steps = archive.History().UndoCount();
        std::string error;
        EXPECT_FALSE(varnex::UpdateEntryFromDisk(archive, *file, path, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_EQ(Contents(archive, file), "contents");
        EXPECT_EQ(archive.History().UndoCount(), steps);
    }
}

TEST(AddEntryFromDiskTest, MakesTheFileAndItsFolderAsOneStep) {
    TempDir dir;
    WriteAll(dir / "a.ter", "edited");
    varnex::Archive archive;
    std::string error;
    varnex::FileEntry* file =
        varnex::AddEntryFromDisk(archive, "maps\\deep\\a.ter", dir / "a.ter", 0, &error);
    ASSERT_NE(file, nullptr) << error;
    EXPECT_EQ(varnex::FilePath(*file), "maps\\deep\\a.ter");
    EXPECT_EQ(Contents(archive, file), "edited");
    EXPECT_EQ(archive.History().UndoName(), "Add 'a.ter'");
    // One Undo has to remove the file and the folder made for it; a folder recorded as a step of
    // its own would still be counted below.
    ASSERT_TRUE(archive.History().Undo());
    EXPECT_EQ(archive.FileCount(), 0U);
    EXPECT_EQ(archive.FolderCount(), 0U);
}

TEST(AddEntryFromDiskTest, RefusesAPlaceThatIsTakenAndChangesNothing) {
    TempDir dir;
    WriteAll(dir / "a.ter", "edited");
    struct Case {
        const char* what;
        const char* path;
    };
    const Case cases[] = {
        {"a file of the name is there", "maps\\a.ter"},
        {"a file stands at a level of the folder", "maps\\b.ter\\a.ter"},
        {"a folder has the file's name", "maps"},
        {"a name that cannot be written to disk", "maps\\.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        varnex::Archive archive;
        // Refusals are measured against this state of two files and one folder. The path
        // maps\b.ter\a.ter needs a folder where the file b.ter stands; a folder made before the
        // refusal and left behind would raise FolderCount above 1.
        varnex::FolderEntry* maps = archive.InsertFolder("maps");
        AddFile(archive, maps, "a.ter", "old");
        AddFile(archive, maps, "b.ter", "old");
        const size_t steps = archive.History().UndoCount();
        std::string error;
        EXPECT_EQ(varnex::AddEntryFromDisk(archive, c.path, dir / "a.ter", 0, &error), nullptr);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(archive.FileCount(), 2U);
        EXPECT_EQ(archive.FolderCount(), 1U);
        EXPECT_EQ(archive.History().UndoCount(), steps);
    }
}

}  // namespace
