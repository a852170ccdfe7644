#include "WorkerAllocations.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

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
