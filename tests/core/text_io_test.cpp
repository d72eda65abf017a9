// The writers of big texts: CLargeTextWriter growing past many blocks, with
// and without CRLF line ends, and CLineBuffer's lines against the writer's own.
#include "core/text_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/parallel.h"
#include "platform/text.h"

namespace pulsebook {
namespace {

// Pieces of every size from empty to longer than the writer's first block,
// with line feeds at the ends, in the middle and on their own.
std::string Piece(int i) {
    std::string piece(static_cast<size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26));
    if (i % 3 == 0) piece += '\n';
    if (i % 5 == 0 && !piece.empty()) piece[piece.size() / 2] = '\n';
    if (i % 7 == 0) piece = "\n";
    return piece;
}

// A line ends at "\n" or "\r\n"; a carriage return anywhere else is a blank
// inside its line, whether the reader holds a string or a file's block.
TEST(LineReader, ALoneCarriageReturnIsABlankInsideItsLine) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\rb\r\nc\n", {"a b", "c"}}, {"a\r\r\nb", {"a ", "b"}},
        {"\r\ra\n", {"  a"}},          {"a\nb\r", {"a", "b"}},  // the text's last character ends its last line
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const auto& c : cases) {
        for (const bool block : {false, true}) {
            CByteBlock bytes(c.text.size());
            std::copy(c.text.begin(), c.text.end(), bytes.Data());
            std::unique_ptr<CLineReader> in =
                block ? std::make_unique<CLineReader>(std::move(bytes)) : std::make_unique<CLineReader>(c.text);
            std::vector<std::string> lines;
            for (std::string line; in->ReadLine(line);) lines.push_back(line);
            EXPECT_EQ(lines, c.lines) << (block ? "block" : "string");
        }
    }
}

TEST(LargeTextWriter, HoldsWhatWasWrittenAsItGrowsWithOrWithoutCrlf) {
    CLargeTextWriter plain, crlf(true);
    std::string expected;
    EXPECT_EQ(plain.Text(), "");
    for (int i = 0; i < 3000; ++i) {
        const std::string piece = Piece(i);
        plain.Write(piece);
        crlf.Write(piece);
        expected += piece;
    }
    ASSERT_GT(expected.size(), size_t{4} << 20);
    EXPECT_EQ(plain.Text(), expected);
    EXPECT_EQ(crlf.Text(), ToCrlf(expected));
    plain.Clear();
    EXPECT_EQ(plain.Text(), "");
    plain << "again\n";
    EXPECT_EQ(plain.Text(), "again\n");
}

TEST(LineBuffer, WritesTheLinesTheWriterWouldInOrder) {
    CStringWriter direct, buffered;
    {
        CLineBuffer lines(buffered);
        for (int i = 0; i < 20000; ++i) {
            const int level = i % 13 - 2;  // outside 0..9 too: clamped as the writer clamps
            const std::string text = "line " + std::to_string(i);
            direct.Line(level, text);
            if (i % 2) {
                lines.Line(level, text);
            } else {
                std::string& line = lines.Begin(level);
                line += "line ";
                AppendDecimal(line, static_cast<uint64_t>(i));
                lines.End();
            }
            if (i == 7) {
                lines.Flush();
                EXPECT_EQ(buffered.Text(), direct.Text());  // a flush hands over every line so far
            }
        }
    }  // the rest goes on destruction
    EXPECT_EQ(buffered.Text(), direct.Text());
    std::string digits;
    AppendDecimal(digits, 0);
    AppendDecimal(digits, 18446744073709551615u);
    EXPECT_EQ(digits, "018446744073709551615");
}

// Parts of a text as a generator makes them: lines of ASCII with some
// non-ASCII text inside them, of many sizes, some empty.
std::string PartText(size_t i) {
    std::string text;
    for (size_t line = 0; line < i % 9 * 700; ++line) {
        text += "    part " + std::to_string(i) + " line " + std::to_string(line);
        if (line % 50 == 7) text += " \xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80";
        text += '\n';
    }
    return text;
}

// Each writer's text from WriteParts is the text of its parts one after
// another, written a piece at a time (a UTF-8 sequence cut between two
// writes), after and before text of its own.
TEST(WriteParts, GivesTheTextOfThePartsInOrderInEveryWriter) {
    constexpr size_t kParts = 40;
    std::string expected = "before \xC3\xA4\n";
    for (size_t i = 0; i < kParts; ++i) expected += PartText(i);
    expected += "after\n";
    const CTextWriter::PartWriter part = [](size_t i, CTextWriter& out) {
        const std::string text = PartText(i);
        // Pieces of 5 bytes: some end inside a sequence.
        for (size_t at = 0; at < text.size(); at += 5) out.Write(std::string_view(text).substr(at, 5));
    };
    auto write = [&](CTextWriter& out) {
        out << "before \xC3\xA4\n";
        out.WriteParts(kParts, part);
        out << "after\n";
    };
    CStringWriter string;
    CLargeTextWriter large, crlf(true);
    CWideTextWriter wide;
    for (CTextWriter* out : std::initializer_list<CTextWriter*>{&string, &large, &crlf, &wide}) write(*out);
    EXPECT_EQ(string.Text(), expected);
    EXPECT_EQ(large.Text(), expected);
    EXPECT_EQ(crlf.Text(), ToCrlf(expected));
    EXPECT_EQ(wide.Text(), Widen(expected));
}

// Parts that end inside a sequence which the next part completes are made
// in order, so that the wide text is still what Widen gives the whole.
TEST(WriteParts, WideTextOfPartsThatCutASequenceIsTheWholeTextWidened) {
    const std::string halves[] = {"x\xE2\x82", "\xAC y\n", "z\xF0\x9F", "\x98\x80\n", "end\xE2"};
    CWideTextWriter wide;
    wide.WriteParts(std::size(halves), [&](size_t i, CTextWriter& out) { out << halves[i]; });
    std::string whole;
    for (const std::string& half : halves) whole += half;
    EXPECT_EQ(wide.Text(), Widen(whole));  // the last part's cut sequence ends the text
    wide.Clear();
    EXPECT_EQ(wide.Text(), u"");
    wide << "again\n";
    EXPECT_EQ(wide.Text(), u"again\n");
}

// A part that fails fails the call: the parts after it are not waited for
// for ever, and the writer holds what it held before.
TEST(WriteParts, APartThatThrowsFailsTheCallAndAddsNothing) {
    auto failing = [](size_t i, CTextWriter& out) {
        if (i == 7) throw std::runtime_error("part 7");
        out << PartText(i);
    };
    CLargeTextWriter large;
    CWideTextWriter wide;
    large << "kept\n";
    wide << "kept\n";
    EXPECT_THROW(large.WriteParts(40, failing), std::runtime_error);
    EXPECT_THROW(wide.WriteParts(40, failing), std::runtime_error);
    EXPECT_EQ(large.Text(), "kept\n");
    EXPECT_EQ(wide.Text(), u"kept\n");
    // And they go on as writers.
    large.WriteParts(3, [](size_t i, CTextWriter& out) { out << PartText(i + 1); });
    EXPECT_EQ(large.Text(), "kept\n" + PartText(1) + PartText(2) + PartText(3));
}

// A part that writes another text the second time it is made is a fault of
// the generator: the call fails rather than leave a text with a hole or an
// overrun in it.
TEST(WriteParts, APartThatChangesBetweenItsTwoMakingsFails) {
    if (WorkerCount() < 2) GTEST_SKIP() << "one processor: parts are made once, in order";
    for (int grow : {1, -1}) {
        std::atomic<int> calls{0};
        auto changing = [&](size_t, CTextWriter& out) {
            const bool second = calls.fetch_add(1) >= 4;
            out << std::string(second ? static_cast<size_t>(10 + grow) : 10u, 'a');
        };
        CLargeTextWriter large;
        EXPECT_THROW(large.WriteParts(4, changing), std::logic_error) << grow;
        calls = 0;
        CWideTextWriter wide;
        EXPECT_THROW(wide.WriteParts(4, changing), std::logic_error) << grow;
    }
}

}  // namespace
}  // namespace pulsebook
