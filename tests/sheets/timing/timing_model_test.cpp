// The timing model from plain snapshots: the timetable's values and times
// (in cycles and in real-time units), its repeat in each of its forms, the
// clocks it can and cannot model, signals several processes drive, and the
// limits it refuses to pass.
#include <gtest/gtest.h>

#include "sheets/timing/timing_model.h"

namespace pulsebook {
namespace {

// A signal's changes as "cycle:bits cycle:bits ...".
std::string Changes(const CTimingSignal& s) {
    std::string out;
    // The separator goes in front of each change but the first, so a signal without changes gives
    // an empty string and the expected texts need no trailing blank.
    for (const CTimingChange& c : s.changes) out += (out.empty() ? "" : " ") + std::to_string(c.cycle) + ":" + c.bits;
    return out;
}

// The pointer aims into the model's own signal list, so the model has to outlive it. A name that
// was left out of the model gives null.
const CTimingSignal* Find(const CTimingModel& m, const std::string& name) {
    for (const CTimingSignal& s : m.signals)
        if (s.name == name) return &s;
    return nullptr;
}

// A signal that is not in the model gives a readable text instead of a null dereference. It also
// keeps "no such signal" apart from "a signal that does not change", which is the empty string.
std::string ChangesOf(const CTimingModel& m, const std::string& name) {
    const CTimingSignal* s = Find(m, name);
    return s ? Changes(*s) : "(no signal " + name + ")";
}

// Looks for a part of a note, so a test can fix the words that matter to it without repeating the
// whole sentence.
bool HasNote(const CTimingModel& m, const std::string& part) {
    for (const std::string& n : m.notes)
        if (n.find(part) != std::string::npos) return true;
    return false;
}

// A one-bit pin; the false says that the name is not a whole port.
CPinRegSignal Pin(std::string_view name) { return {name, false, CSignalType{kSignalPin, 1}}; }

// A timetable of the pins RB0 and RB1 in cycles.
struct CTwoPins {
    CPinRegTable table;
    std::vector<CPinRegSignal> facts{Pin("RB0"), Pin("RB1")};
    CTwoPins() {
        table.unit = "cyc";
        table.signals = {"RB0", "RB1"};
        // The first cell is the time and the others follow the order of table.signals. An X leaves
        // its pin unwritten, so RB1 has no value before cycle 20. One pass gives RB0 0:0 10:1 30:0
        // and RB1 20:1 30:0.
        table.AddRow({"0", "0", "X"});
        table.AddRow({"10", "1", "X"});
        table.AddRow({"20", "X", "1"});
        table.AddRow({"30", "0", "0"});
    }
    // Reads the table as it stands at the call, so a test sets the repeat fields first and may
    // build again with another window. The clock snapshot is empty, which leaves the timetable as
    // the only driver.
    CTimingModel Build(std::optional<uint64_t> cycles, size_t maxChanges = kMaxTimingChanges) {
        CTimingOptions options;
        options.cycles = cycles;
        options.maxChanges = maxChanges;
        return BuildTimingModel(table, facts, {}, options);
    }
};

TEST(TimingModel, TimetableValuesAsTheProcessDrivesThem) {
    CPinRegTable table;
    table.unit = "cyc";
    table.signals = {"RB0", "PORTC", "ADRESH", "ADCON0.CHS", "STATUS.Z", "NOPE"};
    // Out of time order, a row without a time, two rows of one time (the
    // later row wins), "x", blanks and values no notation allows.
    table.AddRow({"300", "1", "X", "", "111", "0", "1"});
    table.AddRow({"100", "1", "A5", "3F", "101", "1", ""});
    // An unreadable digit becomes as many x bits as it would have filled: "zz" in the hex field
    // ADRESH gives xxxxxxxx, while "2" in the three-bit CHS gives one x, padded on the left to
    // 00x. The "x" for RB0 and the blank for STATUS.Z write nothing.
    table.AddRow({"200", "x", "5a", "zz", "2", " ", ""});
    // Without a time the row is skipped as a whole: its FF must not turn up among the changes of
    // PORTC.
    table.AddRow({"", "0", "FF", "", "", "", ""});
    // The time is read without its surrounding blanks, so this row falls in cycle 100 and its 0
    // replaces the 1 given above. The cells it lacks write nothing, and the other signals keep
    // their values from the earlier row of that time.
    table.AddRow({" 100 ", "0"});
    const std::vector<CPinRegSignal> facts = {
        Pin("RB0"),
        {"PORTC", true, CSignalType{kSignalBitString, 8}},  // a whole port: its field takes the value as bits
        {"ADRESH", false, CSignalType{120, 8}},
        {"ADCON0.CHS", false, CSignalType{kSignalBitString, 3}},
        {"STATUS.Z", false, CSignalType{kSignalBit, 1}},
        {"NOPE", false, std::nullopt},
    };
    const CTimingModel m = BuildTimingModel(table, facts, {}, {});
    ASSERT_EQ(m.error, "");
    struct Expected {
        const char* name;
        unsigned width;
        bool vector;
        const char* changes;
    } expected[] = {
        {"RB0", 1, false, "100:0 300:1"},
        {"PORTC", 8, true, "100:10100101 200:01011010"},
        {"ADRESH", 8, true, "100:00111111 200:xxxxxxxx"},
        {"ADCON0.CHS", 3, true, "100:101 200:00x 300:111"},
        {"STATUS.Z", 1, false, "100:1 300:0"},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists with the same i.
    // The order is that of the table's columns, with NOPE dropped.
    ASSERT_EQ(m.signals.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const CTimingSignal& s = m.signals[i];
        EXPECT_EQ(s.name, expected[i].name);
        EXPECT_EQ(s.width, expected[i].width) << s.name;
        EXPECT_EQ(s.vector, expected[i].vector) << s.name;
        EXPECT_EQ(Changes(s), expected[i].changes) << s.name;
        EXPECT_EQ(s.drivers, std::vector<std::string>{kTimetableDriver}) << s.name;
    }
    // The whole list is compared, so this also shows that unreadable values, the skipped row and
    // the doubled time raise no note.
    EXPECT_EQ(m.notes, std::vector<std::string>{"NOPE is left out: the device does not know it."});
    EXPECT_FALSE(m.endless);
    EXPECT_EQ(m.cycles, 301u);  // up to the last change
}

// The process waits from row to row; the simulator turns each wait into the
// nearest whole number of cycles (halves up), and the rows' cycles add up.
TEST(TimingModel, EachWaitOfARealTimeBecomesTheNearestWholeNumberOfCycles) {
    struct Case {
        const char* unit;
        std::vector<const char*> times;
        std::optional<uint64_t> cyclePs;
        const char* changes;  // RB0 toggles 1, 0, 1, ... at the times
        const char* error;
    } cases[] = {
        {"cyc", {"5", "7"}, std::nullopt, "5:1 7:0", ""},
        {"us", {"1", "3"}, 250'000, "4:1 12:0", ""},
        {"ns", {"100", "250"}, 83'333, "1:1 3:0", ""},             // 1.2 and 1.8 cycles
        {"ns", {"100", "200", "300"}, 62'500, "2:1 4:0 6:1", ""},  // 1.6 each: 300 ns is cycle 6, not 5
        {"ns", {"125", "250"}, 250'000, "1:1 2:0", ""},            // half a cycle goes up
        {"ms", {"2"}, 1'000'000'000'000, "0:1", ""},               // a cycle of one second
        {"h:m:s", {"1:30", "2:00"}, 1'000'000'000, "90000:1 120000:0", ""},
        {"ms", {"1"}, std::nullopt, "", "times are in ms and the device gives no instruction-cycle time"},
        {"weeks", {"1"}, 1'000, "", "the Pin / Register Actions time unit \"weeks\" is not known"},
        {"ms", {}, std::nullopt, "", ""},  // nothing to convert
    };
    for (const auto& c : cases) {
        CPinRegTable table;
        table.unit = c.unit;
        table.signals = {"RB0"};
        const char* level = "1";
        for (const char* t : c.times) {
            table.AddRow({t, level});
            level = *level == '1' ? "0" : "1";
        }
        CTimingOptions options;
        options.cyclePs = c.cyclePs;
        const CTimingModel m = BuildTimingModel(table, {Pin("RB0")}, {}, options);
        EXPECT_NE(m.error.find(c.error), std::string::npos) << c.unit << ": " << m.error;
        if (*c.error) {
            EXPECT_TRUE(m.signals.empty()) << c.unit;
            continue;
        }
        EXPECT_EQ(m.error, "") << c.unit;
        EXPECT_EQ(ChangesOf(m, "RB0"), c.changes) << c.unit;
    }
}

TEST(TimingModel, RepeatFromARestartRowEveryPeriodToTheWindow) {
    CTwoPins t;
    t.table.repeat = true;
    t.table.restart = "10";
    t.table.delay = "5";  // from the row at 10 to the row at 30, then 5 more: every 25
    // The row at 0 lies before the restart and runs once. The row at 10 comes again at 35, 60 and
    // 85, and the row at 30 at 55 and 80; its next turn, 105, is outside the window.
    const CTimingModel m = t.Build(100);
    EXPECT_EQ(ChangesOf(m, "RB0"), "0:0 10:1 30:0 35:1 55:0 60:1 80:0 85:1");
    EXPECT_EQ(ChangesOf(m, "RB1"), "20:1 30:0 45:1 55:0 70:1 80:0 95:1");
    EXPECT_TRUE(m.endless);
    EXPECT_EQ(m.cycles, 100u);
    EXPECT_TRUE(m.notes.empty());

    // Without a window, a repeat shows the default one.
    EXPECT_EQ(t.Build(std::nullopt).cycles, kDefaultTimingCycles);
}

TEST(TimingModel, RepeatFromTheFirstRowWithoutDelay) {
    CTwoPins t;
    t.table.repeat = true;
    t.table.restart = "0";
    t.table.delay = "0";  // the row at 0 comes again in the cycle of the row at 30
    // The period is 30 cycles. In cycle 30 the last row and the repeated first row both write 0 to
    // RB0, which shows as one change; the next rise after 60 would be at 70, past the window.
    const CTimingModel m = t.Build(65);
    EXPECT_EQ(ChangesOf(m, "RB0"), "0:0 10:1 30:0 40:1 60:0");
    EXPECT_EQ(ChangesOf(m, "RB1"), "20:1 30:0 50:1 60:0");
}

TEST(TimingModel, ARepeatWhoseRestartIsNoRowTimeStartsAgainFromTheTop) {
    CTwoPins t;
    t.table.repeat = true;
    t.table.restart = "15";
    t.table.delay = "10";
    // The whole table is replayed: 30 cycles to the last row plus the delay of 10 make the period
    // of 40. The row at 0 returns in cycle 40 but changes nothing, as RB0 is already 0.
    const CTimingModel m = t.Build(80);
    EXPECT_EQ(ChangesOf(m, "RB0"), "0:0 10:1 30:0 50:1 70:0");
    EXPECT_EQ(ChangesOf(m, "RB1"), "20:1 30:0 60:1 70:0");
    EXPECT_TRUE(HasNote(m, "The restart time 15 is no time of the timetable")) << m.notes.size();
    EXPECT_TRUE(HasNote(m, "start again from the top every 40 ic."));
}

TEST(TimingModel, RepeatsThatTakeNoTimeOrChangeNothing) {
    {
        // The loop line and the end of the loop in one instant: shown once.
        CPinRegTable table;
        table.unit = "cyc";
        table.signals = {"RB0"};
        table.AddRow({"5", "1"});
        table.repeat = true;
        table.restart = "5";
        table.delay = "0";
        // The restart row is also the last row and the delay is zero, so the period is zero.
        // Unrolling such a loop would stay in cycle 5 for good; the model shows one pass, is not
        // endless and ends one cycle after its only change.
        const CTimingModel m = BuildTimingModel(table, {Pin("RB0")}, {}, {});
        EXPECT_EQ(m.error, "");
        EXPECT_EQ(ChangesOf(m, "RB0"), "5:1");
        EXPECT_FALSE(m.endless);
        EXPECT_EQ(m.cycles, 6u);
        EXPECT_TRUE(HasNote(m, "The timetable's repeat takes no time"));
    }
    {
        // Every cycle the same value again, in a window far beyond the change limit.
        CPinRegTable table;
        table.unit = "cyc";
        table.signals = {"RB0"};
        table.AddRow({"0", "1"});
        table.repeat = true;
        table.restart = "0";
        table.delay = "1";
        CTimingOptions options;
        options.cycles = 1'000'000'000'000'000;
        options.maxChanges = 10;
        // Only real changes of value count against maxChanges, so ten are plenty here. The work
        // must not grow with the window either: stepping through 10^15 repeats would not finish in
        // any useful time.
        const CTimingModel m = BuildTimingModel(table, {Pin("RB0")}, {}, options);
        EXPECT_EQ(m.error, "");
        EXPECT_EQ(ChangesOf(m, "RB0"), "0:1");
        EXPECT_EQ(m.cycles, 1'000'000'000'000'000u);
    }
    {
        // A loop that writes 0 and then, in the same cycle, 1 again: the pin stays 1.
        CPinRegTable table;
        table.unit = "cyc";
        table.signals = {"RB0"};
        table.AddRow({"0", "1"});
        table.AddRow({"10", "0"});
        table.repeat = true;
        table.restart = "0";
        table.delay = "0";
        CTimingOptions options;
        options.cycles = 100;
        // The row at 0 returns in cycle 10, right after the row that writes 0. Only the last value
        // of a cycle is kept, so the brief 0 leaves no change behind.
        EXPECT_EQ(ChangesOf(BuildTimingModel(table, {Pin("RB0")}, {}, options), "RB0"), "0:1");
    }
}

// The low count comes before the high count, whatever the initial level is.
CClockRow Clock(std::string_view label, std::string_view pin, std::string_view initial, std::string_view low,
                std::string_view high, std::string_view begin, std::string_view end) {
    CClockRow row;
    row.label = label;
    row.pin = pin;
    row.initial = initial;
    row.lowCycles = low;
    row.highCycles = high;
    row.begin = begin;
    row.end = end;
    return row;
}

TEST(TimingModel, ClocksWithAbsoluteBeginsAndEnds) {
    CClockSnapshot clocks;
    clocks.rows = {
        Clock("", "RB3", "High", "4", "2", "10 cyc", "17 cyc"),    // the last half period is cut short at the end
        Clock("late", "RB4", "Low", "1", "1", "20 cyc", "5 cyc"),  // ends before it begins
        Clock("", "RB5", "Low", "0", "3", "At Start", "20 cyc"),   // no cycles low: high from the start
        Clock("", "RB6", "High", "0", "3", "At Start", "9 cyc"),   // no cycles low: high until the end
        Clock("", "RB7", "High", "0", "0", "At Start", "0 cyc"),   // no period, but over at once
        Clock("", "RC4", "", "1", "1", "", ""),                    // incomplete: no process
    };
    const CTimingModel m = BuildTimingModel({}, {}, clocks, {});
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(ChangesOf(m, "RB3"), "10:1 12:0 16:1 17:0");
    EXPECT_EQ(ChangesOf(m, "RB4"), "20:1");
    EXPECT_EQ(ChangesOf(m, "RB5"), "0:1");
    EXPECT_EQ(ChangesOf(m, "RB6"), "0:1 9:0");
    EXPECT_EQ(ChangesOf(m, "RB7"), "0:0");
    EXPECT_EQ(Find(m, "RC4"), nullptr);
    EXPECT_EQ(Find(m, "RB3")->drivers, std::vector<std::string>{"clock in row 1"});
    EXPECT_EQ(Find(m, "RB4")->drivers, std::vector<std::string>{"clock late"});
    EXPECT_FALSE(m.endless);
    EXPECT_EQ(m.cycles, 21u);
    EXPECT_TRUE(m.notes.empty());
}

TEST(TimingModel, AFreeRunningClockFillsTheWindow) {
    CClockSnapshot clocks;
    clocks.rows = {Clock("hb", "RB2", "Low", "2", "3", "At Start", "Never")};
    CTimingOptions options;
    options.cycles = 12;
    // The window excludes its last cycle number: the next rise would come at 12 and is not shown.
    EXPECT_EQ(ChangesOf(BuildTimingModel({}, {}, clocks, options), "RB2"), "0:0 2:1 5:0 7:1 10:0");

    const CTimingModel m = BuildTimingModel({}, {}, clocks, {});
    EXPECT_TRUE(m.endless);
    EXPECT_EQ(m.cycles, kDefaultTimingCycles);
    const CTimingSignal& s = *Find(m, "RB2");
    ASSERT_EQ(s.changes.size(), 400u);  // two changes every 5 cycles
    // The last period in the window starts with the fall at 995 and rises 2 cycles later.
    EXPECT_EQ(s.changes.back(), (CTimingChange{997, "1"}));

    options.cycles = 1000;
    options.maxChanges = 100;
    // The same 400 changes now exceed the limit, and the model is refused as a whole instead of
    // being cut off at 100.
    const CTimingModel refused = BuildTimingModel({}, {}, clocks, options);
    EXPECT_EQ(refused.error, "more than 100 value changes in the first 1000 cycles: ask for fewer cycles");
    EXPECT_TRUE(refused.signals.empty());
}

// With periods to show, the window a free-running stimulus gets is long
// enough for that many periods of its slowest process, measured from where
// it starts going round; never shorter than the default window.
TEST(TimingModel, PeriodsShownStretchTheWindowToTheSlowestProcess) {
    struct Case {
        const char* what;
        std::vector<CClockRow> clocks;
        bool repeat;
        uint64_t cycles;
        size_t changesOfFirst;
    } cases[] = {
        // 1 kHz at 16 MHz: 8000 cycles low, 8000 high.
        {"a 1 kHz clock", {Clock("", "RB2", "Low", "8000", "8000", "At Start", "Never")}, false, 64000, 8},
        {"a late start", {Clock("", "RB2", "Low", "50", "50", "5000 cyc", "Never")}, false, 5400, 8},
        {"fast clocks keep the default",
         {Clock("", "RB2", "Low", "2", "3", "At Start", "Never"), Clock("", "RB3", "Low", "1", "1", "At Start", "")},
         false,
         kDefaultTimingCycles,
         400},
        // The slowest decides; a clock with an end does not run on.
        {"the slowest of two",
         {Clock("", "RB2", "Low", "1", "1", "At Start", "Never"),
          Clock("", "RB3", "Low", "500", "500", "At Start", "Never"),
          Clock("", "RB4", "Low", "90000", "90000", "At Start", "200 cyc")},
         false,
         4000,
         4000},
        // The timetable's loop: rows 10..30 again every 25 cycles, from the row at 10.
        {"a repeat", {}, true, kDefaultTimingCycles, 80},
    };
    for (const Case& c : cases) {
        CTwoPins t;
        t.table.repeat = c.repeat;
        t.table.restart = "10";
        t.table.delay = "5";
        if (!c.repeat) t.table = {};
        CClockSnapshot clocks;
        clocks.rows = c.clocks;
        CTimingOptions options;
        options.periodsShown = 4;
        const CTimingModel m =
            BuildTimingModel(t.table, c.repeat ? t.facts : std::vector<CPinRegSignal>{}, clocks, options);
        ASSERT_EQ(m.error, "") << c.what;
        EXPECT_TRUE(m.endless) << c.what;
        EXPECT_EQ(m.cycles, c.cycles) << c.what;
        ASSERT_FALSE(m.signals.empty()) << c.what;
        EXPECT_EQ(m.signals.front().changes.size(), c.changesOfFirst) << c.what;
    }
    // A window asked for wins over the periods.
    CClockSnapshot clocks;
    clocks.rows = {Clock("", "RB2", "Low", "8000", "8000", "At Start", "Never")};
    CTimingOptions options;
    options.periodsShown = 4;
    options.cycles = 20000;
    const CTimingModel m = BuildTimingModel({}, {}, clocks, options);
    EXPECT_EQ(m.cycles, 20000u);
    EXPECT_EQ(ChangesOf(m, "RB2"), "0:0 8000:1 16000:0");
}

TEST(TimingModel, ALengthIsCyclesOrATimeOnTheDevicesCycle) {
    constexpr uint64_t kCycle16MHz = 62'500;  // ps
    struct Case {
        const char* text;
        std::optional<uint64_t> cyclePs;
        std::optional<uint64_t> cycles;
        const char* error;
    } cases[] = {
        {"64000", kCycle16MHz, 64000, ""},
        {" 64000 cyc ", std::nullopt, 64000, ""},
        {"4 ms", kCycle16MHz, 64000, ""},
        {"4ms", kCycle16MHz, 64000, ""},
        {"2.5 us", kCycle16MHz, 40, ""},
        {"1 s", 1'000'000, 1'000'000, ""},
        {"100 ns", kCycle16MHz, 2, ""},  // 1.6 cycles: the nearest whole number
        {"31 ns", kCycle16MHz, std::nullopt, "\"31 ns\" is no cycle long"},
        {"0", kCycle16MHz, std::nullopt, "\"0\" is no cycle long"},
        {"1.5", kCycle16MHz, std::nullopt, "\"1.5\" is no whole number of cycles"},
        {"4 ms", std::nullopt, std::nullopt,
         "\"4 ms\" is a time, and the device gives no instruction-cycle time: give cycles"},
        {"4 hours", kCycle16MHz, std::nullopt, "\"4 hours\" is neither a number of cycles nor a time (64000, 4 ms)"},
        {"", kCycle16MHz, std::nullopt, "\"\" is neither a number of cycles nor a time (64000, 4 ms)"},
        {"99999999999999999999", std::nullopt, std::nullopt,
         "\"99999999999999999999\" is more cycles than a run can count"},
    };
    for (const Case& c : cases) {
        std::string error = "stale";
        EXPECT_EQ(TimingLengthCycles(c.text, c.cyclePs, error), c.cycles) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(TimingModel, ClocksThatDependOnTheProgramOrCannotRunAreLeftOutWithANote) {
    CClockSnapshot clocks;
    clocks.rows = {
        Clock("pc", "RB7", "Low", "1", "1", "PC = main", "Never"),
        Clock("", "RC0", "Low", "1", "1", "At Start", "RB1 is High"),
        Clock("", "RC1", "Low", "1", "1", "5 cyc+", "Never"),
        Clock("", "RC2", "Low", "1", "1", "5 cyc", "50 cyc+"),
        Clock("", "RC3", "Low", "one", "1", "At Start", "Never"),
        Clock("", "RC5", "Low", "0", "0", "At Start", "Never"),
        Clock("", "RC6", "Low", "1", "1", "At Start", "PC = 1F4"),
    };
    // Each row fails for its own reason, yet none of them is an error: the model is still built,
    // only without signals. Zero cycles low and high are refused here because the clock never
    // ends; one that ends in cycle 0 is accepted.
    const CTimingModel m = BuildTimingModel({}, {}, clocks, {});
    EXPECT_EQ(m.error, "");
    EXPECT_TRUE(m.signals.empty());
    // Notes come in row order and name the clock by its label or, without one, by its row number.
    EXPECT_EQ(m.notes, (std::vector<std::string>{
                           "The clock pc on RB7 is left out: its Begin \"PC = main\" is not \"At Start\" or an "
                           "absolute cycle count.",
                           "The clock in row 2 on RC0 is left out: its End \"RB1 is High\" is not \"Never\" or an "
                           "absolute cycle count.",
                           "The clock in row 3 on RC1 is left out: its Begin \"5 cyc+\" is not \"At Start\" or an "
                           "absolute cycle count.",
                           "The clock in row 4 on RC2 is left out: its End \"50 cyc+\" is not \"Never\" or an "
                           "absolute cycle count.",
                           "The clock in row 5 on RC3 is left out: its Low Cycles \"one\" is not a number of cycles.",
                           "The clock in row 6 on RC5 is left out: its period is zero cycles, so the simulator would "
                           "not move on.",
                           "The clock in row 7 on RC6 is left out: its End \"PC = 1F4\" is not \"Never\" or an "
                           "absolute cycle count.",
                       }));
}

TEST(TimingModel, ASignalSeveralProcessesDriveTakesEveryWriteInTimeOrder) {
    CPinRegTable table;
    table.unit = "cyc";
    table.signals = {"RB2"};
    // The write at 3 repeats the table's own value, but the clock has changed the pin since.
    table.AddRow({"0", "1"});
    table.AddRow({"1", "0"});
    table.AddRow({"3", "0"});
    CClockSnapshot clocks;
    clocks.rows = {Clock("hb", "RB2", "Low", "2", "2", "At Start", "8 cyc")};
    const CTimingModel m = BuildTimingModel(table, {Pin("RB2")}, clocks, {});
    ASSERT_EQ(m.signals.size(), 1u);
    // In cycle 0 the clock, generated after the table, wins.
    EXPECT_EQ(Changes(m.signals[0]), "0:0 2:1 3:0 6:1");
    // Drivers are listed in the order in which they are generated, the same order that settles a
    // shared cycle.
    EXPECT_EQ(m.signals[0].drivers, (std::vector<std::string>{kTimetableDriver, "clock hb"}));
    EXPECT_EQ(m.notes, std::vector<std::string>{"RB2 is driven by more than one process (Pin / Register Actions, "
                                                "clock hb): in a cycle where several write, the one generated later "
                                                "wins."});
    // The clock's end at 8 leaves the pin at 1, where it already is, so the last change stays at
    // 6.
    EXPECT_EQ(m.cycles, 7u);
}

}  // namespace
}  // namespace pulsebook
