#include "archive/BlockReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/File.h"

namespace varnex {

bool BlockReadAhead::Read(const FileEntry* file, DataBuffer* buffer) {
    bool windowed = file && file->dataFile && file->storedSize != 0 &&
                    file->storedSize <= MAX_WINDOWED_BLOCK && (Holds(*file) || Fill(*file));
    if (!windowed) return archive_.ReadEntry(file, buffer);
    buffer->Free();
    if (!buffer->Allocate(file->storedSize, false)) return archive_.ReadEntry(file, buffer);
    std::memcpy(buffer->GetData(), window_.get() + (file->dataOffset - start_), file->storedSize);
    buffer->SetOriginalSize(file->originalSize);
    return true;
}

bool BlockReadAhead::Holds(const FileEntry& file) const {
    return file.dataFile == file_ && file.dataOffset >= start_ &&
           uint64_t(file.dataOffset) + file.storedSize <= start_ + length_;
}

// Reads the window that begins with the entry's block. False leaves the window empty, and the
// entry to ReadEntry, which reports why its block cannot be read.
bool BlockReadAhead::Fill(const FileEntry& file) {
    file_ = nullptr;
    const uint64_t end = uint64_t(file.dataOffset) + file.storedSize;
    const long long size = file.dataFile->SizeForRead(end);
    if (size < 0 || uint64_t(size) < end) return false;
    if (!window_) window_.reset(new (std::nothrow) uint8_t[WINDOW_BYTES]);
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
