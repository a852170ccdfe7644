// The whole-buffer compressor and inflater against zlib: every stream written here is one zlib
// inflates, every stream zlib writes is read here, and a record whose original size no stream of
// its stored size can reach is refused as damaged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "TestUtil.h"
#include "archive/DataBuffer.h"
#include "archive/Verify.h"

namespace varnex::test {
namespace {

struct Input {
    const char* name;
    std::string bytes;
};

const std::vector<Input>& Inputs() {
    static const std::vector<Input> inputs = {
        {"tiny", "x"},
        {"incompressible", NoiseBytes(65536, 3)},
        {"repetitive", std::string(1u << 20, '\0')},
        {"8 MiB", Lines(8u << 20)},
    };
    return inputs;
}

std::string Held(const DataBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
}

void Fill(DataBuffer& buffer, const std::string& bytes) {
    ASSERT_TRUE(buffer.Allocate(uint32_t(bytes.size()), false));
    std::memcpy(buffer.GetData(), bytes.data(), bytes.size());
}

std::string ZlibDeflate(const std::string& bytes, int level) {
    uLongf length = compressBound(uLong(bytes.size()));
    std::string stream(length, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                       reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), level);
    EXPECT_EQ(rc, Z_OK);
    stream.resize(length);
    return stream;
}

TEST(Deflate, EveryStreamWrittenInflatesWithZlib) {
    DataBuffer empty;
    ASSERT_TRUE(empty.Compress(6));
    EXPECT_TRUE(empty.IsEmpty());
    for (const Input& input : Inputs()) {
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(input.name) + ", level " + std::to_string(level));
            DataBuffer buffer;
            Fill(buffer, input.bytes);
            ASSERT_TRUE(buffer.Compress(level)) << buffer.LastError();
            bool shrinks = input.bytes.size() > 1000 && input.name != std::string("incompressible");
            // A tiny input is kept although it grows: still a stream that must inflate.
            bool kept = level != 0 && (shrinks || input.bytes.size() == 1);
            ASSERT_EQ(buffer.IsCompressed(), kept);
            if (!kept) {
                EXPECT_EQ(Held(buffer), input.bytes) << "stored plain, unchanged";
                continue;
            }
            // One byte more room than the original size: a stream that runs long shows up.
            std::string out(input.bytes.size() + 1, '\0');
            uLongf length = uLongf(out.size());
            ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length, buffer.GetData(),
                                 buffer.GetSize()),
                      Z_OK);
            out.resize(length);
            EXPECT_TRUE(out == input.bytes);
        }
    }
}

TEST(Deflate, StreamsZlibWroteAtEveryLevelInflate) {
    for (const Input& input : Inputs()) {
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(input.name) + ", level " + std::to_string(level));
            std::string stream = ZlibDeflate(input.bytes, level);
            ASSERT_NE(stream.size(), input.bytes.size()) << "would read as plain data";
            DataBuffer buffer;
            Fill(buffer, stream);
            buffer.SetOriginalSize(uint32_t(input.bytes.size()));
            ASSERT_TRUE(buffer.Uncompress()) << buffer.LastError();
            EXPECT_FALSE(buffer.IsCompressed());
            EXPECT_TRUE(Held(buffer) == input.bytes);
        }
    }
}

// The Windows build compresses with zlib: its streams are zlib's own at each level, so an
// archive saved at a level has the same bytes as zlib makes of it anywhere.
TEST(Deflate, TheZlibBackendWritesZlibsOwnStreams) {
    if (std::string(CodecName()) != "zlib") {
        GTEST_SKIP() << "this build compresses with " << CodecName() << ", its own streams";
    }
    for (const Input& input : Inputs()) {
        for (int level = 1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(input.name) + ", level " + std::to_string(level));
            DataBuffer buffer;
            Fill(buffer, input.bytes);
            ASSERT_TRUE(buffer.Compress(level)) << buffer.LastError();
            if (buffer.IsCompressed()) {
                EXPECT_TRUE(Held(buffer) == ZlibDeflate(input.bytes, level));
            }
        }
    }
}

// Room for exactly the inflated bytes is enough, a byte less is too little, and a stream cut
// short or with damaged bytes is damaged given room to spare; bytes after the stream are ignored.
TEST(Deflate, WholeInflateTellsTooLongFromDamaged) {
    const std::string text = Lines(300000);
    const std::string stream = ZlibDeflate(text, 6);
    std::string flipped = stream;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    struct Case {
        const char* name;
        std::string stream;
        size_t room;
        InflateResult result;
    } cases[] = {
        {"exact room", stream, text.size(), InflateResult::OK},
        {"ample room", stream, text.size() + 100, InflateResult::OK},
        {"a byte short", stream, text.size() - 1, InflateResult::TOO_LONG},
        {"half the room", stream, text.size() / 2, InflateResult::TOO_LONG},
        {"cut before the checksum", stream.substr(0, stream.size() - 4), text.size(),
         InflateResult::DAMAGED},
        {"cut halfway", stream.substr(0, stream.size() / 2), text.size(), InflateResult::DAMAGED},
        {"damaged bytes", flipped, text.size() * 2, InflateResult::DAMAGED},
        {"bytes after the end", stream + "trailing", text.size(), InflateResult::OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> out(c.room);
        size_t produced = 0;
        InflateResult result = InflateWhole(reinterpret_cast<const uint8_t*>(c.stream.data()),
                                            c.stream.size(), out.data(), c.room, &produced);
        ASSERT_EQ(result, c.result);
        if (result == InflateResult::OK) {
            EXPECT_EQ(produced, text.size());
            EXPECT_TRUE(std::string(out.begin(), out.begin() + long(produced)) == text);
        }
    }
}

TEST(Deflate, LevelsOutsideTheRangeAreRefused) {
    for (int level : {-2, 10, 12}) {
        DataBuffer buffer;
        Fill(buffer, std::string(5000, 'a'));
        EXPECT_FALSE(buffer.Compress(level)) << level;
        EXPECT_FALSE(buffer.IsCompressed());
        EXPECT_EQ(buffer.GetSize(), 5000u);
        EXPECT_NE(buffer.LastError().find("level"), std::string::npos) << buffer.LastError();
    }
}

// The densest real stream, 64 MiB of zeros, comes to about 1029:1; a record that claims more
// than 1032 bytes for each stored byte is forged and fails before anything is allocated for it.
TEST(Deflate, ForgedOriginalSizesAreRefusedAsDamaged) {
    const std::string zeros = ZlibDeflate(std::string(64u << 20, '\0'), 9);
    const std::string small = ZlibDeflate(std::string(1000, 'x'), 9);
    const auto stored = [](const std::string& s) { return uint32_t(s.size()); };
    struct Case {
        const char* name;
        std::string stream;
        uint32_t original;
        bool forged;
    } cases[] = {
        {"densest real stream", zeros, 64u << 20, false},
        {"one byte over the limit", zeros, stored(zeros) * 1032 + 1, true},
        {"gigabytes", small, 4'000'000'000u, true},
        {"held whole", small, 1u << 20, true},
    };
    Archive archive;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataBuffer buffer;
        Fill(buffer, c.stream);
        buffer.SetOriginalSize(c.original);
        EXPECT_EQ(buffer.Uncompress(), !c.forged) << buffer.LastError();
        if (c.forged) {
            EXPECT_EQ(buffer.GetSize(), c.stream.size()) << "unchanged after a refusal";
            EXPECT_NE(buffer.LastError().find("claims"), std::string::npos) << buffer.LastError();
        }

        FileEntry* file = AddStored(archive, c.name, c.stream, c.original);
        ASSERT_NE(file, nullptr);
        EntryVerifier verifier;
        EXPECT_EQ(verifier.Check(*file), c.forged ? EntryFault::SIZE_MISMATCH : EntryFault::NONE);
        EXPECT_EQ(verifier.Detail().find("claims") != std::string::npos, c.forged)
            << verifier.Detail();
    }
}

}  // namespace
}  // namespace varnex::test
