#include "archive/Verify.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/NameRules.h"
#include "archive/WorkerThreads.h"

namespace varnex {

// An entry small enough to be held whole is read in one call and inflated in one call. The
// windowed path below is exactly what extraction does with a large entry, so an entry checked
// sound is one that extraction can write; it also finds and words every fault, so a whole entry
// that fails is checked again by it for the same report as a streamed one.
EntryFault EntryVerifier::Check(const FileEntry& file) {
    return Check(file, nullptr);
}

EntryFault EntryVerifier::Check(const FileEntry& file, const uint8_t* stored) {
    sound_ = !IsStreamedEntry(file) && SoundWhole(file, stored);
    if (sound_) return EntryFault::NONE;
    return stream_.Pump(file.Data(), [](const uint8_t*, size_t) { return true; });
}

const std::string& EntryVerifier::Detail() const {
    static const std::string none;
    return sound_ ? none : stream_.Detail();
}

bool EntryVerifier::SoundWhole(const FileEntry& file, const uint8_t* stored) {
    if (file.StoredSize() == 0) return file.OriginalSize() == 0;
    if (!file.Data().file) return false;
    if (file.IsCompressed() && !CheckInflatedSize(file.StoredSize(), file.OriginalSize()).empty()) {
        return false;
    }
    try {
        // The blocks only grow, to at most the streaming threshold each.
        if (!stored) stored_.resize(std::max<size_t>(stored_.size(), file.StoredSize()));
        if (file.IsCompressed()) {
            inflated_.resize(std::max<size_t>(inflated_.size(), file.OriginalSize()));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!stored) {
        if (!file.Data().file->ReadExactAt(file.Data().offset, stored_.data(), file.StoredSize())) {
            return false;
        }
        stored = stored_.data();
    }
    if (!file.IsCompressed()) return true;
    size_t produced = 0;
    return InflateWhole(stored, file.StoredSize(), inflated_.data(), file.OriginalSize(),
                        &produced) == InflateResult::OK &&
           produced == file.OriginalSize();
}

std::string UnsafeNameReason(const FileEntry& file) {
    if (const char* reason = CheckFileName(file.CName())) {
        return std::string("can never be extracted safely: ") + reason;
    }
    if (file.Folder()) {
        if (const char* reason = CheckFolderPath(file.Folder()->CName())) {
            return std::string("its folder can never be made on disk: ") + reason;
        }
    }
    return {};
}

namespace {

// Results wait for their turn in a ring of this many slots: a worker never runs further ahead of
// the report than that, so one slow entry holds back memory and threads alike.
constexpr size_t RING_SLOTS = 256;
// A worker takes neighbouring small entries as one run of at most this many stored bytes, read
// in one call (and one check that the file is unchanged) instead of a read and a check each.
constexpr uint64_t RUN_BYTES = uint64_t(256) << 10;
constexpr size_t RUN_ENTRIES = 64;
constexpr std::chrono::milliseconds KEEP_GOING_SLICE(20);

struct Slot {
    bool done = false;
    EntryFault fault = EntryFault::NONE;
    std::string detail;
    std::exception_ptr thrown;  // what the check threw; it is told on the reporting thread
};

class ParallelVerify {
  public:
    ParallelVerify(const std::vector<const FileEntry*>& files, unsigned threads)
        : files_(files), ring_(std::min(RING_SLOTS, files_.size())) {
        (void)StartThreads(workers_, threads, [this] { Work(); });
    }

    /// False when not one worker could be started.
    [[nodiscard]] bool Started() const { return !workers_.empty(); }

    ~ParallelVerify() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    bool Report(const VerifyReport& report, const VerifyKeepGoing& keepGoing) {
        std::optional<EntryVerifier> own;
        for (size_t i = 0; i < files_.size(); ++i) {
            Slot slot;
            bool wakeWorkers = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                Slot& s = ring_[i % ring_.size()];
                while (!s.done) {
                    if (CheckHere(lock, own)) continue;
                    if (!WaitForSlot(lock, s, keepGoing)) return false;
                }
                slot = std::move(s);
                s = Slot{};
                reported_ = i + 1;
                wakeWorkers = workersWaiting_ != 0;
            }
            if (wakeWorkers) room_.notify_all();
            if (slot.thrown) {
                slot.fault = EntryFault::READ_FAILED;
                slot.detail = "could not be checked: " + ThrownText(slot.thrown);
            }
            report(*files_[i], slot.fault, slot.detail);
            if (keepGoing && i + 1 < files_.size() && !keepGoing()) return false;
        }
        return true;
    }

  private:
    // While its next result is not ready, the reporting thread checks entries held whole itself
    // (a run of them, as a worker would): sleeping and being woken for each of many small entries
    // cost more than checking them. A streamed entry is left to the workers, so the reports never
    // stall behind one.
    bool CheckHere(std::unique_lock<std::mutex>& lock, std::optional<EntryVerifier>& verifier) {
        const size_t i = next_;
        if (i >= files_.size() || i >= reported_ + ring_.size() || IsStreamedEntry(*files_[i])) {
            return false;
        }
        CheckNextRun(lock, verifier, ownRun_);
        return true;
    }

    // Claims the next run of entries (under the lock), checks them without it and fills their
    // slots one by one, so the reports can go on while the rest of the run is checked.
    void CheckNextRun(std::unique_lock<std::mutex>& lock, std::optional<EntryVerifier>& verifier,
                      std::vector<uint8_t>& run) {
        const size_t first = next_;
        const size_t end = RunEnd(first);
        next_ = end;
        lock.unlock();
        const uint8_t* stored = ReadRun(first, end, run);
        for (size_t i = first; i < end; ++i) {
            Slot slot = CheckSlot(verifier, i, stored);
            if (stored) stored += files_[i]->StoredSize();
            lock.lock();
            ring_[i % ring_.size()] = std::move(slot);
            const bool wake = reporterWaiting_;
            lock.unlock();
            if (wake) ready_.notify_one();
        }
        lock.lock();
    }

    // False when `keepGoing` stopped the run while waiting.
    bool WaitForSlot(std::unique_lock<std::mutex>& lock, const Slot& s,
                     const VerifyKeepGoing& keepGoing) {
        reporterWaiting_ = true;
        const bool filled = ready_.wait_for(lock, KEEP_GOING_SLICE, [&] { return s.done; });
        reporterWaiting_ = false;
        if (filled || !keepGoing) return true;
        lock.unlock();
        const bool go = keepGoing();
        lock.lock();
        return go;
    }

    Slot CheckSlot(std::optional<EntryVerifier>& verifier, size_t i,
                   const uint8_t* stored = nullptr) {
        Slot slot{true, EntryFault::NONE, {}, nullptr};
        try {
            if (!verifier) verifier.emplace();
            slot.fault = verifier->Check(*files_[i], stored);
            slot.detail = verifier->Detail();
        } catch (...) {
            slot.thrown = std::current_exception();
        }
        return slot;
    }

    // What a check throws (out of memory) is that entry's result: an exception that left the
    // thread would end the program. Sleepers are woken only when one waits, each wake-up being a
    // system call.
    void Work() {
        std::optional<EntryVerifier> verifier;
        std::vector<uint8_t> run;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++workersWaiting_;
            room_.wait(lock, [&] {
                return stop_ || next_ >= files_.size() || next_ < reported_ + ring_.size();
            });
            --workersWaiting_;
            if (stop_ || next_ >= files_.size()) return;
            CheckNextRun(lock, verifier, run);
        }
    }

    // The end of the run of entries starting at `first` (under the lock): held whole, their
    // blocks one after the other in one file, within the ring's free slots.
    size_t RunEnd(size_t first) const {
        const size_t limit =
            std::min({files_.size(), reported_ + ring_.size(), first + RUN_ENTRIES});
        size_t end = first + 1;
        const FileEntry* head = files_[first];
        if (IsStreamedEntry(*head) || !head->Data().file || head->StoredSize() == 0) return end;
        uint64_t next = uint64_t(head->Data().offset) + head->StoredSize();
        while (end < limit) {
            const FileEntry* f = files_[end];
            if (IsStreamedEntry(*f) || f->Data().file != head->Data().file ||
                f->Data().offset != next || f->StoredSize() == 0 ||
                next + f->StoredSize() - head->Data().offset > RUN_BYTES) {
                break;
            }
            next += f->StoredSize();
            ++end;
        }
        return end;
    }

    // The stored bytes of a run of more than one entry, or none: then, and when the read fails,
    // each entry is read on its own, which words any fault.
    const uint8_t* ReadRun(size_t first, size_t end, std::vector<uint8_t>& run) const {
        if (end - first < 2) return nullptr;
        const FileEntry* head = files_[first];
        const FileEntry* last = files_[end - 1];
        const uint64_t size =
            uint64_t(last->Data().offset) + last->StoredSize() - head->Data().offset;
        try {
            if (run.size() < size) run.resize(size_t(size));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        if (!head->Data().file->ReadExactAt(head->Data().offset, run.data(), size_t(size)))
            return nullptr;
        return run.data();
    }

    const std::vector<const FileEntry*>& files_;
    std::vector<Slot> ring_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a slot was filled
    std::condition_variable room_;   // a slot was reported, or the run ends
    size_t next_ = 0;
    size_t reported_ = 0;
    bool stop_ = false;
    bool reporterWaiting_ = false;  // these two under mutex_
    int workersWaiting_ = 0;
    std::vector<uint8_t> ownRun_;  // the reporting thread's run of stored bytes
    std::vector<std::thread> workers_;
};

}  // namespace

bool VerifyArchive(const Archive& archive, unsigned threads, const VerifyReport& report,
                   const VerifyKeepGoing& keepGoing) {
    std::vector<const FileEntry*> files;
    for (const FileEntry* file : archive.Files()) files.push_back(file);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, files.size()));
    if (threads > 1) {
        ParallelVerify pool(files, threads);
        if (pool.Started()) return pool.Report(report, keepGoing);
    }
    EntryVerifier verifier;
    for (size_t i = 0; i < files.size(); ++i) {
        EntryFault fault = verifier.Check(*files[i]);
        report(*files[i], fault, verifier.Detail());
        if (keepGoing && i + 1 < files.size() && !keepGoing()) return false;
    }
    return true;
}

}  // namespace varnex
