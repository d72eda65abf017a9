// The writers of big texts: CLargeTextWriter growing past many blocks, with
// and without CRLF line ends, and CLineBuffer's lines against the writer's own.
#include "core/text_io.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace pulsebook
