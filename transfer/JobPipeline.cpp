#include "transfer/JobPipeline.h"

namespace varnex {
namespace {

// Enough queued steps to keep the workers busy on small files without walking far ahead.
constexpr size_t kMaxQueuedPerWorker = 16;

}  // namespace

struct JobPipeline::Job {
    uint64_t ticket;
    uint64_t bytes;
    Work work;
    Finish finish;
    bool done = false;
};

TransferSettings ParallelTransferSettings() {
    TransferSettings settings;
    unsigned cores = std::thread::hardware_concurrency();
    settings.workers = cores > 1 ? cores : 0;
    return settings;
}

JobPipeline::JobPipeline(const TransferSettings& settings) : budget_(settings.memoryBudget) {
    for (unsigned i = 0; i < settings.workers; ++i) threads_.emplace_back([this] { WorkerLoop(); });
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
        std::shared_ptr<Job> job = todo_.front();
        todo_.pop_front();
        lock.unlock();
        if (job->work) job->work();
        lock.lock();
        job->done = true;
        // The queue keeps its own reference, so the step is never destroyed on this thread.
        job.reset();
        workDone_.notify_all();
    }
}

uint64_t JobPipeline::Submit(uint64_t bytes, Work work, Finish finish) {
    uint64_t ticket = nextTicket_++;
    if (threads_.empty()) {
        if (stopped_) return ticket;
        if (work) work();
        if (finish && !finish()) stopped_ = true;
        return ticket;
    }
    if (stopped_) return ticket;
    while (MustWait(bytes)) FinishFront();
    auto job = std::make_shared<Job>(Job{ticket, bytes, std::move(work), std::move(finish)});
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
    bool overBudget = bytesInFlight_ > 0 && bytesInFlight_ + bytes > budget_;
    return overBudget || queue_.size() >= threads_.size() * kMaxQueuedPerWorker;
}

void JobPipeline::FinishFront() {
    std::shared_ptr<Job> job;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (queue_.empty()) return;
        job = queue_.front();
        workDone_.wait(lock, [&] { return job->done; });
        queue_.pop_front();
        bytesInFlight_ -= job->bytes;
    }
    if (!stopped_ && job->finish && !job->finish()) stopped_ = true;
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
