// Checking a whole archive on several threads: every file is reported once, in archive order,
// with the same verdict whatever the number of threads, also past the ring of waiting results.
#include <gtest/gtest.h>

#include <map>

#include "TestUtil.h"
#include "archive/Verify.h"

namespace varnex::test {
namespace {

TEST(VerifyArchive, ReportsEveryFileInArchiveOrderOnAnyNumberOfThreads) {
    Archive archive;
    // Faults at both ends and past the ring of waiting results; a large entry, the slowest to
    // check, at one end, so that the others finish ahead of it or long after it.
    const std::map<int, EntryFault> damaged = {{2, EntryFault::INFLATE_FAILED},
                                               {3, EntryFault::SIZE_MISMATCH},
                                               {300, EntryFault::INFLATE_FAILED},
                                               {599, EntryFault::SIZE_MISMATCH}};
    std::map<std::string, EntryFault> expected;
    for (int i = 0; i < 600; ++i) {
        std::string name = "f" + std::to_string(i);
        expected[name] = damaged.count(i) ? damaged.at(i) : EntryFault::NONE;
        FileEntry* file = nullptr;
        if (i == 0) {
            file = AddFile(archive, nullptr, name.c_str(), Lines(3u << 20), 1);
        } else if (damaged.count(i) && damaged.at(i) == EntryFault::INFLATE_FAILED) {
            file = AddStored(archive, name.c_str(), NoiseBytes(i, unsigned(i)), i * 3);
        } else if (damaged.count(i)) {
            file = AddFile(archive, nullptr, name.c_str(), std::string(4000, 'z'), 6);
            if (file) test::ForgeSizes(file, file->StoredSize(), 3999);
        } else {
            file = AddFile(archive, nullptr, name.c_str(), name + " contents", i % 2 ? 6 : -2);
        }
        ASSERT_NE(file, nullptr) << name;
    }
    // Checked as built, the blocks lie in the scratch file in the reverse of the list's order;
    // saved and opened again, one after the other, so that the checks take them in runs.
    TempDir dir;
    const std::string saved = dir / "saved.pak";
    ASSERT_TRUE(archive.Save(saved.c_str(), nullptr, nullptr)) << archive.LastError();
    Archive reopened;
    ASSERT_TRUE(reopened.Open(saved.c_str())) << reopened.LastError();
    for (Archive* a : {&archive, &reopened}) {
        SCOPED_TRACE(a == &archive ? "as built" : "saved and opened");
        std::vector<std::string> order;  // the file list's own order, which the report keeps
        for (const FileEntry* file : a->Files()) order.push_back(file->CName());

        const std::vector<Verified> single = VerifyEntries(*a, 1);
        for (unsigned threads : {1u, 2u, 5u, 0u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            std::vector<Verified> seen = threads == 1 ? single : VerifyEntries(*a, threads);
            ASSERT_EQ(seen.size(), order.size());
            for (size_t i = 0; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].name, order[i]);
                EXPECT_EQ(seen[i].fault, expected[seen[i].name])
                    << seen[i].name << ": " << seen[i].detail;
                EXPECT_EQ(seen[i].detail, single[i].detail) << seen[i].name;
                EXPECT_EQ(seen[i].detail.empty(), seen[i].fault == EntryFault::NONE)
                    << seen[i].name;
            }
        }
    }
}

TEST(VerifyArchive, KeepGoingFalseStopsTheRunAfterThatReport) {
    Archive archive;
    for (int i = 0; i < 700; ++i) {
        const std::string name = "f" + std::to_string(i);
        ASSERT_NE(AddFile(archive, nullptr, name.c_str(), name + " contents", 6), nullptr);
    }
    for (unsigned threads : {1u, 4u}) {
        for (size_t stopAfter : {size_t(1), size_t(300), size_t(700)}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stop after " +
                         std::to_string(stopAfter));
            size_t reported = 0;
            const bool whole = VerifyArchive(
                archive, threads,
                [&](const FileEntry&, EntryFault, const std::string&) { ++reported; },
                [&] { return reported < stopAfter; });
            EXPECT_EQ(reported, stopAfter);
            EXPECT_EQ(whole, stopAfter == 700);
        }
        size_t reported = 0;
        EXPECT_TRUE(VerifyArchive(
            archive, threads, [&](const FileEntry&, EntryFault, const std::string&) { ++reported; },
            [] { return true; }));
        EXPECT_EQ(reported, 700u);
    }
}

TEST(VerifyArchive, AnEmptyArchiveReportsNothing) {
    Archive archive;
    EXPECT_TRUE(VerifyEntries(archive, 0).empty());
}

}  // namespace
}  // namespace varnex::test
