#pragma once
// The one container file contents travel in. Its bytes are a zlib stream exactly when `size`
// differs from `originalSize`. Reference-counted: Archive::NewBuffer hands out one reference.
#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/Codec.h"

namespace varnex {

class DataBuffer {
  public:
    DataBuffer() = default;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    /// Adds a reference; returns the new count.
    virtual long AddRef();
    /// Drops a reference, destroying the buffer at 0; does nothing at 0 already.
    virtual long Release();
    /// Empties the buffer and takes a new block of `size` bytes; false for 0 or no memory.
    [[nodiscard]] virtual bool Allocate(uint32_t size, bool zeroFill);
    /// Releases the block; both sizes become 0.
    virtual void Free();
    /// True when the buffer holds no block.
    [[nodiscard]] virtual bool IsEmpty() const;
    /// True when the bytes are a zlib stream.
    [[nodiscard]] virtual bool IsCompressed() const;
    /// The bytes.
    [[nodiscard]] virtual uint8_t* GetData() const;
    /// Number of bytes held.
    [[nodiscard]] virtual uint32_t GetSize() const;
    /// Size of the contents when not compressed.
    [[nodiscard]] virtual uint32_t GetOriginalSize() const;
    /// size*100/originalSize rounded half up, or -1 when originalSize is 0.
    [[nodiscard]] virtual int GetRatio() const;
    /// Sets the original size only.
    virtual void SetOriginalSize(uint32_t originalSize);
    /// Loads a disk file; false when it cannot be read or is empty (the buffer is then empty).
    [[nodiscard]] virtual bool LoadFromFile(const char* path);
    /// Writes the bytes as held to a new file; removes the file again when the write fails.
    [[nodiscard]] virtual bool SaveToFile(const char* path);
    /// Compresses at `level` (-1 default 6, 0 stores plain, 1-9), keeping the result only when
    /// it is worth it; false for another level or no memory.
    [[nodiscard]] virtual bool Compress(int level);
    /// Restores compressed bytes; false (buffer unchanged) when the stream is damaged.
    [[nodiscard]] virtual bool Uncompress();
    virtual ~DataBuffer();

    /// Takes over `block` (allocated with malloc) when block and both sizes are non-zero.
    void Attach(uint8_t* block, uint32_t size, uint32_t originalSize);
    /// Gives up the block without freeing it; the caller frees it with free().
    [[nodiscard]] uint8_t* Detach();
    /// Why the last failed operation failed.
    [[nodiscard]] const std::string& LastError() const { return lastError_; }

  private:
    long refCount_ = 0;
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t originalSize_ = 0;
    std::string lastError_;
};

/// True when keeping a `compressedSize`-byte result of `originalSize` bytes is worth it and fits.
[[nodiscard]] bool CompressionWorthKeeping(uint64_t compressedSize, uint32_t originalSize);
/// Why a disk file of `size` bytes cannot be loaded (the format's sizes are 32-bit), or none.
[[nodiscard]] const char* CheckLoadSize(uint64_t size);
/// The room Compress gives the compressor: original + original/100 + 16.
[[nodiscard]] uint64_t CompressBound(uint32_t originalSize);

/// Most bytes one byte of a deflate stream can inflate to: a 258-byte match coded in two bits.
inline constexpr uint64_t MAX_INFLATE_RATIO = 1032;
/// Why `storedSize` compressed bytes cannot inflate to `originalSize` bytes, or empty when
/// they can; a size refused here is forged and nothing is allocated for it.
[[nodiscard]] std::string CheckInflatedSize(uint32_t storedSize, uint32_t originalSize);

/// Inflates the compressed block `in` of an entry into `out`, which has room for
/// `originalSize` bytes; `produced` is the inflated length. Returns why it cannot, or empty.
[[nodiscard]] std::string InflateStored(const uint8_t* in, uint32_t inSize, uint32_t originalSize,
                                        uint8_t* out, size_t* produced);
/// Windows MulDiv rounding of a*b/c with a 64-bit intermediate; -1 when c is 0.
[[nodiscard]] int MulDiv(uint32_t a, uint32_t b, uint32_t c);

}  // namespace varnex
