// The Advanced Pin / Register section without a page: the writer, the reader
// of the current layout, and the reader and conversion of the older
// "## STIMULUS" layout.
#include "sheets/advanced/advanced_section.h"

#include <gtest/gtest.h>

namespace pulsebook {
namespace {

// Joins the items into section text with a line feed after each one, the last included, so a
// further section such as "## CLOCK\n" can be appended with a plain +. An empty item becomes an
// empty line, which is how an empty cell looks in a saved section.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

using Cells = std::vector<std::string>;

// Copies the whole record, not a chosen range, so a comparison with a Cells literal also fixes the
// number of columns: a record with a ninth cell would fail even if the first eight matched.
Cells ConditionCells(const CAdvancedConditionRecord& r) { return Cells(r.begin(), r.end()); }

TEST(AdvancedSection, WrittenAndReadBack) {
    CAdvancedSnapshot s;
    s.signalNames = {"RB0", "TMR0"};
    // The flag becomes the first line of a trigger's record: true is written as "1", false as "2".
    // COND2 leaves its delay and unit empty to show that empty cells still take a line each, since
    // the reader finds cells by their position alone.
    s.triggers = {{true, "COND1", "Cont", "100", "cyc"}, {false, "COND2", "1x", "", ""}};
    // One value per trigger and signal, row after row: "1" and "3F" belong to COND1, "" and "--"
    // to COND2. The last one equals the line that ends a record, so written as it stands it would
    // end COND2's record early.
    s.values = {"1", "3F", "", "--"};
    s.conditions = {{"COND1", "Pin", "RA0", "=", "1", "5", "ms", "go", {}},
                    {"COND2", "Any", "", "", "", "", "", "&", {}}};
    CStringWriter out;
    WriteAdvancedSection(s, out);
    // A cell that reads like a record's or the section's end keeps a blank.
    EXPECT_EQ(out.Text(), Lines({"## ADVPINREGACTIONS",
                                 "RB0",
                                 "TMR0",
                                 "--",
                                 "1",
                                 "COND1",
                                 "Cont",
                                 "100",
                                 "cyc",
                                 "1",
                                 "3F",
                                 "--",
                                 "2",
                                 "COND2",
                                 "1x",
                                 "",
                                 "",
                                 "",
                                 "-- ",
                                 "--",
                                 "&",
                                 "--",
                                 "COND1",
                                 "Pin",
                                 "RA0",
                                 "=",
                                 "1",
                                 "5",
                                 "ms",
                                 "go",
                                 "--",
                                 "COND2",
                                 "Any",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "& ",
                                 "--",
                                 "&"}));

    // The written text gets a following section so that the end of reading can be checked too: a
    // reader that took one line too many would swallow "## CLOCK".
    CLineReader in(out.Text() + "## CLOCK\n");
    CAdvancedRecords r;
    ASSERT_TRUE(ReadAdvancedCurrent(in, r));
    EXPECT_EQ(r.signals, (Cells{"RB0", "TMR0"}));
    ASSERT_EQ(r.triggers.size(), 2u);
    EXPECT_TRUE(r.triggers[0].enabled);
    // Four fixed cells, then one per signal in the order of the signal list: 4 + 2 = 6. The flag
    // line is not among them, it went into `enabled`.
    EXPECT_EQ(r.triggers[0].cells, (Cells{"COND1", "Cont", "100", "cyc", "1", "3F"}));
    EXPECT_FALSE(r.triggers[1].enabled);
    // The blank added on writing stays on reading. "--" therefore comes back as "-- ", so the
    // round trip keeps the record's shape but not the exact text of such a cell.
    EXPECT_EQ(r.triggers[1].cells, (Cells{"COND2", "1x", "", "", "", "-- "}));
    ASSERT_EQ(r.conditions.size(), 2u);
    EXPECT_EQ(ConditionCells(r.conditions[0]), (Cells{"COND1", "Pin", "RA0", "=", "1", "5", "ms", "go"}));
    EXPECT_EQ(ConditionCells(r.conditions[1]), (Cells{"COND2", "Any", "", "", "", "", "", "& "}));
    std::string next;
    ASSERT_TRUE(in.ReadLine(next));
    EXPECT_EQ(next, "## CLOCK");
}

TEST(AdvancedSection, ShortAndCutSectionsLeaveTheNextSectionAlone) {
    struct Case {
        const char* name;
        std::string section;
        // Expected numbers of records. They count what was begun before the section ended, whether
        // or not the record had all of its cells: the trigger in the second case has only a name
        // and still counts as one.
        size_t signals, triggers, conditions;
    } cases[] = {
        // Builds without the page wrote the keyword and "&" alone.
        {"keyword and & alone", Lines({"## ADVPINREGACTIONS", "&"}), 0, 0, 0},
        {"cut before the conditions", Lines({"## ADVPINREGACTIONS", "RB0", "--", "1", "COND1", "--", "&"}), 1, 1, 0},
        {"an empty section", Lines({"## ADVPINREGACTIONS", "--", "&", "--", "&"}), 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The line in front shows that the reader searches forward for its keyword. The section
        // behind has an "&" of its own: a reader still looking for the second end mark in the
        // first two cases would run into "## CLOCK" and stop at the wrong "&".
        CLineReader in("before\n" + c.section + "## CLOCK\n&\n");
        CAdvancedRecords r;
        ASSERT_TRUE(ReadAdvancedCurrent(in, r));
        EXPECT_EQ(r.signals.size(), c.signals);
        EXPECT_EQ(r.triggers.size(), c.triggers);
        EXPECT_EQ(r.conditions.size(), c.conditions);
        std::string next;
        // The keyword has to be still unread. In the cases with a single "&" the reader learns
        // that no conditions follow only by meeting this line, so it must look at it without using
        // it up.
        ASSERT_TRUE(in.ReadLine(next));
        EXPECT_EQ(next, "## CLOCK");
    }
}

TEST(AdvancedSection, TheEndOfTheInputKeepsWhatWasRead) {
    CLineReader in(Lines({"## ADVPINREGACTIONS",
                          "RB0",
                          "--",
                          "1",
                          "COND1",
                          "1x",
                          "--",
                          "1",
                          "COND2",
                          "Cont",
                          "&",
                          "--",
                          "COND1",
                          "Any",
                          "",
                          "",
                          "",
                          "9",
                          "us",
                          "",
                          "x",
                          "y"}));
    CAdvancedRecords r;
    ASSERT_TRUE(ReadAdvancedCurrent(in, r));
    ASSERT_EQ(r.triggers.size(), 2u);
    // The second trigger has no "--" of its own; the "&" ends both the record and the trigger
    // list. The two cells read so far are kept and the cells not reached are not filled up with
    // empty ones.
    EXPECT_EQ(r.triggers[1].cells, (Cells{"COND2", "Cont"}));
    ASSERT_EQ(r.conditions.size(), 1u);
    // Lines beyond the eight columns belong to no cell.
    EXPECT_EQ(ConditionCells(r.conditions[0]), (Cells{"COND1", "Any", "", "", "", "9", "us", ""}));

    // Without the keyword the call fails and the input stays where it was, so the caller can go on
    // with whatever section is there.
    CLineReader none("## CLOCK\n&\n");
    EXPECT_FALSE(ReadAdvancedCurrent(none, r));
    std::string next;
    ASSERT_TRUE(none.ReadLine(next));
    EXPECT_EQ(next, "## CLOCK");
}

// ---- the older layout

// Two signals; GO (period 100) with actions at 0 and 10; STOP (no repeat) on a
// register with one action at 5.
const std::string kOld = Lines({
    "## STIMULUS",
    "RB0",
    "unused",
    "--",
    "TMR0",
    "unused",
    "--",
    "&",
    "0",
    "RB0 <= '1'",
    "TMR0 <= \"3F\" ",
    "--",
    "10",
    "RB0 <= 0",
    "--",
    "&",
    "5",
    "TMR0",
    "RB1 <= 1",
    "--",
    "&",
    "--",
    "GO",
    "RA0 == 1",
    "100 cycles",
    "start",
    "0",
    "--",
    "STOP",
    "TMR0 != 80",
    "No",
    "stop \"it\"",
    "5",
    "--",
    "&",
});

TEST(AdvancedSection, OldConditionsWithTimedActionsBecomeTriggersAndConditions) {
    // A foreign section with its own "&" comes first. The search must pass over it without taking
    // that "&" for the end of anything it is reading.
    CLineReader in("## CONFIG\n&\n" + kOld + "## CLOCK\n");
    CStimulusSection old;
    ASSERT_TRUE(ReadAdvancedStimulus(in, old));
    EXPECT_EQ(old.signals, (Cells{"RB0", "TMR0"}));
    ASSERT_EQ(old.groups.size(), 2u);
    ASSERT_EQ(old.conditions.size(), 2u);
    // Gives the left side of the comparison, "RA0" out of "RA0 == 1". This is the name whose
    // signal type the conversion needs to choose between Pin, SFR, Bit and Any.
    EXPECT_EQ(StimulusTestSignal(old.conditions[0].test), "RA0");
    std::string next;
    ASSERT_TRUE(in.ReadLine(next));
    EXPECT_EQ(next, "## CLOCK");

    // One type per old condition, in the same order, not one per signal. The first number decides
    // the test type: 7 makes GO a Pin test, 120 makes STOP an SFR test.
    const CAdvancedRecords r = ConvertAdvancedStimulus(old, {CSignalType{7, 1}, CSignalType{120, 8}});
    // RB1 has an action but no declaration: it gets a column all the same.
    EXPECT_EQ(r.signals, (Cells{"RB0", "TMR0", "RB1"}));
    // Each timed action becomes a trigger of its own: GO has two, at 0 and 10, and STOP has one,
    // at 5.
    ASSERT_EQ(r.triggers.size(), 3u);
    // Re-arm after the rest of the period from the last offset: 100 + 10 - T.
    EXPECT_EQ(r.triggers[0].cells, (Cells{"GO", "Cont", "110", "cyc", "1", "3F", ""}));
    // The second action needs another delay than the first, and the delay sits in the condition,
    // so it gets a condition of its own named with "_2". Its re-arm time is 100 + 10 - 10 = 100.
    // TMR0 is not assigned at this offset, so its cell stays empty.
    EXPECT_EQ(r.triggers[1].cells, (Cells{"GO_2", "Cont", "100", "cyc", "0", "", ""}));
    // A line naming only a signal empties its column.
    EXPECT_EQ(r.triggers[2].cells, (Cells{"STOP", "1x", "", "", "", "", "1"}));
    for (const auto& t : r.triggers) EXPECT_TRUE(t.enabled);
    ASSERT_EQ(r.conditions.size(), 3u);
    // The offset of the action turns into the condition's delay, here 0, and the old unit number 0
    // into "cyc". "==" is written as "=" in the current layout, while "!=" in the STOP row stays
    // as it is.
    EXPECT_EQ(ConditionCells(r.conditions[0]), (Cells{"GO", "Pin", "RA0", "=", "1", "0", "cyc", "start"}));
    EXPECT_EQ(ConditionCells(r.conditions[1]), (Cells{"GO_2", "Pin", "RA0", "=", "1", "10", "cyc", "start"}));
    EXPECT_EQ(ConditionCells(r.conditions[2]), (Cells{"STOP", "SFR", "TMR0", "!=", "80", "5", "ms", "stop \"it\""}));
}

TEST(AdvancedSection, OldConditionTypesUnitsAndRepeats) {
    struct Case {
        const char* name;
        std::string test, repeat, unit;
        // Empty optional: the signal's type could not be found, or there is no test at all. Both
        // end as an "Any" condition without signal, comparison or value.
        std::optional<CSignalType> type;
        Cells trigger, condition;  // trigger cells 0..3, condition cells 1..6
    } cases[] = {
        {"a bit field",
         "ADCON0.GO == 1",
         "No",
         "4",
         CSignalType{100, 1},
         {"C", "1x", "", ""},
         {"Bit", "ADCON0.GO", "=", "1", "7", "us"}},
        {"a field of kind 102",
         "F.X == 3",
         "No",
         "3",
         CSignalType{102, 4},
         {"C", "1x", "", ""},
         {"Bit", "F.X", "=", "3", "7", "ns"}},
        {"a signal the host does not know",
         "NOSUCH == 1",
         "No",
         "5",
         std::nullopt,
         {"C", "1x", "", ""},
         {"Any", "", "", "", "7", "ms"}},
        {"a kind that is no test type",
         "R == 1",
         "No",
         "6",
         CSignalType{5, 8},
         {"C", "1x", "", ""},
         {"Any", "", "", "", "7", "sec"}},
        {"no test", "", "50 x", "8", std::nullopt, {"C", "Cont", "46", "hr"}, {"Any", "", "", "", "7", "hr"}},
        {"a repeat without blank is no repeat",
         "",
         "50",
         "0",
         std::nullopt,
         {"C", "1x", "", ""},
         {"Any", "", "", "", "7", "cyc"}},
        {"a unit outside the table counts cycles",
         "",
         "No",
         "12",
         std::nullopt,
         {"C", "1x", "", ""},
         {"Any", "", "", "", "7", "cyc"}},
        {"a one-character comparison",
         "R <  10",
         "No",
         "0",
         CSignalType{120, 8},
         {"C", "1x", "", ""},
         {"SFR", "R", "<", "10", "7", "cyc"}},
        // Offsets out of order cannot give a negative delay.
        {"the last offset below this one",
         "",
         "1 x",
         "0",
         std::nullopt,
         {"C", "Cont", "0", "cyc"},
         {"Any", "", "", "", "7", "cyc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStimulusSection old;
        // Offsets 7 and then 3: the group's last offset is 3.
        old.groups = {{{7, {}}, {3, {}}}};
        // The fields follow the order of the old records: name, test, repeat, comment, unit
        // number. With the offsets above, "50 x" re-arms after 50 + 3 - 7 = 46, and "1 x" would
        // give 1 + 3 - 7 = -3, which is held at 0.
        old.conditions = {{"C", c.test, c.repeat, "", c.unit}};
        const CAdvancedRecords r = ConvertAdvancedStimulus(old, {c.type});
        // Two offsets give two rows even though neither assigns a signal; only a group without any
        // offset gives none.
        ASSERT_EQ(r.triggers.size(), 2u);
        ASSERT_EQ(r.conditions.size(), 2u);
        EXPECT_EQ(r.triggers[0].cells, c.trigger);
        // Cells 1 to 6 only: the name in front and the comment behind are the same in all cases
        // and are left out of the table.
        Cells condition(r.conditions[0].begin() + 1, r.conditions[0].begin() + 7);
        EXPECT_EQ(condition, c.condition);
        EXPECT_EQ(r.conditions[1][0], "C_2");
    }
}

TEST(AdvancedSection, OldGroupsBeyondTheConditionsKeepTheirRowNumber) {
    CStimulusSection old;
    old.signals = {"RB0"};
    // Groups and conditions belong together by index. The first group has no action, the second
    // has one and the third has two but no condition at index 2, so the triggers number 0 + 1 + 2
    // = 3.
    old.groups = {{}, {{0, {{"RB0", "1"}}}}, {{4, {{"RB0", "0"}}}, {6, {}}}};
    old.conditions = {{"EMPTY", "", "No", "", "0"}, {"ONE", "", "No", "", "0"}};
    const CAdvancedRecords r = ConvertAdvancedStimulus(old, {std::nullopt, std::nullopt});
    ASSERT_EQ(r.triggers.size(), 3u);
    EXPECT_EQ(r.triggers[0].cells, (Cells{"ONE", "1x", "", "", "1"}));
    // With no condition to name it, the trigger is called after its own row, counted over all
    // triggers from 1: ONE is row 1, so these two are "2" and "3". Repeat, delay and unit stay
    // empty.
    EXPECT_EQ(r.triggers[1].cells, (Cells{"2", "", "", "", "0"}));
    EXPECT_EQ(r.triggers[2].cells, (Cells{"3", "", "", "", ""}));
    // A condition with no actions makes no rows; trigger row r uses condition row r.
    ASSERT_EQ(r.conditions.size(), 1u);
    EXPECT_EQ(r.conditions[0][0], "ONE");
}

TEST(AdvancedSection, OldSectionsCutShortOrEmpty) {
    struct Case {
        const char* name;
        std::string text;
        // A group or condition counts as soon as its first line was read. In the last case the
        // condition stops after its test and still counts, so a cut file loses only what was not
        // written.
        size_t signals, groups, conditions;
    } cases[] = {
        {"nothing but its end", Lines({"## STIMULUS", "&"}), 0, 0, 0},
        {"an empty group", Lines({"## STIMULUS", "&", "&", "--", "C", "", "No", "", "0", "&"}), 0, 1, 1},
        {"cut in the actions", Lines({"## STIMULUS", "RB0", "u", "--", "&", "0", "RB0 <= 1"}), 1, 1, 0},
        {"cut in a condition", Lines({"## STIMULUS", "&", "0", "--", "&", "--", "C", "RB0 == 1"}), 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A section keyword where a record would start belongs to the next section.
        CLineReader in(c.text + "## CLOCK\n&\n");
        CStimulusSection old;
        // True means that the keyword was found, not that the section was complete; three of these
        // four cases hold less than a full set of lists.
        ASSERT_TRUE(ReadAdvancedStimulus(in, old));
        EXPECT_EQ(old.signals.size(), c.signals);
        EXPECT_EQ(old.groups.size(), c.groups);
        EXPECT_EQ(old.conditions.size(), c.conditions);
        std::string next;
        ASSERT_TRUE(in.ReadLine(next));
        EXPECT_EQ(next, "## CLOCK");
    }
    CLineReader none("## CLOCK\n&\n");
    CStimulusSection old;
    EXPECT_FALSE(ReadAdvancedStimulus(none, old));
    // The failed search has to leave the input at its very start, even though it read through all
    // the text to find out that the keyword is not there.
    EXPECT_EQ(none.Position(), 0u);
}

}  // namespace
}  // namespace pulsebook
