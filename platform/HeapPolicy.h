#pragma once
// How the programs' heap treats the file-sized blocks that importing, exporting and saving move.
// By default glibc maps each block above 128 KiB on its own and trims the threads' heaps after
// each free, so every file pays for fresh pages; both programs keep freed memory for reuse
// instead, and the editor gives it back once it is idle again.

namespace varnex {

/// Keeps freed blocks of up to 32 MiB, and up to 64 MiB of free memory, for reuse.
void KeepFreedMemoryForReuse();
/// Lets the heap be backed by 2 MiB pages where the system gives them on request (Linux's
/// transparent huge pages in "madvise" mode), with every thread drawing from that heap. For
/// short runs that move many small files: each fresh 4 KiB page otherwise costs a fault, which
/// on a virtual machine takes as long as inflating several KiB.
void BackHeapWithLargePages();
/// Returns the free memory the heap kept to the system.
void GiveBackFreedMemory();

}  // namespace varnex
