/*
 * Converts text between Windows-1252 bytes and UTF-8 by way of Unicode code points. Going out, a
 * byte becomes a code point and then one to three UTF-8 bytes; coming back, a UTF-8 sequence is
 * decoded, checked and matched to a byte. Both directions use the same 32-entry table, which keeps
 * them inverses of each other.
 */
#include "archive/Codepage.h"

#include <cstdint>

namespace varnex {
namespace {

// Code points of bytes 0x80-0x9F; the five bytes Windows-1252 leaves undefined keep their
// C1 control so that every byte survives a round trip.
const char16_t kHighControls[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Outside 0x80-0x9F a byte equals its code point; the rest are found by searching the table, so
// U+20AC at index 0 gives 0x80. A code point in neither place, such as U+0080, is refused.
bool CodePointToByte(char32_t cp, unsigned char* b) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        *b = static_cast<unsigned char>(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == cp) {
            *b = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

void AppendUtf8(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i`; false for malformed input (overlong, surrogate, cut).
bool DecodeUtf8(std::string_view s, size_t* i, char32_t* cp) {
    auto c = static_cast<unsigned char>(s[*i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || *i + size_t(extra) >= s.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 when one, two or three bytes
    // follow.
    char32_t v = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto d = static_cast<unsigned char>(s[*i + size_t(k)]);
        if ((d & 0xC0) != 0x80) return false;
        v = (v << 6) | (d & 0x3F);
    }
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    if (v < kMin[extra] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    *i += size_t(extra) + 1;
    *cp = v;
    return true;
}

}  // namespace

char16_t Cp1252CodePoint(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : b;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test below as
        // ASCII.
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80)
            out.push_back(c);
        else
            AppendUtf8(&out, Cp1252CodePoint(b));
    }
    return out;
}

bool Utf8ToCp1252(std::string_view utf8, std::string* bytes) {
    std::string out;
    out.reserve(utf8.size());
    // A successful decode moves `i` past its sequence, so the loop has no step of its own. The
    // result is built aside, leaving `bytes` untouched on failure.
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        unsigned char b;
        if (!DecodeUtf8(utf8, &i, &cp) || !CodePointToByte(cp, &b)) return false;
        out.push_back(char(b));
    }
    *bytes = std::move(out);
    return true;
}

}  // namespace varnex
