#pragma once
// Sizes as people read them: bytes below 1 KiB, then KB, MB, GB, TB in units of 1024 with one
// decimal. The editor and the command-line tool both choose the unit here; only the separators
// differ (the editor's come from the locale).
#include <cstdint>
#include <string>

namespace varnex {

/// A size scaled to its unit: `unit` is none below 1 KiB, where `value` is the exact count.
struct ScaledSize {
    double value;
    const char* unit;
};

/// The unit is chosen by the exact count, then the number is scaled (1,048,575 bytes stay KB).
[[nodiscard]] ScaledSize ScaleSize(uint64_t bytes);

/// "1 byte", "999 bytes" below 1 KiB, then "1.0 KB", "61.4 MB", "3.9 GB".
[[nodiscard]] std::string SizeForPeople(uint64_t bytes);

}  // namespace varnex
