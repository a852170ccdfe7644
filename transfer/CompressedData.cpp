#include "transfer/CompressedData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "archive/Codec.h"

namespace varnex {
namespace {

// Formats whose contents are compressed after a short header, by their first bytes.
constexpr std::string_view kSignatures[] = {
    {"\x1f\x8b", 2},            // gzip
    {"\x89PNG\r\n\x1a\n", 8},   // PNG
    {"\xff\xd8\xff", 3},        // JPEG
    {"PK\x03\x04", 4},          // zip, and jar, docx, apk ...
    {"\xfd\x37zXZ\0", 6},       // xz
    {"BZh", 3},                 // bzip2
    {"\x28\xb5\x2f\xfd", 4},    // zstd
    {"7z\xbc\xaf\x27\x1c", 6},  // 7-Zip
    {"OggS", 4},                // Ogg (Vorbis, Opus)
    {"fLaC", 4},                // FLAC
};

// Below this the check costs about what compressing does.
constexpr size_t kLeast = 512;
// The sample: enough for deflate to find what repeats, few enough to take microseconds.
constexpr size_t kSample = size_t(16) << 10;
// A sample that deflate's quickest level leaves above this share of its size stands for data
// that the import's levels cannot bring to the 80 % a kept result needs; measured on PNG icons
// whose pixels were stored barely compressed, which deflate shrinks to 76 %.
constexpr size_t kPlainPercent = 92;

bool HasSignature(const uint8_t* data, size_t size) {
    for (std::string_view signature : kSignatures) {
        if (size >= signature.size() && std::memcmp(data, signature.data(), signature.size()) == 0)
            return true;
    }
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// True when the quickest deflate level cannot take `size` bytes below kPlainPercent.
bool DeflateCannotShrink(const uint8_t* data, size_t size) {
    thread_local std::array<uint8_t, kSample * kPlainPercent / 100> out;
    size_t produced = 0;
    const size_t room = size * kPlainPercent / 100;
    return CompressWhole(1, data, size, out.data(), room, &produced) == CompressResult::NO_ROOM;
}

}  // namespace

bool LooksCompressedAlready(const uint8_t* data, size_t size) {
    if (!data || size < kLeast || !HasSignature(data, size)) return false;
    // From the middle: past the header, where the compressed body lies.
    const size_t sample = std::min(size, kSample);
    return DeflateCannotShrink(data + (size - sample) / 2, sample);
}

}  // namespace varnex
