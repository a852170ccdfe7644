#pragma once
// Internal to the platform layer's implementations: the loop that writes a buffer through a call
// that may write less than it was given.
#include <cerrno>
#include <cstddef>

namespace varnex::platform {

/// Calls `put(bytes, size)` (the count written, or below 0 with errno set) until all `size`
/// bytes are written; a call interrupted by a signal is made again, one that writes nothing is
/// an input/output error.
template <typename Put>
bool PutAll(const void* data, size_t size, Put put) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const long long done = put(bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            return false;
        }
        bytes += done;
        size -= size_t(done);
    }
    return true;
}

}  // namespace varnex::platform
