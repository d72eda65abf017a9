// The Pin / Register Actions process as the page generates it from what the
// user typed or loaded: order of rows, waits, reports, the assignments by
// signal kind, and the repeat loop. The generator's own rules on a snapshot:
// pinreg_kdx_test.cpp.
#include "tests/sheets/pinreg/pinreg_fixture.h"

namespace pulsebook {
namespace {

using test::CPinRegFixture;
using test::Lines;

// With no rows the process still has its frame, and the way it ends depends on the repeat box
// alone: a bare wait when the process runs once, the repeat delay when it repeats.
TEST(PinRegGenerate, EmptySheetRunsOnceAndDoesNothing) {
    CPinRegFixture f;
    EXPECT_FALSE(f.Page().HasData());
    // The argument of Generate is the indent level, four blanks for each, so level 1 fits a
    // process nested in a testbench. The empty last string stands for the blank line that follows
    // the process.
    EXPECT_EQ(f.Generate(1), Lines({"    process is", "    begin", "        wait;", "    end process;", ""}));
    // Repeat on with no rows: only the delay, no loop to close.
    f.Page().RepeatBox().Click();
    // Nobody typed a delay here, so 1 ic is what a fresh page holds. The click changes the same
    // page that was generated above, which is why the order of the two checks matters.
    EXPECT_EQ(f.Generate(0), Lines({"process is", "begin", "    wait for 1 ic;", "end process;", ""}));
}

TEST(PinRegGenerate, NothingBeforeThePageIsCreated) {
    CPinRegFixture f;
    // The fixture only lends its module. The page under test comes straight from the factory and
    // is never created, so it has no grid contents to read.
    const auto fresh = CreateStandardPage(PageId::PinReg, f.Module());
    ASSERT_NE(dynamic_cast<CPinRegActionsPage*>(fresh.get()), nullptr);
    CStringWriter out;
    // Generating has to report failure and leave the writer empty, so that a caller gets no
    // half-written process.
    EXPECT_FALSE(fresh->GenerateKDX(out, 1));
    EXPECT_EQ(out.Text(), "");
    EXPECT_FALSE(fresh->HasData());
}

// The table of the example: a pin and a register, rows at 100 and 250.
struct CExample : CPinRegFixture {
    // The signals must be picked before the rows are typed, because Fill addresses cells by column
    // index: 0 is the time, 1 is RA0 and 2 is TMR0. The row at 100 has no third text, so its TMR0
    // cell stays empty and that step assigns RA0 alone.
    CExample() {
        PickSignals({"RA0", "TMR0"});
        Fill({{"100", "1"}, {"250", "0", "3F"}});
    }
};

TEST(PinRegGenerate, ExampleRunsOnceWithoutRepeat) {
    CExample f;
    // Sheet times are absolute while waits are relative: the row at 250 follows the one at 100, so
    // the wait is 250 - 100 = 150, yet the report still names 250.
    EXPECT_EQ(f.Generate(1), Lines({
                                 "    process is",
                                 "    begin",
                                 "        wait for 100 ic;",
                                 "        report \"Stimulus actions after 100 ic\";",
                                 "        RA0 <= '1';",
                                 "        wait for 150 ic;",
                                 "        report \"Stimulus actions after 250 ic\";",
                                 "        RA0 <= '0';",
                                 "        TMR0 <= 16#3F#;",
                                 "        wait;",
                                 "    end process;",
                                 "",
                             }));
    EXPECT_TRUE(f.Page().HasData());
}

// The loop opens after the wait that leads to the restart row, so that wait is not repeated. With
// restart 250 and delay 50, each pass is the row at 250 followed by 50 ic. With restart 0 the
// initial 100 ic stays outside, and a pass lasts 150 + 7 = 157 ic. No bare wait follows, since the
// loop has no exit.
TEST(PinRegGenerate, RepeatLoopsFromTheRestartTime) {
    struct Case {
        const char* name;
        std::string delay, restart;
        std::vector<std::string> lines;
    } cases[] = {
        {"restart at the second row",
         "50",
         "250",
         {"process is", "begin", "    wait for 100 ic;", "    report \"Stimulus actions after 100 ic\";",
          "    RA0 <= '1';", "    wait for 150 ic;", "    loop;", "    report \"Stimulus actions after 250 ic\";",
          "    RA0 <= '0';", "    TMR0 <= 16#3F#;", "    wait for 50 ic;", "    end loop;", "end process;", ""}},
        {"restart at 0: the loop starts after the first wait",
         "7",
         "0",
         {"process is", "begin", "    wait for 100 ic;", "    loop;", "    report \"Stimulus actions after 100 ic\";",
          "    RA0 <= '1';", "    wait for 150 ic;", "    report \"Stimulus actions after 250 ic\";", "    RA0 <= '0';",
          "    TMR0 <= 16#3F#;", "    wait for 7 ic;", "    end loop;", "end process;", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own fixture because the repeat settings stay on the page. The
        // constructor has already typed the rows, which SetRepeat relies on: it looks the restart
        // time up by exact text in a list that offers the rows' times.
        CExample f;
        f.SetRepeat(c.delay, c.restart);
        EXPECT_EQ(f.Generate(0), Lines(c.lines));
    }
}

TEST(PinRegGenerate, RowsGoInTimeOrderAndEqualTimesKeepTheirSheetOrder) {
    CPinRegFixture f;
    f.PickSignals({"RA0", "RA1"});
    f.Fill({{"300", "1"}, {"100", "0"}, {"200", "", "1"}, {"100", "", "0"}});
    // Sorting gives 100, 100, 200, 300, with the RA0 row ahead of the RA1 row at 100 as on the
    // sheet. Rows with equal times are not merged: the second keeps its own report and gets a wait
    // of 100 - 100 = 0.
    EXPECT_EQ(f.Generate(0), Lines({
                                 "process is",
                                 "begin",
                                 "    wait for 100 ic;",
                                 "    report \"Stimulus actions after 100 ic\";",
                                 "    RA0 <= '0';",
                                 "    wait for 0 ic;",
                                 "    report \"Stimulus actions after 100 ic\";",
                                 "    RA1 <= '0';",
                                 "    wait for 100 ic;",
                                 "    report \"Stimulus actions after 200 ic\";",
                                 "    RA1 <= '1';",
                                 "    wait for 100 ic;",
                                 "    report \"Stimulus actions after 300 ic\";",
                                 "    RA0 <= '1';",
                                 "    wait;",
                                 "end process;",
                                 "",
                             }));
}

// The literal follows the kind of signal: a single bit is quoted, a multi-bit field is a binary
// string, and a register is hexadecimal padded to its width, so 7 becomes 07. A whole port is
// assigned through its field, so A5 is spelled out as 10100101.
TEST(PinRegGenerate, EachSignalKindGetsItsLiteralAndDontCaresWriteNothing) {
    CPinRegFixture f;
    f.PickSignals({"RB0", "STATUS.Z", "ADCON0.CHS", "TMR0", "PORTB"});
    f.Fill({{"5", "1", "0", "101", "7", "A5"},  // every kind
            {"6", "x", "X", "", "X", "x"}});    // nothing changes: the step is only reported
    // The step at 6 holds only don't-cares in either case and one empty cell. It keeps its wait
    // and report, so the timing of the process does not depend on whether a row changes anything.
    EXPECT_EQ(f.Generate(0), Lines({
                                 "process is",
                                 "begin",
                                 "    wait for 5 ic;",
                                 "    report \"Stimulus actions after 5 ic\";",
                                 "    RB0 <= '1';",
                                 "    STATUS.Z <= '0';",
                                 "    ADCON0.CHS <= B\"101\";",
                                 "    TMR0 <= 16#07#;",
                                 "    PORTB.RB <= B\"10100101\";",
                                 "    wait for 1 ic;",
                                 "    report \"Stimulus actions after 6 ic\";",
                                 "    wait;",
                                 "end process;",
                                 "",
                             }));
}

TEST(PinRegGenerate, LoadedCellsAreReadAsTheyStand) {
    CPinRegFixture f;
    // Not normalised: blanks around times and values, a lower-case x, an
    // unknown signal, a row without a time inside the table.
    ASSERT_TRUE(f.Load(Lines({"## PINREGACTIONS", "us", "No Repeat", "RA0", "NOSUCH", "--",  //
                              " 40 ", " 1 ", "1", "--",                                      //
                              "", "1", "1", "--",                                            //
                              "30", "x", "0", "--", "&"}),
                       "v2.00.01"));
    // The row without a time is dropped although it has values, and the NOSUCH column yields no
    // assignments. The other two rows are sorted to 30 and 40 once the blanks are ignored, hence
    // the second wait of 10. At 30 the lower-case x leaves RA0 alone.
    EXPECT_EQ(f.Generate(0),
              Lines({"process is", "begin", "    wait for 30 us;", "    report \"Stimulus actions after 30 us\";",
                     "    wait for 10 us;", "    report \"Stimulus actions after 40 us\";", "    RA0 <= '1';",
                     "    wait;", "end process;", ""}));
}

TEST(PinRegGenerate, SignalFactsSayWhichColumnsTheHostKnows) {
    CPinRegFixture f;
    // The section has columns but no rows, so the facts must come from the column headings and the
    // device alone.
    ASSERT_TRUE(f.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "RA0", "NOSUCH", "PORTB", "TMR0", "--", "&"}),
                       "v2.00.01"));
    const auto facts = f.Page().SignalFacts();
    // The size is asserted, not just expected, because the indexing below would run out of bounds
    // on a shorter list. Facts stand in column order.
    ASSERT_EQ(facts.size(), 4u);
    EXPECT_EQ(facts[0].name, "RA0");
    ASSERT_TRUE(facts[0].type);
    EXPECT_EQ(facts[0].type->kind, kSignalPin);
    EXPECT_EQ(facts[1].name, "NOSUCH");
    EXPECT_FALSE(facts[1].type) << "the column the generator writes nothing for";
    // A whole port is known by its field.
    EXPECT_TRUE(facts[2].portRegister);
    ASSERT_TRUE(facts[2].type);
    EXPECT_EQ(facts[2].type->kind, kSignalBitString);
    // TMR0 is a register too, but it is written as itself, so it has a type without counting as a
    // port register.
    EXPECT_FALSE(facts[3].portRegister);
    EXPECT_TRUE(facts[3].type);
}

TEST(PinRegGenerate, ATimeThatIsNoColonTimeCanStillBeTheRestartTime) {
    CPinRegFixture f;
    // 1:75 is no colon time; the process waits for its leading 1 second.
    ASSERT_TRUE(
        f.Load(Lines({"## PINREGACTIONS", "h:m:s", "5", "1", "RA0", "--", "1:75", "1", "--", "20", "0", "--", "&"}),
               "v2.00.01"));
    // The list offers 0 and then the row times as the generator reads them, not as the cells spell
    // them, so 1:75 appears as 1. That is what lets the saved restart time 1 find its row.
    EXPECT_EQ(f.RestartItems(), (std::vector<std::string>{"0", "1", "20"}));
    EXPECT_EQ(f.Page().RestartList().Text(), "1");
    // The restart row is the first one, so the loop opens after the wait of 1 second. The next
    // wait is 20 - 1 = 19, and the delay of 5 closes the pass.
    EXPECT_EQ(f.Generate(0), Lines({"process is", "begin", "    wait for 1 sec;", "    loop;",
                                    "    report \"Stimulus actions after 1 sec\";", "    RA0 <= '1';",
                                    "    wait for 19 sec;", "    report \"Stimulus actions after 20 sec\";",
                                    "    RA0 <= '0';", "    wait for 5 sec;", "    end loop;", "end process;", ""}));
}

TEST(PinRegGenerate, HmsTimesAreWrittenInSeconds) {
    CPinRegFixture f;
    // The unit is chosen first so that the colon times below are typed under h:m:s.
    f.ChooseUnit("h:m:s");
    f.PickSignals({"RA0"});
    f.Fill({{"90", "1"}, {"1:00:00", "0"}});
    // The first row was typed as 90 but is found in the restart list as 1:30, the colon form of
    // the same time.
    f.SetRepeat("1:00", "1:30");
    // In seconds, 1:00:00 is 3600, so the second wait is 3600 - 90 = 3510, and the delay 1:00
    // becomes 60.
    EXPECT_EQ(f.Generate(0), Lines({"process is", "begin", "    wait for 90 sec;", "    loop;",
                                    "    report \"Stimulus actions after 90 sec\";", "    RA0 <= '1';",
                                    "    wait for 3510 sec;", "    report \"Stimulus actions after 3600 sec\";",
                                    "    RA0 <= '0';", "    wait for 60 sec;", "    end loop;", "end process;", ""}));
}

TEST(PinRegGenerate, TheTestbenchCarriesTheProcess) {
    CExample f;
    f.component->Dialog().ApplyCommand();
    // The buffer must exist before it is dereferenced below. The search then covers only the start
    // of the process, indented one level inside the testbench.
    ASSERT_TRUE(f.host->AttachedBuffer());
    EXPECT_NE(f.host->AttachedBuffer()->find("testbench for \"demo8\" is\nbegin\n    process is\n    begin\n"
                                             "        wait for 100 ic;\n"),
              std::string::npos)
        << *f.host->AttachedBuffer();
}

// ---- the check

TEST(PinRegFindings, ColumnsTheHostLacksRowsWithoutATimeAndALoopThatNeverAdvances) {
    // The finding depends on both delay and restart. With delay 0 and restart 10, the loop holds
    // only the row at 10 and no time passes. With restart 0, the row at 10 lies inside the loop,
    // so each pass advances by 10 and nothing is reported.
    const std::string loops =
        "PINREGACTIONS loop-without-time: the repeat delay is 0 and no row after the restart time is later: the loop "
        "runs for ever at one moment of simulated time";
    struct {
        const char* what;
        std::vector<std::string> section;  // between the keyword and "&"
        std::vector<std::string> findings;
    } cases[] = {
        {"known signals, timed rows", {"cyc", "No Repeat", "RA0", "TMR0", "--", "10", "1", "5", "--"}, {}},
        {"a column the device does not have",
         {"cyc", "No Repeat", "RA0", "NOSUCH", "--", "10", "1", "1", "--"},
         {"PINREGACTIONS column NOSUCH unknown-signal: the device has no signal NOSUCH: the testbench gets none of "
          "its values"}},
        {"a row with values and no time, a row with blanks alone",
         {"cyc", "No Repeat", "RA0", "TMR0", "--", "10", "1",  "5", "--", " ", "0",
          "",    "--",        "",    " ",    " ",  "--", "20", "0", "0",  "--"},
         {"PINREGACTIONS row 2 not-ready: not ready: no time; the testbench leaves the row out"}},
        {"a repeat delay of 0 with nothing after the restart time",
         {"cyc", "0", "10", "RA0", "--", "0", "1", "--", "10", "0", "--"},
         {loops}},
        {"a repeat delay of 0 with a later row after the restart time",
         {"cyc", "0", "0", "RA0", "--", "0", "1", "--", "10", "0", "--"},
         {}},
    };
    for (const auto& c : cases) {
        CPinRegFixture f;
        std::vector<std::string> lines = {"## PINREGACTIONS"};
        lines.insert(lines.end(), c.section.begin(), c.section.end());
        lines.push_back("&");
        ASSERT_TRUE(f.Load(Lines(lines), "v2.00.01")) << c.what;
        // The whole list is compared, so the cases without findings also guard against false
        // alarms. Rows are counted from 1, and a row holding nothing but blanks is not reported,
        // unlike row 2, which has a value to lose.
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

// A count past the largest: the time is read for its digits (up to the
// 32-bit range) and the cell would write the largest signed count, so they
// differ; the repeat delay is read as the cell writes it.
TEST(PinRegFindings, ACountPastTheLargestIsAFindingWhereTheTestbenchReadsItOtherwise) {
    const std::string huge = "99999999999999999999";
    CPinRegFixture f;
    // The same huge count stands as the repeat delay and as the time of the only row. Exactly one
    // finding is expected, for the row: its time is capped at 4294967295, the unsigned 32-bit
    // limit, while the cell's limit is 2147483647.
    ASSERT_TRUE(f.Load(Lines({"## PINREGACTIONS", "cyc", huge, "0", "RA0", "--", huge, "1", "--", "&"}), "v2.00.01"));
    EXPECT_EQ(f.Findings(), (std::vector<std::string>{"PINREGACTIONS row 1 column Time cell-rule: \"" + huge +
                                                      "\" is more than the largest time, 2147483647; the testbench "
                                                      "reads it as 4294967295"}));
}

// A whole port register is written as its field where the device lists
// one; a device that lists the register alone takes the register itself, and
// only a device that lists neither has no such signal.
TEST(PinRegFindings, APortRegisterWithoutItsFieldIsWrittenAsTheRegister) {
    struct {
        const char* what;
        bool reg, field;
        const char* line;  // the value's line in the process; empty: none
        std::vector<std::string> findings;
    } cases[] = {
        {"the register and its field", true, true, "        GPIO.GP <= B\"00000101\";", {}},
        {"the register alone", true, false, "        GPIO <= 16#05#;", {}},
        {"the field alone", false, true, "        GPIO.GP <= B\"00000101\";", {}},
        {"neither",
         false,
         false,
         "",
         {"PINREGACTIONS column GPIO unknown-signal: the device has no signal GPIO: the testbench gets none of its "
          "values"}},
    };
    for (const auto& c : cases) {
        // The device is extended before the fixture is built from it, because the page resolves
        // GPIO against the device the fixture was given.
        CDeviceDescription device = test::DemoDevice();
        if (c.reg) device.sfrs.push_back({.name = "GPIO", .address = 0x06, .type = 120, .width = 8});
        if (c.field) device.fields.push_back({.name = "GPIO.GP", .address = std::nullopt, .type = 101, .width = 8});
        CPinRegFixture f(device);
        ASSERT_TRUE(
            f.Load(Lines({"## PINREGACTIONS", "cyc", "No Repeat", "GPIO", "--", "10", "05", "--", "&"}), "v2.00.01"))
            << c.what;
        // The value 05 shows which target was taken: through the field it is the binary 00000101,
        // through the register the hexadecimal 05. When both are listed, the field wins.
        const std::string text = f.Generate(1);
        // An empty expected line means that GPIO must not occur anywhere in the process, which is
        // stricter than missing one particular assignment.
        if (*c.line)
            EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.what << "\n" << text;
        else
            EXPECT_EQ(text.find("GPIO"), std::string::npos) << c.what << "\n" << text;
        EXPECT_EQ(f.Findings(), c.findings) << c.what;
    }
}

}  // namespace
}  // namespace pulsebook
