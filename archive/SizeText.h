#pragma once
// Sizes as people read them, for the command-line tool: the editor writes the same form through
// QLocale::formattedDataSize (traditional units), with the locale's separators.
#include <cstdint>
#include <string>

namespace varnex {

/// "999 bytes" below 1 KiB, then "1.0 KB", "61.4 MB", "3.9 GB": units of 1024, one decimal.
[[nodiscard]] std::string SizeForPeople(uint64_t bytes);

}  // namespace varnex
