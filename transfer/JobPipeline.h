#pragma once
// Runs the heavy half of each step of a transfer (loading, compressing, inflating, writing) on
// worker threads while the caller's thread keeps everything that must stay in order: archive
// changes, questions, progress. Steps finish strictly in the order they were submitted, so a run
// with workers gives exactly the result of a run without them. While it waits, the caller's
// thread helps only with steps small enough to take a few milliseconds, so that it stays free to
// keep a window alive.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transfer/TransferObserver.h"

namespace varnex {

class JobPipeline {
  public:
    /// Steps of at most this many bytes may run on the caller's thread while it waits.
    static constexpr uint64_t CALLER_STEP_BYTES = uint64_t(256) << 10;

    /// Work runs anywhere; its finish runs on the caller's thread and returns false to stop.
    /// What the work threw reaches the finish as text (empty when it ran through), so that a
    /// step that failed that way is reported like any other failed step.
    using Work = std::function<void()>;
    using Finish = std::function<bool(const std::string& thrown)>;

    /// Starts the workers the settings ask for; `keepAlive` runs on the caller's thread while
    /// it waits for a worker's step.
    explicit JobPipeline(const TransferSettings& settings, std::function<void()> keepAlive = {});
    /// Waits for running work and drops every finish not yet run.
    ~JobPipeline();
    JobPipeline(const JobPipeline&) = delete;
    JobPipeline& operator=(const JobPipeline&) = delete;

    /// Queues a step holding `bytes` of data until its finish ran; returns its ticket.
    uint64_t Submit(uint64_t bytes, Work work, Finish finish);
    /// Runs finishes in order until the step with `ticket` is finished.
    void WaitFor(uint64_t ticket);
    /// Runs every queued finish; false when a finish stopped the run.
    bool Drain();
    /// True once a finish returned false; later finishes are dropped.
    [[nodiscard]] bool Stopped() const { return stopped_; }
    /// True when steps run on worker threads, ahead of their finishes.
    [[nodiscard]] bool HasWorkers() const { return !threads_.empty(); }
    /// The ticket the next Submit will hand out.
    [[nodiscard]] uint64_t NextTicket() const { return nextTicket_; }
    /// True when the step with `ticket` has not finished yet.
    [[nodiscard]] bool Pending(uint64_t ticket) const;

  private:
    struct Job;

    void WorkerLoop();
    void RunNext(std::unique_lock<std::mutex>& lock);
    [[nodiscard]] bool CallerMayHelp() const;
    void FinishFront();
    [[nodiscard]] bool MustWait(uint64_t bytes) const;

    std::function<void()> keepAlive_;
    std::vector<std::thread> threads_;
    std::deque<std::shared_ptr<Job>> queue_;  // submitted, not finished, in order
    std::deque<std::shared_ptr<Job>> todo_;   // submitted, work not started
    mutable std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable workDone_;
    uint64_t budget_;
    uint64_t bytesInFlight_ = 0;
    uint64_t nextTicket_ = 1;
    bool shutdown_ = false;
    bool stopped_ = false;
};

}  // namespace varnex
