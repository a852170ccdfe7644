#pragma once
// Hands out the stored blocks of small entries met in archive order, as extraction reads them.
// Neighbouring blocks come in with one read of a window (and one check that the file was not
// changed in place), instead of a read, a check and a copy each. A block keeps its window alive
// for as long as it is held, so blocks can travel to other threads.
#include <cstdint>
#include <memory>

namespace varnex {

class File;
class FileEntry;

class BlockReadAhead {
  public:
    /// Blocks up to this size are served from a window; larger ones are not.
    static constexpr uint32_t MAX_WINDOWED_BLOCK = uint32_t(64) << 10;
    /// Bytes of one window read.
    static constexpr uint32_t WINDOW_BYTES = uint32_t(256) << 10;

    /// The stored bytes of `file`, or none when no window can serve them: a large or empty
    /// block, or one that cannot be read, which Archive::ReadEntry then reads and words.
    [[nodiscard]] std::shared_ptr<const uint8_t> Block(const FileEntry& file);

  private:
    [[nodiscard]] bool Holds(const FileEntry& file) const;
    [[nodiscard]] bool Fill(const FileEntry& file);

    std::shared_ptr<uint8_t[]> window_;  // shared with the blocks handed out of it
    const File* file_ = nullptr;         // the window's file; none while it holds nothing
    uint64_t start_ = 0;
    uint64_t length_ = 0;
};

}  // namespace varnex
