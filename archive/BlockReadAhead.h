#pragma once
// Reads the stored blocks of entries met in archive order, as extraction does. The blocks of
// neighbouring small entries come in with one read of a window (and one check that the file was
// not changed in place), instead of a read and a check each; what the window cannot serve, and
// every failure, goes through Archive::ReadEntry, so the results and the error texts are its own.
#include <cstdint>
#include <memory>

namespace varnex {

class Archive;
class DataBuffer;
class File;
struct FileEntry;

class BlockReadAhead {
  public:
    /// Blocks up to this size are read through the window; larger ones directly.
    static constexpr uint32_t MAX_WINDOWED_BLOCK = uint32_t(64) << 10;
    /// Bytes of one window read.
    static constexpr uint32_t WINDOW_BYTES = uint32_t(256) << 10;

    explicit BlockReadAhead(Archive& archive) : archive_(archive) {}

    /// Fills `buffer` with the stored bytes of `file`, as Archive::ReadEntry does.
    [[nodiscard]] bool Read(const FileEntry* file, DataBuffer* buffer);

  private:
    [[nodiscard]] bool Holds(const FileEntry& file) const;
    [[nodiscard]] bool Fill(const FileEntry& file);

    Archive& archive_;
    std::unique_ptr<uint8_t[]> window_;
    const File* file_ = nullptr;  // the window's file; none while it holds nothing
    uint64_t start_ = 0;
    uint64_t length_ = 0;
};

}  // namespace varnex
