#include "platform/HeapPolicy.h"

// The C runtime's heap on Windows keeps freed blocks for reuse itself and offers no large-page
// advice for its heap: there is nothing to set.
namespace varnex {

void KeepFreedMemoryForReuse() {}

void BackHeapWithLargePages() {}

void GiveBackFreedMemory() {}

}  // namespace varnex
