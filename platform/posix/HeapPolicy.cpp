#include "platform/HeapPolicy.h"

#include <cstdlib>  // first: on glibc it defines __GLIBC__, which the #if below tests

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace varnex {

// Measured on the transfer benchmark's 424 MiB corpus on two shared cores: `add` 18.9 s to
// 14.5 s and `extract` 2.15 s to 1.95 s, for 13 MiB more at the peak (44 to 57); the editor's
// import of the 200 MB corpus 1.15 times the tool's time without it, 0.98 times with it.
void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

// Measured on the compression bench's corpus of 15,000 small files: extract touched 8,000 fresh
// pages and now under 1,000, for about 12 % less processor time; test 10 % less, add 7 %.
void BackHeapWithLargePages() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLargePage = uintptr_t(2) << 20;
    constexpr size_t kReserve = size_t(64) << 20;
    // One heap for all threads: only it is advised. Its lock is taken for blocks above the
    // per-thread caches' sizes, a few per file.
    mallopt(M_ARENA_MAX, 1);
    // The heap grows by the reserve at once, so that one advice covers what a run uses.
    mallopt(M_TOP_PAD, int(kReserve));
    void* probe = std::malloc(size_t(1) << 20);
    if (!probe) return;
    const auto from = (reinterpret_cast<uintptr_t>(probe) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kLargePage - 1);
    // Only when the block lies in the break-grown heap, right below its end.
    if (end > from && end - from <= 2 * kReserve) {
        (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
    }
    std::free(probe);
#endif
}

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace varnex
