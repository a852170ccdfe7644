// UTF-8 paths to UTF-16 and back for the Windows calls: every character survives the round
// trip, and bytes that are not UTF-8 are refused rather than turned into another name.
#include <gtest/gtest.h>

#include "platform/Utf16.h"

namespace varnex::platform {
namespace {

TEST(Utf16, EveryKindOfCharacterSurvivesTheRoundTrip) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"empty", "", u""},
        {"ascii", "maps\\a.txt", u"maps\\a.txt"},
        {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
        {"three bytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"last of the first plane", "\xEF\xBF\xBF", u"\uFFFF"},
        {"four bytes: a surrogate pair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // U+1F600 shows how a pair is formed: less 0x10000 it is 0xF600, whose upper ten bits 0x3D
        // give D83D and lower ten 0x200 give DE00, so its four UTF-8 bytes become two units.
        std::u16string wide;
        ASSERT_TRUE(Utf16FromUtf8(c.utf8, &wide));
        EXPECT_TRUE(wide == c.utf16);
        std::string narrow;
        ASSERT_TRUE(Utf8FromUtf16(wide, &narrow));
        EXPECT_EQ(narrow, c.utf8);
    }
}

TEST(Utf16, BytesThatAreNotUtf8AreRefused) {
    // C0 AF and E0 80 AF would both decode to a plain slash, ED A0 80 to the surrogate D800 and F4
    // 90 80 80 to 0x110000, one past the last code point; E2 82 lacks its third byte.
    const std::pair<const char*, std::string> cases[] = {
        {"lone continuation byte", "a\x80"},      {"overlong slash", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"}, {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},  {"cut short", "ab\xE2\x82"},
        {"lead byte F5", "\xF5\x80\x80\x80"},     {"Latin-1 byte", "caf\xE9"},
    };
    for (const auto& [name, bytes] : cases) {
        std::u16string wide;
        EXPECT_FALSE(Utf16FromUtf8(bytes, &wide)) << name;
    }
}

TEST(Utf16, UnpairedSurrogatesAreRefused) {
    // A high surrogate at the end, one before a plain letter, a low one alone and two high ones in
    // a row.
    for (std::u16string wide : {u"a\xD800", u"\xD800z", u"\xDC00", u"\xDBFF\xDBFF"}) {
        std::string narrow;
        EXPECT_FALSE(Utf8FromUtf16(wide, &narrow)) << wide.size();
    }
}

TEST(Utf16, FullPathsTakeTheLongForm) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"C:\\games\\a.pak", u"\\\\?\\C:\\games\\a.pak"},
        {u"d:/games/a.pak", u"\\\\?\\d:\\games\\a.pak"},
        {u"\\\\server\\share\\a.pak", u"\\\\?\\UNC\\server\\share\\a.pak"},
        {u"//server/share/a.pak", u"\\\\?\\UNC\\server\\share\\a.pak"},
        {u"\\\\?\\C:\\already", u"\\\\?\\C:\\already"},
        {u"\\\\.\\pipe\\x", u"\\\\.\\pipe\\x"},
        {u"games\\a.pak", u"games\\a.pak"},
        {u"C:a.pak", u"C:a.pak"},
        {u"\\rooted", u"\\rooted"},
    };
    for (const auto& [path, expected] : cases) EXPECT_TRUE(LongPathForm(path) == expected);
}

}  // namespace
}  // namespace varnex::platform
