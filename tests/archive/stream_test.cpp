// Entries written in pieces: byte-exact contents at any window size, faults found and reported
// with nothing left on disk, links at the output path never followed, memory bounded by windows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "TestUtil.h"
#include "archive/EntryStream.h"
#include "archive/Verify.h"

namespace varnex::test {
namespace {

// Returns the text deflated at level 6 through a DataBuffer. An empty result means failure, and
// that includes a Compress that succeeds but leaves the buffer uncompressed, so callers check for
// it before they build on the bytes. The text's length has to fit in 32 bits.
std::string Deflate(const std::string& text) {
    DataBuffer buffer;
    if (!buffer.Allocate(uint32_t(text.size()), false)) return "";
    std::memcpy(buffer.GetData(), text.data(), text.size());
    if (!buffer.Compress(6) || !buffer.IsCompressed()) return "";
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

// Joins the pieces in the order Pump hands them over. The callback accepts every piece, so the
// receiver never ends the run early; on a fault the result is whatever arrived before it, and the
// caller has to look at the fault to tell the two apart.
std::string Pumped(EntryStream& stream, const FileEntry& file, EntryFault* fault) {
    std::string out;
    *fault = stream.Pump(file.Data(), [&out](const uint8_t* data, size_t size) {
        out.append(reinterpret_cast<const char*>(data), size);
        return true;
    });
    return out;
}

TEST(EntryStream, ContentsArriveWholeAtEveryWindowSize) {
    Archive archive;
    const std::string text = Lines(300000), noise = NoiseBytes(70000, 5);
    struct Case {
        const char* name;
        std::string content;
        int level;  // -2 stores plain
    };
    const Case cases[] = {{"deflated", text, 9},
                          {"plain", noise, -2},
                          {"tiny", "x", -2},
                          {"tiny deflated", std::string(64, 'a'), 9},
                          {"empty", "", -2}};
    // A window of 1 puts a boundary after every byte. With 4096 the 70,000 bytes of noise make 17
    // full windows and 368 bytes more, so the last window is only partly filled.
    for (size_t window : {size_t(1), size_t(7), size_t(4096), ENTRY_STREAM_WINDOW}) {
        // One stream serves all five entries, so anything a Pump left behind from the entry before
        // would show up in the next one's contents or fault.
        EntryStream stream(window);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", window " + std::to_string(window));
            FileEntry* file = AddFile(archive, nullptr, c.name, c.content, c.level);
            ASSERT_NE(file, nullptr);
            // Confirms that the entry is stored the way the case needs. If a deflated case had
            // stayed plain, its contents would still match and the inflating path would go
            // untested.
            ASSERT_EQ(file->IsCompressed(), c.level != -2);
            EntryFault fault;
            EXPECT_EQ(Pumped(stream, *file, &fault), c.content);
            EXPECT_EQ(fault, EntryFault::NONE) << stream.Detail();
            // The bound depends on the window alone, not on the entry: with a window of 7 bytes it
            // is 14, for the long text as for the single byte.
            EXPECT_LE(stream.PeakBlockBytes(), 2 * window);
        }
    }
}

TEST(EntryStream, LargeEntriesNeedOnlyTheWindows) {
    Archive archive;
    // 64 MiB of zeros deflate to about 64 KiB: the output is 250 windows, the input one.
    FileEntry* file = AddFile(archive, nullptr, "zeros", std::string(64u << 20, '\0'), 1);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(IsStreamedEntry(*file));
    EntryStream stream;
    uint64_t total = 0;
    size_t largest = 0;
    // The callback only counts, so the contents are never gathered here. The total shows that
    // nothing was lost, and the largest piece that no delivery exceeds one window.
    EntryFault fault = stream.Pump(file->Data(), [&](const uint8_t*, size_t size) {
        total += size;
        largest = std::max(largest, size);
        return true;
    });
    EXPECT_EQ(fault, EntryFault::NONE) << stream.Detail();
    EXPECT_EQ(total, uint64_t(64) << 20);
    EXPECT_LE(largest, ENTRY_STREAM_WINDOW);
    EXPECT_LE(stream.PeakBlockBytes(), 2 * ENTRY_STREAM_WINDOW);
}

TEST(EntryStream, FaultsAreNamedAndTheDiskFileRemoved) {
    TempDir dir;
    Archive archive;
    // Larger than the threshold, so that writing it to disk takes the streamed path.
    const std::string text = Lines(ENTRY_STREAM_THRESHOLD + 300000);
    const std::string z = Deflate(text);
    ASSERT_FALSE(z.empty());
    const uint32_t n = uint32_t(text.size());
    std::string checksum = z;
    // A zlib stream ends with the Adler-32 of its contents. Changing the last byte leaves the
    // deflated data intact, so the fault can only be found once everything has been inflated.
    checksum.back() ^= 0x55;
    // The same expectations are held against two routes to the data: the verifier, which only
    // reads, and the write to disk. The detail is a part of the message that both have to give.
    struct Case {
        const char* name;
        std::string stored;
        uint32_t original;
        EntryFault fault;
        std::string detail;
    };
    // The two false claims are off by a single byte in either direction. Both messages must give
    // the true size n, so even when the entry claims n - 1 the count has to go on past the claim.
    const Case cases[] = {
        {"sound", z, n, EntryFault::NONE, ""},
        {"cut", z.substr(0, z.size() - 100), n, EntryFault::INFLATE_FAILED, "ends early"},
        {"checksum", checksum, n, EntryFault::INFLATE_FAILED, "cannot inflate"},
        {"claims more", z, n + 1, EntryFault::SIZE_MISMATCH,
         "inflates to " + std::to_string(n) + " bytes"},
        {"claims less", z, n - 1, EntryFault::SIZE_MISMATCH,
         "inflates to " + std::to_string(n) + " bytes"},
        {"not zlib", NoiseBytes(ENTRY_STREAM_THRESHOLD + 10, 2), ENTRY_STREAM_THRESHOLD * 3,
         EntryFault::INFLATE_FAILED, "cannot inflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileEntry* file = AddStored(archive, c.name, c.stored, c.original);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(IsStreamedEntry(*file));
        EntryVerifier verifier;
        EXPECT_EQ(verifier.Check(*file), c.fault);
        EXPECT_NE(verifier.Detail().find(c.detail), std::string::npos) << verifier.Detail();

        std::string path = dir / "out", error;
        bool written = WriteEntryToDiskFile(archive, *file, path, 0600, &error);
        // Success and a fault exclude each other: a write may return true for the sound entry
        // alone.
        EXPECT_EQ(written, c.fault == EntryFault::NONE) << error;
        if (written) {
            EXPECT_EQ(ReadAll(path), text);
        } else {
            EXPECT_FALSE(Exists(path)) << "a partial file stays behind";
            EXPECT_NE(error.find(c.detail), std::string::npos) << error;
        }
        // The path is the same for each case. The file written by the sound entry has to go, or it
        // could pass for a leftover of the next one; where a failed write left nothing, remove
        // simply returns false.
        std::filesystem::remove(path);
    }
}

TEST(EntryStream, BlocksOutsideTheFileOrUnreadableAreFaults) {
    Archive archive;
    FileEntry* file = AddFile(archive, nullptr, "big", Lines(ENTRY_STREAM_THRESHOLD * 2), 6);
    ASSERT_NE(file, nullptr);
    EntryStream stream;
    EntryFault fault;
    FaultInjector::FailAt(3);  // the size, the first window, then the second window's read
    std::string out = Pumped(stream, *file, &fault);
    // Disarmed before the next reads, which have to fail because of their forged records and not
    // through an injected fault.
    FaultInjector::FailAt(0);
    EXPECT_EQ(fault, EntryFault::READ_FAILED);
    EXPECT_NE(stream.Detail().find("cannot read"), std::string::npos);

    // Only the offset is forged, to 1 GiB, far past the end of the file. The sizes stay
    // believable, so the location alone must be refused, before a single byte is delivered.
    test::ForgeLocation(file, file->Data().file, 1u << 30);
    EXPECT_TRUE(Pumped(stream, *file, &fault).empty());
    EXPECT_EQ(fault, EntryFault::OUTSIDE_FILE);
    // The offset still lies outside the file, yet the expected fault is now the size: an entry
    // with no stored bytes but a nonzero original size is not judged by its location.
    test::ForgeSizes(file, 0, file->OriginalSize());
    EXPECT_TRUE(Pumped(stream, *file, &fault).empty());
    EXPECT_EQ(fault, EntryFault::SIZE_MISMATCH);
    EXPECT_NE(stream.Detail().find("holds no data"), std::string::npos);
}

TEST(EntryStream, DiskFileReplacesALinkAndNeverWritesThroughIt) {
    TempDir dir;
    Archive archive;
    FileEntry* small = AddFile(archive, nullptr, "small", "contents", 9);
    FileEntry* large = AddFile(archive, nullptr, "large", Lines(ENTRY_STREAM_THRESHOLD + 1), 9);
    // The small entry stays below the streaming threshold and the large one passes it, so both
    // ways of writing a file meet the link.
    for (FileEntry* file : {small, large}) {
        SCOPED_TRACE(file->CName());
        std::string outside = dir / "outside", path = dir / "view";
        WriteAll(outside, "untouched");
        if (!MakeSymlink(outside, path)) GTEST_SKIP() << kNoSymlinks;
        std::string error;
        ASSERT_TRUE(WriteEntryToDiskFile(archive, *file, path, 0600, &error)) << error;
        EXPECT_EQ(ReadAll(outside), "untouched");
        EXPECT_EQ(ReadAll(path), Contents(archive, file));
        // symlink_status does not follow links. Plain status would describe the target, which is a
        // regular file too, and the check would pass with the link still in place.
        const auto status = std::filesystem::symlink_status(path);
        EXPECT_TRUE(std::filesystem::is_regular_file(status));
#ifndef _WIN32  // Windows keeps no permission bits
        EXPECT_EQ(status.permissions(), std::filesystem::perms(0600));
#endif
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace varnex::test
