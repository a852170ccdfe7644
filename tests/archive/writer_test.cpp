// Sorting and saving: the order written, the bytes written, the progress reported, and that a
// save leaves the archive's records pointing at the new file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

// One progress report as the callback saw it. The defaulted comparison lets a whole sequence of
// calls be checked with a single EXPECT_EQ.
struct Call {
    unsigned stage;
    std::string text;
    bool operator==(const Call&) const = default;
};

// Progress callback for Save; user must point to a std::vector<Call>. The text is copied, so it
// need not outlive the call, and a null one is kept as "-", because a std::string cannot be built
// from a null pointer.
void Record(unsigned stage, const char* text, void* user) {
    static_cast<std::vector<Call>*>(user)->push_back({stage, text ? text : "-"});
}

TEST(Writer, EmptyArchiveIsAHeaderOnly) {
    test::TempDir dir;
    Archive a;
    ASSERT_TRUE(a.Save((dir / "e.pak").c_str(), nullptr, nullptr)) << a.LastError();
    test::RawArchive expected;
    // The arguments are the folder count and table offset, then the file count and table offset.
    // With no data and no folders, both tables start right behind the 56-byte header.
    expected.Header(0, 56, 0, 56);
    EXPECT_EQ(test::ReadAll(dir / "e.pak"), expected.bytes());
}

TEST(Writer, WritesTheExactLayout) {
    test::TempDir dir;
    Archive a;
    // The files are added in another order than the one they are saved in, so the bytes below also
    // prove the sort.
    FolderEntry* b = a.InsertFolder("b");
    test::AddFile(a, b, "x.txt", "12345");
    test::AddFile(a, nullptr, "empty", "");
    test::AddFile(a, nullptr, "r", "AB");
    ASSERT_TRUE(a.Save((dir / "o.pak").c_str(), nullptr, nullptr)) << a.LastError();
    test::RawArchive expected;
    expected.Put(56, "AB12345");  // root files first, by name: "empty", then "r"; then b\x.txt
    // "AB" takes bytes 56 and 57 and "12345" takes 58 to 62, so the folder table starts at 63. The
    // name "b" with its terminator fills two bytes, which puts the file table at 65.
    expected.Put(63, test::RawArchive::Folder("b"));
    // The first field is the folder's number, 0 for the root and 1 for "b". The empty file takes
    // no room, so it shares offset 56 with the file after it.
    expected.Put(65, test::RawArchive::FileRecord(0, "empty", 56, 0, 0) +
                         test::RawArchive::FileRecord(0, "r", 56, 2, 2) +
                         test::RawArchive::FileRecord(1, "x.txt", 58, 5, 5));
    expected.Header(1, 63, 3, 65);
    EXPECT_EQ(test::ReadAll(dir / "o.pak"), expected.bytes());
}

TEST(Writer, SortsFoldersByNameAndFilesByFolderThenName) {
    test::TempDir dir;
    Archive a;
    FolderEntry* b = a.InsertFolder("b");
    FolderEntry* upperA = a.InsertFolder("A");
    FolderEntry* c = a.InsertFolder("c");
    a.InsertFolder("_under");
    test::AddFile(a, b, "a", "1");
    test::AddFile(a, upperA, "z", "2");
    test::AddFile(a, nullptr, "zz", "3");
    test::AddFile(a, c, "B", "4");
    test::AddFile(a, c, "a", "5");
    test::AddFile(a, nullptr, "Y", "6");
    ASSERT_TRUE(a.Save((dir / "s.pak").c_str(), nullptr, nullptr));
    // The order ignores case, as if names were compared in lower case: the underscore (0x5F) comes
    // before "a" (0x61). Compared in upper case, "A" (0x41) would come first.
    std::vector<std::string> folders = {"_under", "A", "b", "c"};
    EXPECT_EQ(test::FolderNames(a), folders);
    // Folders are numbered from 1 in their sorted order, since 0 in a file record means the root.
    uint32_t n = 1;
    for (FolderEntry* d : a.Folders()) EXPECT_EQ(d->TableIndex(), n++);
    std::vector<std::string> files = {"Y", "zz", "A\\z", "b\\a", "c\\a", "c\\B"};
    EXPECT_EQ(test::FilePaths(a), files);
    Archive back;
    ASSERT_TRUE(back.Open((dir / "s.pak").c_str()));
    EXPECT_EQ(test::FolderNames(back), folders);
    EXPECT_EQ(test::FilePaths(back), files);
    // The third file is A\z, added second with the contents "2". Reading it back shows that the
    // data moved along with the record in the sort.
    EXPECT_EQ(test::Contents(back, *std::next(back.Files().begin(), 2)), "2");
}

TEST(Writer, WithOneFolderOnlyFilesAreReordered) {
    test::TempDir dir;
    Archive a;
    FolderEntry* d = a.InsertFolder("only");
    // These entries get no data, as only their order matters: the root file goes first although it
    // was inserted last.
    a.InsertFile("b", d);
    a.InsertFile("a", d);
    a.InsertFile("c", nullptr);
    ASSERT_TRUE(a.Save((dir / "one.pak").c_str(), nullptr, nullptr));
    EXPECT_EQ(test::FilePaths(a), (std::vector<std::string>{"c", "only\\a", "only\\b"}));
}

// After a first save the lists are in order and the folders numbered from 1: each later edit
// must still come out in name order with every file under its own folder, and an archive saved
// again unchanged must come out byte for byte the same.
TEST(Writer, LaterSavesKeepTheOrderAndTheFoldersOfEveryFile) {
    // Each edit runs on an archive that has been saved once, and files is the full list expected
    // after the second save.
    struct Case {
        const char* what;
        std::function<void(Archive&)> edit;
        std::vector<std::string> files;
    };
    const std::vector<std::string> first = {"r", "b\\a", "b\\c", "d\\x"};
    // The folder "a" is the case that renumbers: it takes number 1, "b" moves from 1 to 2 and "d"
    // from 2 to 3, so a file that kept its old number would turn up under the wrong folder.
    const std::vector<Case> cases = {
        {"nothing changed", [](Archive&) {}, first},
        {"a file that sorts first in its folder",
         [](Archive& a) { test::AddFile(a, a.FindFolder("b"), "0", "n"); },
         {"r", "b\\0", "b\\a", "b\\c", "d\\x"}},
        {"a folder that sorts last, with a file",
         [](Archive& a) { test::AddFile(a, a.InsertFolder("z"), "y", "n"); },
         {"r", "b\\a", "b\\c", "d\\x", "z\\y"}},
        {"a folder that sorts first, with a file",
         [](Archive& a) { test::AddFile(a, a.InsertFolder("a"), "y", "n"); },
         {"r", "a\\y", "b\\a", "b\\c", "d\\x"}},
        {"a root file that sorts last",
         [](Archive& a) { test::AddFile(a, nullptr, "zz", "n"); },
         {"r", "zz", "b\\a", "b\\c", "d\\x"}},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const std::string path = dir / "o.pak";
        Archive a;
        // Built out of order on purpose: "d" is created before "b" and the root file comes last,
        // so the first save already has to sort.
        test::AddFile(a, a.InsertFolder("d"), "x", "3");
        test::AddFile(a, a.InsertFolder("b"), "c", "2");
        test::AddFile(a, a.FindFolder("b"), "a", "1");
        test::AddFile(a, nullptr, "r", "0");
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
        ASSERT_EQ(test::FilePaths(a), first);
        const std::string firstBytes = test::ReadAll(path);
        c.edit(a);
        // Saves onto the path the archive now reads from, so the unchanged entries are taken from
        // the very file that is being replaced.
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << c.what << ": " << a.LastError();
        EXPECT_EQ(test::FilePaths(a), c.files) << c.what;
        Archive back;
        ASSERT_TRUE(back.Open(path.c_str())) << c.what;
        EXPECT_EQ(test::FilePaths(back), c.files) << c.what;
        // Only the case without an edit expects the first list again, so it is the one whose bytes
        // must not change.
        if (c.files == first) {
            EXPECT_EQ(test::ReadAll(path), firstBytes) << c.what;
        }
    }
}

TEST(Writer, RoundTripsBothSignatures) {
    for (uint32_t signature : {SIGNATURE_DOCP, SIGNATURE_NORK}) {
        test::TempDir dir;
        std::string text(5000, 'q');
        std::string noise = test::NoiseBytes(3000, 7);
        {
            Archive a;
            a.SetSignature(signature);
            // One signature is tested with deflated entries and the other with plain ones; the
            // IsCompressed check further down expects exactly that after reopening.
            int level = signature == SIGNATURE_DOCP ? 9 : -2;
            test::AddFile(a, a.InsertFolder("maps\\t"), "text.txt", text, level);
            test::AddFile(a, nullptr, "noise.bin", noise, level);
            // Bytes from 0x80 up are negative where char is signed. A name holding them has to
            // come through sorting, saving and opening unchanged, which the byte comparison of the
            // two saves covers.
            test::AddFile(a, nullptr, "\x80uro\xFF", "x");
            // No file refers to this folder, so it survives only if the folder table is written
            // from the folders themselves and not from the files' paths.
            a.InsertFolder("empty");
            // Taken before the save, while the data still lie in the scratch file, and asked for
            // again afterwards, when the records point at the saved file. Both answers must equal
            // the real file size.
            const uint64_t predicted = a.SavedSize();
            ASSERT_TRUE(a.Save((dir / "a.pak").c_str(), nullptr, nullptr)) << a.LastError();
            EXPECT_EQ(predicted, test::ReadAll(dir / "a.pak").size()) << "the size a save writes";
            EXPECT_EQ(a.SavedSize(), predicted);
        }
        std::string first = test::ReadAll(dir / "a.pak");
        EXPECT_EQ(first.substr(0, 4), SignatureText(signature));
        Archive b;
        ASSERT_TRUE(b.Open((dir / "a.pak").c_str())) << b.LastError();
        EXPECT_EQ(b.Signature(), signature);
        // Paths are looked up with forward slashes here and with backslashes below; both must find
        // the same entry.
        EXPECT_EQ(test::Contents(b, FindFileByPath(b, "maps/t/text.txt")), text);
        EXPECT_EQ(test::Contents(b, FindFileByPath(b, "noise.bin")), noise);
        EXPECT_EQ(FindFileByPath(b, "maps\\t\\text.txt")->IsCompressed(),
                  signature == SIGNATURE_DOCP);
        ASSERT_TRUE(b.Save((dir / "b.pak").c_str(), nullptr, nullptr));
        EXPECT_EQ(test::ReadAll(dir / "b.pak"), first) << "an unchanged archive saves identically";
    }
}

TEST(Writer, ReportsEachStageInOrder) {
    test::TempDir dir;
    Archive a;
    test::AddFile(a, nullptr, "b", "1");
    test::AddFile(a, nullptr, "a", "2");
    std::vector<Call> calls;
    std::string path = dir / "p.pak";
    ASSERT_TRUE(a.Save(path.c_str(), Record, &calls));
    // Entries are reported in sorted order, "a" before "b", although "b" was added first. Only the
    // entry and copy stages carry a text: the entry's name and the target path.
    std::vector<Call> expected = {{SAVE_STAGE_SORT, "-"},  {SAVE_STAGE_ENTRY, "a"},
                                  {SAVE_STAGE_ENTRY, "b"}, {SAVE_STAGE_DIRECTORY, "-"},
                                  {SAVE_STAGE_COPY, path}, {SAVE_STAGE_DELETE, "-"}};
    EXPECT_EQ(calls, expected);
    // Without this the six calls of the first save would still be in the list, and the check for
    // no calls would fail.
    calls.clear();
    EXPECT_FALSE(a.Save("", Record, &calls));
    EXPECT_TRUE(calls.empty());
}

TEST(Writer, SaveMovesRecordsToTheNewFileAndEmptiesTheScratchFile) {
    test::TempDir dir;
    Archive a;
    FileEntry* f = test::AddFile(a, nullptr, "f", "first");
    f = test::AddFile(a, nullptr, "g", "second");
    EXPECT_EQ(test::Contents(a, f), "second") << "reads from the scratch file before a save";
    ASSERT_TRUE(a.Save((dir / "one.pak").c_str(), nullptr, nullptr));
    // The scratch file may be emptied only because every record has moved to the saved file, which
    // the next line checks; a record left behind would point at bytes that are gone.
    EXPECT_EQ(a.scratchFile->Size(), 0);
    for (FileEntry* e : a.Files()) EXPECT_EQ(e->Data().file, a.sourceFile);
    EXPECT_EQ(test::Contents(a, f), "second");

    // Save As: the first file stays as it was, and the records follow the new one.
    std::string before = test::ReadAll(dir / "one.pak");
    // The next save draws on two files: "f" and "g" come from one.pak and "h" from the scratch
    // file. The pointer f stays valid across both saves.
    test::AddFile(a, nullptr, "h", "third");
    ASSERT_TRUE(a.Save((dir / "two.pak").c_str(), nullptr, nullptr));
    EXPECT_EQ(test::ReadAll(dir / "one.pak"), before);
    EXPECT_EQ(a.SourcePath(), dir / "two.pak");
    EXPECT_EQ(test::Contents(a, a.FindFile("h", nullptr)), "third");
    EXPECT_EQ(test::Contents(a, f), "second");
}

TEST(Writer, ReplacedDataLeavesOnlyTheLastCopy) {
    test::TempDir dir;
    Archive a;
    FileEntry* f = test::AddFile(a, nullptr, "f", "old bytes");
    DataBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(3, true));
    std::copy_n("new", 3, buffer.GetData());
    ASSERT_TRUE(a.StoreEntry(f, &buffer));
    // New data are appended and not written over the old: 9 bytes of "old bytes" and 3 of "new"
    // make 12.
    EXPECT_EQ(a.scratchFile->Size(), 12);
    ASSERT_TRUE(a.Save((dir / "r.pak").c_str(), nullptr, nullptr));
    // 56 bytes of header, 3 of data, and a file record of 17 bytes plus its one-letter name come
    // to 77. Had the replaced 9 bytes been carried along, it would be 86.
    EXPECT_EQ(test::ReadAll(dir / "r.pak").size(), 56u + 3 + 17 + 1);
    EXPECT_EQ(test::Contents(a, f), "new");
}

TEST(Writer, SavesOntoItsOwnSourceAndKeepsPermissions) {
    test::TempDir dir;
    std::string path = dir / "self.pak";
    {
        Archive a;
        test::AddFile(a, nullptr, "keep", std::string(1000, 'k'), 6);
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr));
    }
    namespace fs = std::filesystem;
    // A mode that a new file would hardly get by itself: a umask of 022 gives 0644. Finding 0640
    // after the save therefore means it was carried over.
    fs::permissions(path, fs::perms(0640));
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str()));
    test::AddFile(a, nullptr, "added", "new");
    ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
#ifdef _WIN32  // only "not read-only" stands for the bits there
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::owner_write);
#else
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
#endif
    // These bytes lay in the file that was just replaced, so they must have been copied before it
    // went and the record must now point into the new one.
    EXPECT_EQ(test::Contents(a, a.FindFile("keep", nullptr)), std::string(1000, 'k'));
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"self.pak"})
        << "no temporary file is left beside the archive";
    Archive back;
    ASSERT_TRUE(back.Open(path.c_str()));
    EXPECT_EQ(back.FileCount(), 2u);
}

TEST(Writer, SavesThroughASymbolicLink) {
    test::TempDir dir;
    Archive a;
    test::AddFile(a, nullptr, "f", "x");
    ASSERT_TRUE(a.Save((dir / "real.pak").c_str(), nullptr, nullptr));
    // The target is relative, and a relative link is resolved from the directory that holds it,
    // not from the working directory of the process.
    if (!test::MakeSymlink("real.pak", dir / "link.pak")) GTEST_SKIP() << test::kNoSymlinks;
    test::AddFile(a, nullptr, "g", "y");
    ASSERT_TRUE(a.Save((dir / "link.pak").c_str(), nullptr, nullptr)) << a.LastError();
    // The save has to replace the file behind the link, not the link itself. Opening real.pak by
    // its own name below confirms that the second entry arrived there.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.pak"));
    Archive back;
    ASSERT_TRUE(back.Open((dir / "real.pak").c_str()));
    EXPECT_EQ(back.FileCount(), 2u);
}

// Only the sizes are set: the limit is checked before any data are read.
TEST(Writer, RefusesAnArchiveBeyondFourGibibytesNamingWhereItPassesTheLimit) {
    struct Sized {
        const char* folder;  // none: the root
        const char* name;
        uint32_t size;
    };
    struct Case {
        std::vector<Sized> files;
        std::string named;
    };
    // Entries are counted in saved order, not in the order inserted. In the second case the root's
    // a.txt comes first and ends at 56 + 2^31; maps\b.ter adds another 2^31 and passes the limit,
    // so it is named and "c" is not. In the third, header and data end at 0xFFFFFFFD, two bytes
    // short of the limit, which is too little for a file record.
    const Case cases[] = {
        {{{nullptr, "huge", 0xFFFFFFF0u}}, "the entry huge"},
        {{{"maps", "b.ter", 0x80000000u}, {nullptr, "a.txt", 0x80000000u}, {"maps", "c", 1}},
         "the entry maps\\b.ter"},
        // The data fit; the tables written after them do not.
        {{{nullptr, "f", 0xFFFFFFFFu - HEADER_SIZE - 2}}, "its folder and file tables"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        test::TempDir dir;
        Archive a;
        for (const Sized& s : c.files) {
            FolderEntry* folder = s.folder ? a.InsertFolder(s.folder) : nullptr;
            FileEntry* f = a.InsertFile(s.name, folder);
            // The record is tied to the scratch file and keeps its offset; no bytes of the claimed
            // size exist anywhere, so the refusal must come from the sizes alone.
            test::ForgeLocation(f, a.scratchFile, f->Data().offset);
            test::ForgeSizes(f, s.size, s.size);
        }
        EXPECT_FALSE(a.Save((dir / "big.pak").c_str(), nullptr, nullptr));
        EXPECT_EQ(a.LastError(),
                  "the archive would pass its format's limit of 4 GiB (4,294,967,295 bytes) at " +
                      c.named + "; nothing was written");
        EXPECT_TRUE(test::ListDir(dir.path()).empty());
    }
}

#ifndef _WIN32
// A file system that takes no file this large (or ulimit -f) is named as the reason. Windows has
// no such limit to set.
TEST(Writer, AFileSizeLimitOfTheSystemIsToldAsSuch) {
    test::TempDir dir;
    const std::string target = dir / "big.pak";
    // The limit applies to the whole process, and without privileges a lowered hard limit cannot
    // be raised again. A child takes it, so the other tests are unaffected.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process, and then there would be no error message
        // to check.
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead
        Archive a;
        test::AddFile(a, nullptr, "small", "x");
        // 64 KiB against a limit of 16 KiB. The entries are added before the limit is set, because
        // adding them writes the same bytes to the scratch file, which would hit the limit first.
        test::AddFile(a, nullptr, "large", std::string(64 << 10, 'y'));
        struct rlimit limit {
            16 << 10, 16 << 10
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = a.Save(target.c_str(), nullptr, nullptr);
        const std::string error = a.LastError();
        const bool told = error.find("cannot write the new archive beside '" + target + "'") == 0 &&
                          error.find("does not allow a file this large") != std::string::npos;
        // A failed expectation in the child would not reach the parent's test result, so the
        // message goes to stderr and the verdict travels in the exit code.
        if (!told) fprintf(stderr, "%s\n", error.c_str());
        // _exit skips destructors and exit handlers. An ordinary return would carry on with the
        // test run in the child, and its copy of dir would delete the directory the parent still
        // inspects.
        _exit(!saved && told ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED comes first because the exit status means something only if the child was not
    // ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(test::ListDir(dir.path()).empty());
}
#endif

TEST(Writer, AFailedSaveLeavesNoTemporaryFile) {
    test::TempDir dir;
    Archive a;
    FileEntry* f = a.InsertFile("broken", nullptr);
    // The scratch file is still empty, so the 100 bytes claimed from offset 0 cannot be read and
    // the save has to fail on the data, not on the target path.
    test::ForgeLocation(f, a.scratchFile, 0);  // bytes the scratch file does not have
    test::ForgeSizes(f, 100, 100);
    // An earlier file at the target shows that a failed save neither truncates nor replaces it:
    // the old contents are there until a complete archive can take their place.
    test::WriteAll(dir / "t.pak", "previous");
    EXPECT_FALSE(a.Save((dir / "t.pak").c_str(), nullptr, nullptr));
    EXPECT_EQ(test::ListDir(dir.path()), std::vector<std::string>{"t.pak"});
    EXPECT_EQ(test::ReadAll(dir / "t.pak"), "previous");
}

}  // namespace
}  // namespace varnex
