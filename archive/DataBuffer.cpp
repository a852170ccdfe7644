/*
 * Holds one malloc block of file contents, loads and saves it, and swaps it between plain and
 * compressed form. Whether the bytes are compressed is not stored: it follows from the held size
 * differing from the original size, so both must be set together. Compress and Uncompress build
 * their result in a second block and hand it to Attach only once it is good, so a failure leaves
 * the old contents in place. The free functions hold the size rules that these steps check first.
 */
#include "archive/DataBuffer.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/File.h"

namespace varnex {
namespace {

constexpr int DEFAULT_LEVEL = 6;
}  // namespace

// The product is taken in 64 bits because 32 would wrap for stored sizes above about 4 million.
// Ten stored bytes may claim up to 10,320.
std::string CheckInflatedSize(uint32_t storedSize, uint32_t originalSize) {
    if (uint64_t(originalSize) <= uint64_t(storedSize) * MAX_INFLATE_RATIO) return {};
    return "claims " + std::to_string(originalSize) + " bytes, more than its " +
           std::to_string(storedSize) + " stored bytes can inflate to";
}

uint64_t CompressBound(uint32_t originalSize) {
    return uint64_t(originalSize) + originalSize / 100 + 16;
}

// Adding half the divisor rounds to nearest: 2*100/3 gives (200+1)/3 = 67, and 1*100/3 gives
// (100+1)/3 = 33.
int MulDiv(uint32_t a, uint32_t b, uint32_t c) {
    if (c == 0) return -1;
    return int((uint64_t(a) * b + c / 2) / c);
}

bool CompressionWorthKeeping(uint64_t compressedSize, uint32_t originalSize) {
    // A result the format's 32-bit sizes cannot hold is never kept, whatever its ratio.
    if (compressedSize > UINT32_MAX) return false;
    // Judged against the bound, not the original size; an equal size would read as plain data.
    uint64_t bound = CompressBound(originalSize);
    uint64_t percent = (compressedSize * 100 + bound / 2) / bound;
    // For 1000 bytes the bound is 1026, so 825 compressed bytes round to 80 and are kept, while
    // 826 round to 81 and are not. A 10-byte input has a bound of 26, so a 10-byte stream counts
    // as 38 percent; only the second test turns it down.
    return percent <= 80 && compressedSize != originalSize;
}

long DataBuffer::AddRef() {
    return ++refCount_;
}

// The count starts at 0, so a new buffer needs an AddRef before a Release can destroy it. After
// the delete no member may be touched, hence the literal 0.
long DataBuffer::Release() {
    if (refCount_ == 0) return 0;
    if (--refCount_ == 0) {
        delete this;
        return 0;
    }
    return refCount_;
}

// The old block goes first, so a failed call leaves the buffer empty. Equal sizes mark the new
// block as plain data.
bool DataBuffer::Allocate(uint32_t size, bool zeroFill) {
    Free();
    if (size == 0) return false;
    void* block = zeroFill ? std::calloc(size, 1) : std::malloc(size);
    if (!block) {
        lastError_ = "out of memory";
        return false;
    }
    data_ = static_cast<uint8_t*>(block);
    size_ = originalSize_ = size;
    return true;
}

void DataBuffer::Free() {
    std::free(data_);
    data_ = nullptr;
    size_ = originalSize_ = 0;
}

bool DataBuffer::IsEmpty() const {
    return data_ == nullptr;
}
bool DataBuffer::IsCompressed() const {
    return size_ != originalSize_;
}
uint8_t* DataBuffer::GetData() const {
    return data_;
}
uint32_t DataBuffer::GetSize() const {
    return size_;
}
uint32_t DataBuffer::GetOriginalSize() const {
    return originalSize_;
}
int DataBuffer::GetRatio() const {
    return MulDiv(size_, 100, originalSize_);
}
// This can change what IsCompressed answers: a value other than the held size makes the same bytes
// count as a zlib stream.
void DataBuffer::SetOriginalSize(uint32_t originalSize) {
    originalSize_ = originalSize;
}

const char* CheckLoadSize(uint64_t size) {
    return size > UINT32_MAX ? "larger than 4,294,967,295 bytes, the most an archive entry holds"
                             : nullptr;
}

bool DataBuffer::LoadFromFile(const char* path) {
    Free();
    lastError_.clear();  // false with no error text: the file is empty
    if (!path || !*path) return false;
    File file;
    if (!file.OpenRead(path)) {
        lastError_ = SystemErrorText();
        return false;
    }
    long long size = file.Size();
    if (size < 0) {
        lastError_ = SystemErrorText();
        return false;
    }
    if (const char* reason = CheckLoadSize(uint64_t(size))) {
        lastError_ = reason;
        return false;
    }
    if (size == 0 || !Allocate(uint32_t(size), false)) return false;
    // A file that shrinks while it is read is an error, never zero-padded data.
    long long got = file.ReadAt(0, data_, size_);
    if (got != (long long)size_) {
        lastError_ = got < 0 ? SystemErrorText()
                             : "the file shrank while it was read: " + std::to_string(got) +
                                   " of " + std::to_string(size_) + " bytes";
        // Free zeroes `size_`, so the message above has to be built before it.
        Free();
    }
    return !IsEmpty();
}

bool DataBuffer::SaveToFile(const char* path) {
    if (!path || !*path) return false;
    File file;
    if (!file.Create(path, 0666)) {
        lastError_ = SystemErrorText();
        return false;
    }
    // An empty buffer still produces a file, of zero length.
    bool ok = IsEmpty() || file.WriteAt(0, data_, size_);
    if (!ok) lastError_ = SystemErrorText();
    // Close runs whether or not the write worked, so the file is shut before it is deleted. Its
    // error is recorded only if the write had none, which keeps the first cause.
    if (!file.Close() && ok) {
        ok = false;
        lastError_ = SystemErrorText();
    }
    if (!ok) DeletePath(path);  // never leave a cut-short file under the entry's name
    return ok;
}

// True means only that nothing went wrong; the buffer may still be plain. Callers ask IsCompressed
// to learn which form it has.
bool DataBuffer::Compress(int level) {
    if (IsEmpty() || IsCompressed()) return true;
    if (level < -1 || level > 9) {
        lastError_ = "no compression level " + std::to_string(level) + " (-1 to 9)";
        return false;
    }
    if (level == 0) return true;  // stored plain, never a stream of stored blocks
    uint64_t bound = CompressBound(originalSize_);
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(bound)));
    size_t length = 0;
    CompressResult result = block ? CompressWhole(level < 0 ? DEFAULT_LEVEL : level, data_,
                                                  originalSize_, block, bound, &length)
                                  : CompressResult::NO_MEMORY;
    if (result == CompressResult::NO_MEMORY) {
        std::free(block);
        lastError_ = "out of memory";
        return false;
    }
    // A stream that did not fit in the bound is never worth keeping either. The length is
    // judged whole: cut to 32 bits, one just over 4 GiB would look small.
    if (result == CompressResult::NO_ROOM ||
        !CompressionWorthKeeping(uint64_t(length), originalSize_)) {
        std::free(block);
        return true;
    }
    uint32_t original = originalSize_;
    // The check above ruled out a length equal to the original size, so the buffer now reads as
    // compressed.
    Attach(block, uint32_t(length), original);
    return true;
}

namespace {

// Why `inSize` compressed bytes cannot stand for `originalSize` bytes, before any inflating.
std::string WhyNotInflatable(uint32_t inSize, uint32_t originalSize) {
    // A zero original size would pass the ratio check below, so it is refused here.
    if (originalSize == 0) return "compressed data without an original size";
    return CheckInflatedSize(inSize, originalSize);
}

}  // namespace

std::string InflateStored(const uint8_t* in, uint32_t inSize, uint32_t originalSize, uint8_t* out,
                          size_t* produced) {
    if (std::string why = WhyNotInflatable(inSize, originalSize); !why.empty()) return why;
    // The room given is exactly the claimed size, so a longer stream ends as TOO_LONG. A shorter
    // one succeeds, and `produced` tells its real length.
    switch (InflateWhole(in, inSize, out, originalSize, produced)) {
        case InflateResult::OK:
            return {};
        case InflateResult::TOO_LONG:
            return "data inflates to more than its original size";
        case InflateResult::NO_MEMORY:
            return "out of memory";
        default:
            return "damaged data";
    }
}

bool DataBuffer::Uncompress() {
    if (IsEmpty() || !IsCompressed()) return true;
    // A forged size is refused before anything is allocated for it.
    if (std::string why = WhyNotInflatable(size_, originalSize_); !why.empty()) {
        lastError_ = why;
        return false;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(originalSize_));
    if (!block) {
        lastError_ = "out of memory";
        return false;
    }
    size_t length = 0;
    if (std::string why = InflateStored(data_, size_, originalSize_, block, &length);
        !why.empty()) {
        std::free(block);
        lastError_ = why;
        return false;
    }
    // Both sizes take the real length, not the claimed one, so the buffer reads as plain even when
    // the stream came out short.
    Attach(block, uint32_t(length), uint32_t(length));
    // Attach does not take a block of size 0, so it is still owned here; the buffer is then left
    // empty.
    if (length == 0) std::free(block);
    return true;
}

DataBuffer::~DataBuffer() {
    std::free(data_);
}

// When a size is zero the buffer ends up empty and `block` stays with the caller. It must not be
// the buffer's own block, which Free has just released.
void DataBuffer::Attach(uint8_t* block, uint32_t size, uint32_t originalSize) {
    Free();
    if (block && size && originalSize) {
        data_ = block;
        size_ = size;
        originalSize_ = originalSize;
    }
}

// Clearing the pointer keeps the destructor from freeing the block too. The sizes are lost here,
// so a caller that needs them reads them first.
uint8_t* DataBuffer::Detach() {
    uint8_t* block = data_;
    data_ = nullptr;
    size_ = originalSize_ = 0;
    return block;
}

}  // namespace varnex
