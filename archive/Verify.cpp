#include "archive/Verify.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"
#include "archive/Entries.h"
#include "archive/NameRules.h"

namespace varnex {

// An entry small enough to be held whole is read in one call and inflated in one call. The
// windowed path below is exactly what extraction does with a large entry, so an entry checked
// sound is one that extraction can write; it also finds and words every fault, so a whole entry
// that fails is checked again by it for the same report as a streamed one.
EntryFault EntryVerifier::Check(const FileEntry& file) {
    sound_ = !IsStreamedEntry(file) && SoundWhole(file);
    if (sound_) return EntryFault::NONE;
    return stream_.Pump(file, [](const uint8_t*, size_t) { return true; });
}

const std::string& EntryVerifier::Detail() const {
    static const std::string none;
    return sound_ ? none : stream_.Detail();
}

bool EntryVerifier::SoundWhole(const FileEntry& file) {
    if (file.storedSize == 0) return file.originalSize == 0;
    if (!file.dataFile) return false;
    if (file.IsCompressed() && !CheckInflatedSize(file.storedSize, file.originalSize).empty()) {
        return false;
    }
    try {
        // The blocks only grow, to at most the streaming threshold each.
        stored_.resize(std::max<size_t>(stored_.size(), file.storedSize));
        if (file.IsCompressed()) {
            inflated_.resize(std::max<size_t>(inflated_.size(), file.originalSize));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file.dataFile->ReadExactAt(file.dataOffset, stored_.data(), file.storedSize)) return false;
    if (!file.IsCompressed()) return true;
    size_t produced = 0;
    return InflateWhole(stored_.data(), file.storedSize, inflated_.data(), file.originalSize,
                        &produced) == InflateResult::OK &&
           produced == file.originalSize;
}

std::string UnsafeNameReason(const FileEntry& file) {
    if (const char* reason = CheckFileName(file.name)) {
        return std::string("can never be extracted safely: ") + reason;
    }
    if (file.folder) {
        if (const char* reason = CheckFolderPath(file.folder->name)) {
            return std::string("its folder can never be made on disk: ") + reason;
        }
    }
    return {};
}

namespace {

// Results wait for their turn in a ring of this many slots: a worker never runs further ahead of
// the report than that, so one slow entry holds back memory and threads alike.
constexpr size_t RING_SLOTS = 256;
constexpr std::chrono::milliseconds KEEP_GOING_SLICE(20);

struct Slot {
    bool done = false;
    EntryFault fault = EntryFault::NONE;
    std::string detail;
};

class ParallelVerify {
  public:
    ParallelVerify(std::vector<const FileEntry*> files, unsigned threads)
        : files_(std::move(files)), ring_(std::min(RING_SLOTS, files_.size())) {
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    }

    ~ParallelVerify() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        room_.notify_all();
        for (std::thread& worker : workers_) worker.join();
    }

    bool Report(const VerifyReport& report, const VerifyKeepGoing& keepGoing) {
        for (size_t i = 0; i < files_.size(); ++i) {
            Slot slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                Slot& s = ring_[i % ring_.size()];
                while (!ready_.wait_for(lock, KEEP_GOING_SLICE, [&] { return s.done; })) {
                    if (!keepGoing) continue;
                    lock.unlock();
                    const bool go = keepGoing();
                    lock.lock();
                    if (!go) return false;
                }
                slot = std::move(s);
                s = Slot{};
                reported_ = i + 1;
            }
            room_.notify_all();
            report(*files_[i], slot.fault, slot.detail);
            if (keepGoing && i + 1 < files_.size() && !keepGoing()) return false;
        }
        return true;
    }

  private:
    void Work() {
        EntryVerifier verifier;
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [&] {
                    return stop_ || next_ >= files_.size() || next_ < reported_ + ring_.size();
                });
                if (stop_ || next_ >= files_.size()) return;
                i = next_++;
            }
            EntryFault fault = verifier.Check(*files_[i]);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ring_[i % ring_.size()] = Slot{true, fault, verifier.Detail()};
            }
            ready_.notify_one();
        }
    }

    const std::vector<const FileEntry*> files_;
    std::vector<Slot> ring_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a slot was filled
    std::condition_variable room_;   // a slot was reported, or the run ends
    size_t next_ = 0;
    size_t reported_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

bool VerifyArchive(const Archive& archive, unsigned threads, const VerifyReport& report,
                   const VerifyKeepGoing& keepGoing) {
    std::vector<const FileEntry*> files;
    for (const FileEntry* file = archive.files; file; file = file->next) files.push_back(file);
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = unsigned(std::min<size_t>(threads, files.size()));
    if (threads <= 1) {
        EntryVerifier verifier;
        for (size_t i = 0; i < files.size(); ++i) {
            EntryFault fault = verifier.Check(*files[i]);
            report(*files[i], fault, verifier.Detail());
            if (keepGoing && i + 1 < files.size() && !keepGoing()) return false;
        }
        return true;
    }
    return ParallelVerify(std::move(files), threads).Report(report, keepGoing);
}

}  // namespace varnex
