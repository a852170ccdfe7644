#include "archive/HeapPolicy.h"

#include <cstdlib>  // first: on glibc it defines __GLIBC__, which the #if below tests

#if defined(__GLIBC__)
#include <malloc.h>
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

void GiveBackFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace varnex
