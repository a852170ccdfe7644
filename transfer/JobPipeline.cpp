#include "transfer/JobPipeline.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>

#include "archive/WorkerThreads.h"

namespace varnex {
namespace {

// Enough queued steps to keep the workers busy on small files without walking far ahead.
constexpr size_t kMaxQueuedPerWorker = 512;

// How long the caller's thread waits for a step before it calls the keep-alive hook again; well
// inside the 50 ms it promises, leaving room for the hook's own work.
constexpr auto kKeepAliveSlice = std::chrono::milliseconds(20);

// Runs a step's work; what it throws is kept for its finish rather than ending the process.
std::exception_ptr RunWork(const JobPipeline::Work& work) {
    if (!work) return nullptr;
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace

struct JobPipeline::Job {
    uint64_t ticket;
    uint64_t bytes;
    Work work;
    Finish finish;
    std::exception_ptr thrown;
    bool done = false;
};

TransferSettings ParallelTransferSettings() {
    TransferSettings settings;
    unsigned cores = std::thread::hardware_concurrency();
    settings.workers = cores > 1 ? cores : 0;
    return settings;
}

JobPipeline::JobPipeline(const TransferSettings& settings, std::function<void()> keepAlive)
    : keepAlive_(std::move(keepAlive)), budget_(settings.memoryBudget) {
    // Fewer workers than asked for (none, even) still run every step, in order.
    (void)StartThreads(threads_, settings.workers, [this] { WorkerLoop(); });
}

JobPipeline::~JobPipeline() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
        todo_.clear();
    }
    workAvailable_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void JobPipeline::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return shutdown_ || !todo_.empty(); });
        if (shutdown_) return;
        RunNext(lock);
    }
}

void JobPipeline::RunNext(std::unique_lock<std::mutex>& lock) {
    std::shared_ptr<Job> job = todo_.front();
    todo_.pop_front();
    lock.unlock();
    job->thrown = RunWork(job->work);
    lock.lock();
    job->done = true;
    // The queue keeps its own reference, so the step is never destroyed on a worker.
    job.reset();
    workDone_.notify_all();
}

bool JobPipeline::CallerMayHelp() const {
    return !todo_.empty() && todo_.front()->bytes <= CALLER_STEP_BYTES;
}

uint64_t JobPipeline::Submit(uint64_t bytes, Work work, Finish finish) {
    uint64_t ticket = nextTicket_++;
    if (threads_.empty()) {
        if (stopped_) return ticket;
        std::exception_ptr thrown = RunWork(work);
        if (finish && !finish(ThrownText(thrown))) stopped_ = true;
        return ticket;
    }
    if (stopped_) return ticket;
    while (MustWait(bytes)) FinishFront();
    auto job =
        std::make_shared<Job>(Job{ticket, bytes, std::move(work), std::move(finish), nullptr});
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytesInFlight_ += bytes;
        queue_.push_back(job);
        if (job->work) {
            todo_.push_back(job);
        } else {
            job->done = true;
        }
    }
    workAvailable_.notify_one();
    return ticket;
}

bool JobPipeline::MustWait(uint64_t bytes) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    // Two steps of any size may run side by side, whatever the budget.
    uint64_t budget = std::max(budget_, 2 * bytes);
    bool overBudget = bytesInFlight_ > 0 && bytesInFlight_ + bytes > budget;
    return overBudget || queue_.size() >= threads_.size() * kMaxQueuedPerWorker;
}

void JobPipeline::FinishFront() {
    std::shared_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty()) return;
        job = queue_.front();
        auto due = std::chrono::steady_clock::now() + kKeepAliveSlice;
        while (!job->done) {
            // Running a small step here saves waking up for it, which is most of its cost.
            if (CallerMayHelp()) {
                RunNext(lock);
            } else {
                workDone_.wait_until(lock, due, [&] { return job->done || CallerMayHelp(); });
            }
            if (job->done || std::chrono::steady_clock::now() < due) continue;
            if (keepAlive_) {
                lock.unlock();
                keepAlive_();
                lock.lock();
            }
            due = std::chrono::steady_clock::now() + kKeepAliveSlice;
        }
        queue_.pop_front();
        bytesInFlight_ -= job->bytes;
    }
    if (!stopped_ && job->finish && !job->finish(ThrownText(job->thrown))) stopped_ = true;
}

bool JobPipeline::Pending(uint64_t ticket) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !queue_.empty() && queue_.front()->ticket <= ticket;
}

void JobPipeline::WaitFor(uint64_t ticket) {
    while (Pending(ticket)) FinishFront();
}

bool JobPipeline::Drain() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) break;
        }
        FinishFront();
    }
    return !stopped_;
}

}  // namespace varnex
