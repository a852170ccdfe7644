#pragma once
// Makes the heap misbehave for worker threads only, to show what a run does when a step on a
// worker throws or is slow. The test binary replaces the global operator new for this.
#include <atomic>

namespace varnex::test {

enum class WorkerAllocation {
    Normal,
    Throw,        // every allocation off the main thread throws std::bad_alloc
    WaitForPass,  // every allocation off the main thread waits until workerPasses is set
};

/// What allocations off the main thread do; Normal unless a test sets it.
extern std::atomic<WorkerAllocation> workerAllocation;
/// Lets waiting worker allocations go on.
extern std::atomic<bool> workerPasses;

/// Sets the mode for one scope and puts Normal back at its end.
class WorkerAllocationScope {
  public:
    explicit WorkerAllocationScope(WorkerAllocation mode) {
        workerPasses = false;
        workerAllocation = mode;
    }
    ~WorkerAllocationScope() {
        workerAllocation = WorkerAllocation::Normal;
        workerPasses = true;
    }
    WorkerAllocationScope(const WorkerAllocationScope&) = delete;
    WorkerAllocationScope& operator=(const WorkerAllocationScope&) = delete;
};

}  // namespace varnex::test
