#pragma once
// The deflate codec behind every whole-buffer compress and inflate of the engine. Two backends
// implement it (archive/codec/): libdeflate, the quicker, and zlib, the one every platform has;
// the build picks one. Both write and read zlib streams (RFC 1950) and take levels on zlib's
// scale, so an archive made with either opens with the other.
#include <cstddef>
#include <cstdint>

namespace varnex {

/// The backend this build compresses and inflates with: "libdeflate" or "zlib".
[[nodiscard]] const char* CodecName();

/// How a whole-buffer compress ended.
enum class CompressResult { OK, NO_ROOM, NO_MEMORY };
/// Compresses `in` at `level` (1-9, zlib's scale) into a zlib stream in `out`, which has room
/// for `room` bytes, on the calling thread's own compressor; `produced` is its length after OK.
/// NO_ROOM when the stream does not fit.
[[nodiscard]] CompressResult CompressWhole(int level, const uint8_t* in, size_t inSize,
                                           uint8_t* out, size_t room, size_t* produced);

/// How a whole-buffer inflate ended.
enum class InflateResult { OK, DAMAGED, TOO_LONG, NO_MEMORY };
/// Inflates the zlib stream `in` into `out`, which has room for `room` bytes, on the calling
/// thread's own decompressor; `produced` is the inflated length after OK. Bytes after the
/// stream's end are ignored.
[[nodiscard]] InflateResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out,
                                         size_t room, size_t* produced);

}  // namespace varnex
