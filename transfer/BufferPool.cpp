/*
 * Hands out data buffers, the last one returned first, and asks the archive for a new one only
 * when none is free.
 */
#include "transfer/BufferPool.h"

#include "transfer/JobPipeline.h"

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

DataBuffer* BufferPool::TakeWaiting(JobPipeline& pipeline) {
    if (DataBuffer* buffer = Take()) return buffer;
    // Finished steps can give their buffers back here; if none does, Take tries the archive once
    // more.
    pipeline.Drain();
    return Take();
}

void BufferPool::Give(DataBuffer* buffer) {
    if (!buffer) return;
    buffer->Free();
    free_.push_back(buffer);
}

}  // namespace varnex
