// Extraction takes the stored blocks of small entries from read-ahead windows: every block served
// must be the entry's own bytes, whichever file holds it and wherever the windows break, also
// while blocks of earlier windows are still held; a block that cannot be read is not served.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/BlockReadAhead.h"
#include "archive/DataBuffer.h"
#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

constexpr uint32_t kMax = BlockReadAhead::MAX_WINDOWED_BLOCK;

std::string Bytes(const uint8_t* data, uint32_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The block as a read of its own gives it.
std::string Direct(Archive& archive, const FileEntry* file) {
    DataBuffer buffer;
    if (!archive.ReadEntry(file, &buffer)) return "<failed: " + archive.LastError() + ">";
    return Bytes(buffer.GetData(), buffer.GetSize());
}

// In archive order: the order extraction reads them in.
std::vector<const FileEntry*> InOrder(Archive& archive) {
    std::vector<const FileEntry*> files;
    for (const FileEntry* f : archive.Files()) files.push_back(f);
    return files;
}

TEST(BlockReadAhead, EveryBlockServedIsTheEntrysOwnWhereverTheWindowsBreak) {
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

    // Twice over, the second time backwards so that every window is met from its far end; every
    // block is held to the end, as steps in flight hold theirs while later windows are read.
    BlockReadAhead ahead;
    std::vector<const FileEntry*> files = InOrder(a);
    std::vector<std::pair<const FileEntry*, std::shared_ptr<const uint8_t>>> held;
    for (int round = 0; round < 2; ++round) {
        for (const FileEntry* file : files) {
            SCOPED_TRACE(file->CName());
            std::shared_ptr<const uint8_t> block = ahead.Block(*file);
            const bool small = file->StoredSize() != 0 && file->StoredSize() <= kMax;
            EXPECT_EQ(block != nullptr, small);
            if (block) held.emplace_back(file, block);
        }
        std::reverse(files.begin(), files.end());
    }
    for (const auto& [file, block] : held) {
        SCOPED_TRACE(file->CName());
        EXPECT_EQ(Bytes(block.get(), file->StoredSize()), Direct(a, file));
    }
}

TEST(BlockReadAhead, NoBlockOfAnArchiveChangedInPlaceIsServed) {
    test::TempDir dir;
    const std::string path = dir / "a.pak";
    {
        Archive a;
        for (int i = 0; i < 6; ++i) {
            test::AddFile(a, nullptr, ("f" + std::to_string(i)).c_str(),
                          test::NoiseBytes(1000, unsigned(i)));
        }
        ASSERT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    }
    Archive a;
    ASSERT_TRUE(a.Open(path.c_str())) << a.LastError();
    // Cut in the middle of the data, in place: later blocks lie outside the file, and the
    // earlier ones are no longer the archive's either.
    const FileEntry* first = InOrder(a).front();
    test::RewriteInPlace(path, test::ReadAll(path).substr(0, first->Data().offset + 2500), false);
    BlockReadAhead ahead;
    for (const FileEntry* file : InOrder(a)) {
        SCOPED_TRACE(file->CName());
        EXPECT_EQ(ahead.Block(*file), nullptr);
        EXPECT_EQ(Direct(a, file).rfind("<failed: ", 0), 0U) << "the change goes unnoticed";
    }
}

}  // namespace
}  // namespace varnex
