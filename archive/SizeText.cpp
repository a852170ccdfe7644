#include "archive/SizeText.h"

#include <cstdio>

namespace varnex {

std::string SizeForPeople(uint64_t bytes) {
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    // The unit is chosen by the exact count, as QLocale chooses it; the number is then rounded.
    int unit = 0;
    double value = double(bytes) / 1024;
    while (unit < 3 && (bytes >> (10 * (unit + 2))) != 0) {
        ++unit;
        value /= 1024;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
    return text;
}

}  // namespace varnex
