/*
 * Matches names against typed patterns and orders names with digit runs compared by value.
 * WildcardMatch works from the left without recursion and goes back only to the latest '*'.
 * CompareNatural builds a NaturalKey for both names on each call and compares the raw bytes when
 * the keys tie.
 */
#include "archive/NameMatch.h"

#include <algorithm>

#include "archive/NameRules.h"

namespace varnex {

bool WildcardMatch(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || FoldNameChar(pattern[p]) == FoldNameChar(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The latest '*' takes one more character and matching resumes after it: with 'aab'
            // against '*ab', 'b' fails at the second 'a', so '*' takes the first 'a' and 'ab' then
            // fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool HasWildcards(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool ContainsFolded(std::string_view name, std::string_view piece) {
    const auto same = [](char a, char b) { return FoldNameChar(a) == FoldNameChar(b); };
    return std::search(name.begin(), name.end(), piece.begin(), piece.end(), same) != name.end();
}

std::string NaturalKey(std::string_view name) {
    std::string key;
    key.reserve(name.size() + 4);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (size_t i = 0; i < name.size();) {
        if (!digit(name[i])) {
            key += FoldNameChar(name[i++]);
            continue;
        }
        // A run of digits: '0' (so it sorts against other bytes as any digit does), its length
        // without leading zeros (longer is larger), then those digits.
        size_t end = i;
        while (end < name.size() && digit(name[end])) ++end;
        size_t first = i;
        while (first < end && name[first] == '0') ++first;
        // 'f2' becomes 'f', '0', length 1, '2' and 'f10' becomes 'f', '0', length 2, '10', so the
        // length byte puts f2 first. A run of zeros alone has length 0 and sorts below 1.
        key += '0';
        key += static_cast<char>(end - first);  // names hold at most 255 bytes
        key.append(name.substr(first, end - first));
        i = end;
    }
    return key;
}

int CompareNatural(std::string_view a, std::string_view b) {
    if (const int natural = NaturalKey(a).compare(NaturalKey(b)); natural != 0) return natural;
    return a.compare(b);
}

}  // namespace varnex
