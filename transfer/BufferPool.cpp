#include "transfer/BufferPool.h"

namespace varnex {

BufferPool::~BufferPool() {
    for (DataBuffer* buffer : free_) buffer->Release();
}

DataBuffer* BufferPool::Take() {
    if (free_.empty()) return archive_.NewBuffer();
    DataBuffer* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void BufferPool::Give(DataBuffer* buffer) {
    if (!buffer) return;
    buffer->Free();
    free_.push_back(buffer);
}

}  // namespace varnex
