// The Pin / Register Actions generator on its own: a table snapshot and the
// facts of its signals in, the whole process text out. No grid, no host.
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {
namespace {

constexpr unsigned kRegisterKind = 120;  // any kind but the pin and field kinds: a hex register

// The second member says whether the name is a whole port register; the last is the type, which
// decides the form of the value written. A pin or a bit gives a quoted digit, such as RA0 <= '1'.
CPinRegSignal Pin(std::string_view name) { return {name, false, CSignalType{kSignalPin, 1}}; }
CPinRegSignal Bit(std::string_view name) { return {name, false, CSignalType{kSignalBit, 1}}; }
CPinRegSignal Field(std::string_view name, unsigned width) {
    return {name, false, CSignalType{kSignalBitString, width}};
}
// The value goes out as hex digits in the case they were typed: "3f" gives 16#3f#, not 16#3F#.
CPinRegSignal Register(std::string_view name) { return {name, false, CSignalType{kRegisterKind, 8}}; }
// A whole port register: the host knows it by its field of `width` bits.
CPinRegSignal Port(std::string_view name, unsigned width) { return {name, true, CSignalType{kSignalBitString, width}}; }
// Without a type there is no form to write a value in, so the generator skips the column even
// where a cell holds a value such as "FF".
CPinRegSignal Unknown(std::string_view name) { return {name, false, std::nullopt}; }

// Each entry gets its own line end. The empty string that closes the expected lists therefore
// stands for the blank line after "end process;".
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// One table with its settings and the exact process it must give. The members are filled by
// position, so a new one must be put into every case in the same place.
struct CCase {
    const char* name;
    std::string_view unit;
    bool repeat;
    std::string_view delay, restart;
    std::vector<CPinRegSignal> signals;
    std::vector<std::vector<std::string_view>> rows;  // time, then one value per signal
    // Each level indents the whole process by four more spaces: "process is" starts at column 0
    // for level 0 and after eight spaces for level 2.
    int level;
    std::vector<std::string> lines;
};

// Builds the table from the case and returns the generated text. The signals go in before the
// cells because the table's width, the time column plus one per signal, follows from them.
std::string Generate(const CCase& c) {
    CPinRegTable table;
    table.unit = c.unit;
    table.repeat = c.repeat;
    table.delay = c.delay;
    table.restart = c.restart;
    // The names in the table and the signal facts handed to the generator are matched by position,
    // so both come from the same list in the same order.
    for (const CPinRegSignal& s : c.signals) table.signals.push_back(s.name);
    for (const auto& row : c.rows) {
        // Cells are added as one flat run, so a row that is short by one would shift every cell
        // after it into the wrong column. The check names that mistake before the text comparison
        // fails in a puzzling way.
        EXPECT_EQ(row.size(), table.Width()) << "a row of the case is not as wide as the table";
        for (std::string_view cell : row) table.AddCell(cell);
    }
    CStringWriter out;
    GeneratePinRegProcess(table, c.signals, out, c.level);
    return out.Take();
}

// The waits are differences between neighbouring sorted times. In the h:m:s case 1:30 is 90, 1:75
// counts as 1 and 1:00:00 is 3600, so the rows come in the order 1, 90, 3600 with waits of 1, 89
// and 3510. The loop line stands after the wait of the restart row and before its report, so a
// repeat does not wait for that row again; the delay is waited just before "end loop;".
TEST(PinRegKdx, WholeProcessOfEachKindOfTable) {
    const CCase cases[] = {
        {"repeat restarting at a row time, at level 1",
         "cyc",
         true,
         "50",
         "250",
         {Pin("RA0"), Register("TMR0")},
         {{"100", "1", ""}, {"250", "0", "3F"}},
         1,
         {"    process is", "    begin", "        wait for 100 ic;",
          "        report \"Stimulus actions after 100 ic\";", "        RA0 <= '1';", "        wait for 150 ic;",
          "        loop;", "        report \"Stimulus actions after 250 ic\";", "        RA0 <= '0';",
          "        TMR0 <= 16#3F#;", "        wait for 50 ic;", "        end loop;", "    end process;", ""}},
        {"h:m:s in seconds; a colon time that does not convert counts for its leading number",
         "h:m:s",
         true,
         "1:00",
         "1:30",
         {Pin("RA0")},
         {{"1:30", "1"}, {"1:75", "0"}, {"1:00:00", "1"}},
         0,
         {"process is", "begin", "    wait for 1 sec;", "    report \"Stimulus actions after 1 sec\";",
          "    RA0 <= '0';", "    wait for 89 sec;", "    loop;", "    report \"Stimulus actions after 90 sec\";",
          "    RA0 <= '1';", "    wait for 3510 sec;", "    report \"Stimulus actions after 3600 sec\";",
          "    RA0 <= '1';", "    wait for 60 sec;", "    end loop;", "end process;", ""}},
        {"whole port registers are written as their field, with the value's bits",
         "cyc",
         false,
         "1",
         "0",
         {Port("PORTB", 8), Port("TRISA", 6), Unknown("PORTC")},
         {{"5", "A5", "3", "FF"}, {"6", " x ", " 1F ", "1"}},
         0,
         {"process is", "begin", "    wait for 5 ic;", "    report \"Stimulus actions after 5 ic\";",
          "    PORTB.RB <= B\"10100101\";", "    TRISA.TRISA <= B\"000011\";", "    wait for 1 ic;",
          "    report \"Stimulus actions after 6 ic\";", "    TRISA.TRISA <= B\"011111\";", "    wait;", "end process;",
          ""}},
        {"unknown signals, x and empty values write nothing; rows without a time are left out",
         "us",
         false,
         "1",
         "0",
         {Unknown("NOSUCH"), Pin("RA0"), Bit("STATUS.Z"), Field("ADCON0.CHS", 3), Register("TMR0")},
         {{" 40 ", "1", " 1 ", "0", "101", "3f"},
          {"", "1", "1", "1", "111", "01"},
          {"  ", "1", "1", "1", "111", "02"},
          {"30", "1", "x", "X", " x ", "X"},
          {"35", "", "", "", "", ""}},
         0,
         {"process is", "begin", "    wait for 30 us;", "    report \"Stimulus actions after 30 us\";",
          "    wait for 5 us;", "    report \"Stimulus actions after 35 us\";", "    wait for 5 us;",
          "    report \"Stimulus actions after 40 us\";", "    RA0 <= '1';", "    STATUS.Z <= '0';",
          "    ADCON0.CHS <= B\"101\";", "    TMR0 <= 16#3f#;", "    wait;", "end process;", ""}},
        {"a restart time that is no row time: no loop, the process ends with the delay (empty reads as 1)",
         "cyc",
         true,
         "",
         "7",
         {Pin("RA0")},
         {{"10", "0"}, {"5", "1"}},
         0,
         {"process is", "begin", "    wait for 5 ic;", "    report \"Stimulus actions after 5 ic\";", "    RA0 <= '1';",
          "    wait for 5 ic;", "    report \"Stimulus actions after 10 ic\";", "    RA0 <= '0';", "    wait for 1 ic;",
          "end process;", ""}},
        {"an empty restart time reads as 1",
         "cyc",
         true,
         "2",
         "",
         {Pin("RA0")},
         {{"0", "1"}, {"1", "0"}},
         0,
         {"process is", "begin", "    wait for 0 ic;", "    report \"Stimulus actions after 0 ic\";", "    RA0 <= '1';",
          "    wait for 1 ic;", "    loop;", "    report \"Stimulus actions after 1 ic\";", "    RA0 <= '0';",
          "    wait for 2 ic;", "    end loop;", "end process;", ""}},
        // A delay of 0 cannot be typed (it becomes 1); a workbook can hold it.
        {"a delay of 0 ends the loop without waiting",
         "cyc",
         true,
         "0",
         "10",
         {Pin("RA0")},
         {{"10", "1"}, {"20", "0"}},
         0,
         {"process is", "begin", "    wait for 10 ic;", "    loop;", "    report \"Stimulus actions after 10 ic\";",
          "    RA0 <= '1';", "    wait for 10 ic;", "    report \"Stimulus actions after 20 ic\";", "    RA0 <= '0';",
          "    end loop;", "end process;", ""}},
        {"a table without rows runs once and does nothing",
         "ms",
         false,
         "1",
         "0",
         {Pin("RA0")},
         {},
         2,
         {"        process is", "        begin", "            wait;", "        end process;", ""}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Generate(c), Lines(c.lines));
    }
}

// Rows that share a time are separate steps, each with its own wait and report. Their order
// matters because a later assignment to the same register would otherwise be overtaken by an
// earlier one.
TEST(PinRegKdx, ManyRowsOfEqualTimesKeepTheirTableOrder) {
    // Enough rows for a sort that is not stable to mix them up.
    constexpr int kRows = 60;
    // The result runs 0, 10, 20, 0 and so on, which gives each time 20 of the 60 rows, never next
    // to each other in the table.
    auto timeOf = [](int i) { return (i * 7) % 3 * 10; };
    // The row number as two hex digits, such as "3B" for row 59. It differs for every row, so two
    // swapped rows show up in the text.
    auto valueOf = [](int i) {
        const char* digits = "0123456789ABCDEF";
        return std::string{digits[i / 16], digits[i % 16]};
    };
    CPinRegTable table;
    table.unit = "cyc";
    table.signals = {"TMR0"};
    for (int i = 0; i < kRows; ++i) table.AddRow({std::to_string(timeOf(i)), valueOf(i)});
    CStringWriter out;
    GeneratePinRegProcess(table, {Register("TMR0")}, out, 0);

    std::vector<std::string> want = {"process is", "begin"};
    int previous = 0;
    // Going through the times in the outer loop and the rows in the inner one gives the order of a
    // stable sort without sorting.
    for (int t : {0, 10, 20}) {
        for (int i = 0; i < kRows; ++i) {
            if (timeOf(i) != t) continue;
            // The first row of a time waits the 10 since the time before; the other rows of that
            // time wait 0, and the line is still written.
            want.push_back("    wait for " + std::to_string(t - previous) + " ic;");
            want.push_back("    report \"Stimulus actions after " + std::to_string(t) + " ic\";");
            want.push_back("    TMR0 <= 16#" + valueOf(i) + "#;");
            previous = t;
        }
    }
    want.insert(want.end(), {"    wait;", "end process;", ""});
    EXPECT_EQ(out.Text(), Lines(want));
}

// Checks the computed loop time against the table's numbers and then against the generated text,
// so the two cannot drift apart. Restart 0 opens the loop at the first row: rows at 100 and 250
// with a delay of 50 give 150 + 50 = 200, the initial wait of 100 being outside the loop.
TEST(PinRegKdx, LoopTimeIsWhatTheLoopOfTheProcessWaits) {
    struct Case {
        const char* name;
        std::string_view unit;
        bool repeat;
        std::string_view delay, restart;
        std::vector<std::string_view> times;
        // Empty when the process has no loop at all, which is not the same as a loop that waits 0.
        std::optional<uint64_t> loop;
    } cases[] = {
        {"no repeat", "cyc", false, "5", "0", {"100", "250"}, std::nullopt},
        {"restart at the first item", "cyc", true, "50", "0", {"100", "250"}, 200},
        {"restart at a row, delay 0", "cyc", true, "0", "250", {"100", "250"}, 0},
        {"two rows at the restart time", "cyc", true, "0", "250", {"250", "100", "250"}, 0},
        {"rows after the restart", "cyc", true, "0", "100", {"100", "400", "250"}, 300},
        {"an empty delay counts 1", "cyc", true, "", "250", {"100", "250"}, 1},
        {"restart time of no row", "cyc", true, "0", "300", {"100", "250"}, std::nullopt},
        {"no row with a time", "cyc", true, "0", "0", {" ", ""}, std::nullopt},
        {"h:m:s in seconds", "h:m:s", true, "0:00:30", "0:01:00", {"0:01:00", "0:02:00"}, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPinRegTable table;
        table.unit = c.unit;
        table.repeat = c.repeat;
        table.delay = c.delay;
        table.restart = c.restart;
        table.signals = {"RB0"};
        for (std::string_view t : c.times) table.AddRow({t, "1"});
        EXPECT_EQ(PinRegLoopTime(table), c.loop);

        // The waits the process makes between its loop lines add up to the same.
        CStringWriter out;
        GeneratePinRegProcess(table, {Pin("RB0")}, out, 0);
        std::istringstream lines(out.Take());
        // Stays empty until a loop line is seen, so a process without a loop compares equal to an
        // empty expected value.
        std::optional<uint64_t> waited;
        for (std::string line; std::getline(lines, line);) {
            // Counting starts here, after the wait that leads to the restart row, and stops at the
            // end line. The prefix "    wait for " is 13 characters long, and the number is read
            // up to the blank before the unit. The plain "    wait;" does not match the prefix.
            if (line == "    loop;") waited = 0;
            if (line == "    end loop;") break;
            if (waited && line.rfind("    wait for ", 0) == 0) *waited += std::stoull(line.substr(13));
        }
        EXPECT_EQ(waited, c.loop);
    }
}

// Times far apart order by their whole count, not only by its low digits:
// counts that agree in their low 16 bits, and the largest count there is.
TEST(PinRegKdx, RowsOrderByTheWholeCount) {
    // 65541 and 131077 share their low 16 bits with 5, and 70000 shares them with 4464. An order
    // made from the low half alone would mix these up. 4294967295 is the largest value of 32 bits.
    CPinRegTable table;
    table.unit = "cyc";
    table.signals = {"RA0"};
    for (const char* time : {"70000", "5", "65541", "4294967295", "65536", "5", "131077", "4464"})
        table.AddRow({time, "1"});
    CStringWriter out;
    GeneratePinRegProcess(table, {Pin("RA0")}, out, 0);
    std::vector<std::string> want = {"process is", "begin"};
    uint32_t previous = 0;
    // The sorted times, with 5 twice because two rows have it. They never fall, so the unsigned
    // difference below cannot wrap round; the second 5 gives a wait of 0.
    for (uint32_t t : {5u, 5u, 4464u, 65536u, 65541u, 70000u, 131077u, 4294967295u}) {
        want.push_back("    wait for " + std::to_string(t - previous) + " ic;");
        want.push_back("    report \"Stimulus actions after " + std::to_string(t) + " ic\";");
        want.push_back("    RA0 <= '1';");
        previous = t;
    }
    want.insert(want.end(), {"    wait;", "end process;", ""});
    EXPECT_EQ(out.Text(), Lines(want));
}

// A table of many parts' worth of rows: the process is made in parts side by
// side (every writer that can place text) and must be the same text as the
// rows give one by one, the loop opening in the middle of a part. The table
// taken all at once (AddRows) holds what it holds cell by cell.
TEST(PinRegKdx, ABigTableGivesTheSameProcessInEveryWriter) {
    constexpr int kRows = 9000;
    // 7919 and 4000 have no common factor, so 4000 rows in a run meet each time once. The 9000
    // rows thus give every time two or three rows, spread far apart in the table.
    auto timeOf = [](int i) { return (i * 7919) % 4000; };
    // The low hex digit comes first, so row 18 gives "21". Values repeat after 256 rows, but rows
    // of equal time are 4000 or 8000 apart and still differ, which makes a wrong order among them
    // visible.
    auto valueOf = [](int i) {
        const char* digits = "0123456789ABCDEF";
        return std::string{digits[i % 16], digits[i / 16 % 16]};
    };
    const std::string longValue(300, '1');  // a cell past the one-byte length
    auto cellOf = [&](int i, size_t k) -> std::string {
        if (k == 0) return std::to_string(timeOf(i));
        if (k == 1) return valueOf(i);
        // Nine rows, 3, 1003 and so on to 8003, hold the long value. Of the others, those
        // divisible by three hold "1" and the rest are empty, so the pin is written in some rows
        // only.
        return i % 1000 == 3 ? longValue : i % 3 ? "" : "1";
    };
    std::vector<std::vector<std::string>> cells(kRows);
    for (int i = 0; i < kRows; ++i)
        for (size_t k = 0; k < 3; ++k) cells[static_cast<size_t>(i)].push_back(cellOf(i, k));

    CPinRegTable byCell, atOnce;
    for (CPinRegTable* table : {&byCell, &atOnce}) {
        table->unit = "cyc";
        table->repeat = true;
        table->delay = "5";
        table->restart = "1713";  // a time a few rows have, far from the first row
        table->signals = {"TMR0", "RB0"};
    }
    for (const auto& row : cells)
        for (const std::string& cell : row) byCell.AddCell(cell);
    // The callback fills one view per column for the row it is asked for. The views point into
    // `cells`, which is complete before this call and not changed after it.
    atOnce.AddRows(kRows, [&](size_t row, std::string_view* texts) {
        for (size_t k = 0; k < 3; ++k) texts[k] = cells[row][k];
    });
    ASSERT_EQ(atOnce.Rows(), size_t{kRows});
    std::vector<std::string_view> a(3), b(3);
    // Both tables are compared before any text is made, so a failure in filling is told apart from
    // one in generating. The views compare by content, not by address.
    for (size_t r = 0; r < kRows; ++r) {
        byCell.ReadRow(r, a.data());
        atOnce.ReadRow(r, b.data());
        ASSERT_EQ(a, b) << "row " << r;
    }

    std::vector<std::string> want = {"process is", "begin"};
    int previous = 0;
    bool looped = false;
    // Looking through all rows for each time is slow but needs no sort, so the expected order does
    // not rest on the kind of code under test.
    for (int t = 0; t < 4000; ++t) {
        for (int i = 0; i < kRows; ++i) {
            if (timeOf(i) != t) continue;
            want.push_back("    wait for " + std::to_string(t - previous) + " ic;");
            // Only the first row at 1713 opens the loop. Further rows at that time are inside it,
            // each with a wait of 0.
            if (!looped && t == 1713) {
                want.push_back("    loop;");
                looped = true;
            }
            want.push_back("    report \"Stimulus actions after " + std::to_string(t) + " ic\";");
            want.push_back("    TMR0 <= 16#" + valueOf(i) + "#;");
            // A pin takes one digit: of the 300 digits of a long cell only the first is written.
            if (!cells[static_cast<size_t>(i)][2].empty())
                want.push_back("    RB0 <= '" + cells[static_cast<size_t>(i)][2].substr(0, 1) + "';");
            previous = t;
        }
    }
    // If no row had the restart time, the expected text would close a loop that it never opened.
    ASSERT_TRUE(looped);
    want.insert(want.end(), {"    wait for 5 ic;", "    end loop;", "end process;", ""});
    const std::string expected = Lines(want);

    const std::vector<CPinRegSignal> signals = {Register("TMR0"), Pin("RB0")};
    CStringWriter string;
    CLargeTextWriter large, crlf(true);
    CWideTextWriter wide;
    // The same table goes through each writer in turn. Only the line ends and the character width
    // may differ between the results.
    for (CTextWriter* out : std::initializer_list<CTextWriter*>{&string, &large, &crlf, &wide})
        GeneratePinRegProcess(atOnce, signals, *out, 0);
    EXPECT_EQ(string.Text(), expected);
    EXPECT_EQ(large.Text(), expected);
    EXPECT_EQ(crlf.Text(), ToCrlf(expected));
    // Widening character by character is enough here because the expected text is plain ASCII.
    EXPECT_EQ(wide.Text(), std::u16string(expected.begin(), expected.end()));
}

}  // namespace
}  // namespace pulsebook
