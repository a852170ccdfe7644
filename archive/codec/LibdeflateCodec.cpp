// The codec on libdeflate: whole buffers only, several times quicker than zlib at each level.
#include <libdeflate.h>

#include <array>

#include "archive/Codec.h"

namespace varnex {
namespace {

// Levels are on zlib's scale, the one the import dialog names. Up to 6 each takes libdeflate's
// fastest level that packs within 2% of zlib's level on the benchmark corpus (250 MiB of
// headers, icons and shared libraries; level 6: 77,358,635 bytes against zlib's 75,972,443, in
// 29% of its time and 15% less than libdeflate's 5). Levels 7 to 9 ask for the tightest
// packing, and keep libdeflate's own.
constexpr std::array<int, 10> LIBDEFLATE_LEVEL = {0, 1, 1, 1, 2, 3, 4, 7, 8, 9};

// Setting up a compressor costs hash tables of hundreds of KiB and none may be shared between
// threads, so each thread keeps one per level it has used, for its whole life.
struct Compressors {
    std::array<libdeflate_compressor*, 10> byLevel{};
    ~Compressors() {
        for (libdeflate_compressor* c : byLevel) libdeflate_free_compressor(c);
    }
};

libdeflate_compressor* CompressorFor(int level) {
    thread_local Compressors cache;
    libdeflate_compressor*& c = cache.byLevel[size_t(level)];
    if (!c) c = libdeflate_alloc_compressor(level);
    return c;
}

struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() { libdeflate_free_decompressor(d); }
};

}  // namespace

const char* CodecName() {
    return "libdeflate";
}

CompressResult CompressWhole(int level, const uint8_t* in, size_t inSize, uint8_t* out, size_t room,
                             size_t* produced) {
    libdeflate_compressor* compressor = CompressorFor(LIBDEFLATE_LEVEL[size_t(level)]);
    if (!compressor) return CompressResult::NO_MEMORY;
    // 0 means the stream did not fit in the room.
    *produced = libdeflate_zlib_compress(compressor, in, inSize, out, room);
    return *produced == 0 ? CompressResult::NO_ROOM : CompressResult::OK;
}

InflateResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t room,
                           size_t* produced) {
    thread_local Decompressor cache;
    if (!cache.d) return InflateResult::NO_MEMORY;
    // A stream shorter than the room succeeds with its own length; the caller compares it.
    switch (libdeflate_zlib_decompress(cache.d, in, inSize, out, room, produced)) {
        case LIBDEFLATE_SUCCESS:
            return InflateResult::OK;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            return InflateResult::TOO_LONG;
        default:
            return InflateResult::DAMAGED;
    }
}

}  // namespace varnex
