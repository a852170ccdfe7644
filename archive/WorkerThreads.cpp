/*
 * Starts a pool's threads and words what their work threw. A failed start ends the loop quietly,
 * so callers learn of it from the returned count, which may be 0.
 */
#include "archive/WorkerThreads.h"

#include <atomic>
#include <new>
#include <system_error>

namespace varnex {
namespace {

std::atomic<long> g_starts{0};
std::atomic<long> g_failAt{0};

}  // namespace

void ThreadStartFaults::FailAt(long k) {
    g_starts = 0;
    g_failAt = k;
}

unsigned StartThreads(std::vector<std::thread>& threads, unsigned count,
                      const std::function<void()>& body) {
    unsigned started = 0;
    try {
        // Reserved first, so running out of memory for the vector comes before any new thread
        // runs.
        threads.reserve(threads.size() + count);
        for (; started < count; ++started) {
            // After FailAt(2) the first start goes through and the second throws, so a count of 4
            // returns 1.
            const long start = ++g_starts;
            if (g_failAt != 0 && start == g_failAt)
                throw std::system_error(
                    std::make_error_code(std::errc::resource_unavailable_try_again));
            threads.emplace_back(body);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return started;
}

std::string ThrownText(const std::exception_ptr& thrown) {
    if (!thrown) return {};
    try {
        std::rethrow_exception(thrown);
    } catch (const std::bad_alloc&) {
        // Must precede std::exception, its base class, which would catch it first.
        return "not enough memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}

}  // namespace varnex
