#include "archive/Verify.h"

#include "archive/Entries.h"

namespace varnex {

// Reading and inflating window by window and discarding the output is exactly what extraction
// does, so an entry checked sound is one that extraction can write.
EntryFault EntryVerifier::Check(const FileEntry& file) {
    return stream_.Pump(file, [](const uint8_t*, size_t) { return true; });
}

}  // namespace varnex
