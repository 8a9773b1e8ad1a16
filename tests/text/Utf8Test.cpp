/*
 * Checks that UTF-8 bytes decode to code points and that malformed input yields U+FFFD without
 * losing the valid characters around it. A table covers well-formed and broken sequences, and the
 * remaining tests cover explicit lengths, null input and single bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/Utf8.h"

namespace {

struct Case {
    const char* what;
    std::string bytes;
    std::u32string expected;
};

TEST(DecodeUtf8, TableOfCases) {
    // A sequence that is complete but not allowed (overlong, surrogate, too high) gives one U+FFFD
    // in all, while a truncated one gives one per byte. The literal with "b" is split because \xBF
    // would otherwise take the b as another hex digit.
    const Case cases[] = {
        {"ascii", "Az09", U"Az09"},
        {"two-byte", "\xC3\xA9", U"\u00E9"},
        {"three-byte", "\xE2\x82\xAC", U"\u20AC"},
        {"four-byte", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"highest scalar", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
        {"overlong two-byte", "\xC0\x80", U"\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", U"\uFFFD"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", U"\uFFFD"},
        {"truncated at the end", "\xE2\x82", U"\uFFFD\uFFFD"},
        {"truncated before ascii", "\xE2\x82Z", U"\uFFFD\uFFFDZ"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
        {"lone continuation", "\x80", U"\uFFFD"},
        {"two continuations",
         "a\x80\xBF"
         "b",
         U"a\uFFFD\uFFFDb"},
        {"lead bytes F8..FF", "\xF8\xFF", U"\uFFFD\uFFFD"},
        {"lead then non-continuation", "\xC3(", U"\uFFFD("},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.expected) << c.what;
}

TEST(DecodeUtf8, ZeroByteIsDecodedNotATerminator) {
    const char bytes[] = {'a', '\0', 'b'};
    // The length is passed explicitly; a std::string built from the bare pointer would end at the
    // zero.
    EXPECT_EQ(decodeUtf8(bytes, 3), (std::u32string{U'a', U'\0', U'b'}));
}

TEST(DecodeUtf8, NullAndEmpty) {
    // The pointer is null although the length says 5, so the length must not be trusted on its
    // own.
    EXPECT_TRUE(decodeUtf8(nullptr, 5).empty());
    EXPECT_TRUE(decodeUtf8(std::string()).empty());
}

TEST(DecodeUtf8, EveryByteValueAloneGivesOneCodePoint) {
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const std::u32string out = decodeUtf8(&byte, 1);
        ASSERT_EQ(out.size(), 1u) << b;
        // A byte from 0x80 up cannot stand alone, whether it is a continuation or a lead byte.
        EXPECT_EQ(out[0], b < 0x80 ? char32_t(b) : char32_t(0xFFFD)) << b;
    }
}

}  // namespace
