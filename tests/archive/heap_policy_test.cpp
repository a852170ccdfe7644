// The heap policy must take effect: a block of a large file's size comes from the heap, where
// glibc's defaults would map it on its own. (Its bodies once compiled to nothing, unseen.)
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "archive/HeapPolicy.h"

namespace varnex {
namespace {

TEST(HeapPolicy, AFileSizedBlockComesFromTheHeapOnceFreedMemoryIsKept) {
#if defined(__GLIBC__)
    KeepFreedMemoryForReuse();
    const size_t mapped = mallinfo2().hblks;
    // Under the defaults a block this large is mapped on its own unless one as large was freed.
    void* block = std::malloc(size_t(30) << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped);
    std::free(block);
    GiveBackFreedMemory();
#else
    GTEST_SKIP() << "the policy tunes glibc's heap only";
#endif
}

}  // namespace
}  // namespace varnex
