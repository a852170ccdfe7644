#include "WorkerAllocations.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace varnex::test {

std::atomic<WorkerAllocation> workerAllocation{WorkerAllocation::Normal};
std::atomic<bool> workerPasses{true};

namespace {

// The thread that runs main() and so every test body.
const std::thread::id kMainThread = std::this_thread::get_id();

void BeforeAllocation() {
    WorkerAllocation mode = workerAllocation.load();
    if (mode == WorkerAllocation::Normal || std::this_thread::get_id() == kMainThread) return;
    if (mode == WorkerAllocation::Throw) throw std::bad_alloc();
    // Bounded, so that a run that never lets it pass fails its checks instead of hanging.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!workerPasses && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The C library of Windows has no aligned_alloc: its aligned blocks are freed by their own call.
void* AlignedAlloc(std::size_t alignment, std::size_t size) {
#ifdef _WIN32
    return _aligned_malloc(size, alignment);
#else
    return std::aligned_alloc(alignment, size);
#endif
}

void AlignedFree(void* p) {
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

}  // namespace
}  // namespace varnex::test

void* operator new(std::size_t size) {
    varnex::test::BeforeAllocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

// Every other form goes to malloc and free as well: a sanitizer's own forms would otherwise pair
// its allocations with the free above, which it reports as a mismatch.
void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}

void* operator new(std::size_t size, std::align_val_t align) {
    varnex::test::BeforeAllocation();
    const auto alignment = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment.
    const std::size_t rounded = ((size ? size : 1) + alignment - 1) / alignment * alignment;
    if (void* p = varnex::test::AlignedAlloc(alignment, rounded)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}

void operator delete[](void* p) noexcept {
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

void operator delete(void* p, std::align_val_t) noexcept {
    varnex::test::AlignedFree(p);
}

void operator delete[](void* p, std::align_val_t) noexcept {
    varnex::test::AlignedFree(p);
}

void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    varnex::test::AlignedFree(p);
}

void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    varnex::test::AlignedFree(p);
}
