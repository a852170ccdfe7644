/*
 * Converts text strictly between UTF-8 and UTF-16, one code point at a time, and puts absolute
 * Windows paths into their long form. NextCodePoint checks and decodes the input of one direction,
 * AppendUtf8 encodes the output of the other. Both conversions clear the output first and stop at
 * the first malformed character, so after false it holds only what came before.
 */
#include "platform/Utf16.h"

#include <cstdint>

namespace varnex::platform {
namespace {

// Decodes the character at `i`, advancing past it; false for bytes that are not UTF-8.
bool NextCodePoint(std::string_view s, size_t& i, char32_t* cp) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t lead = byte(i);
    // The lead byte alone gives the length; 0 marks a continuation byte, C0 and C1 (which could
    // only start overlong forms) and F5 upwards.
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                                                  : 0;
    if (length == 0 || s.size() - i < length) return false;
    // The shift leaves the lead's payload bits: for E2 82 AC the mask is 0x7F >> 3 = 0x0F, so the
    // value starts at 2 and ends as 0x20AC.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        value = value << 6 | (byte(i + k) & 0x3F);
    }
    // The shortest form only, no surrogates, nothing past the last plane.
    static constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    // LEAST is indexed by length, so E0 80 80, which decodes to 0, fails against 0x800.
    if (value < LEAST[length] || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF) {
        return false;
    }
    i += length;
    *cp = value;
    return true;
}

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(char(cp));
        return;
    }
    int continuation = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
    static constexpr uint8_t LEAD[] = {0, 0xC0, 0xE0, 0xF0};
    // U+20AC has two continuation bytes: the lead is E0 | 2 = E2, then the loop adds 82 and AC,
    // highest bits first.
    out->push_back(char(LEAD[continuation] | (cp >> (6 * continuation))));
    for (int k = continuation - 1; k >= 0; --k)
        out->push_back(char(0x80 | ((cp >> (6 * k)) & 0x3F)));
}

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

}  // namespace

bool Utf16FromUtf8(std::string_view utf8, std::u16string* out) {
    out->clear();
    // A byte never yields more than one UTF-16 unit, so this is enough for the whole text.
    out->reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (!NextCodePoint(utf8, i, &cp)) return false;
        if (cp < 0x10000) {
            out->push_back(char16_t(cp));
        } else {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D, its lower ten bits
            // 0x200 give DE00.
            out->push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return true;
}

bool Utf8FromUtf16(std::u16string_view utf16, std::string* out) {
    out->clear();
    out->reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xDC00 && cp < 0xE000) return false;
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 == utf16.size() || utf16[i + 1] < 0xDC00 || utf16[i + 1] >= 0xE000)
                return false;
            // Moves `i` onto the low surrogate, so that the loop's own step passes the whole pair.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        }
        AppendUtf8(cp, out);
    }
    return true;
}

std::u16string LongPathForm(std::u16string_view path) {
    std::u16string out(path);
    for (char16_t& c : out)
        if (c == u'/') c = u'\\';
    if (out.starts_with(u"\\\\?\\")) return std::u16string(path);
    bool drive = out.size() >= 3 && out[1] == u':' && out[2] == u'\\' &&
                 ((out[0] >= u'A' && out[0] <= u'Z') || (out[0] >= u'a' && out[0] <= u'z'));
    if (drive) return u"\\\\?\\" + out;
    // A dot in third place means a device path such as \\.\name, which is no share and stays as it
    // is.
    bool share = out.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && out[2] != u'.';
    // Drops the two leading backslashes, since the prefix ends in one: \\server\dir becomes
    // \\?\UNC\server\dir.
    if (share) return u"\\\\?\\UNC\\" + out.substr(2);
    return std::u16string(path);
}

}  // namespace varnex::platform
