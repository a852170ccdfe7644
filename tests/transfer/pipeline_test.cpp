// The job pipeline under a window: the caller's thread is kept alive while a worker's step is
// slow, and what a step throws on a worker becomes that step's failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TransferTestUtil.h"
#include "WorkerAllocations.h"
#include "tests/archive/TestUtil.h"
#include "transfer/ImportEngine.h"
#include "transfer/JobPipeline.h"

namespace varnex::test {
namespace {

// Counts the keep-alive calls and notes whether one came from a thread other than the test's.
class KeepAliveObserver : public RecordingObserver {
  public:
    void KeepAlive() override {
        if (std::this_thread::get_id() != testThread) offThread = true;
        if (++keepAlives >= 3) workerPasses = true;
    }
    std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int> keepAlives{0};
    std::atomic<bool> offThread{false};
};

TEST(PipelineKeepAlive, TheWaitingThreadIsKeptAliveWhileAWorkersStepIsSlow) {
    std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    int keepAlives = 0;
    bool keptOnCaller = true;
    std::vector<int> finished;
    {
        JobPipeline pipeline({1, 1 << 20}, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            keptOnCaller = keptOnCaller && std::this_thread::get_id() == caller;
            ++keepAlives;
            changed.notify_all();
        });
        // The step ends only once the caller was kept alive a few times while it ran; the
        // bound only turns a pipeline that never calls the hook into a failure, not a hang.
        pipeline.Submit(
            10,
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return keepAlives >= 3; });
            },
            [&] {
                finished.push_back(1);
                return true;
            });
        pipeline.Submit(10, nullptr, [&] {
            finished.push_back(2);
            return true;
        });
        EXPECT_TRUE(pipeline.Drain());
    }
    EXPECT_GE(keepAlives, 3);
    EXPECT_TRUE(keptOnCaller);
    EXPECT_EQ(finished, (std::vector<int>{1, 2}));
}

TEST(PipelineKeepAlive, AnImportKeepsItsObserverAliveWhileAFileLoadsOnAWorker) {
    TempDir dir;
    MakeDirs(dir / "tree");
    for (int i = 0; i < 4; ++i) WriteAll(dir / ("tree/f" + std::to_string(i)), "data");
    Archive archive;
    KeepAliveObserver observer;
    {
        // Every step's work waits in its first allocation until KeepAlive let it pass.
        WorkerAllocationScope slow(WorkerAllocation::WaitForPass);
        ImportEngine engine(archive, observer, Parallel());
        EXPECT_TRUE(engine.ImportFiles({{dir / "tree"}, -1, true, false, false}, {}));
        EXPECT_EQ(engine.Stats().imported, 4u);
    }
    EXPECT_GE(observer.keepAlives, 3);
    EXPECT_FALSE(observer.offThread);
    EXPECT_EQ(archive.fileCount, 4u);
}

}  // namespace
}  // namespace varnex::test
