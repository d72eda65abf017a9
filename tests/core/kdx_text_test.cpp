// The shared text operations, one table of cases each.
#include "core/kdx_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pulsebook {
namespace {

TEST(KdxText, StringsDoubleTheirQuotesAndNothingElse) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"\"", "\"\""},
        {"\"\"", "\"\"\"\""},
        {"it's", "it's"},      // a single quote is no delimiter
        {"a\r\nb", "a\r\nb"},  // line ends are the caller's business
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, content] : cases) {
        EXPECT_EQ(KdxStringContent(text), content) << text;
        EXPECT_EQ(KdxStringLiteral(text), "\"" + std::string(content) + "\"") << text;
    }
}

TEST(KdxText, ReplaceAllGoesLeftToRightAndNeverRereadsWhatItPut) {
    struct Case {
        std::string_view text, from, to, result;
    } cases[] = {
        {"10 cyc", "cyc", "ic", "10 ic"},
        {"cyccyc", "cyc", "ic", "icic"},
        {"cycyc", "cyc", "ic", "icyc"},  // the first match wins, no overlap
        {"aaa", "a", "aa", "aaaaaa"},    // what was put in is not looked at again
        {"aaaa", "aa", "a", "aa"},
        {"x", "", "y", "x"},  // nothing to look for: nothing changes
        {"", "a", "b", ""},
        {"Always Always", "Always", "At Start", "At Start At Start"},
        {"ab", "ab", "", ""},
    };
    for (const Case& c : cases) {
        std::string text(c.text);
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.from << " / " << c.to;
    }
}

TEST(KdxText, TrimTakesTheBlanksItIsGiven) {
    struct Case {
        std::string_view text, blanks, result;
    } cases[] = {
        {"  a b  ", kBlankCharacters, "a b"}, {"\t\r\n x \v\f", kBlankCharacters, "x"},
        {"   ", kBlankCharacters, ""},        {"", kBlankCharacters, ""},
        {"x", kBlankCharacters, "x"},         {" \rx\r ", " \t", "\rx\r"},  // a line's other control characters stay
        {"\"'v'\" ", " \t\"'", "v"},
    };
    for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.text, c.blanks), c.result) << c.text;
}

TEST(KdxText, LineEndsAreLeftOutOrWrittenAsBackslashN) {
    struct Case {
        std::string_view text, without, oneLine;
    } cases[] = {
        {"", "", ""},
        {"one", "one", "one"},
        {"a\nb", "ab", "a\\nb"},
        {"a\r\nb", "ab", "a\\nb"},  // CR LF is one break
        {"a\rb", "ab", "a\\nb"},
        {"a\n\r\nb\r", "ab", "a\\n\\nb\\n"},
        {"\r\r\n", "", "\\n\\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithoutLineEnds(c.text), c.without);
        EXPECT_EQ(OneLine(c.text), c.oneLine);
    }
}

}  // namespace
}  // namespace pulsebook
