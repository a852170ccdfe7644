#pragma once
// The on-disk layout shared by the reader and the writer. All integers are little-endian.
#include <cstdint>

namespace varnex {

/// "DOCP" read as a little-endian number: version 2, records carry the original size.
inline constexpr uint32_t SIGNATURE_DOCP = 0x50434F44;
/// "NORK" read as a little-endian number: version 1, data always plain.
inline constexpr uint32_t SIGNATURE_NORK = 0x4B524F4E;
inline constexpr uint32_t VERSION_DOCP = 2;
inline constexpr uint32_t VERSION_NORK = 1;
inline constexpr uint32_t HEADER_SIZE = 56;

struct ArchiveHeader {
    uint32_t signature;
    uint32_t version;
    uint32_t folderCount;
    uint32_t folderTableOffset;
    uint32_t fileCount;
    uint32_t fileTableOffset;
    uint8_t reserved[32];
};

/// Size of a file record's fixed part after its name: 12 for "DOCP", 8 for "NORK".
[[nodiscard]] constexpr uint32_t FileRecordTail(uint32_t signature) {
    return signature == SIGNATURE_DOCP ? 12u : 8u;
}

/// True when an archive of `signature` may hold compressed data: "DOCP"; "NORK" is always plain.
[[nodiscard]] constexpr bool HoldsCompressedData(uint32_t signature) {
    return signature == SIGNATURE_DOCP;
}

/// Reads a little-endian 32-bit number.
[[nodiscard]] inline uint32_t LoadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
/// Writes a little-endian 32-bit number.
inline void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

/// The four signature characters as text ("DOCP", "NORK").
[[nodiscard]] inline const char* SignatureText(uint32_t signature) {
    return signature == SIGNATURE_NORK ? "NORK" : "DOCP";
}

}  // namespace varnex
