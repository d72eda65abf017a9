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

// The conversions as one code point at a time, to compare the block-wise ones with.
std::u16string WidenByCodePoint(const std::string& utf8) {
    std::u16string out;
    for (char32_t cp : DecodeUtf8(utf8)) {
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::string NarrowByCodePoint(const std::u16string& utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        AppendUtf8(out, cp);
    }
    return out;
}

// Long ASCII texts are converted a block at a time: a non-ASCII sequence at
// any place in a block, across two blocks, at the very end or the very start,
// and texts longer than the conversion buffer must all come out as the code
// point by code point conversion gives them.
TEST(WidenNarrow, BlocksOfAsciiAndWhatLiesBetweenThem) {
    const std::string pieces8[] = {"\xC3\xA4", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xE2\x82", "\xFF"};
    const std::u16string pieces16[] = {u"\u00E4", u"\u20AC", u"\U0001F600", std::u16string(1, char16_t(0xD800)),
                                       std::u16string(1, char16_t(0xDC00))};
    std::string ascii;
    for (int i = 0; i < 9000; ++i) ascii += static_cast<char>('!' + i % 90);
    const std::u16string ascii16(ascii.begin(), ascii.end());
    for (const size_t length : {0u, 1u, 31u, 32u, 33u, 64u, 95u, 4097u, 9000u}) {
        const std::string base = ascii.substr(0, length);
        const std::u16string base16 = ascii16.substr(0, length);
        EXPECT_EQ(Widen(base), base16) << length;
        EXPECT_EQ(Narrow(base16), base) << length;
        for (size_t at : {size_t{0}, size_t{1}, size_t{30}, size_t{31}, size_t{32}, length / 2, length}) {
            if (at > length) continue;
            for (const std::string& piece : pieces8) {
                const std::string text = base.substr(0, at) + piece + base.substr(at);
                EXPECT_EQ(Widen(text), WidenByCodePoint(text)) << length << " at " << at;
            }
            for (const std::u16string& piece : pieces16) {
                const std::u16string text = base16.substr(0, at) + piece + base16.substr(at);
                EXPECT_EQ(Narrow(text), NarrowByCodePoint(text)) << length << " at " << at;
            }
        }
    }
    // Text that is not ASCII from end to end.
    std::string mixed;
    for (int i = 0; i < 3000; ++i) mixed += i % 3 ? "\xC3\xA4" : "a\xF0\x9F\x98\x80";
    EXPECT_EQ(Widen(mixed), WidenByCodePoint(mixed));
    EXPECT_EQ(Narrow(Widen(mixed)), mixed);
}

// Converting into caller memory gives what Widen and Narrow give, and a text
// cut where ConversionCut says converts to the same units piece by piece,
// malformed sequences included, wherever the cut was asked for.
TEST(WidenNarrow, PlacedConversionsAndCutsAgreeWithTheWholeConversion) {
    const std::string texts8[] = {
        "",
        "plain ascii line\n",
        "a\xC3\xA4"
        "b\xE2\x82\xAC\xF0\x9F\x98\x80"
        "c",
        "x\xE2\x82y\x80\xFFz\xC0\xAF\xED\xA0\x80q",
        "\xC3\xA4\xC3\xA4\xC3\xA4",  // no ASCII at all: the only cut is the end
        "ends cut short \xF0\x9F\x98",
    };
    for (const std::string& text : texts8) {
        const std::u16string whole = Widen(text);
        ASSERT_EQ(WidenedLength(text), whole.size()) << text;
        std::u16string placed(whole.size() + 1, u'#');
        EXPECT_EQ(WidenTo(text, placed.data()), placed.data() + whole.size()) << text;
        EXPECT_EQ(placed, whole + u'#') << text;
        for (size_t at = 0; at <= text.size(); ++at) {
            const size_t cut = ConversionCut(text, at);
            ASSERT_GE(cut, at);
            ASSERT_LE(cut, text.size());
            EXPECT_EQ(Widen(text.substr(0, cut)) + Widen(text.substr(cut)), whole) << text << " cut " << cut;
        }

        const std::u16string wide = whole + u'\xD800' + u"ab" + u'\xDC00' + u'\xD83D' + u'\xDE00' + u'\xD83D';
        const std::string narrow = Narrow(wide);
        ASSERT_EQ(NarrowedLength(wide), narrow.size());
        std::string placedNarrow(narrow.size() + 1, '#');
        EXPECT_EQ(NarrowTo(wide, placedNarrow.data()), placedNarrow.data() + narrow.size());
        EXPECT_EQ(placedNarrow, narrow + '#');
        for (size_t at = 0; at <= wide.size(); ++at) {
            const size_t cut = ConversionCut(std::u16string_view(wide), at);
            ASSERT_GE(cut, at);
            EXPECT_EQ(Narrow(wide.substr(0, cut)) + Narrow(wide.substr(cut)), narrow) << "cut " << cut;
        }
    }
}

// A long text narrowed in pieces: the pieces in order are the whole text
// narrowed, wherever the pieces fall among its non-ASCII units and pairs.
TEST(WidenNarrow, ALongTextNarrowedInPiecesIsTheWholeNarrowed) {
    std::u16string text;
    for (int i = 0; text.size() < (size_t{3} << 20); ++i) {
        text += u"    report \"line ";
        text += static_cast<char16_t>(u'a' + i % 26);
        if (i % 7 == 0) text += u"\u00E4\u20AC";
        if (i % 11 == 0) text += u"\U0001F600";
        if (i % 13 == 0) text += static_cast<char16_t>(0xD800);  // a lone surrogate
        text += u"\";\n";
    }
    // A run with no ASCII at all, longer than a piece.
    text += std::u16string(300 * 1024, u'\u00E4');
    std::string joined;
    size_t pieces = 0;
    NarrowInPieces(text, [&](std::string_view piece) {
        joined += piece;
        ++pieces;
    });
    EXPECT_GT(pieces, 1u);
    EXPECT_TRUE(joined == Narrow(text));
    NarrowInPieces(u"", [&](std::string_view) { ADD_FAILURE() << "an empty text has no piece"; });
}

}  // namespace
}  // namespace pulsebook
