// The heap policy must take effect: a block of a large file's size comes from the heap, where
// glibc's defaults would map it on its own. (Its bodies once compiled to nothing, unseen.)
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/HeapPolicy.h"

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
// Exits 0 when the memory of a block taken after the call lies in a mapping advised to use
// large pages (smaps flag "hg"), 1 when not, 2 when the mapping is not found.
[[noreturn]] void ExitWithWhetherABlockIsAdvised() {
    KeepFreedMemoryForReuse();  // as varnex-cli does: else the block is mapped on its own
    BackHeapWithLargePages();
    // Past the first 2 MiB of the block: the advice starts at a large page's boundary.
    auto* volatile block = static_cast<char*>(std::malloc(size_t(4) << 20));
    const auto at = reinterpret_cast<uintptr_t>(block) + (uintptr_t(2) << 20);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = from <= at && at < to;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::_Exit(line.find(" hg") != std::string::npos ? 0 : 1);
        }
    }
    std::_Exit(2);
}

class LargePages : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LargePages, TheHeapAsksForThemForEveryThreadsBlocks) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "AddressSanitizer's allocator stands in for glibc's heap, which the policy tunes";
#endif
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
        GTEST_SKIP() << "the system has no transparent huge pages";
    }
    EXPECT_EXIT(ExitWithWhetherABlockIsAdvised(), ::testing::ExitedWithCode(0), "");
}
#else
TEST(HeapPolicy, AFileSizedBlockComesFromTheHeapOnceFreedMemoryIsKept) {
    GTEST_SKIP() << "the policy tunes glibc's heap only";
}
#endif

}  // namespace
}  // namespace varnex
