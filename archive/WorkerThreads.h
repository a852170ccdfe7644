#pragma once
// The threads of a worker pool (checking, importing, exporting). A thread the system cannot start
// makes the pool smaller; it never throws past the threads already started, which would end the
// program with them unjoined.
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace varnex {

/// Test hook: makes the k-th thread start from now on fail (1-based), as a system out of
/// threads would; 0 switches it off.
class ThreadStartFaults {
  public:
    /// Arms the hook for the k-th start from now; 0 disarms it.
    static void FailAt(long k);
};

/// Starts up to `count` threads running `body`, appending them to `threads`; stops at the first
/// the system cannot start. Returns how many were started.
unsigned StartThreads(std::vector<std::thread>& threads, unsigned count,
                      const std::function<void()>& body);

/// What a worker's step threw, as text for its report ("not enough memory", the message).
[[nodiscard]] std::string ThrownText(const std::exception_ptr& thrown);

}  // namespace varnex
