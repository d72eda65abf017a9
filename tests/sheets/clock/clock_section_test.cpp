// The "## CLOCK" section from snapshots and texts built here.
#include "sheets/clock/clock_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pulsebook {
namespace {

std::string Write(const std::vector<CClockRow>& rows) {
    CStringWriter out;
    WriteClockSection(out, CClockSnapshot{rows});
    return out.Take();
}

// The records after the keyword line, and where the reader was left.
std::vector<CClockRecord> Read(const std::string& text, std::string* next = nullptr) {
    CLineReader in(text);
    std::string keyword;
    EXPECT_TRUE(in.ReadLine(keyword));
    EXPECT_EQ(keyword, "## CLOCK");
    auto records = ReadClockCurrent(in);
    if (next && !in.ReadLine(*next)) next->clear();
    return records;
}

TEST(ClockSection, RecordsInFileOrderWithAtStartStoredAsAlways) {
    CClockRow a;
    a.label = "sclk";
    a.pin = "RB0";
    a.initial = "High";
    a.lowCycles = "2";
    a.highCycles = "3";
    a.begin = "At Start";
    a.end = "50 cyc+";
    a.comment = "fast";
    CClockRow b;  // a used row without a pin between two with one keeps its place
    CClockRow c;
    c.pin = "RB1";
    c.begin = "PC = main";
    c.end = "Never";
    EXPECT_EQ(Write({a, b, c}),
              "## CLOCK\n"
              "sclk\nRB0\nAlways\n50 cyc+\nHigh\n3\n2\nfast\n--\n"
              "\n\n\n\n\n\n\n\n--\n"
              "\nRB1\nPC = main\nNever\n\n\n\n\n--\n"
              "&\n");
    EXPECT_EQ(Write({}), "## CLOCK\n&\n");
}

TEST(ClockSection, ReadsBackWhatWasWritten) {
    CClockRow a;
    a.label = "sclk";
    a.pin = "RB0";
    a.initial = "Low";
    a.lowCycles = "2";
    a.highCycles = "3";
    a.begin = "At Start";
    a.end = "RB1 is High";
    a.comment = "--";  // read by position, so a comment may look like a record's end
    CClockRow b;
    b.pin = "RC2";
    b.begin = "100 cyc+";
    b.end = "PC = cyclic_isr";
    b.comment = "&";
    std::string next;
    const auto records = Read(Write({a, b}) + "## STIMULUSFILE\n", &next);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(next, "## STIMULUSFILE");
    const CClockRecord& r = records[0];
    EXPECT_EQ(
        (std::vector<std::string>{r.label, r.pin, r.begin, r.end, r.initial, r.highCycles, r.lowCycles, r.comment}),
        (std::vector<std::string>{"sclk", "RB0", "At Start", "RB1 is High", "Low", "3", "2", "--"}));
    EXPECT_EQ(records[1].begin, "100 cyc+");
    EXPECT_EQ(records[1].end, "PC = cyclic_isr");
    EXPECT_EQ(records[1].comment, "&");
}

TEST(ClockSection, ConditionsAsTheSheetShowsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"Always", "At Start"},         {"Never", "Never"},
        {"100 ic", "100 cyc"},          {"50 ic+", "50 cyc+"},
        {"100 cyc", "100 cyc"},         {"PC = tick_ic", "PC = tick_ic"},  // the program's name
        {"PC = Always", "PC = Always"}, {"tick is High", "tick is High"},  // the host's name
        {"RB0 is Low", "RB0 is Low"},   {"", ""},
    };
    for (const auto& [file, sheet] : cases) EXPECT_EQ(ClockConditionFromFile(file), sheet) << file;
}

TEST(ClockSection, ACutOrEarlyClosedSectionKeepsWhatItHas) {
    // Cut inside the second record: the first is whole, the second has its lines.
    auto records = Read("## CLOCK\na\nRB0\nAlways\nNever\nLow\n1\n1\n\n--\nb\nRB1\n3 ic");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].pin, "RB1");
    EXPECT_EQ(records[1].begin, "3 cyc");
    EXPECT_EQ(records[1].end, "");
    // Closed without the record's end: the next section is not taken as a record.
    std::string next;
    records = Read("## CLOCK\na\nRB0\nAlways\nNever\nLow\n1\n1\n\n&\n## STIMULUSFILE\n&\n", &next);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(next, "## STIMULUSFILE");
    EXPECT_TRUE(Read("## CLOCK\n&\na\n").empty());
    EXPECT_TRUE(Read("## CLOCK\n").empty());
}

}  // namespace
}  // namespace pulsebook
