// The clock generator from snapshots built here: no grid, no host. Each case
// compares the whole text of the process.
#include "sheets/clock/clock_kdx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pulsebook {
namespace {

// A complete clock on RB0 starting low, 2 cycles low and 3 high, from "At
// Start" until "Never"; cases change what they test.
CClockRow Clock(std::string_view label = "sclk") {
    CClockRow row;
    row.label = label;
    row.pin = "RB0";
    row.initial = "Low";
    row.lowCycles = "2";
    row.highCycles = "3";
    row.begin = "At Start";
    row.end = "Never";
    return row;
}

// The counter belongs to the caller and is passed by reference, so successive calls go on
// numbering unnamed clocks where the last one stopped. `level` is the indent of the process in
// steps of four spaces.
std::string Generate(const std::vector<CClockRow>& rows, unsigned long long& counter, int level = 1) {
    CStringWriter out;
    WriteClockProcesses(out, level, CClockSnapshot{rows}, counter);
    return out.Take();
}

// Each call starts a counter of its own at 0, so a case that uses this overload can't see
// numbering carried over from another generation.
std::string Generate(const CClockRow& row, int level = 1) {
    unsigned long long counter = 0;
    return Generate(std::vector<CClockRow>{row}, counter, level);
}

// The assignment after the loop is written even though this loop has no exit. Its level is the
// opposite of the initial one: a clock that starts Low gets '1'.
TEST(ClockKdx, StartAtOnceAndNeverStopHasNoWaitsAroundTheLoop) {
    EXPECT_EQ(Generate(Clock()),
              "    sclk: process is\n"
              "    begin\n"
              "        loop\n"
              "            RB0 <= '0';\n"
              "            wait for 2 ic;\n"
              "            RB0 <= '1';\n"
              "            wait for 3 ic;\n"
              "        end loop;\n"
              "        RB0 <= '1';\n"
              "    end process sclk;\n"
              "\n");
}

// Starting High puts the 3 high cycles in the first half of the loop and the 2 low cycles in the
// second. The end stays a written sum, 50 ic + 100 ic, so the clock stops at 150. Its periods of 5
// cycles fill the 50 exactly: the last low half begins at 148, finds 2 cycles left, which is not
// less than 2, waits them in full and exits at 150. A half with less time left than its count
// would wait just for the remainder.
TEST(ClockKdx, AbsoluteBeginWithEndCountedFromTheClockStart) {
    CClockRow row = Clock();
    row.initial = "High";
    row.begin = "100 cyc";
    row.end = "50 cyc+";
    EXPECT_EQ(Generate(row),
              "    sclk: process is\n"
              "        variable sclk_end: cycle;\n"
              "    begin\n"
              "        wait for 100 ic;\n"
              "        sclk_end:= 50 ic + 100 ic;\n"
              "        loop\n"
              "            RB0 <= '1';\n"
              "            if sclk_end - now() < 3 ic then\n"
              "                wait for sclk_end - now();\n"
              "            else\n"
              "                wait for 3 ic;\n"
              "            end if;\n"
              "            exit when now() >= sclk_end;\n"
              "            RB0 <= '0';\n"
              "            if sclk_end - now() < 2 ic then\n"
              "                wait for sclk_end - now();\n"
              "            else\n"
              "                wait for 2 ic;\n"
              "            end if;\n"
              "            exit when now() >= sclk_end;\n"
              "        end loop;\n"
              "        RB0 <= '0';\n"
              "        wait;\n"
              "    end process sclk;\n"
              "\n");
}

TEST(ClockKdx, RelativeBeginCountsTheEndFromNow) {
    CClockRow row = Clock();
    row.begin = "100 cyc+";
    row.end = "50 cyc+";
    const std::string text = Generate(row);
    // The end must be set after the begin wait and before the loop. Set any earlier, now() would
    // leave the begin delay out of the sum.
    EXPECT_NE(text.find("        wait for 100 ic;\n        sclk_end:= 50 ic + now();\n        loop\n"),
              std::string::npos)
        << text;
    // The searched lines adjoin, so a final wait between the last assignment and the end of the
    // process would fail the match.
    EXPECT_NE(text.find("        end loop;\n        RB0 <= '1';\n    end process sclk;\n"), std::string::npos) << text;
}

// An end on a pin needs no end variable. Each half waits for the level with its cycle count as the
// time limit, so the wait can finish for either reason; the exit test that follows tells the two
// apart.
TEST(ClockKdx, RelativeBeginEndingOnAPinLeavesThePinAndStops) {
    CClockRow row = Clock();
    row.begin = "10 cyc+";
    row.end = "RB1 is High";
    EXPECT_EQ(Generate(row),
              "    sclk: process is\n"
              "    begin\n"
              "        wait for 10 ic;\n"
              "        loop\n"
              "            RB0 <= '0';\n"
              "            wait until RB1 == '1' for 2 ic;\n"
              "            exit when RB1 == '1';\n"
              "            RB0 <= '1';\n"
              "            wait until RB1 == '1' for 3 ic;\n"
              "            exit when RB1 == '1';\n"
              "        end loop;\n"
              "        RB0 <= '1';\n"
              "    end process sclk;\n"
              "\n");
}

// The flag is set for Begin alone, so `main` is written as it stands. The End address gets the
// 16#...# frame in both the waits and the exit tests.
TEST(ClockKdx, ProgramCounterOnASymbolIsBareOnAnAddressFramed) {
    CClockRow row = Clock();
    row.begin = "PC = main";
    row.beginOnCodeSymbol = true;
    row.end = "PC = 01F4";
    EXPECT_EQ(Generate(row),
              "    sclk: process is\n"
              "    begin\n"
              "        wait until PC == main;\n"
              "        loop\n"
              "            RB0 <= '0';\n"
              "            wait until PC == 16#01F4# for 2 ic;\n"
              "            exit when PC == 16#01F4#;\n"
              "            RB0 <= '1';\n"
              "            wait until PC == 16#01F4# for 3 ic;\n"
              "            exit when PC == 16#01F4#;\n"
              "        end loop;\n"
              "        RB0 <= '1';\n"
              "    end process sclk;\n"
              "\n");
}

// The flag outranks the look of the text: BEEF stays bare as a symbol, while beef without the flag
// is framed with its letter case kept. Without the flag, a text that is not all hex digits, such
// as reset, stays bare too.
TEST(ClockKdx, TheProgramCounterLiteral) {
    struct Case {
        const char* condition;
        bool onCodeSymbol;
        const char* test;
    } cases[] = {
        {"PC = main", true, "PC == main"},
        {"PC = 01F4", false, "PC == 16#01F4#"},
        {"PC = beef", false, "PC == 16#beef#"},
        {"PC = BEEF", true, "PC == BEEF"},     // a symbol that reads like an address
        {"PC = reset", false, "PC == reset"},  // a label the program does not have yet
    };
    for (const auto& c : cases) {
        CClockRow row = Clock();
        row.begin = c.condition;
        row.beginOnCodeSymbol = c.onCodeSymbol;
        const std::string text = Generate(row);
        // Starting the match at `begin` also proves that the wait is the first statement of the
        // process.
        EXPECT_NE(text.find(std::string("    begin\n        wait until ") + c.test + ";\n"), std::string::npos)
            << c.condition << "\n"
            << text;
    }
}

// The table follows three rules. From "At Start" the final wait is there unless the end is
// "Never". After an absolute count such as "5 cyc" it is there even with "Never". After a relative
// count, a pin or a program counter it is there just for an absolute end such as "20 cyc".
TEST(ClockKdx, TheFinalWaitFollowsTheKindsOfBeginAndEnd) {
    struct Case {
        const char* begin;
        const char* end;
        bool waits;
    } cases[] = {
        {"At Start", "Never", false},       {"At Start", "20 cyc", true},    {"At Start", "20 cyc+", true},
        {"At Start", "RB1 is Low", true},   {"At Start", "PC = main", true}, {"5 cyc", "Never", true},
        {"5 cyc", "RB1 is Low", true},      {"5 cyc+", "20 cyc", true},      {"5 cyc+", "20 cyc+", false},
        {"5 cyc+", "Never", false},         {"RB1 is High", "Never", false}, {"RB1 is High", "20 cyc", true},
        {"PC = main", "RB1 is Low", false}, {"PC = main", "20 cyc+", false},
    };
    for (const auto& c : cases) {
        CClockRow row = Clock();
        row.begin = c.begin;
        row.end = c.end;
        const std::string text = Generate(row);
        // The text must run straight on to the end of the process; otherwise the waits inside the
        // loop or before it could be taken for the final one.
        const bool waits = text.find("        wait;\n    end process sclk;\n") != std::string::npos;
        EXPECT_EQ(waits, c.waits) << c.begin << " / " << c.end << "\n" << text;
    }
}

// The end "7 cyc" has no plus sign, so it is an absolute time: sclk_end is 7 ic with neither now()
// nor a begin count added, although the line comes after the begin wait.
TEST(ClockKdx, BeginOnAPinWaitsForItsLevel) {
    CClockRow row = Clock();
    row.begin = "RC3 is Low";
    row.end = "7 cyc";
    const std::string text = Generate(row);
    EXPECT_NE(text.find("    begin\n        wait until RC3 == '0';\n        sclk_end:= 7 ic;\n        loop\n"),
              std::string::npos)
        << text;
}

// Line breaks are dropped, not turned into blanks, so "hi" and now run together, and the label
// loses its trailing break. Quotes are doubled just inside the report string; the comment line
// above the process keeps them single.
TEST(ClockKdx, CommentIsOneLineAndItsQuotesAreDoubledInTheReport) {
    CClockRow row = Clock("tick\r\n");
    row.comment = "say \"hi\"\nnow";
    EXPECT_EQ(Generate(row, 0),
              "// say \"hi\"now\n"
              "tick: process is\n"
              "begin\n"
              "    report \"say \"\"hi\"\"now\";\n"
              "    loop\n"
              "        RB0 <= '0';\n"
              "        wait for 2 ic;\n"
              "        RB0 <= '1';\n"
              "        wait for 3 ic;\n"
              "    end loop;\n"
              "    RB0 <= '1';\n"
              "end process tick;\n"
              "\n");
}

TEST(ClockKdx, UnnamedClocksAreNumberedOnAcrossGenerations) {
    // This row has no label either, so a number used up on a row without a process would show as a
    // gap between clk_1 and clk_2.
    CClockRow incomplete = Clock("");
    incomplete.highCycles = "";
    const std::vector<CClockRow> rows = {Clock(""), incomplete, Clock("named"), Clock("")};
    unsigned long long counter = 0;
    // The process names of one generation, in order.
    auto names = [&] {
        std::string found;
        const std::string text = Generate(rows, counter, 0);
        constexpr std::string_view kProcess = ": process is\n";
        // `end + 1 - start` keeps the newline in each line, which the marker needs in order to
        // match. The views point into `text`, so it has to outlive the loop.
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string_view line = std::string_view(text).substr(start, end + 1 - start);
            if (line.ends_with(kProcess)) found.append(line.substr(0, line.size() - kProcess.size())).append(" ");
        }
        return found;
    };
    EXPECT_EQ(names(), "clk_1 named clk_2 ");
    EXPECT_EQ(names(), "clk_3 named clk_4 ");
    EXPECT_EQ(counter, 4u);
}

TEST(ClockKdx, IncompleteRowsWriteNothing) {
    // Label and comment are not in this list, because a clock is complete without them. The row is
    // built anew on each pass, so exactly one required field is empty at a time.
    for (auto clear : {&CClockRow::pin, &CClockRow::initial, &CClockRow::lowCycles, &CClockRow::highCycles,
                       &CClockRow::begin, &CClockRow::end}) {
        CClockRow row = Clock("");
        row.*clear = "";
        unsigned long long counter = 0;
        EXPECT_EQ(Generate(std::vector<CClockRow>{row}, counter), "");
        // The row has no label, so a number given out before the completeness check would show
        // here.
        EXPECT_EQ(counter, 0u);
    }
}

// Counts are typed in cyc and written in ic, as "100 cyc" becomes 100 ic. Replacing the unit
// throughout the text would turn cyclic_tick into iclic_tick and cyc_in into ic_in.
TEST(ClockKdx, NamesHoldingCycOrIcKeepThemselves) {
    CClockRow row = Clock();
    row.begin = "PC = cyclic_tick";
    row.beginOnCodeSymbol = true;
    row.end = "cyc_in is Low";
    const std::string text = Generate(row);
    EXPECT_NE(text.find("        wait until PC == cyclic_tick;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("            wait until cyc_in == '0' for 2 ic;\n            exit when cyc_in == '0';\n"),
              std::string::npos)
        << text;
}

// Counts are compared by value, so "00" is zero as well, yet the process text repeats the digits
// as typed. One count above zero is enough for time to advance in each round.
TEST(ClockKdx, AClockOfNoCyclesIsALoopWithoutTime) {
    struct Case {
        std::string_view low, high;
        bool loops;
    } cases[] = {{"0", "0", true}, {"00", "0", true}, {"0", "1", false}, {"4", "0", false}, {"2", "3", false}};
    for (const auto& c : cases) {
        CClockRow row = Clock();
        row.lowCycles = c.low;
        row.highCycles = c.high;
        EXPECT_EQ(ClockLoopsWithoutTime(row), c.loops) << c.low << " " << c.high;
        // Every wait of its loop is of those counts.
        const std::string text = Generate(row);
        EXPECT_NE(text.find("wait for " + std::string(c.low) + " ic;"), std::string::npos);
    }
    // Both counts are 0 here too, but the empty End means no process is written, so there is no
    // loop to report.
    CClockRow incomplete = Clock();
    incomplete.lowCycles = "0";
    incomplete.highCycles = "0";
    incomplete.end = "";
    EXPECT_FALSE(ClockLoopsWithoutTime(incomplete)) << "a row that makes no process";
}

// "100cyc" lacks the blank before its unit and so is no count. Unlike an empty condition, which
// drops the whole process, an unknown text keeps the row complete: Begin then acts as "At Start"
// and End as "Never", with no end variable and no final wait.
TEST(ClockKdx, ATextOfNoKnownFormCountsAsNoCondition) {
    CClockRow row = Clock();
    row.begin = "soon";
    row.end = "100cyc";
    EXPECT_EQ(Generate(row), Generate(Clock()));
}

}  // namespace
}  // namespace pulsebook
