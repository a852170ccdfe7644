// DataBuffer: when compression is kept, inflating, files, references; and storing entries.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/archive/TestUtil.h"

namespace varnex {
namespace {

// Returns a heap buffer holding one reference, so the caller ends its life with Release and never
// with delete. Empty input, or an allocation that fails, leaves the buffer empty without any
// report.
DataBuffer* Filled(const std::string& bytes) {
    auto* b = new DataBuffer;
    b->AddRef();
    if (!bytes.empty() && b->Allocate(uint32_t(bytes.size()), true))
        std::copy(bytes.begin(), bytes.end(), b->GetData());
    return b;
}

TEST(Buffer, KeepsCompressionOnlyWhenWorthIt) {
    struct Case {
        uint64_t compressed;
        uint32_t original;
        bool kept;
    } cases[] = {
        {820, 1000, true},   // 820 of bound 1026 rounds to 80 %
        {830, 1000, false},  // 81 %
        {20, 10, true},      // tiny inputs may grow and still count as compressed
        {10, 10, false},     // an equal size would read as plain data
        {0, 0, false},
        {3'000'000'000, 4'000'000'000, true},  // 74 %: the percentage needs 64 bits
        // Results the 32-bit format cannot hold are stored plain, never cut to their low bits.
        {(1ull << 32) + 5, 100, false},
        {(1ull << 32) + 1000, 4'294'000'000, false},
        {1ull << 32, UINT32_MAX, false},
    };
    // The oversized rows show why the compressed size is taken in 64 bits: 2^32 + 5 cut to 32 bits
    // would be 5, and 5 bytes for an original of 100 would pass as excellent compression.
    for (const auto& c : cases)
        EXPECT_EQ(CompressionWorthKeeping(c.compressed, c.original), c.kept)
            << c.compressed << "/" << c.original;
}

TEST(Buffer, CompressAndUncompressRoundTrip) {
    std::string text(10000, 'x');
    DataBuffer* b = Filled(text);
    ASSERT_TRUE(b->Compress(-1));
    EXPECT_TRUE(b->IsCompressed());
    EXPECT_LT(b->GetSize(), 200u);
    EXPECT_EQ(b->GetOriginalSize(), 10000u);
    // The size is remembered because the second call asks for another level: a block that is
    // already compressed must be left as it is, not deflated again.
    uint32_t size = b->GetSize();
    EXPECT_TRUE(b->Compress(9)) << "already compressed: nothing to do";
    EXPECT_EQ(b->GetSize(), size);
    ASSERT_TRUE(b->Uncompress());
    EXPECT_FALSE(b->IsCompressed());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->GetData()), b->GetSize()), text);
    EXPECT_TRUE(b->Uncompress()) << "plain data: nothing to do";
    // Release returns the references left, so 0 shows that Compress and Uncompress kept none
    // beyond the one Filled took.
    EXPECT_EQ(b->Release(), 0);
}

TEST(Buffer, IncompressibleDataStaysPlain) {
    std::string noise = test::NoiseBytes(4096, 9);
    DataBuffer* b = Filled(noise);
    // Success does not mean the data was compressed: Compress also returns true when it leaves the
    // block plain, so callers have to ask IsCompressed.
    ASSERT_TRUE(b->Compress(9));
    EXPECT_FALSE(b->IsCompressed());
    EXPECT_EQ(b->GetSize(), 4096u);
    ASSERT_TRUE(b->Compress(0)) << "level 0 stores; never worth keeping";
    EXPECT_FALSE(b->IsCompressed());
    b->Release();
}

TEST(Buffer, UncompressRefusesDamageAndAShortOriginalSize) {
    std::string text(5000, 'y');
    DataBuffer* b = Filled(text);
    ASSERT_TRUE(b->Compress(6));
    uint32_t stored = b->GetSize();
    // One byte too few for the 5000 that the stream inflates to, so the output cannot fit the size
    // the record claims.
    b->SetOriginalSize(4999);
    EXPECT_FALSE(b->Uncompress());
    EXPECT_EQ(b->GetSize(), stored) << "unchanged after a failure";
    // The right size is put back first, so that the next failure can come only from the damaged
    // byte.
    b->SetOriginalSize(5000);
    b->GetData()[stored / 2] ^= 0x55;
    EXPECT_FALSE(b->Uncompress());
    EXPECT_FALSE(b->LastError().empty());
    b->Release();
}

TEST(Buffer, RatioUsesHalfUpRounding) {
    DataBuffer b;
    EXPECT_EQ(b.GetRatio(), -1);
    uint8_t* block = static_cast<uint8_t*>(malloc(50));
    // The test frees neither malloc block itself: Attach hands each one over to the buffer.
    b.Attach(block, 50, 200);
    EXPECT_EQ(b.GetRatio(), 25);
    b.Attach(static_cast<uint8_t*>(malloc(1)), 1, 200);
    EXPECT_EQ(b.GetRatio(), 1) << "0.5 rounds up";
    // The buffer lives on the stack with a count of zero, so a Release that deleted it would free
    // memory that never came from new.
    EXPECT_EQ(b.Release(), 0) << "a buffer without references is never released";
}

TEST(Buffer, FilesLoadAndSave) {
    test::TempDir dir;
    DataBuffer b;
    test::WriteAll(dir / "empty", "");
    EXPECT_FALSE(b.LoadFromFile((dir / "empty").c_str()));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_FALSE(b.LoadFromFile((dir / "missing").c_str()));
    // This relies on both failed loads above having left the buffer empty.
    EXPECT_TRUE(b.SaveToFile((dir / "out").c_str())) << "an empty buffer makes an empty file";
    EXPECT_TRUE(test::Exists(dir / "out"));
    test::WriteAll(dir / "in", "contents");
    ASSERT_TRUE(b.LoadFromFile((dir / "in").c_str()));
    ASSERT_TRUE(b.SaveToFile((dir / "copy").c_str()));
    EXPECT_EQ(test::ReadAll(dir / "copy"), "contents");
    EXPECT_FALSE(b.SaveToFile((dir / "no/such/dir").c_str()));
}

TEST(Buffer, AFailedWriteRemovesThePartialFile) {
    test::TempDir dir;
    DataBuffer b;
    test::WriteAll(dir / "in", "contents");
    ASSERT_TRUE(b.LoadFromFile((dir / "in").c_str()));
    FaultInjector::FailAt(2);  // the create passes, the write fails
    EXPECT_FALSE(b.SaveToFile((dir / "out").c_str()));
    // The injector is set through a static call and not tied to this buffer, so it is switched off
    // before anything else touches a file.
    FaultInjector::FailAt(0);
    EXPECT_FALSE(test::Exists(dir / "out"));
}

TEST(EntryTransfer, StoresAppendAndReadBack) {
    Archive a;
    FileEntry* f = a.InsertFile("f", nullptr);
    DataBuffer empty;
    ASSERT_TRUE(a.StoreEntry(f, &empty));
    // Storing an empty buffer succeeds and still ties the record to the scratch file, yet with
    // zero stored bytes both ways of reading it fail.
    EXPECT_EQ(f->StoredSize() + f->OriginalSize(), 0u);
    EXPECT_EQ(f->Data().file, a.scratchFile);
    DataBuffer out;
    EXPECT_FALSE(a.ReadEntry(f, &out)) << "a file without data cannot be read";
    EXPECT_EQ(a.LoadEntry(f), nullptr);

    test::AddFile(a, nullptr, "f2", "first");
    FileEntry* g = a.InsertFile("g", nullptr);
    DataBuffer* compressed = Filled(std::string(3000, 'c'));
    ASSERT_TRUE(compressed->Compress(-1));
    ASSERT_TRUE(a.StoreEntry(g, compressed));
    // Blocks are appended: the empty entry took no space and "first" fills bytes 0 to 4, so the
    // next block starts at 5.
    EXPECT_EQ(g->Data().offset, 5u);
    DataBuffer* loaded = a.LoadEntry(g);
    ASSERT_NE(loaded, nullptr);
    // LoadEntry hands back the block as stored, still deflated, with a reference that the caller
    // must release; Contents is what inflates it.
    EXPECT_TRUE(loaded->IsCompressed());
    EXPECT_EQ(loaded->GetSize(), compressed->GetSize());
    EXPECT_EQ(0, memcmp(loaded->GetData(), compressed->GetData(), loaded->GetSize()));
    EXPECT_EQ(test::Contents(a, g), std::string(3000, 'c'));
    loaded->Release();
    compressed->Release();
}

TEST(EntryTransfer, AFailedStoreKeepsTheRecord) {
    Archive a;
    FileEntry* f = test::AddFile(a, nullptr, "f", "kept");
    DataBuffer* b = Filled("replacement");
    FaultInjector::FailAt(1);
    EXPECT_FALSE(a.StoreEntry(f, b));
    FaultInjector::FailAt(0);
    EXPECT_EQ(test::Contents(a, f), "kept");
    ASSERT_TRUE(a.StoreEntry(f, b));
    // Offset 4 is just past "kept": a replacement goes behind the old bytes, not over them, which
    // is why the record still read correctly after the failed store.
    EXPECT_EQ(f->Data().offset, 4u) << "the failed write's space is reused";
    b->Release();
}

}  // namespace
}  // namespace varnex
