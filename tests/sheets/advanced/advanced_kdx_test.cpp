// The Advanced Pin / Register generator from snapshots built here: no grid,
// no host. Each case compares the whole text.
#include "sheets/advanced/advanced_kdx.h"

#include <gtest/gtest.h>

#include <deque>

namespace pulsebook {
namespace {

// Builds small snapshots by hand and compares the process text generated from them with literal
// expectations. Each test fills a CBuilder in the order signals, triggers, conditions, then calls
// Generate, which runs the generator over the snapshot into a fresh writer. The larger tests are
// tables: a row's strings feed the builder and its expected lines are wrapped in the fixed frame
// of a process. One test also asks TriggersLoopingWithoutWait about the same snapshot and checks
// that its answer agrees with the generated text. Lines ends every expected line with a newline,
// so a missing or extra blank line fails.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// The facts passed with a signal pick the notation of its values in these tests: kPinSignal gives
// '1', kRegister 16#3F#, kField8 a bit string such as B"10100101", and kUnknown leaves the text
// bare.
const CAdvancedSignal kPinSignal{CSignalType{7, 1}, false};
const CAdvancedSignal kRegister{CSignalType{120, 8}, false};
const CAdvancedSignal kField8{CSignalType{101, 8}, false};
const CAdvancedSignal kUnknown{};

// A snapshot under construction; the texts live as long as the builder.
struct CBuilder {
    // A deque, because appending to it never moves the strings already stored. In a vector, growth
    // would move them, and views of short texts would dangle. Copying a builder is no good either:
    // the copied views would still point into the first builder's texts.
    std::deque<std::string> texts;
    CAdvancedSnapshot s;

    // Returns a view of the stored string, not of the argument, which is gone once the call ends.
    // Texts that go into the snapshot pass through here.
    std::string_view Keep(std::string text) { return texts.emplace_back(std::move(text)); }
    // Adds one column: name and facts are pushed together, so the same index finds both. Add the
    // signals before the first trigger, since Trigger reads their count to size its row of values.
    CBuilder& Signal(const std::string& name, CAdvancedSignal facts) {
        s.signalNames.push_back(Keep(name));
        s.signalFacts.push_back(facts);
        return *this;
    }
    // Adds a trigger row together with one value for each signal known so far.
    CBuilder& Trigger(bool enabled, const std::string& condition, const std::string& type, const std::string& delay,
                      const std::string& unit, const std::vector<std::string>& values = {}) {
        s.triggers.push_back({enabled, Keep(condition), Keep(type), Keep(delay), Keep(unit)});
        // Values of all triggers lie in one flat list, row after row, so each trigger must add
        // exactly one entry per signal. With two signals, the second trigger owns entries 2 and 3.
        // Values not given become empty texts; values beyond the last signal are dropped.
        for (size_t c = 0; c < s.signalNames.size(); ++c) s.values.push_back(Keep(c < values.size() ? values[c] : ""));
        return *this;
    }
    // The facts describe the tested signal; the default suits conditions of type Any, which test
    // none.
    CBuilder& Condition(const std::string& name, const std::string& type, const std::string& signal,
                        const std::string& comparison, const std::string& value, const std::string& wait,
                        const std::string& unit, const std::string& comment, CAdvancedSignal facts = {}) {
        s.conditions.push_back({Keep(name), Keep(type), Keep(signal), Keep(comparison), Keep(value), Keep(wait),
                                Keep(unit), Keep(comment), facts});
        return *this;
    }
    // Uses a new writer each time, so a repeated call returns only its own text. Each level
    // indents by four spaces: level 1 puts the label at column 4 and the body at column 8.
    std::string Generate(int level = 1) {
        CStringWriter out;
        GenerateAdvancedKdx(s, out, level);
        return out.Take();
    }
};

// Fixes the order inside a process: test, wait, report, assignments, then the ending. Both
// triggers share COND1, so its lines appear twice, the second time under COND1_2.
TEST(AdvancedKdx, APinConditionDrivesAPinAndARegisterAndReArms) {
    CBuilder b;
    b.Signal("P1", kPinSignal).Signal("R1", kRegister);
    b.Trigger(true, "COND1", "Cont", "100", "cyc", {"1", "3F"});
    // The empty value for R1 produces no assignment, and type 1x ends in a bare wait instead of a
    // timed one.
    b.Trigger(true, "COND1", "1x", "", "", {"0", ""});
    b.Condition("COND1", "Pin", "P0", "=", "1", "5", "ms", "go", kPinSignal);
    EXPECT_EQ(b.Generate(1), Lines({
                                 "    // go",
                                 "    COND1: process is",
                                 "    begin",
                                 "        wait until P0 == '1';",
                                 "        wait for 5 ms;",
                                 "        report \"go\";",
                                 "        P1 <= '1';",
                                 "        R1 <= 16#3F#;",
                                 "        wait for 100 ic;",
                                 "    end process COND1;",
                                 "",
                                 "    // go",
                                 "    COND1_2: process is",
                                 "    begin",
                                 "        wait until P0 == '1';",
                                 "        wait for 5 ms;",
                                 "        report \"go\";",
                                 "        P1 <= '0';",
                                 "        wait;",
                                 "    end process COND1_2;",
                                 "",
                             }));
}

TEST(AdvancedKdx, LabelsCountEnabledTriggersOnlyAndStartAgainEachGeneration) {
    CBuilder b;
    b.Trigger(true, "COND2", "1x", "", "");
    b.Trigger(false, "COND2", "1x", "", "");  // uses no label
    b.Trigger(true, "COND2", "1x", "", "");
    b.Trigger(true, "", "1x", "", "");  // no condition: no process
    b.Trigger(true, "COND2", "1x", "", "");
    b.Condition("COND2", "Any", "", "", "", "", "", "");
    const std::string expected = Lines({"COND2: process is", "begin", "    wait;", "end process COND2;", "",
                                        "COND2_2: process is", "begin", "    wait;", "end process COND2_2;", "",
                                        "COND2_3: process is", "begin", "    wait;", "end process COND2_3;", ""});
    EXPECT_EQ(b.Generate(0), expected);
    // Had the label counters survived the first call, this text would begin with COND2_4.
    EXPECT_EQ(b.Generate(0), expected);
}

// The values are worked out before they are written: 0:01:30 becomes 0 * 3600 + 1 * 60 + 30 = 90
// sec, 101 is padded on the left to the eight bits 00000101, and hex A5 turns into 10100101.
TEST(AdvancedKdx, TheConditionLinesByTypeWaitAndComment) {
    struct Case {
        const char* name;
        std::string type, signal, comparison, value, wait, unit, comment;
        CAdvancedSignal facts;
        std::vector<std::string> lines;  // between "begin" and the trigger's end
    } cases[] = {
        {"Any with a wait: only the wait", "Any", "", "", "", "10", "ms", "", {}, {"wait for 10 ms;"}},
        {"Any without a wait: nothing", "Any", "", "", "", "", "", "", {}, {}},
        {"a wait of nothing", "Any", "", "", "", "0", "cyc", "", {}, {}},
        {"a wait without unit", "Any", "", "", "", "5", "", "", {}, {}},
        {"cycles are ic", "Any", "", "", "", "250", "cyc", "", {}, {"wait for 250 ic;"}},
        {"h:m:s in seconds", "Any", "", "", "", "0:01:30", "h:m:s", "", {}, {"wait for 90 sec;"}},
        {"a loaded wait is read as a number", "Any", "", "", "", "007", "us", "", {}, {"wait for 7 us;"}},
        {"an empty type tests nothing", "", "RB0", "=", "1", "", "", "", kPinSignal, {}},
        {"an emptied signal tests nothing", "SFR", "", "=", "0", "", "", "", kRegister, {}},
        {"other comparisons stay", "SFR", "TMR0", ">=", "80", "", "", "", kRegister, {"wait until TMR0 >= 16#80#;"}},
        {"a bit string",
         "Bit",
         "PORTB.RB",
         "!=",
         "101",
         "",
         "",
         "",
         kField8,
         {"wait until PORTB.RB != B\"00000101\";"}},
        {"a whole port register is tested as its field",
         "SFR",
         "PORTB",
         "=",
         "A5",
         "",
         "",
         "",
         kField8,
         {"wait until PORTB.RB == B\"10100101\";"}},
        {"a program symbol is written bare",
         "SFR",
         "PC",
         "=",
         "main",
         "",
         "",
         "",
         kUnknown,
         {"wait until PC == main;"}},
        {"a register named like a code symbol is still a register",
         "SFR",
         "main",
         "=",
         "3F",
         "",
         "",
         "",
         CAdvancedSignal{CSignalType{120, 8}, true},
         {"wait until main == 16#3F#;"}},
        {"quotes are doubled in the report only",
         "Any",
         "",
         "",
         "",
         "",
         "",
         "say \"hi\"",
         {},
         {"report \"say \"\"hi\"\"\";"}},
        {"line breaks leave the report", "Any", "", "", "", "", "", "a\r\nb", {}, {"report \"ab\";"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilder b;
        // No signals and type 1x, so whatever stands between "begin" and the final wait comes from
        // the condition alone.
        b.Trigger(true, "C", "1x", "", "");
        b.Condition("C", c.type, c.signal, c.comparison, c.value, c.wait, c.unit, c.comment, c.facts);
        std::vector<std::string> lines;
        // The comment goes above the label as typed, with its quotes single; only the report line
        // doubles them.
        if (!c.comment.empty()) lines.push_back("// " + c.comment);
        lines.insert(lines.end(), {"C: process is", "begin"});
        for (const auto& l : c.lines) lines.push_back("    " + l);
        lines.insert(lines.end(), {"    wait;", "end process C;", ""});
        EXPECT_EQ(b.Generate(0), Lines(lines));
    }
}

// An X means unchanged, in either case and with blanks around it; a value of blanks counts as
// empty. Neither yields a line.
TEST(AdvancedKdx, AssignmentsSkipEmptyAndUnchangedValues) {
    CBuilder b;
    b.Signal("RB0", kPinSignal).Signal("TMR0", kRegister).Signal("PORTC", kField8).Signal("NOSUCH", kUnknown);
    // Only the last two columns write: PORTC goes out through its field PORTC.RC as bits, and
    // NOSUCH, whose type is unknown, gets the bare 7.
    b.Trigger(true, "C", "1x", "", "", {" X ", "", "A5", "7"});
    // Nothing is left to assign, yet the process is still written, holding only its wait.
    b.Trigger(true, "C", "1x", "", "", {"x", "  ", "X", ""});
    b.Condition("C", "Any", "", "", "", "", "", "");
    EXPECT_EQ(b.Generate(0),
              Lines({"C: process is", "begin", "    PORTC.RC <= B\"10100101\";", "    NOSUCH <= 7;", "    wait;",
                     "end process C;", "", "C_2: process is", "begin", "    wait;", "end process C_2;", ""}));
}

// With two parts, h:m:s reads as minutes and seconds: 1:30 is 1 * 60 + 30 = 90 sec. The condition
// is Any without a wait, so the ending is the only line the body can have.
TEST(AdvancedKdx, TheEndOfATriggerByTypeAndReArmDelay) {
    struct Case {
        const char* name;
        std::string type, delay, unit;
        std::string last;  // the line before "end process"; empty: none
    } cases[] = {
        {"1x waits for good", "1x", "", "", "wait;"},
        {"an empty type ends as 1x", "", "", "", "wait;"},
        {"Cont re-arms", "Cont", "100", "cyc", "wait for 100 ic;"},
        {"Cont with a delay of 0 loops at once", "Cont", "0", "cyc", ""},
        {"Cont with no delay loops at once", "Cont", "", "", ""},
        {"a delay without unit counts cycles", "Cont", "12", "", "wait for 12 ic;"},
        {"a loaded delay is read as a number", "Cont", "007", "us", "wait for 7 us;"},
        {"h:m:s in seconds", "Cont", "1:30", "h:m:s", "wait for 90 sec;"},
        {"the unit is lower-cased", "Cont", "3", "MS", "wait for 3 ms;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilder b;
        b.Trigger(true, "C", c.type, c.delay, c.unit);
        b.Condition("C", "Any", "", "", "", "", "", "");
        std::vector<std::string> lines{"C: process is", "begin"};
        // An empty text here means that "end process" follows "begin" directly.
        if (!c.last.empty()) lines.push_back("    " + c.last);
        lines.insert(lines.end(), {"end process C;", ""});
        EXPECT_EQ(b.Generate(0), Lines(lines));
    }
}

TEST(AdvancedKdx, ATriggerWithoutItsConditionStillActsAndTheFirstConditionOfANameCounts) {
    CBuilder b;
    b.Signal("RB0", kPinSignal);
    // No condition row is named GONE, so its process has no comment, test or wait and starts with
    // the assignment.
    b.Trigger(true, "GONE", "1x", "", "", {"1"});
    b.Trigger(true, "TWICE", "1x", "", "", {"0"});
    b.Condition("TWICE", "Any", "", "", "", "1", "ms", "first");
    b.Condition("TWICE", "Any", "", "", "", "2", "ms", "second");
    EXPECT_EQ(b.Generate(0),
              Lines({"GONE: process is", "begin", "    RB0 <= '1';", "    wait;", "end process GONE;", "", "// first",
                     "TWICE: process is", "begin", "    wait for 1 ms;", "    report \"first\";", "    RB0 <= '0';",
                     "    wait;", "end process TWICE;", ""}));
}

// A process is found only when its test, its wait and its re-arm delay are all absent; any one of
// them is enough to clear it.
TEST(AdvancedKdx, ContinuousTriggersThatWaitForNothingAreFound) {
    struct Case {
        const char* name;
        bool enabled;
        std::string condition, type, delay, unit;
        std::string condType, signal, wait, waitUnit;
        bool loops;  // found: its process has no wait line at all
    } cases[] = {
        {"Any, no wait, no re-arm", true, "C", "Cont", "0", "cyc", "Any", "", "", "", true},
        {"an empty re-arm delay", true, "C", "Cont", "", "", "Any", "", "", "", true},
        {"a wait of 0", true, "C", "Cont", "0", "cyc", "Any", "", "0", "ms", true},
        {"a condition no row defines", true, "GONE", "Cont", "0", "cyc", "Any", "", "", "", true},
        {"a type without signal tests nothing", true, "C", "Cont", "0", "cyc", "Pin", "", "", "", true},
        {"a re-arm delay", true, "C", "Cont", "5", "cyc", "Any", "", "", "", false},
        {"a wait after the condition", true, "C", "Cont", "0", "cyc", "Any", "", "2", "us", false},
        {"a signal test", true, "C", "Cont", "0", "cyc", "Pin", "RB0", "", "", false},
        {"1x runs once", true, "C", "1x", "", "", "Any", "", "", "", false},
        {"disabled", false, "C", "Cont", "0", "cyc", "Any", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBuilder b;
        b.Trigger(true, "OTHER", "Cont", "9", "cyc");  // waits: never found
        // The trigger under test is the second row, so its zero-based index, 1, is the one
        // expected when it loops.
        b.Trigger(c.enabled, c.condition, c.type, c.delay, c.unit);
        b.Condition("C", c.condType, c.signal, "=", "1", c.wait, c.waitUnit, "", kPinSignal);
        b.Condition("OTHER", "Any", "", "", "", "", "", "");
        EXPECT_EQ(TriggersLoopingWithoutWait(b.s), c.loops ? std::vector<size_t>{1} : std::vector<size_t>{});
        // The same as the process text says, when there is a process.
        if (c.enabled && c.type == "Cont") {
            const std::string text = b.Generate(0);
            // Cuts off the process of OTHER, whose own wait would hide a missing one. A disabled
            // trigger has no label to find, and substr would throw on the failed search; hence the
            // condition around this block.
            const std::string second = text.substr(text.find(c.condition + ": process is"));
            // The search text matches "wait until", "wait for" and a bare wait alike, since at
            // level 0 the body is indented by four spaces.
            EXPECT_EQ(second.find("    wait") == std::string::npos, c.loops) << second;
        }
    }
}

// Processes come from triggers; a condition that no trigger names leaves no trace, not even its
// comment or a blank line.
TEST(AdvancedKdx, NoTriggersNoText) {
    CBuilder b;
    b.Condition("COND1", "Any", "", "", "", "", "", "");
    EXPECT_EQ(b.Generate(), "");
}

}  // namespace
}  // namespace pulsebook
