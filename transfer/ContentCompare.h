#pragma once
// Whether an archive entry holds the same bytes as a disk file or as another entry: the sizes
// first, then the contents themselves, inflated as they are read. Dates never decide. Small
// entries are compared whole; large ones a window at a time, so memory stays bounded.
#include <string>

namespace varnex {

struct DataRef;

/// What a comparison of contents came to.
enum class Sameness { Same, Different, Failed };

/// Compares the contents of the data at `data` with the regular disk file at `path` (a link to a
/// file is followed); Failed, with the reason in `error`, when either cannot be read. Runs on any
/// thread.
[[nodiscard]] Sameness CompareWithDiskFile(const DataRef& data, const std::string& path,
                                           std::string* error);
/// Compares the contents of two entries, of one archive or two; Failed with the reason in
/// `error` when either cannot be read or inflated. Runs on any thread.
[[nodiscard]] Sameness CompareEntries(const DataRef& a, const DataRef& b, std::string* error);

}  // namespace varnex
