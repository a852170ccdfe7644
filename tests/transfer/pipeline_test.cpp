// The job pipeline under a window: the caller's thread is kept alive while a worker's step is
// slow, and what a step throws on a worker becomes that step's failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TransferTestUtil.h"
#include "WorkerAllocations.h"
#include "tests/archive/TestUtil.h"
#include "transfer/ExportEngine.h"
#include "transfer/ImportEngine.h"
#include "transfer/JobPipeline.h"

namespace varnex::test {
namespace {

// File contents whose import step is left to the workers.
std::string WorkerSized() {
    return std::string(JobPipeline::CALLER_STEP_BYTES, 'd');
}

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
        JobPipeline pipeline({1, 16 << 20}, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            keptOnCaller = keptOnCaller && std::this_thread::get_id() == caller;
            ++keepAlives;
            changed.notify_all();
        });
        // The step ends only once the caller was kept alive a few times while it ran; the
        // bound only turns a pipeline that never calls the hook into a failure, not a hang.
        // Too large for the caller's thread to take it over from the worker.
        pipeline.Submit(
            JobPipeline::CALLER_STEP_BYTES + 1,
            [&] {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return keepAlives >= 3; });
            },
            [&](auto&) {
                finished.push_back(1);
                return true;
            });
        pipeline.Submit(0, nullptr, [&](auto&) {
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
    for (int i = 0; i < 4; ++i) WriteAll(dir / ("tree/f" + std::to_string(i)), WorkerSized());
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
    EXPECT_EQ(archive.FileCount(), 4u);
}

TEST(PipelineThrows, WhatAWorkThrowsReachesItsFinishAndTheRunGoesOn) {
    struct Case {
        std::function<void()> work;
        std::string text;
    };
    const std::vector<Case> cases = {
        {[] { throw std::bad_alloc(); }, "not enough memory"},
        {[] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {[] { throw 42; }, "an unexpected error"},
        {[] {}, ""},
    };
    for (TransferSettings settings : {Sequential(), Parallel()}) {
        SCOPED_TRACE(settings.workers);
        std::vector<std::string> finished;
        JobPipeline pipeline(settings);
        for (const Case& c : cases) {
            pipeline.Submit(100, c.work, [&finished](const std::string& thrown) {
                finished.push_back(thrown);
                return true;
            });
        }
        EXPECT_TRUE(pipeline.Drain());
        ASSERT_EQ(finished.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(finished[i], cases[i].text);
    }
}

// Allocations fail on the workers only: each file's step fails there, and the run reports it.
TEST(PipelineThrows, AnAllocationFailureOnAWorkerIsAFailedEntryOfTheRun) {
    TempDir dir;
    MakeDirs(dir / "tree");
    for (int i = 0; i < 3; ++i) WriteAll(dir / ("tree/f" + std::to_string(i)), WorkerSized());
    Archive archive;
    RecordingObserver observer;
    {
        WorkerAllocationScope failing(WorkerAllocation::Throw);
        ImportEngine engine(archive, observer, Parallel());
        EXPECT_TRUE(engine.ImportFiles({{dir / "tree"}, -1, true, false, false}, {}));
        EXPECT_EQ(engine.Stats().failed, 3u);
        EXPECT_EQ(engine.Stats().imported, 0u);
    }
    ASSERT_EQ(observer.questions.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(observer.questions[i],
                  std::string(ERROR_LOAD_FILE) + " " + (dir / ("tree/f" + std::to_string(i))));
        EXPECT_EQ(observer.reasons[i], "not enough memory");
    }
    EXPECT_EQ(observer.steps, 3u);
    EXPECT_EQ(archive.FileCount(), 0u);  // the folder stays: it was made before any file

    // An entry large enough to be streamed by its worker, which fails after opening the file.
    FileEntry* big = AddFile(archive, nullptr, "big.bin", std::string(2u << 20, 'z'), 1);
    ExportEngine exporter(archive, observer, Parallel());
    ExportSelection selection;
    selection.files = {big};
    std::string out = dir / "out";
    {
        WorkerAllocationScope failing(WorkerAllocation::Throw);
        EXPECT_TRUE(exporter.Run(ExportScope::SelectedFiles, selection, {out, false, false, ""}));
    }
    ASSERT_EQ(exporter.Failures().size(), 1u);
    EXPECT_EQ(exporter.Failures()[0].reason, "not enough memory");
    EXPECT_EQ(exporter.Stats().written, 0u);
    EXPECT_TRUE(TreeContents(out).empty()) << "no cut-short file stays";
}

}  // namespace
}  // namespace varnex::test
