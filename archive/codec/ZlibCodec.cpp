// The codec on zlib: the one every platform packages. Its streams are zlib's own at each level
// (window 15, memory level 8, default strategy), byte for byte what compress2 writes.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "archive/Codec.h"
#include "platform/PerThread.h"

namespace varnex {
namespace {

constexpr size_t MAX_PIECE = std::numeric_limits<uInt>::max();

// zlib counts in 32-bit uInt: longer buffers are handed over in pieces of at most that.
void Refill(uInt& avail, size_t& left) {
    if (avail > 0 || left == 0) return;
    avail = uInt(std::min(left, MAX_PIECE));
    left -= avail;
}

// Setting up a deflate state costs some 270 KiB and none may be shared between threads, so each
// thread keeps one per level it has used, for its whole life, and resets it between buffers.
struct Compressors {
    std::array<std::unique_ptr<z_stream>, 10> byLevel;
    ~Compressors() {
        for (auto& z : byLevel)
            if (z) deflateEnd(z.get());
    }
};

z_stream* CompressorFor(int level) {
    Compressors& cache = platform::PerThread<Compressors, Compressors>();
    std::unique_ptr<z_stream>& z = cache.byLevel[size_t(level)];
    if (!z) {
        auto fresh = std::make_unique<z_stream>();
        if (deflateInit(fresh.get(), level) != Z_OK) return nullptr;
        z = std::move(fresh);
    } else if (deflateReset(z.get()) != Z_OK) {
        return nullptr;
    }
    return z.get();
}

struct Decompressor {
    z_stream z{};
    bool ready = inflateInit(&z) == Z_OK;
    ~Decompressor() {
        if (ready) inflateEnd(&z);
    }
};

}  // namespace

const char* CodecName() {
    return "zlib";
}

CompressResult CompressWhole(int level, const uint8_t* in, size_t inSize, uint8_t* out, size_t room,
                             size_t* produced) {
    z_stream* z = CompressorFor(level);
    if (!z) return CompressResult::NO_MEMORY;
    z->next_in = const_cast<Bytef*>(in);
    z->avail_in = 0;
    z->next_out = out;
    z->avail_out = 0;
    size_t inLeft = inSize, outLeft = room;
    for (;;) {
        Refill(z->avail_in, inLeft);
        Refill(z->avail_out, outLeft);
        int rc = deflate(z, inLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) return CompressResult::NO_MEMORY;
        // Short of room: with Z_FINISH deflate stops only when the output is full.
        if (z->avail_out == 0 && outLeft == 0) return CompressResult::NO_ROOM;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return CompressResult::NO_MEMORY;
    }
    *produced = size_t(z->next_out - out);
    return CompressResult::OK;
}

InflateResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t room,
                           size_t* produced) {
    Decompressor& cache = platform::PerThread<Decompressor, Decompressor>();
    if (!cache.ready) return InflateResult::NO_MEMORY;
    z_stream& z = cache.z;
    if (inflateReset(&z) != Z_OK) return InflateResult::NO_MEMORY;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = 0;
    z.next_out = out;
    z.avail_out = 0;
    size_t inLeft = inSize, outLeft = room;
    // Once the room is full, one byte more tells a stream that goes on from one that ends there.
    uint8_t probe = 0;
    bool probing = false;
    for (;;) {
        Refill(z.avail_in, inLeft);
        Refill(z.avail_out, outLeft);
        if (z.avail_out == 0 && !probing) {
            probing = true;
            z.next_out = &probe;
            z.avail_out = 1;
        }
        int rc = inflate(&z, Z_NO_FLUSH);
        if (probing && z.avail_out == 0) return InflateResult::TOO_LONG;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_MEM_ERROR) return InflateResult::NO_MEMORY;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return InflateResult::DAMAGED;
        // inflate stops only for want of input or room, and room is never short here.
        if (z.avail_in == 0 && inLeft == 0) return InflateResult::DAMAGED;
        if (rc == Z_BUF_ERROR && z.avail_in > 0) return InflateResult::DAMAGED;
    }
    *produced = probing ? room : size_t(z.next_out - out);
    return InflateResult::OK;
}

}  // namespace varnex
