// Extraction reads the blocks of small entries through a window: every entry must come out as a
// read of its own block gives it, whichever file holds it and wherever the windows break, and a
// block that cannot be read must fail as that read fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/BlockReadAhead.h"
#include "archive/DataBuffer.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

constexpr uint32_t kMax = BlockReadAhead::MAX_WINDOWED_BLOCK;

std::string Read(BlockReadAhead& ahead, const FileEntry* file, Archive& archive) {
    DataBuffer buffer;
    if (!ahead.Read(file, &buffer)) return "<failed: " + archive.LastError() + ">";
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()) + "/" +
           std::to_string(buffer.GetOriginalSize());
}

std::string Direct(Archive& archive, const FileEntry* file) {
    DataBuffer buffer;
    if (!archive.ReadEntry(file, &buffer)) return "<failed: " + archive.LastError() + ">";
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()) + "/" +
           std::to_string(buffer.GetOriginalSize());
}

// In archive order: the order extraction reads them in.
std::vector<const FileEntry*> InOrder(Archive& archive) {
    std::vector<const FileEntry*> files;
    for (const FileEntry* f : archive.Files()) files.push_back(f);
    return files;
}

TEST(BlockReadAhead, EveryEntryReadsAsItsOwnBlockWhereverTheWindowsBreak) {
    // Sizes around the windowed limit and enough small ones to fill several windows; some
    // compressed; then entries stored after the save, whose blocks lie in the scratch file.
    const std::vector<size_t> sizes = {0,    1, 100,  kMax - 1, kMax, kMax + 1, 3 * kMax,    40000,
                                       kMax, 7, kMax, kMax,     kMax, kMax,     kMax / 2 + 3};
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    {
        Archive a;
        FolderEntry* maps = a.InsertFolder("maps");
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string name = "f" + std::to_string(i) + ".bin";
            const std::string content =
                i % 3 == 0 ? test::Lines(sizes[i]) : test::NoiseBytes(sizes[i], unsigned(i));
            test::AddFile(a, i % 2 ? maps : nullptr, name.c_str(), content, i % 3 == 0 ? 6 : -2);
        }
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    }
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    test::AddFile(a, nullptr, "new1.txt", test::Lines(5000), 6);
    test::AddFile(a, nullptr, "new2.bin", test::NoiseBytes(kMax + 5, 99));
    test::AddFile(a, nullptr, "new3.txt", "three");
    BlockReadAhead ahead(a);
    for (const FileEntry* file : InOrder(a)) {
        SCOPED_TRACE(file->name);
        EXPECT_EQ(Read(ahead, file, a), Direct(a, file));
    }
    // Read again in reverse: every window is met from its far end.
    std::vector<const FileEntry*> files = InOrder(a);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        SCOPED_TRACE((*it)->name);
        EXPECT_EQ(Read(ahead, *it, a), Direct(a, *it));
    }
}

TEST(BlockReadAhead, AnArchiveCutShortInPlaceFailsEachBlockAsItsOwnReadDoes) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    std::vector<std::string> contents;
    {
        Archive a;
        for (int i = 0; i < 6; ++i) {
            contents.push_back(test::NoiseBytes(1000, unsigned(i)));
            test::AddFile(a, nullptr, ("f" + std::to_string(i)).c_str(), contents.back());
        }
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    }
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    // Cut in the middle of the data: later blocks lie outside the file.
    std::string bytes = test::ReadAll(path);
    const FileEntry* first = InOrder(a).front();
    test::RewriteInPlace(path, bytes.substr(0, first->dataOffset + 2500), false);
    BlockReadAhead ahead(a);
    for (const FileEntry* file : InOrder(a)) {
        SCOPED_TRACE(file->name);
        const std::string direct = Direct(a, file);
        EXPECT_EQ(direct.rfind("<failed: ", 0), 0U) << "the change in place goes unnoticed";
        EXPECT_EQ(Read(ahead, file, a), direct);
    }
}

}  // namespace
}  // namespace varnex
