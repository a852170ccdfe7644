// What every implementation of the file layer shares: the fault hook all its calls pass through,
// how an identity tells a change in place, and what File does on top of the system's calls.
#include <atomic>
#include <cerrno>

#include "platform/File.h"

namespace varnex {
namespace {

std::atomic<long> g_calls{0};
// The numbers of the calls to fail, here and in g_failAlso, with 0 for none; they count from the
// last reset of g_calls.
std::atomic<long> g_failAt{0};
std::atomic<long> g_failAlso{0};
std::atomic<int> g_failErrno{EIO};

}  // namespace

bool ChangedInPlace(const FileIdentity& before, const FileIdentity& now) {
    if (before.device != now.device || before.inode != now.inode) return true;
    if (before.size != now.size || before.modifiedNs != now.modifiedNs) return true;
    // Adding or removing a hard link moves the change time without touching the content, so that
    // time counts only while the link count is the same: links going from 1 to 2 with a new change
    // time is no change.
    return before.links == now.links && before.changedNs != now.changedNs;
}

void FaultInjector::FailAt(long k, long also, int error) {
    g_calls = 0;
    g_failAt = k;
    g_failAlso = also;
    g_failErrno = error;
}

long FaultInjector::Calls() {
    return g_calls;
}

void FaultInjector::ResetCount() {
    g_calls = 0;
}

bool FaultInjector::Pass() {
    // Counting before comparing makes the first call number 1: after FailAt(3, 0) two calls pass,
    // the third fails and later ones pass again.
    long n = ++g_calls;
    if ((g_failAt != 0 && n == g_failAt) || (g_failAlso != 0 && n == g_failAlso)) {
        errno = g_failErrno;
        return false;
    }
    return true;
}

File::File(File&& other) noexcept
    : handle_(other.handle_), pinned_(other.pinned_), pin_(other.pin_) {
    other.handle_ = NO_HANDLE;
    other.pinned_ = false;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The handle held so far would leak once it is overwritten.
        Close();
        handle_ = other.handle_;
        pinned_ = other.pinned_;
        pin_ = other.pin_;
        other.handle_ = NO_HANDLE;
        other.pinned_ = false;
    }
    return *this;
}

bool File::Pin() {
    pinned_ = IdentifyFile(*this, &pin_);
    return pinned_;
}

bool File::ChangedSincePinned() const {
    FileIdentity now;
    // An unpinned file never counts as changed, while a pinned one that can no longer be
    // identified does.
    return pinned_ && (!IdentifyFile(*this, &now) || ChangedInPlace(pin_, now));
}

bool File::StillPinned() const {
    if (!ChangedSincePinned()) return true;
    errno = ERRNO_STALE;
    return false;
}

bool File::ReadExactAt(uint64_t offset, void* data, size_t size) {
    long long got = ReadAt(offset, data, size);
    // Only a short read becomes EIO; a failed one keeps the errno that ReadAt left.
    if (got >= 0 && size_t(got) != size) errno = EIO;
    return got >= 0 && size_t(got) == size;
}

long long File::SizeForRead(uint64_t end) {
    // A read that ends within the pinned size needs no system call here; ReadAt checks the pin
    // itself afterwards.
    if (pinned_ && end <= pin_.size) return (long long)pin_.size;
    return Size();
}

}  // namespace varnex
