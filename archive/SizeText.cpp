/*
 * Picks a size's unit by shifting the whole byte count, then prints the scaled value with one
 * decimal.
 */
#include "archive/SizeText.h"

#include <cstdio>

namespace varnex {

ScaledSize ScaleSize(uint64_t bytes) {
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return {double(bytes), nullptr};
    int unit = 0;
    double value = double(bytes) / 1024;
    // 1,048,576 >> 20 is 1, so that count becomes 1.0 MB; one byte less gives 0 and prints as
    // 1024.0 KB. TB is the last unit.
    while (unit < 3 && (bytes >> (10 * (unit + 2))) != 0) {
        ++unit;
        value /= 1024;
    }
    return {value, kUnits[unit]};
}

std::string SizeForPeople(uint64_t bytes) {
    const ScaledSize size = ScaleSize(bytes);
    if (size.unit == nullptr) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size.value, size.unit);
    return text;
}

}  // namespace varnex
