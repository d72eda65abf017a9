// Data files of injection and trace, by mode, and the random draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/data_file.h"

namespace pulsebook::sim {
namespace {

// Values may stand several to a line, apart by blanks, and lines may end in CRLF or LF; empty
// lines give nothing. A comment may touch the value it follows: "3F// first" still gives 0x3F.
TEST(DataFile, ReadsEachMode) {
    struct {
        const char* name;
        EDataMode mode;
        unsigned width;
        // Held as a std::string so that a raw row can contain a zero byte: the 16-bit row gives
        // its length, 4, because a plain C string would end before its final \x00 and lose half of
        // the second value.
        std::string bytes;
        std::vector<uint64_t> values;
    } const cases[] = {
        {"hex with comment and CRLF", EDataMode::Hex, 8, "// ADC\r\n3F\r\n40 7f\r\n\r\nFF", {0x3F, 0x40, 0x7F, 0xFF}},
        {"hex comment after value", EDataMode::Hex, 8, "3F// first\n40", {0x3F, 0x40}},
        {"dec", EDataMode::Dec, 8, "5\n10\n20 40\n", {5, 10, 20, 40}},
        {"formatted", EDataMode::Formatted, 8, "16#3F# B\"0101\"\n'1' 200 // done", {0x3F, 5, 1, 200}},
        {"raw 16-bit little endian", EDataMode::Binary, 16, std::string("\x34\x12\xFF\x00", 4), {0x1234, 0xFF}},
        {"raw 8-bit", EDataMode::Binary, 8, std::string("\x00\x80", 2), {0, 0x80}},
        {"empty", EDataMode::Hex, 8, "", {}},
    };
    for (const auto& c : cases) {
        const CDataValues read = ParseDataFile(c.bytes, c.mode, c.width, "in.txt");
        EXPECT_EQ(read.error, "") << c.name;
        EXPECT_EQ(read.values, c.values) << c.name;
    }
}

TEST(DataFile, RefusesWhatIsNotOfItsMode) {
    struct {
        EDataMode mode;
        unsigned width;
        std::string bytes;
        const char* error;
    } const cases[] = {
        {EDataMode::Hex, 8, "3F\n3G\n", "in.txt:2: expected a hexadecimal value, found \"3G\""},
        {EDataMode::Hex, 8, "1FF", "in.txt:1: 1FF does not fit 8 bits"},
        {EDataMode::Dec, 8, "\n\n-1", "in.txt:3: expected a decimal value, found \"-1\""},
        {EDataMode::Dec, 16, "99999999999999999999999",
         "in.txt:1: expected a decimal value, found \"99999999999999999999999\""},
        {EDataMode::Formatted, 8, "16#3F",
         "in.txt:1: expected a KDX literal (16#3F#, B\"0101\", '1' or a decimal number), found \"16#3F\""},
        {EDataMode::Binary, 16, "abc", "in.txt: 3 bytes are not a whole number of 2-byte values"},
        {EDataMode::Binary, 4, "\x10", "in.txt: the value at byte 0 does not fit 4 bits"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDataFile(c.bytes, c.mode, c.width, "in.txt").error, c.error) << c.bytes;
}

// A hex row is padded to the width, one digit per 4 bits: 12 bits give 03F. The last argument is
// the cycle; of these modes only Formatted writes it, as a comment that the parser skips on
// reading back.
TEST(DataFile, TraceRowsReadBackInTheirMode) {
    EXPECT_EQ(TraceRow(0x3F, 8, EDataMode::Hex, 7), "3F\r\n");
    EXPECT_EQ(TraceRow(0x3F, 12, EDataMode::Hex, 7), "03F\r\n");
    EXPECT_EQ(TraceRow(63, 8, EDataMode::Dec, 7), "63\r\n");
    EXPECT_EQ(TraceRow(0x3F, 8, EDataMode::Formatted, 120), "16#3F#  // 120 ic\r\n");
    EXPECT_EQ(TraceRow(1, 1, EDataMode::Formatted, 3), "'1'  // 3 ic\r\n");
    EXPECT_EQ(TraceRow(0x1234, 16, EDataMode::Binary, 0), std::string("\x34\x12", 2));
    for (EDataMode mode : {EDataMode::Hex, EDataMode::Dec, EDataMode::Formatted, EDataMode::Binary}) {
        const std::string file = TraceRow(0xA5, 8, mode, 1) + TraceRow(0x01, 8, mode, 2);
        EXPECT_EQ(ParseDataFile(file, mode, 8, "t").values, (std::vector<uint64_t>{0xA5, 0x01}));
    }
}

TEST(DataFile, SeedPairIsTheCombinedGenerator) {
    // Worked by hand from the recurrences: s1 = 40014 s1 mod 2147483563,
    // s2 = 40692 s2 mod 2147483399, z = s1 - s2 (+ 2147483562 when below 1).
    CSeedPair pair(1, 1);
    // 2147483562 - 678 = 2147482884. The large term stands first, so the unsigned arithmetic does
    // not wrap below zero.
    EXPECT_EQ(pair.Next(), 2147483562u - (40692u - 40014u) + 0u);  // 40014 - 40692 + 2147483562
    EXPECT_EQ(pair.Seed1(), 40014);
    EXPECT_EQ(pair.Seed2(), 40692);
    // 40014^2 = 1601120196 (below m1); 40692^2 = 1655838864 (below m2).
    EXPECT_EQ(pair.Next(), 2147483562u + 1601120196u - 1655838864u);
    // Out-of-range seeds: 0 becomes 1, so the same sequence.
    CSeedPair zero(0, 0);
    EXPECT_EQ(zero.Seed1(), 1);
    EXPECT_EQ(zero.Seed2(), 1);
    // Both ends of the range can be drawn: the smallest draw, 1, gives the lower bound and the
    // largest, 2147483562, the upper. Between 0 and 1 the result changes near the middle of the
    // draws.
    EXPECT_EQ(DrawBetween(1, 10, 20), 10);
    EXPECT_EQ(DrawBetween(2147483562u, 10, 20), 20);
    EXPECT_EQ(DrawBetween(2147483562u / 2, 0, 1), 0);
    EXPECT_EQ(DrawBetween(2147483562u / 2 + 2, 0, 1), 1);
}

}  // namespace
}  // namespace pulsebook::sim
