// Reading archive files: layouts the writer never makes, both record layouts, and damage.
#include <gtest/gtest.h>

#include "archive/ArchivePath.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

using test::RawArchive;

// An empty result means that the archive opened; otherwise it is the reason for the refusal. Each
// call in the same directory overwrites the same file.
std::string OpenBytes(Archive& a, const test::TempDir& dir, const std::string& bytes) {
    std::string path = dir / "in.pak";
    test::WriteAll(path, bytes);
    return a.Open(path.c_str()) ? "" : a.LastError();
}

// Opens an archive of "d\f" and stores "stored" beside it, unsaved: the stored file.
const FileEntry* OpenOneFileAndStoreAnother(Archive& a, const test::TempDir& dir) {
    RawArchive raw;
    // The arguments are the folder count and table offset, then the file count and table offset.
    // The record of "d" is a length byte and one letter, so the file table begins at 56 + 2 = 58.
    raw.Header(1, 56, 1, 58);
    raw.Put(56, RawArchive::Folder("d") + RawArchive::FileRecord(1, "f", 0, 0, 0));
    // ASSERT cannot be used in a function that returns a value, so a failure is passed on as null
    // and the callers check for it.
    if (!OpenBytes(a, dir, raw.bytes()).empty() || a.FileCount() != 1) return nullptr;
    test::AddFile(a, nullptr, "stored", "stored since the last save", 6);
    // The file just stored went to the head of the list, before "d\\f". Its bytes are not in any
    // archive file yet, so they would be lost if the records were replaced.
    return test::FirstFile(a);
}

TEST(Reader, HeaderOnlyOpensEmpty) {
    test::TempDir dir;
    RawArchive raw;
    // Both tables begin at 56, exactly the end of the file. An empty table may lie there, as it
    // needs no bytes.
    raw.Header(0, 56, 0, 56);
    Archive a;
    EXPECT_EQ(OpenBytes(a, dir, raw.bytes()), "");
    EXPECT_EQ(a.FolderCount() + a.FileCount(), 0u);
    EXPECT_EQ(a.Signature(), SIGNATURE_DOCP);
    EXPECT_NE(a.sourceFile, nullptr);
}

TEST(Reader, RefusesUnknownSignaturesAndVersions) {
    // Each signature goes with one version only: "DOCP" with 2 and "NORK" with 1. Swapping the
    // versions is refused as well.
    struct Case {
        const char* signature;
        uint32_t version;
        bool opens;
    } cases[] = {{"DOCP", 2, true},  {"NORK", 1, true},  {"DOCP", 1, false},
                 {"NORK", 2, false}, {"DOCP", 3, false}, {"PACK", 2, false}};
    test::TempDir dir;
    for (const auto& c : cases) {
        RawArchive raw(c.signature, c.version);
        raw.Header(0, 56, 0, 56);
        Archive a;
        EXPECT_EQ(OpenBytes(a, dir, raw.bytes()).empty(), c.opens) << c.signature << c.version;
        EXPECT_EQ(a.sourceFile != nullptr, c.opens);
    }
}

// Tables first, data last, with gaps, folders unsorted: the reader follows the offsets only.
TEST(Reader, FollowsOffsetsInAnyLayout) {
    test::TempDir dir;
    RawArchive raw;
    std::string folders = RawArchive::Folder("zeta") + RawArchive::Folder("alpha\\beta");
    // Folder numbers count from 1 in table order, and 0 is the root. So 2 puts "b.txt" in
    // "alpha\\beta", the second folder record, although that name would sort first.
    std::string files = RawArchive::FileRecord(2, "b.txt", 500, 5, 5) +
                        RawArchive::FileRecord(0, "root.bin", 400, 3, 3) +
                        RawArchive::FileRecord(1, "empty", 0, 0, 0);
    raw.Header(2, 60, 3, 100);
    raw.Put(60, folders);
    raw.Put(100, files);
    raw.Put(400, "abc");
    raw.Put(500, "hello");
    raw.Put(600, "trailing bytes nobody points at");
    Archive a;
    ASSERT_EQ(OpenBytes(a, dir, raw.bytes()), "");
    // The lists keep the order of the tables; opening does not sort them.
    EXPECT_EQ(test::FolderNames(a), (std::vector<std::string>{"zeta", "alpha\\beta"}));
    EXPECT_EQ(test::FirstFolder(a)->TableIndex(), 1u);
    EXPECT_EQ(test::NextOf(test::FirstFolder(a))->TableIndex(), 2u);
    EXPECT_EQ(test::FilePaths(a),
              (std::vector<std::string>{"alpha\\beta\\b.txt", "root.bin", "zeta\\empty"}));
    EXPECT_EQ(test::Contents(a, test::FirstFile(a)), "hello");
    EXPECT_EQ(test::Contents(a, test::NextOf(test::FirstFile(a))), "abc");
    EXPECT_EQ(test::NextOf(test::FirstFile(a))->Folder(), nullptr);
    EXPECT_EQ(test::FirstFile(a)->Extension(), "txt");
    // Opening does not load the contents: each record refers to a place in the source file, which
    // must stay open for as long as they are needed.
    for (FileEntry* f : a.Files()) EXPECT_EQ(f->Data().file, a.sourceFile);
}

TEST(Reader, ShortRecordLayoutHasNoOriginalSize) {
    test::TempDir dir;
    RawArchive raw("NORK", 1);
    // An original size of -1 leaves that field out of the record, which makes it 13 bytes plus the
    // 5 of the name.
    std::string files = RawArchive::FileRecord(0, "a.cfg", 56, 4, -1) +
                        RawArchive::FileRecord(0, "b.cfg", 60, 2, -1);
    EXPECT_EQ(files.size(), 2u * (13 + 5));
    // The data comes first: "xyzw" at 56 and "ab" at 60, which ends at 62, where the file table
    // begins.
    raw.Put(56, "xyzwab");
    raw.Header(0, 62, 2, 62);
    raw.Put(62, files);
    Archive a;
    ASSERT_EQ(OpenBytes(a, dir, raw.bytes()), "");
    EXPECT_EQ(a.Signature(), SIGNATURE_NORK);
    ASSERT_EQ(a.FileCount(), 2u);
    for (FileEntry* f : a.Files()) {
        // With no original size in the record, the stored size stands in for it, so the file
        // counts as uncompressed.
        EXPECT_EQ(f->OriginalSize(), f->StoredSize());
        EXPECT_FALSE(f->IsCompressed());
    }
    EXPECT_EQ(test::Contents(a, test::NextOf(test::FirstFile(a))), "ab");
}

// Each refusal says what is wrong and where, so that the editor and the tool can tell the user.
TEST(Reader, RefusesDamagedTablesSayingWhichAndWhere) {
    struct Case {
        const char* what;
        // The body is written at offset 56, right after the header. The huge counts test the size
        // sum: 0x10000000 records of just 16 bytes are 2^32 bytes, which would wrap to 0 in 32
        // bits and seem to fit.
        uint32_t folderCount, folderTable, fileCount, fileTable;
        // Two bodies show two stages. 7 bytes are too few for even one file record, so the table
        // is refused as a whole. 17 bytes pass that check, but the name claims 32 bytes and only
        // 12 follow, so the refusal comes inside record 1.
        std::string body;
        const char* says;
    } cases[] = {
        {"folder table past the end", 1, 1000, 0, 56, "",
         "damaged archive: the folder table of 1 records (offset 1000) does not fit in the file "
         "of 56 bytes"},
        {"huge folder count", 0xFFFFFFFF, 56, 0, 56, "",
         "the folder table of 4294967295 records (offset 56) does not fit"},
        {"huge file count", 0, 56, 0x10000000, 56, "",
         "the file table of 268435456 records (offset 56) does not fit"},
        {"file table too short for its records", 0, 56, 1, 56, test::U32(0) + "\x09" + "ab",
         "damaged archive: the file table of 1 records (offset 56) does not fit in the file of "
         "63 bytes"},
        {"file table cut inside a name", 0, 56, 1, 56, test::U32(0) + "\x20" + std::string(12, 'n'),
         "damaged archive: the file table (offset 56) ends inside record 1 of 1, at the end of "
         "the file of 73 bytes"},
        {"folder name cut short", 1, 56, 0, 56,
         "\x05"
         "ab",
         "the folder table (offset 56) ends inside record 1 of 1"},
        {"folder number beyond the table", 1, 56, 1, 58,
         RawArchive::Folder("a") + RawArchive::FileRecord(2, "f", 0, 0, 0),
         "damaged archive: file record 1 of the file table (offset 58) names folder 2 of 1"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        RawArchive raw;
        raw.Header(c.folderCount, c.folderTable, c.fileCount, c.fileTable);
        raw.Put(56, c.body);
        Archive a;
        std::string error = OpenBytes(a, dir, raw.bytes());
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        // Nothing read before the fault may stay behind: in the last case the folder table is
        // good, yet no folder is kept.
        EXPECT_EQ(a.FolderCount() + a.FileCount(), 0u) << c.what;
        EXPECT_EQ(a.sourceFile, nullptr) << c.what;
    }
}

TEST(Reader, RefusesWhatIsNoArchiveSayingWhy) {
    test::TempDir dir;
    const std::string docp2 = RawArchive("DOCP", 2).bytes();
    RawArchive badVersion("DOCP", 7);
    badVersion.Header(0, 56, 0, 56);
    struct Case {
        std::string path;
        const char* says;
    } cases[] = {
        {dir / "missing.pak", "No such file or directory"},
        {dir.path(), "not a regular file"},
        {dir / "short.pak", "not an archive: 20 bytes, shorter than its 56-byte header"},
        {dir / "text.pak", "not an archive: it begins with \"Once\", not \"DOCP\" or \"NORK\""},
        {dir / "binary.pak", "not an archive: it begins with 1F 8B 08 00, not"},
        {dir / "version.pak", "not an archive: \"DOCP\" version 7 (offset 4) is unknown"},
    };
    test::WriteAll(dir / "short.pak", docp2.substr(0, 20));
    // This text is exactly 56 bytes, as long as the header, so it passes the length check and is
    // refused for its first four bytes.
    test::WriteAll(dir / "text.pak", "Once upon a time, there was no archive here at all, none");
    // The length of 4 is needed because the last of these bytes is zero and would otherwise end
    // the string early. Bytes that are not printable are shown as hex in the reason.
    test::WriteAll(dir / "binary.pak", std::string("\x1f\x8b\x08\x00", 4) + std::string(60, 'z'));
    test::WriteAll(dir / "version.pak", badVersion.bytes());
    for (const Case& c : cases) {
        Archive a;
        EXPECT_FALSE(a.Open(c.path.c_str())) << c.path;
        EXPECT_NE(a.LastError().find(c.says), std::string::npos) << c.path << ": " << a.LastError();
    }
}

// The archive is replaced only by one that was read whole: a failed open keeps the records,
// the source file and its bytes, and what was stored since the last save.
TEST(Reader, FailedOpenLeavesTheArchiveAsItWas) {
    test::TempDir dir;
    Archive a;
    const FileEntry* kept = OpenOneFileAndStoreAnother(a, dir);
    ASSERT_NE(kept, nullptr);
    RawArchive cut;
    // The header promises two file records but only one follows, so this file passes the header
    // checks and fails in its tables.
    cut.Header(1, 56, 2, 58);
    cut.Put(56, RawArchive::Folder("d") + RawArchive::FileRecord(1, "g", 0, 0, 0));
    test::WriteAll(dir / "header.pak", "DOCP");
    test::WriteAll(dir / "cut.pak", cut.bytes());
    // All the failures run against the same archive, one after another, so damage done by one
    // would also show in the next.
    for (const std::string& bad :
         {dir / "header.pak", dir / "cut.pak", dir / "missing.pak", dir.path(), std::string()}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(a.Open(bad.c_str()));
        EXPECT_FALSE(a.LastError().empty());
        EXPECT_EQ(a.FileCount(), 2u);
        EXPECT_EQ(a.FolderCount(), 1u);
        // The very same record is expected, not an equal copy, since callers may still hold
        // pointers to it.
        EXPECT_EQ(test::FirstFile(a), kept);
        EXPECT_NE(a.sourceFile, nullptr);
        EXPECT_EQ(test::FilePaths(a), (std::vector<std::string>{"stored", "d\\f"}));
        EXPECT_EQ(test::Contents(a, test::FirstFile(a)), "stored since the last save");
    }
    EXPECT_FALSE(a.Open(nullptr));
    EXPECT_EQ(a.FileCount(), 2u);
}

// The editor reads a new archive on its worker while the window still paints the old records:
// reading must leave them whole, and only the take-over replaces them.
TEST(Reader, ReadingAFileLeavesTheOpenArchiveUntilItIsTakenOver) {
    test::TempDir dir;
    Archive a;
    const FileEntry* kept = OpenOneFileAndStoreAnother(a, dir);
    ASSERT_NE(kept, nullptr);
    // The other signature makes it visible which of the two archives is in place at each point.
    RawArchive second("NORK", 1);
    second.Header(0, 56, 0, 56);
    test::WriteAll(dir / "second.pak", second.bytes());

    // This returns the tables it read, or null on failure, and changes neither the records nor the
    // source path.
    ReadTablesPtr read = a.ReadFile((dir / "second.pak").c_str());
    ASSERT_NE(read, nullptr) << a.LastError();
    EXPECT_EQ(test::FirstFile(a), kept);
    EXPECT_EQ(test::Contents(a, kept), "stored since the last save");
    EXPECT_EQ(a.Signature(), SIGNATURE_DOCP);
    EXPECT_EQ(a.SourcePath(), dir / "in.pak");

    // The tables are handed over and the old records go, so `kept` must not be used after this.
    // The undo history ends with them.
    a.TakeOver(std::move(read));
    EXPECT_EQ(a.FileCount() + a.FolderCount(), 0u);
    EXPECT_EQ(a.Signature(), SIGNATURE_NORK);
    EXPECT_EQ(a.SourcePath(), dir / "second.pak");
    EXPECT_FALSE(a.History().CanUndo());
}

// Every prefix of a real archive either opens or is refused, and nothing that opens reads
// bytes that are not there.
TEST(Reader, TruncationSweep) {
    test::TempDir dir;
    std::string full;
    {
        Archive a;
        FolderEntry* d = a.InsertFolder("maps\\deep");
        test::AddFile(a, d, "one.txt", std::string(300, 'a'), 6);
        test::AddFile(a, nullptr, "two.bin", test::NoiseBytes(40, 1));
        test::AddFile(a, a.InsertFolder("x"), "three", "");
        ASSERT_TRUE(a.Save((dir / "full.pak").c_str(), nullptr, nullptr)) << a.LastError();
        full = test::ReadAll(dir / "full.pak");
    }
    // The whole file is left out, so every archive tried here lacks at least its last byte.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Archive a;
        if (!OpenBytes(a, dir, full.substr(0, cut)).empty()) {
            EXPECT_EQ(a.FileCount() + a.FolderCount(), 0u);
            continue;
        }
        for (FileEntry* f : a.Files()) {
            DataBuffer buffer;
            // An opened prefix may still refuse an entry. If it does deliver one, the stored block
            // must end within the bytes that were kept; the sum is made in 64 bits so that it
            // cannot wrap.
            if (a.ReadEntry(f, &buffer)) {
                EXPECT_LE(uint64_t(f->Data().offset) + f->StoredSize(), cut);
            }
        }
    }
}

TEST(Reader, ReadEntryRefusesABlockCutShort) {
    test::TempDir dir;
    RawArchive raw;
    raw.Header(0, 56, 1, 56);
    // The record claims 100 bytes from offset 80, but only 16 are there. Opening succeeds all the
    // same, as it checks the tables and not the data; the shortage comes out only on reading.
    raw.Put(56, RawArchive::FileRecord(0, "f", 80, 100, 100));
    raw.Put(80, "only a few bytes");
    Archive a;
    ASSERT_EQ(OpenBytes(a, dir, raw.bytes()), "");
    DataBuffer buffer;
    EXPECT_FALSE(a.ReadEntry(test::FirstFile(a), &buffer));
    // A failed read leaves no partial contents in the buffer.
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(a.LoadEntry(test::FirstFile(a)), nullptr);
}

}  // namespace
}  // namespace varnex
