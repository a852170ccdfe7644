#pragma once
// An entry's contents in pieces: its stored bytes are read a window at a time and, when they are
// compressed, inflated a window at a time, so that writing or checking an entry needs the same
// small amount of memory whatever its size. Small entries are quicker held whole; large ones are
// streamed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/Entries.h"

namespace varnex {

class Archive;
class DataBuffer;
class File;
class StreamInflater;

/// Entries with more stored or original bytes than this are streamed rather than held whole.
/// Below it a whole-buffer inflate is quickest and a run in flight holds little; above it the
/// per-window cost is lost in the I/O.
inline constexpr uint32_t ENTRY_STREAM_THRESHOLD = 1u << 20;
/// Bytes of one read window and of one inflate window.
inline constexpr size_t ENTRY_STREAM_WINDOW = size_t(256) << 10;

/// What is wrong with an entry's data, or with writing it out.
enum class EntryFault {
    NONE,
    OUTSIDE_FILE,    // the block reaches past the end of its data file
    READ_FAILED,     // the block could not be read whole
    INFLATE_FAILED,  // the zlib stream is damaged or ends early
    SIZE_MISMATCH,   // the data come to another size than the original size
    WRITE_FAILED,    // the receiver of the contents refused them
};

/// True when the data are large enough to be streamed rather than held whole.
[[nodiscard]] bool IsStreamedEntry(const DataRef& data);
/// True when `file` is large enough to be streamed rather than held whole.
[[nodiscard]] inline bool IsStreamedEntry(const FileEntry& file) {
    return IsStreamedEntry(file.Data());
}

class EntryStream {
  public:
    /// Receives the next piece of the contents; returning false stops the stream.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;

    /// A stream whose read and inflate windows hold `window` bytes each.
    explicit EntryStream(size_t window = ENTRY_STREAM_WINDOW);
    ~EntryStream();

    /// Hands the uncompressed contents of the data at `file` to `sink` in order; NONE when they
    /// came to exactly the original size. A fault stops at once; what the sink got so far is then
    /// not the file.
    [[nodiscard]] EntryFault Pump(const DataRef& file, const Sink& sink);
    /// Why the last Pump failed, empty after one that succeeded.
    [[nodiscard]] const std::string& Detail() const { return detail_; }
    /// The bytes of data blocks this stream has held at most at once.
    [[nodiscard]] size_t PeakBlockBytes() const { return peak_; }

  private:
    EntryFault Fail(EntryFault fault, std::string detail);
    bool Reserve(size_t inSize, size_t outSize);
    bool ReadNext(const DataRef& file, uint32_t* done, size_t* got);
    EntryFault CopyPlain(const DataRef& file, const Sink& sink);
    EntryFault Inflate(const DataRef& file, const Sink& sink);

    size_t window_;
    std::vector<uint8_t> in_;
    std::vector<uint8_t> out_;
    std::unique_ptr<StreamInflater> inflater_;  // made at the first compressed entry
    size_t peak_ = 0;
    std::string detail_;
};

/// Writes all `size` bytes to `out` at its position; false with errno set.
[[nodiscard]] bool WriteFully(File& out, const void* data, size_t size);

/// Writes the stored bytes held in `buffer` to `out`, inflated first when compressed; the result
/// must come to `originalSize` bytes. The buffer is left empty; `detail` says why on failure.
[[nodiscard]] EntryFault WriteHeldEntry(DataBuffer& buffer, uint32_t originalSize, File& out,
                                        std::string* detail);
/// Writes an entry's stored block of `storedSize` bytes to `out`, inflated first when it is
/// compressed (its size differs from `originalSize`); `detail` says why on failure.
[[nodiscard]] EntryFault WriteStoredEntry(const uint8_t* stored, uint32_t storedSize,
                                          uint32_t originalSize, File& out, std::string* detail);

// The same for a caller still given a C library descriptor rather than a File.
[[nodiscard]] bool WriteFully(int fd, const void* data, size_t size);
[[nodiscard]] EntryFault WriteHeldEntry(DataBuffer& buffer, uint32_t originalSize, int fd,
                                        std::string* detail);
[[nodiscard]] EntryFault WriteStoredEntry(const uint8_t* stored, uint32_t storedSize,
                                          uint32_t originalSize, int fd, std::string* detail);

/// Writes `file`'s uncompressed contents to a new disk file at `path` with permission bits
/// `mode`, streaming a large entry; whatever stands at `path` is replaced, a link never followed.
/// On failure nothing is left at `path` and `error` says why.
[[nodiscard]] bool WriteEntryToDiskFile(Archive& archive, const FileEntry& file,
                                        const std::string& path, unsigned mode, std::string* error);

}  // namespace varnex
