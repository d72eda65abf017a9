// The UTF-8 decoder shared by the host boundary and the grid's typing.
#include <gtest/gtest.h>

#include "platform/text.h"

namespace pulsebook {
namespace {

TEST(DecodeUtf8, ValidTextRoundTripsAndMalformedBytesBecomeOneReplacementEach) {
    struct Case {
        const char* name;
        std::string in;
        std::u32string out;
    };
    const Case cases[] = {
        {"ascii", "aZ", U"aZ"},
        {"two to four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E4\u20AC\U0001F600"},
        {"stray continuation", "a\x80z", U"a\uFFFDz"},
        {"overlong", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut short", "x\xE2\x82", U"x\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
        // Widen and DecodeUtf8 must agree on what is malformed.
        std::string back;
        for (char32_t cp : c.out) AppendUtf8(back, cp);
        EXPECT_EQ(Narrow(Widen(c.in)), back) << c.name;
    }
}

}  // namespace
}  // namespace pulsebook
