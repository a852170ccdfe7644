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

#if defined(__GLIBC__)
constexpr size_t kFileSized = size_t(30) << 20;

// Exits 0 when a file-sized block is mapped on its own, 1 when it comes from the heap.
[[noreturn]] void ExitWithWhereABlockComesFrom(bool keepFreedMemory) {
    if (keepFreedMemory) KeepFreedMemoryForReuse();
    const size_t mapped = mallinfo2().hblks;
    void* volatile block = std::malloc(kFileSized);  // volatile: never optimized away
    const bool ownMapping = block && mallinfo2().hblks > mapped;
    std::free(block);
    std::_Exit(ownMapping ? 0 : 1);
}

// glibc raises its mapping threshold to the size of any mapped block freed, so the check runs
// in a new process (re-executed, never forked) whose heap no earlier test has touched.
class HeapPolicy : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(HeapPolicy, AFileSizedBlockComesFromTheHeapOnlyOnceFreedMemoryIsKept) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "AddressSanitizer's allocator stands in for glibc's heap, which the policy tunes";
#endif
    const bool keep = GetParam();
    EXPECT_EXIT(ExitWithWhereABlockComesFrom(keep), ::testing::ExitedWithCode(keep ? 1 : 0), "");
}

INSTANTIATE_TEST_SUITE_P(Policy, HeapPolicy, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Kept" : "Defaults"; });
#else
TEST(HeapPolicy, AFileSizedBlockComesFromTheHeapOnceFreedMemoryIsKept) {
    GTEST_SKIP() << "the policy tunes glibc's heap only";
}
#endif

}  // namespace
}  // namespace varnex
