#pragma once
// How the programs' heap treats the file-sized blocks that importing, exporting and saving move.
// By default glibc maps each block above 128 KiB on its own and trims the threads' heaps after
// each free, so every file pays for fresh pages; both programs keep freed memory for reuse
// instead, and the editor gives it back once it is idle again.

namespace varnex {

/// Keeps freed blocks of up to 32 MiB, and up to 64 MiB of free memory, for reuse.
void KeepFreedMemoryForReuse();
/// Returns the free memory the heap kept to the system.
void GiveBackFreedMemory();

}  // namespace varnex
