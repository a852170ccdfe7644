// The in-memory model: finding, inserting, removing and naming records.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

using test::FilePaths;
using test::FolderNames;

// A new record goes to the head of the list, so of two names that fold to the same text the later
// insertion is found. The older one shows again once the newer is removed.
TEST(Model, FindFolderFoldsOnlyAsciiAndPrefersTheHead) {
    Archive a;
    FolderEntry* older = a.InsertFolder("Maps");
    FolderEntry* newer = a.InsertFolder("maps");
    a.InsertFolder("\xC4rger");  // Ä
    EXPECT_EQ(a.FindFolder("MAPS"), newer);
    a.RemoveFolder(newer);
    EXPECT_EQ(a.FindFolder("MAPS"), older);
    EXPECT_EQ(a.FindFolder("\xE4rger"), nullptr) << "non-ASCII letters keep their case";
    // The first byte matches exactly, and only the ASCII letters after it are folded.
    EXPECT_NE(a.FindFolder("\xC4RGER"), nullptr);
    EXPECT_EQ(a.FindFolder(""), nullptr);
    EXPECT_EQ(a.FindFolder(nullptr), nullptr);
}

TEST(Model, EmptyNamesAreNeverFoundOrInserted) {
    Archive a;
    FolderEntry* d = a.InsertFolder("x");
    // InsertFolder refuses an empty name, so the record is given one behind its back. Even then a
    // search for "" must not return it.
    test::ForgeName(d, "");
    EXPECT_EQ(a.FindFolder(""), nullptr);
    EXPECT_EQ(a.InsertFolder(""), nullptr);
    EXPECT_EQ(a.InsertFile("", nullptr), nullptr);
    EXPECT_EQ(a.InsertFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(a.FolderCount(), 1u);
    EXPECT_EQ(a.FileCount(), 0u);
}

TEST(Model, FindFileMatchesTheFolderByIdentity) {
    Archive a;
    FolderEntry* maps = a.InsertFolder("maps");
    FileEntry* inMaps = a.InsertFile("a.txt", maps);
    // A null folder means the root, not any folder, so the file in maps is not found here.
    EXPECT_EQ(a.FindFile("a.txt", nullptr), nullptr);
    FileEntry* inRoot = a.InsertFile("A.TXT", nullptr);
    EXPECT_EQ(a.FindFile("a.txt", nullptr), inRoot);
    EXPECT_EQ(a.FindFile("a.txt", maps), inMaps);
    FileEntry* twin = a.InsertFile("a.txt", maps);
    EXPECT_EQ(a.FindFile("a.txt", maps), twin) << "duplicates may exist; the head one wins";
}

TEST(Model, NamingCutsAt255AndComputesTheExtension) {
    struct Case {
        std::string name;
        std::string extension;
    } cases[] = {{"archive.tar.gz", "gz"}, {"README", ""}, {"name.", ""}, {".hidden", "hidden"}};
    // The extension is what follows the last dot: "gz" for "archive.tar.gz", and "hidden" for
    // ".hidden" although nothing stands before its dot. A name that ends in its dot has none.
    Archive a;
    for (const auto& c : cases) {
        FileEntry* f = a.InsertFile(c.name.c_str(), nullptr);
        EXPECT_EQ(f->Extension(), c.extension.c_str()) << c.name;
        EXPECT_EQ(f->Name().size(), c.name.size());
    }
    std::string longName(300, 'x');
    FolderEntry* d = a.InsertFolder(longName.c_str());
    EXPECT_EQ(d->Name().size(), 255);
    EXPECT_EQ(std::string(d->CName()), longName.substr(0, 255));
    // The 304 bytes are cut to 255, all of them 'x', so the dot is lost with the rest.
    FileEntry* f = a.InsertFile((longName + ".txt").c_str(), nullptr);
    EXPECT_EQ(f->Name().size(), 255);
    EXPECT_EQ(f->Extension(), "") << "the extension comes from the cut name";
    a.RenameFile(f, "renamed.bzn");
    EXPECT_EQ(f->Extension(), "bzn");
}

TEST(Model, InsertPutsRecordsAtTheHead) {
    Archive a;
    a.InsertFolder("b");
    a.InsertFolder("a");
    a.InsertFile("2", nullptr);
    a.InsertFile("1", nullptr);
    EXPECT_EQ(FolderNames(a), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(FilePaths(a), (std::vector<std::string>{"1", "2"}));
    // The links must hold in both directions: nothing stands before the head, and the second
    // record points back to it.
    EXPECT_EQ(test::PrevOf(test::FirstFolder(a)), nullptr);
    EXPECT_EQ(test::PrevOf(test::NextOf(test::FirstFolder(a))), test::FirstFolder(a));
}

TEST(Model, RemoveFolderTakesItsOwnFilesOnly) {
    Archive a;
    FolderEntry* maps = a.InsertFolder("maps");
    FolderEntry* sub = a.InsertFolder("maps\\sub");
    for (const char* n : {"1", "2", "3"}) a.InsertFile(n, maps);
    a.InsertFile("deep", sub);
    a.InsertFile("top", nullptr);
    // Folders are flat records, so removing "maps" leaves "maps\\sub" and its file alone. The
    // three files directly in "maps" go, which leaves two of five.
    EXPECT_EQ(a.RemoveFolder(maps), 1u);
    EXPECT_EQ(a.FileCount(), 2u);
    EXPECT_EQ(FolderNames(a), (std::vector<std::string>{"maps\\sub"}));
    EXPECT_EQ(FilePaths(a), (std::vector<std::string>{"top", "maps\\sub\\deep"}));
}

TEST(Model, RemoveFileRelinksHeadMiddleAndTail) {
    Archive a;
    FileEntry* c = a.InsertFile("c", nullptr);
    FileEntry* b = a.InsertFile("b", nullptr);
    FileEntry* first = a.InsertFile("a", nullptr);
    // The list is a, b, c at this point. RemoveFile returns the number of files left, here 2, and
    // 0 once the last is gone.
    EXPECT_EQ(a.RemoveFile(b), 2u);
    EXPECT_EQ(test::NextOf(first), c);
    EXPECT_EQ(test::PrevOf(c), first);
    a.RemoveFile(first);
    EXPECT_EQ(test::FirstFile(a), c);
    EXPECT_EQ(test::PrevOf(c), nullptr);
    EXPECT_EQ(a.RemoveFile(c), 0u);
    EXPECT_EQ(test::FirstFile(a), nullptr);
}

TEST(Model, ResetEmptiesEverythingButKeepsTheScratchFile) {
    test::TempDir dir;
    Archive a;
    ASSERT_NE(a.scratchFile, nullptr);
    // A signature other than the one Reset restores, so that the check below can tell whether it
    // was reset.
    a.SetSignature(SIGNATURE_NORK);
    test::AddFile(a, a.InsertFolder("d"), "f", "data");
    // The scratch file must hold something first, or its size of 0 after Reset would prove
    // nothing.
    EXPECT_GT(a.scratchFile->Size(), 0);
    a.Reset();
    EXPECT_EQ(a.Signature(), SIGNATURE_DOCP);
    EXPECT_EQ(a.FolderCount() + a.FileCount(), 0u);
    EXPECT_EQ(test::FirstFolder(a), nullptr);
    EXPECT_EQ(test::FirstFile(a), nullptr);
    ASSERT_TRUE(a.scratchFile->IsOpen());
    EXPECT_EQ(a.scratchFile->Size(), 0);
    FileEntry* f = test::AddFile(a, nullptr, "again", "xyz");
    EXPECT_EQ(f->Data().offset, 0u) << "stores start over at the beginning of the emptied file";
}

// Where the system's temporary directory is set: Windows reads TMP first.
#ifdef _WIN32
constexpr const char* kTempVariable = "TMP";
#else
constexpr const char* kTempVariable = "TMPDIR";
#endif

TEST(Model, TheScratchFileIsMadeInTheTemporaryDirectoryAndLeavesNoName) {
    test::TempDir dir;
    // The variable must be set before the archive is made, since the archive creates its scratch
    // file when constructed. Locals are destroyed in reverse order, so the archive goes first,
    // then the variable is restored, and the directory is removed last.
    test::ScopedEnv tmp(kTempVariable, dir.path());
    Archive a;
    const std::filesystem::path scratch = a.scratchPath;
    // equivalent() compares the directories themselves, as one directory can be spelled in several
    // ways.
    EXPECT_TRUE(std::filesystem::equivalent(scratch.parent_path(), dir.path())) << scratch;
    EXPECT_EQ(scratch.filename().string().rfind("Pak", 0), 0u) << scratch;
    // Wine keeps the name of a file deleted while open until it is closed; Windows since 10
    // (POSIX deletion) and POSIX remove it at once.
    if (!test::UnderWine()) {
        EXPECT_TRUE(test::ListDir(dir.path()).empty()) << "a killed process leaves nothing behind";
    }
    // Storing and reading back go through the open handle, so they work without a name in the
    // directory.
    FileEntry* f = test::AddFile(a, nullptr, "f", "kept by the open handle");
    EXPECT_EQ(test::Contents(a, f), "kept by the open handle");
}

#ifndef _WIN32
// As the C library's temporary names do, a TMPDIR that names no directory means /tmp. (Windows
// takes TMP as it is: the next test's case.)
TEST(Model, ATmpdirThatNamesNoDirectoryMeansTmp) {
    test::TempDir dir;
    test::WriteAll(dir.path() + "/plain-file", "x");
    // One path does not exist and the other exists but is a plain file; neither can hold a scratch
    // file.
    for (const std::string& named : {dir.path() + "/missing", dir.path() + "/plain-file"}) {
        test::ScopedEnv tmp("TMPDIR", named);
        EXPECT_EQ(TempDirectory(), "/tmp");
        Archive a;
        EXPECT_EQ(std::string(a.scratchPath).rfind("/tmp/Pak", 0), 0u) << a.scratchPath;
        FileEntry* f = test::AddFile(a, nullptr, "f", "stored");
        EXPECT_EQ(test::Contents(a, f), "stored");
    }
}

#endif

TEST(Model, WithoutAScratchFileReadingWorksAndStoringFails) {
#ifdef _WIN32
    test::TempDir dir;
    test::ScopedEnv tmp(kTempVariable, dir / "missing");
#else
    // A missing directory would not do here: it would mean /tmp, as the test above shows, and the
    // scratch file would be made there.
    test::ScopedEnv tmp(kTempVariable, "/proc");  // takes no new file, not even from root
#endif
    Archive a;
    // Construction itself succeeds without a scratch file. The lack of one is reported only when
    // something is stored, by a false result and a LastError that names it.
    EXPECT_EQ(a.scratchFile, nullptr);
    FileEntry* f = a.InsertFile("f", nullptr);
    DataBuffer buffer;
    EXPECT_FALSE(a.StoreEntry(f, &buffer));
    EXPECT_NE(a.LastError().find("scratch"), std::string::npos) << a.LastError();
}

}  // namespace
}  // namespace varnex
