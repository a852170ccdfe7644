#pragma once
// The data buffers of one transfer run. The first comes from Archive::NewBuffer when the run
// starts; steps in flight on worker threads each hold one more, taken and given back on the
// caller's thread.
#include <vector>

#include "archive/Archive.h"

namespace varnex {

class JobPipeline;

class BufferPool {
  public:
    /// A pool drawing its buffers from `archive`.
    explicit BufferPool(Archive& archive) : archive_(archive) {}
    /// Releases every buffer given back.
    ~BufferPool();
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    /// A buffer given back earlier or a new one; none when memory is short.
    [[nodiscard]] DataBuffer* Take();
    /// Take(), but when memory is short first waits for the steps in flight to give theirs back.
    [[nodiscard]] DataBuffer* TakeWaiting(JobPipeline& pipeline);
    /// Takes a buffer back for reuse, emptied.
    void Give(DataBuffer* buffer);

  private:
    Archive& archive_;
    std::vector<DataBuffer*> free_;
};

/// One buffer of a pool, given back when the lease ends.
class BufferLease {
  public:
    BufferLease(BufferPool& pool, DataBuffer* buffer) : pool_(pool), buffer_(buffer) {}
    ~BufferLease() { pool_.Give(buffer_); }
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;

    /// The leased buffer.
    [[nodiscard]] DataBuffer* Get() const { return buffer_; }

  private:
    BufferPool& pool_;
    DataBuffer* buffer_;
};

}  // namespace varnex
