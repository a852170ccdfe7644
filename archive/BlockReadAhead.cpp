#include "archive/BlockReadAhead.h"

#include <algorithm>
#include <new>

#include "archive/Entries.h"
#include "archive/File.h"

namespace varnex {

std::shared_ptr<const uint8_t> BlockReadAhead::Block(const FileEntry& file) {
    if (!file.dataFile || file.storedSize == 0 || file.storedSize > MAX_WINDOWED_BLOCK) {
        return nullptr;
    }
    if (!Holds(file) && !Fill(file)) return nullptr;
    return {window_, window_.get() + (file.dataOffset - start_)};
}

bool BlockReadAhead::Holds(const FileEntry& file) const {
    return file.dataFile == file_ && file.dataOffset >= start_ &&
           uint64_t(file.dataOffset) + file.storedSize <= start_ + length_;
}

// Reads the window that begins with the entry's block, into memory of its own: the last window
// stays with the blocks handed out of it. False leaves the window empty.
bool BlockReadAhead::Fill(const FileEntry& file) {
    file_ = nullptr;
    const uint64_t end = uint64_t(file.dataOffset) + file.storedSize;
    const long long size = file.dataFile->SizeForRead(end);
    if (size < 0 || uint64_t(size) < end) return false;
    window_.reset(new (std::nothrow) uint8_t[WINDOW_BYTES]);
    if (!window_) return false;
    const uint64_t want = std::min<uint64_t>(WINDOW_BYTES, uint64_t(size) - file.dataOffset);
    const long long got = file.dataFile->ReadAt(file.dataOffset, window_.get(), size_t(want));
    if (got < 0 || uint64_t(got) < file.storedSize) return false;
    file_ = file.dataFile;
    start_ = file.dataOffset;
    length_ = uint64_t(got);
    return true;
}

}  // namespace varnex
