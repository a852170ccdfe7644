// The streaming inflater against zlib: every zlib stream, whatever its level, strategy or window,
// inflates to its input however the bytes are cut into pieces, and a damaged stream is refused
// exactly when zlib refuses it, in zlib's words; the whole-buffer inflater agrees on each.
#include <gtest/gtest.h>
#include <zlib.h>

#include "TestUtil.h"
#include "archive/DataBuffer.h"
#include "archive/StreamInflater.h"

namespace varnex::test {
namespace {

// Shared by Streamed and ByZlib so that their verdicts compare field by field. `out` keeps the
// bytes produced before a fault as well, and `error` may stay empty for an unsound stream: zlib
// sets no message when the input merely stops.
struct Outcome {
    bool sound = false;
    std::string out;
    std::string error;
};

// `stream` handed over `inPiece` bytes at a time, inflated into windows of `outPiece` bytes.
Outcome Streamed(StreamInflater& inflater, const std::string& stream, size_t inPiece,
                 size_t outPiece) {
    Outcome o;
    std::vector<uint8_t> window(outPiece);
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    size_t given = 0;
    // The tests pass one inflater through many streams, refused ones among them, so each run has
    // to begin afresh here.
    inflater.Start();
    for (;;) {
        // Input is handed over only on request, and Give gets a pointer into `stream`, which
        // outlives the loop. An empty stream skips Give altogether, and Run is told at once that
        // nothing follows.
        if (inflater.NeedsInput() && given < stream.size()) {
            size_t piece = std::min(inPiece, stream.size() - given);
            inflater.Give(bytes + given, piece);
            given += piece;
        }
        size_t got = 0;
        // The last argument is worked out after Give, so it is already true in the round that
        // hands over the final piece: 10 bytes in pieces of 4 go as 4, 4 and 2, and it turns true
        // with the 2. It separates a stream cut short from one still waiting for bytes.
        InflateStep step = inflater.Run(window.data(), window.size(), &got, given == stream.size());
        // Appended before the step is looked at, since the closing step may bring output too.
        o.out.append(reinterpret_cast<const char*>(window.data()), got);
        if (step == InflateStep::MORE) continue;
        o.sound = step == InflateStep::END;
        o.error = inflater.Error();
        return o;
    }
}

// zlib's own verdict: a stream is sound when inflate reaches its end; bytes after it are ignored,
// as `uncompress` ignores them.
Outcome ByZlib(const std::string& stream) {
    Outcome o;
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    std::vector<Bytef> window(1u << 16);
    int rc = Z_OK;
    // A cut stream cannot loop forever: once inflate can neither read nor write it returns
    // Z_BUF_ERROR, which ends the loop and counts as unsound, as does Z_NEED_DICT.
    while (rc == Z_OK) {
        z.next_out = window.data();
        z.avail_out = uInt(window.size());
        rc = inflate(&z, Z_NO_FLUSH);
        o.out.append(reinterpret_cast<const char*>(window.data()), window.size() - z.avail_out);
    }
    o.sound = rc == Z_STREAM_END;
    // `msg` is null when zlib has nothing to say, and a std::string must not be built from null.
    o.error = z.msg ? z.msg : "";
    inflateEnd(&z);
    return o;
}

// libdeflate's verdict on the whole stream, given room for exactly `size` bytes.
bool SoundWhole(const std::string& stream, size_t size) {
    // The spare byte gives data() a real buffer when `size` is 0; the inflater is still told only
    // `size`.
    std::vector<uint8_t> out(size + 1);
    size_t produced = 0;
    return InflateWhole(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), out.data(),
                        size, &produced) == InflateResult::OK &&
           produced == size;
}

std::string ZlibStream(const std::string& bytes, int level, int windowBits = 15,
                       int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 9, strategy), Z_OK);
    // deflateBound falls a few bytes short for stored blocks of tiny inputs.
    std::string stream(deflateBound(&z, uLong(bytes.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(stream.data());
    z.avail_out = uInt(stream.size());
    // There is one call and no loop, so the buffer must hold the whole stream.
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Without the cut, the unused room would stay behind as trailing zero bytes.
    stream.resize(z.total_out);
    deflateEnd(&z);
    return stream;
}

TEST(StreamInflater, ZlibStreamsOfEveryLevelInflateWhole) {
    const std::pair<const char*, std::string> inputs[] = {
        {"empty", ""},
        {"tiny", "x"},
        {"incompressible", NoiseBytes(300000, 7)},
        {"zeros", std::string(3u << 20, '\0')},
        {"text", Lines(2u << 20)},
    };
    StreamInflater inflater;
    ASSERT_TRUE(inflater.IsReady());
    for (const auto& [name, bytes] : inputs) {
        // Level -1 is zlib's default and 0 only stores.
        for (int level = -1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(name) + ", level " + std::to_string(level));
            Outcome o = Streamed(inflater, ZlibStream(bytes, level), 256u << 10, 256u << 10);
            EXPECT_TRUE(o.sound) << o.error;
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
            EXPECT_TRUE(o.out == bytes);
        }
    }
}

TEST(StreamInflater, EveryStrategyWindowAndCutOfTheBytesInflates) {
    const std::string text = Lines(200000);
    struct Case {
        const char* name;
        std::string stream;
    };
    std::vector<Case> cases = {{"empty", ZlibStream("", 6)},
                               {"filtered", ZlibStream(text, 6, 15, Z_FILTERED)},
                               {"huffman only", ZlibStream(text, 6, 15, Z_HUFFMAN_ONLY)},
                               {"run lengths", ZlibStream(text, 6, 15, Z_RLE)},
                               {"fixed codes", ZlibStream(text, 6, 15, Z_FIXED)},
                               {"stored", ZlibStream(text, 0)}};
    // The window size shows in the stream's first byte: 9 bits give 0x18 and 15 give 0x78.
    for (int bits = 9; bits <= 15; ++bits) {
        cases.push_back({"window bits", ZlibStream(text, 9, bits)});
    }
    StreamInflater inflater;
    for (const Case& c : cases) {
        // Compressed emptiness takes exactly 8 bytes: 2 of header, 2 for an empty block and 4 of
        // checksum. Any longer stream here holds the text.
        const std::string& expected = c.stream.size() > 8 ? text : "";
        for (auto [in, out] :
             {std::pair<size_t, size_t>{1, 1}, {7, 3}, {1, 4096}, {4096, 7}, {65536, 256u << 10}}) {
            // The seven window cases share a name, so the header byte tells them apart: 24 for 9
            // bits, 120 for 15.
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(in) + " into " +
                         std::to_string(out) + ", header " + std::to_string(uint8_t(c.stream[0])));
            Outcome o = Streamed(inflater, c.stream, in, out);
            EXPECT_TRUE(o.sound) << o.error;
            EXPECT_TRUE(o.out == expected);
        }
    }
}

std::string With(std::string s, size_t at, uint8_t byte) {
    s[at] = char(byte);
    return s;
}

// Any mask but 0 is sure to change the byte, whereas With may write the value already there.
std::string Flipped(std::string s, size_t at, uint8_t mask) {
    s[at] = char(uint8_t(s[at]) ^ mask);
    return s;
}

TEST(StreamInflater, DamagedStreamsAreRefusedAsZlibRefusesThem) {
    const std::string text = Lines(100000);
    const std::string z = ZlibStream(text, 6);
    const size_t n = z.size();
    // The header's check bits are chosen so that only the fault named is there.
    const auto header = [&z](uint8_t cmf, uint8_t flg) {
        // The header is valid when cmf * 256 + flg divides by 31, so the top three bits of flg are
        // kept and the low five filled in. For 0x78 and 0xa0: 30880 % 31 is 4, 31 - 4 gives 27,
        // flg becomes 0xbb, and 30907 is 31 * 997. The outer % 31 turns 31 into 0 when nothing is
        // missing.
        flg = uint8_t((flg & 0xe0) + (31 - ((cmf << 8 | (flg & 0xe0)) % 31)) % 31);
        return With(With(z, 0, cmf), 1, flg);
    };
    // `error` is a fragment to look for, so the empty one of the sound cases matches any message.
    // The last four bytes of `z` are the checksum, hence the offsets from `n`. Byte 2 opens the
    // first block, and 0x06 sets both of its type bits while leaving the final-block bit alone.
    struct Case {
        const char* name;
        std::string stream;
        bool sound;
        const char* error;
    } cases[] = {
        {"sound", z, true, ""},
        {"trailing bytes are ignored", z + "garbage", true, ""},
        {"nothing", "", false, "ends early"},
        {"one byte", z.substr(0, 1), false, "ends early"},
        {"header only", z.substr(0, 2), false, "ends early"},
        {"cut in the data", z.substr(0, n / 2), false, "ends early"},
        {"no trailer", z.substr(0, n - 4), false, "ends early"},
        {"cut in the trailer", z.substr(0, n - 1), false, "ends early"},
        {"checksum's first byte", Flipped(z, n - 4, 0x01), false, "incorrect data check"},
        {"checksum's last byte", Flipped(z, n - 1, 0x80), false, "incorrect data check"},
        {"header check", Flipped(z, 1, 0x01), false, "incorrect header check"},
        {"method 7", header(0x77, 0x80), false, "unknown compression method"},
        {"window of 64 KiB", header(0x88, 0x80), false, "invalid window size"},
        {"preset dictionary", header(0x78, 0xa0), false, "need dictionary"},
        {"block type 3", With(z, 2, uint8_t(z[2]) | 0x06), false, "invalid block"},
        {"noise", NoiseBytes(5000, 1), false, "incorrect header check"},
    };
    StreamInflater inflater;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome zlib = ByZlib(c.stream);
        // Checks the table itself against zlib first, so a wrong row is not blamed on the
        // inflater.
        ASSERT_EQ(zlib.sound, c.sound) << "the case is not what it says: " << zlib.error;
        EXPECT_EQ(SoundWhole(c.stream, text.size()), c.sound);
        for (size_t piece : {size_t(1), size_t(3), size_t(64) << 10}) {
            Outcome o = Streamed(inflater, c.stream, piece, piece);
            EXPECT_EQ(o.sound, c.sound) << piece;
            EXPECT_NE(o.error.find(c.error), std::string::npos) << piece << ": " << o.error;
            if (c.sound) {
                EXPECT_TRUE(o.out == text);
            }
        }
    }
}

// Any damage that zlib finds is found, and what zlib accepts comes out the same: every byte of
// small streams of both code kinds altered in turn, each of its bits and all at once.
TEST(StreamInflater, EverySingleByteDamageIsJudgedAsZlibJudgesIt) {
    const std::string text = Lines(3000);
    StreamInflater inflater;
    for (const std::string& z : {ZlibStream(text, 9), ZlibStream(text, 6, 15, Z_FIXED)}) {
        for (size_t at = 0; at < z.size(); ++at) {
            for (unsigned mask : {0x01u, 0x02u, 0x04u, 0x08u, 0x10u, 0x20u, 0x40u, 0x80u, 0xffu}) {
                std::string damaged = Flipped(z, at, uint8_t(mask));
                Outcome zlib = ByZlib(damaged);
                Outcome o = Streamed(inflater, damaged, 4096, 4096);
                // Only the verdicts must agree here; the messages are printed but not compared.
                ASSERT_EQ(o.sound, zlib.sound)
                    << "byte " << at << " of " << z.size() << " ^ " << mask << ": " << o.error
                    << " / zlib: " << zlib.error;
                // Damage can be harmless: the bits that pad the last block up to the checksum's
                // byte boundary are ignored by zlib, so such a stream stays sound and its output
                // must match.
                if (o.sound) {
                    ASSERT_TRUE(o.out == zlib.out) << "byte " << at << " ^ " << mask;
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnex::test
