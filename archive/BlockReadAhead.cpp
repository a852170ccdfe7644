#include "archive/BlockReadAhead.h"

#include <algorithm>
#include <new>

#include "archive/Entries.h"
#include "platform/File.h"

namespace varnex {

std::shared_ptr<const uint8_t> BlockReadAhead::Block(const FileEntry& file) {
    if (!file.Data().file || file.StoredSize() == 0 || file.StoredSize() > MAX_WINDOWED_BLOCK) {
        return nullptr;
    }
    if (!Holds(file) && !Fill(file)) return nullptr;
    return {window_, window_.get() + (file.Data().offset - start_)};
}

bool BlockReadAhead::Holds(const FileEntry& file) const {
    return file.Data().file == file_ && file.Data().offset >= start_ &&
           uint64_t(file.Data().offset) + file.StoredSize() <= start_ + length_;
}

// Reads the window that begins with the entry's block, into memory of its own: the last window
// stays with the blocks handed out of it. False leaves the window empty.
bool BlockReadAhead::Fill(const FileEntry& file) {
    file_ = nullptr;
    const uint64_t end = uint64_t(file.Data().offset) + file.StoredSize();
    const long long size = file.Data().file->SizeForRead(end);
    if (size < 0 || uint64_t(size) < end) return false;
    window_.reset(new (std::nothrow) uint8_t[WINDOW_BYTES]);
    if (!window_) return false;
    const uint64_t want = std::min<uint64_t>(WINDOW_BYTES, uint64_t(size) - file.Data().offset);
    const long long got = file.Data().file->ReadAt(file.Data().offset, window_.get(), size_t(want));
    if (got < 0 || uint64_t(got) < file.StoredSize()) return false;
    file_ = file.Data().file;
    start_ = file.Data().offset;
    length_ = uint64_t(got);
    return true;
}

}  // namespace varnex
