// The engine, construct by construct: each case is a small KDX text, run on
// the signal target of a small device, and the run's signal changes and
// reports, in the order the run made them, as worked out by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "kdx/device_facts.h"
#include "platform/file_io.h"
#include "sim/engine.h"
#include "sim/signal_target.h"

namespace pulsebook::sim {
namespace {

namespace fs = std::filesystem;

// A device of 1 us cycles: pins P0, P1, RA1; registers R1 (0x10), PORTC
// (0x07) with its whole-register field PORTC.RC, a 4-bit field R1.F that has
// no place given, and the message register RCREG (0x1A).
kdx::CDeviceFacts Device(bool cycleTime = true) {
    kdx::CDeviceFacts d;
    d.name = "dev";
    // 1000000 ps make a cycle of 1 us, so 50 us in a test's text are 50 cycles. With false the
    // field keeps its default, which stands for a device whose real time units cannot be
    // converted.
    if (cycleTime) d.instructionCyclePs = 1000000;
    d.dataWordWidth = 1;
    d.programHigh = 0x1FFF;
    d.dataHigh = 0x1FF;
    using K = kdx::ESignalKind;
    // Tests rely on how these entries relate. PORTC.RC is as wide as PORTC and counts as the same
    // place, so a write of one wakes a wait on the other. R1.F is narrower and has no place given,
    // so it keeps a value apart from R1.
    d.signals = {
        {"P0", K::Pin, 1, {}, 7, false},           {"P1", K::Pin, 1, {}, 7, false},
        {"RA1", K::Pin, 1, {}, 7, false},          {"R1", K::Register, 8, 0x10, 120, false},
        {"R1.F", K::Field, 4, {}, 101, false},     {"PORTC", K::Register, 8, 0x07, 120, false},
        {"PORTC.RC", K::Field, 8, {}, 101, false}, {"RCREG", K::Register, 8, 0x1A, 120, true},
    };
    // main has an address and isr has none. A wait on isr can therefore be met only when the trace
    // supplies the address with a label line.
    d.codeSymbols = {{"main", 0x100}, {"isr", std::nullopt}};
    d.dataSymbols = {{"count", 0x40}, {"adc_value", std::nullopt}};
    return d;
}

std::string Bench(const std::string& body, const std::string& config = "") {
    return "configuration for \"dev\" is\n" + config + "end configuration;\n\ntestbench for \"dev\" is\nbegin\n" +
           body + "end testbench;\n";
}

// A temporary folder of its own for data, packet and trace files.
struct CFolder {
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one program apart, so a test can hold an input and an output folder at once.
    CFolder()
        : path(fs::temp_directory_path() /
               ("pulsebook-sim-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))) {
        fs::create_directories(path);
    }
    // Removes the folder with its contents. The error_code overload reports a file system failure
    // in ec rather than throwing it out of a destructor.
    ~CFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Binary mode keeps CRLF and raw bytes as given. The stream is a temporary, closed at the end
    // of the statement, so the bytes are in the file before an engine opens it.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const { return ReadWholeFile((path / name).string()).value_or("<none>"); }
    fs::path path;
    static inline int counter = 0;
};

// One run: the engine on a signal target, every observer writing one line.
struct CRun {
    // The observers are attached before the load, and the text is loaded here but not run, so a
    // test can look at errors and notices first. The lambdas hold this object's address: a CRun
    // has to stay where it was built, since a copy's engine would go on writing to the log of the
    // first.
    explicit CRun(const std::string& text, CProgramTrace trace = {}, kdx::CDeviceFacts facts = Device(),
                  const fs::path& folder = {}, uint64_t guard = 100000)
        : device(std::move(facts)), target(std::move(trace)), engine(target, device, {folder, {}, guard, {}}) {
        engine.OnReport(
            [this](const CReport& r) { log.push_back(std::to_string(r.cycle) + " report " + std::string(r.text)); });
        // Values are logged in decimal whatever base the text used: a write of 16#3F# to R1 at
        // cycle 250 reads "250 R1=63". Reports share the same list, which is how a test sees their
        // order relative to the writes.
        engine.OnSignalChange([this](const CSignalChange& c) {
            log.push_back(std::to_string(c.cycle) + " " + std::string(c.signal) + "=" + std::to_string(c.value));
        });
        engine.OnError([this](const CRunError& e) { errors.push_back(e.Text()); });
        const CLoadResult loaded = engine.Load(text, "t.kdx");
        // Load errors and run errors end up in one list. Tests that expect a good load check that
        // it is empty before they run, so what is found there later came from the run.
        for (const std::string& e : loaded.errors) errors.push_back(e);
    }
    // Members are built in the order they are declared, and the engine is given both the device
    // and the target. These two must stay above it, or it would be handed objects not yet built.
    kdx::CDeviceFacts device;
    CSignalTarget target;
    CEngine engine;
    std::vector<std::string> log;
    std::vector<std::string> errors;
};

// A trace line is a decimal cycle, the program counter in hex, and optionally R with an address or
// W with an address and a value, also in hex: "4 0 W 7 2A" writes 0x2A to PORTC at cycle 4. A
// "label" line gives a code symbol its address.
CProgramTrace Trace(const std::string& text) {
    CTraceReadResult r = ParseProgramTrace(text, "trace.txt");
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. On a parse failure the caller gets an empty trace, and the
    // failure is already recorded.
    EXPECT_TRUE(r.trace) << r.error;
    return r.trace ? *r.trace : CProgramTrace{};
}

struct CCase {
    const char* name;
    std::string body;
    // Last cycle to run, itself included. kNever suits bodies that come to rest and end as
    // Finished; a body that repeats without end needs a cycle here and ends as Reached.
    uint64_t until;
    ERunEnd end;
    std::vector<std::string> log;
};

// Two rules decide the order within one cycle. Processes that are due run in text order, and
// waiters are looked at after that round, against the values it ended with. R1 going to 1 and then
// 2 at cycle 3 wakes the wait for 2; P1 going to 1 and back to 0 in one round wakes nobody,
// although both writes are logged. A signal not yet written reads as 0, so the first "not P0"
// gives 1.
TEST(Engine, ConstructsRunAsWorkedOutByHand) {
    // Worked times: the restarting process takes 10 + 10 + 5 = 25 cycles, so its rise at 10 comes
    // back at 35 and 60. The bounded clock has its end at 7 + 10 = 17; after the rise at 16 one
    // cycle is left, less than the half period of 3, so it waits 1 and falls at 17. When the end
    // is already past, 5 - 10 is negative and the wait takes no time: P0 rises and falls at 10.
    // 1500 ns are 1.5 cycles and take 2.
    const CCase cases[] = {
        {"timetable without repeat runs once and ends on its bare wait",
         "process is\nbegin\n  wait for 100 ic;\n  report \"Stimulus actions after 100 ic\";\n  P0 <= '1';\n"
         "  wait for 150 ic;\n  report \"Stimulus actions after 250 ic\";\n  P0 <= '0';\n  R1 <= 16#3F#;\n  wait;\n"
         "end process;\n",
         kNever,
         ERunEnd::Finished,
         {"100 report Stimulus actions after 100 ic", "100 P0=1", "250 report Stimulus actions after 250 ic",
          "250 P0=0", "250 R1=63"}},
        {"timetable repeating from time 0 every 150 cycles",
         "process is\nbegin\n  wait for 0 ic;\n  loop;\n  P0 <= '1';\n  wait for 100 ic;\n  P0 <= '0';\n"
         "  wait for 50 ic;\n  end loop;\nend process;\n",
         300,
         ERunEnd::Reached,
         {"0 P0=1", "100 P0=0", "150 P0=1", "250 P0=0", "300 P0=1"}},
        {"a process that reaches its end starts again at its begin",
         "process is\nbegin\n  wait for 10 ic;\n  P0 <= '1';\n  wait for 10 ic;\n  P0 <= '0';\n  wait for 5 ic;\n"
         "end process;\n",
         60,
         ERunEnd::Reached,
         {"10 P0=1", "20 P0=0", "35 P0=1", "45 P0=0", "60 P0=1"}},
        {"the first write is told even when it changes nothing; later equal writes are not",
         "process is\nbegin\n  P0 <= '0';\n  P0 <= '0';\n  wait for 1 ic;\n  P0 <= '1';\n  P0 <= '1';\n  wait;\n"
         "end process;\n",
         kNever,
         ERunEnd::Finished,
         {"0 P0=0", "1 P0=1"}},
        {"a Cont trigger waits for a change that makes its condition true, not for the level",
         "process is\nbegin\n  wait for 10 ic;\n  RA1 <= '1';\n  wait for 10 ic;\n  RA1 <= '0';\n  wait for 10 ic;\n"
         "  RA1 <= '1';\n  wait;\nend process;\n\nCOND1: process is\nbegin\n  wait until RA1 == '1';\n  wait for 2 ic;\n"
         "  report \"go\";\n  P1 <= not P1;\n  wait for 1 ic;\nend process COND1;\n",
         kNever,
         ERunEnd::Finished,
         {"10 RA1=1", "12 report go", "12 P1=1", "20 RA1=0", "30 RA1=1", "32 report go", "32 P1=0"}},
        {"a 1x trigger fires once",
         "process is\nbegin\n  wait for 5 ic;\n  RA1 <= '1';\n  wait for 5 ic;\n  RA1 <= '0';\n  wait for 5 ic;\n"
         "  RA1 <= '1';\n  wait;\nend process;\n\nCOND2: process is\nbegin\n  wait until RA1 == '1';\n"
         "  R1 <= 16#80#;\n  wait;\nend process COND2;\n",
         kNever,
         ERunEnd::Finished,
         {"5 RA1=1", "5 R1=128", "10 RA1=0", "15 RA1=1"}},
        {"a comparison other than equality, on a register",
         "process is\nbegin\n  R1 <= 16#10#;\n  wait for 1 ic;\n  R1 <= 16#30#;\n  wait for 1 ic;\n  R1 <= 16#05#;\n"
         "  wait;\nend process;\n\nCOND1: process is\nbegin\n  wait until R1 >= 16#20#;\n  P0 <= '1';\n  wait;\n"
         "end process COND1;\n",
         kNever,
         ERunEnd::Finished,
         {"0 R1=16", "1 R1=48", "1 P0=1", "2 R1=5"}},
        {"a clock that never ends",
         "heartbeat: process is\nbegin\n  loop\n    P0 <= '0';\n    wait for 2 ic;\n    P0 <= '1';\n    wait for 3 ic;\n"
         "  end loop;\n  P0 <= '1';\nend process heartbeat;\n",
         12,
         ERunEnd::Reached,
         {"0 P0=0", "2 P0=1", "5 P0=0", "7 P0=1", "10 P0=0", "12 P0=1"}},
        {"a clock between an absolute begin and an end cycle, the last half period cut short",
         "clk_1: process is\n  variable clk_1_end: cycle;\nbegin\n  wait for 10 ic;\n  clk_1_end:= 7 ic + 10 ic;\n"
         "  loop\n    P0 <= '1';\n    if clk_1_end - now() < 3 ic then\n      wait for clk_1_end - now();\n    else\n"
         "      wait for 3 ic;\n    end if;\n    exit when now() >= clk_1_end;\n    P0 <= '0';\n"
         "    if clk_1_end - now() < 3 ic then\n      wait for clk_1_end - now();\n    else\n      wait for 3 ic;\n"
         "    end if;\n    exit when now() >= clk_1_end;\n  end loop;\n  P0 <= '0';\n  wait;\nend process clk_1;\n",
         kNever,
         ERunEnd::Finished,
         {"10 P0=1", "13 P0=0", "16 P0=1", "17 P0=0"}},
        {"a clock whose end already passed when it begins waits for nothing",
         "clk_2: process is\n  variable clk_2_end: cycle;\nbegin\n  clk_2_end:= 5 ic;\n  wait for 10 ic;\n  loop\n"
         "    P0 <= '1';\n    if clk_2_end - now() < 3 ic then\n      wait for clk_2_end - now();\n    else\n"
         "      wait for 3 ic;\n    end if;\n    exit when now() >= clk_2_end;\n  end loop;\n  P0 <= '0';\n  wait;\n"
         "end process clk_2;\n",
         kNever,
         ERunEnd::Finished,
         {"10 P0=1", "10 P0=0"}},
        {"processes of one cycle run in text order; a waiter runs in the round after the change",
         "process is\nbegin\n  wait for 3 ic;\n  R1 <= 16#01#;\n  wait;\nend process;\n\nCOND1: process is\nbegin\n"
         "  wait until R1 == 16#02#;\n  P0 <= '1';\n  wait;\nend process COND1;\n\nprocess is\nbegin\n  wait for 3 ic;\n"
         "  R1 <= 16#02#;\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"3 R1=1", "3 R1=2", "3 P0=1"}},
        {"a value the round ends with is what a waiter sees",
         "process is\nbegin\n  wait for 3 ic;\n  P1 <= '1';\n  P1 <= '0';\n  wait;\nend process;\n\nCOND1: process is\n"
         "begin\n  wait until P1 == '1';\n  P0 <= '1';\n  wait;\nend process COND1;\n",
         kNever,
         ERunEnd::Finished,
         {"3 P1=1", "3 P1=0"}},
        {"variables start again from their initial values when a process starts again",
         "process is\n  variable n : integer := 0;\nbegin\n  n := n + 1;\n  if n == 1 then\n    P0 <= not P0;\n"
         "  elsif n == 2 then\n    P1 <= '1';\n  else\n    R1 <= 16#FF#;\n  end if;\n  wait for 1 ic;\nend process;\n",
         2,
         ERunEnd::Reached,
         {"0 P0=1", "1 P0=0", "2 P0=1"}},
        {"while and exit when",
         "process is\n  variable n : integer := 0;\nbegin\n  while n < 5 loop\n    n := n + 1;\n    exit when n == 3;\n"
         "    P0 <= not P0;\n    wait for 1 ic;\n  end loop;\n  R1 <= 16#33#;\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"0 P0=1", "1 P0=0", "2 R1=51"}},
        {"bit strings, a field of its own and a field that is its register",
         "process is\nbegin\n  wait for 1 ic;\n  PORTC.RC <= B\"10100101\";\n  R1.F <= B\"0110\";\n  R1 <= 16#0F#;\n"
         "  wait for 1 ic;\n  R1.F <= not R1.F;\n  wait;\nend process;\n\nCOND1: process is\nbegin\n"
         "  wait until PORTC == 16#A5#;\n  P0 <= '1';\n  wait;\nend process COND1;\n",
         kNever,
         ERunEnd::Finished,
         {"1 PORTC.RC=165", "1 R1.F=6", "1 R1=15", "1 P0=1", "2 R1.F=9"}},
        {"exit without a condition, and and / or / != / < / > in conditions",
         "process is\n  variable n : integer := 0;\nbegin\n  loop\n    n := n + 1;\n"
         "    if n > 2 and n != 4 then\n      P0 <= not P0;\n    end if;\n    if n < 2 or n == 5 then\n"
         "      P1 <= not P1;\n    end if;\n    if n == 6 then\n      exit;\n    end if;\n    wait for 1 ic;\n"
         "  end loop;\n  R1 <= 16#66#;\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"0 P1=1", "2 P0=1", "4 P0=0", "4 P1=0", "5 P0=1", "5 R1=102"}},
        {"a report of a string variable, and the value a variable starts from",
         "process is\n  variable msg : string := \"hello\";\n  variable t : time := 3 ic;\nbegin\n  wait for t;\n"
         "  report msg;\n  msg := \"again\";\n  report msg;\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"3 report hello", "3 report again"}},
        {"a wait for a trillion cycles",
         "process is\nbegin\n  wait for 1000000000000 ic;\n  P0 <= '1';\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"1000000000000 P0=1"}},
        {"real units through the device's cycle time",
         "process is\nbegin\n  wait for 50 us;\n  P0 <= '1';\n  wait for 2 ms;\n  P0 <= '0';\n  wait for 1 sec;\n"
         "  P0 <= '1';\n  wait for 1500 ns;\n  P0 <= '0';\n  wait;\nend process;\n",
         kNever,
         ERunEnd::Finished,
         {"50 P0=1", "2050 P0=0", "1002050 P0=1", "1002052 P0=0"}},
    };
    // More worked values: a restarted process sets n back to 0, so n is 1 on every pass and just
    // the P0 branch runs. In the and/or case n is the cycle plus one: P0 toggles at n = 3, 5 and
    // 6, skipping 4, and P1 at n = 1 and 5. R1.F starts at 0110, is untouched by the write to R1,
    // and becomes 1001, which is 9.
    for (const CCase& c : cases) {
        CRun run(Bench(c.body));
        EXPECT_EQ(run.errors, std::vector<std::string>{}) << c.name;
        // EXPECT does not leave the test, so a body that failed to load is skipped here. Running
        // it would add misleading failures, while the remaining cases still get their turn.
        if (!run.errors.empty()) continue;
        EXPECT_EQ(run.engine.RunToEnd(c.until), c.end) << c.name;
        EXPECT_EQ(run.log, c.log) << c.name;
    }
}

// The Clock page's end condition on a pin: each half period waits for the
// pin with a time limit.
TEST(Engine, ClockStoppedByAPinWaitsWithATimeLimit) {
    // The wait ends at whichever comes first, the pin or 4 cycles, so the exit test after it has
    // to ask the pin again. Half periods end at 4 and 8; the third would last until 12, but RA1
    // rises at 10, the loop is left, and P0 falls in the same cycle.
    const CCase c = {
        "a clock that stops on a pin: wait until with a time limit",
        "clk: process is\nbegin\n  loop\n    P0 <= '1';\n    wait until RA1 == '1' for 4 ic;\n"
        "    exit when RA1 == '1';\n    P0 <= '0';\n    wait until RA1 == '1' for 4 ic;\n    exit when RA1 == '1';\n"
        "  end loop;\n  P0 <= '0';\n  wait;\nend process clk;\n\nprocess is\nbegin\n  wait for 10 ic;\n  RA1 <= '1';\n"
        "  wait;\nend process;\n",
        kNever,
        ERunEnd::Finished,
        {"0 P0=1", "4 P0=0", "8 P0=1", "10 RA1=1", "10 P0=0"}};
    CRun run(Bench(c.body));
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(c.until), c.end);
    EXPECT_EQ(run.log, c.log);
}

TEST(Engine, RunUntilStopsAtTheCycleAndGoesOnFromThere) {
    CRun run(Bench("process is\nbegin\n  loop\n    P0 <= not P0;\n    wait for 10 ic;\n  end loop;\nend process;\n"));
    // Nothing happens at 15, yet the run stops there and not at the event before it. The next
    // event is given as an absolute cycle, 20, not as the 5 cycles still to go.
    EXPECT_EQ(run.engine.RunUntil(15), ERunEnd::Reached);
    EXPECT_EQ(run.engine.Cycle(), 15u);
    EXPECT_EQ(run.engine.NextEventCycle(), 20u);
    // Counts from the current cycle: 15 + 10 = 25, passing the toggle at 20 on the way.
    EXPECT_EQ(run.engine.RunFor(10), ERunEnd::Reached);
    EXPECT_EQ(run.engine.Cycle(), 25u);
    // A step goes to the next cycle with an event and runs it: from 25 straight to the toggle at
    // 30.
    EXPECT_EQ(run.engine.Step(), ERunEnd::Reached);
    EXPECT_EQ(run.engine.Cycle(), 30u);
    EXPECT_EQ(run.log, (std::vector<std::string>{"0 P0=1", "10 P0=0", "20 P0=1", "30 P0=0"}));
    // A reset goes back to cycle 0 and keeps the testbench and the observers. Signal values start
    // over as well: P0 would otherwise toggle from its last level and the log would differ. The
    // log belongs to CRun, so the test clears it itself.
    run.engine.Reset();
    run.log.clear();
    EXPECT_EQ(run.engine.RunUntil(10), ERunEnd::Reached);
    EXPECT_EQ(run.log, (std::vector<std::string>{"0 P0=1", "10 P0=0"}));
}

// A text appended in the middle of a run gets its first turn at the current cycle, so its wait of
// 3 counts from 10 and ends at 13. The processes already waiting keep their times: P1 still rises
// at 100.
TEST(Engine, FiredTestbenchStartsAtTheCurrentCycle) {
    CRun run(Bench("process is\nbegin\n  wait for 100 ic;\n  P1 <= '1';\n  wait;\nend process;\n"));
    EXPECT_EQ(run.engine.RunUntil(10), ERunEnd::Reached);
    const std::string pulse =
        "testbench for\"dev\" is\nbegin\nprocess is\nbegin\nreport \"Asynchronous Stimulus Pulse High P0 fired.\";\n"
        "if P0 == '0' then\nP0 <= '1';\nwait for 3 ic;\nP0 <= '0';\nend if;\nwait;\nend process;\nend testbench;";
    // The pulse goes ahead only if P0 is '0', which holds here because nothing has written it. The
    // appended text needs no configuration part.
    const CLoadResult appended = run.engine.Append(pulse, "fire.kdx");
    EXPECT_TRUE(appended.ok) << (appended.errors.empty() ? "" : appended.errors[0]);
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, (std::vector<std::string>{"10 report Asynchronous Stimulus Pulse High P0 fired.", "10 P0=1",
                                                 "13 P0=0", "100 P1=1"}));
}

// The guard counts rounds in which no time passes. In the first case an inner loop spins at cycle
// 7 and the error names the loop's line, 9. In the second a process without any wait keeps
// starting again, and the error names its closing line. A labelled process is called by its label,
// another by the line it begins on.
TEST(Engine, ZeroTimeLoopStopsWithProcessLineAndCycle) {
    struct {
        std::string body;
        std::string error;
    } const cases[] = {
        {"process is\nbegin\n  wait for 7 ic;\n  loop\n    P0 <= not P0;\n  end loop;\nend process;\n",
         "t.kdx:9: cycle 7: process at line 6: went round 1000 times without time passing"},
        {"COND1: process is\nbegin\n  P1 <= '1';\nend process COND1;\n",
         "t.kdx:9: cycle 0: COND1: went round 1000 times without time passing"},
    };
    for (const auto& c : cases) {
        // The last argument lowers the guard from CRun's 100000 rounds to 1000, the count quoted
        // in the expected messages.
        CRun run(Bench(c.body), {}, Device(), {}, 1000);
        EXPECT_EQ(run.engine.RunToEnd(1000), ERunEnd::Error);
        EXPECT_EQ(run.errors, std::vector<std::string>{c.error});
        EXPECT_TRUE(run.engine.Stopped());
        // An error is final for the run: asking it to go on returns Error again instead of
        // resuming the process that was spinning.
        EXPECT_EQ(run.engine.RunToEnd(1000), ERunEnd::Error);
    }
}

// The conversion is made at load time, so the mistake shows before anything runs. A load error
// gives line and column, here 8:12 where the 50 stands; a run error gives line, cycle and process
// instead.
TEST(Engine, RealUnitsOnADeviceWithoutCycleTimeDoNotLoad) {
    CRun run(Bench("process is\nbegin\n  wait for 50 us;\n  wait;\nend process;\n"), {}, Device(false));
    EXPECT_EQ(run.errors, (std::vector<std::string>{"t.kdx:8:12: the device has no instruction cycle time, so 50 us "
                                                    "cannot be turned into cycles; write the time in ic"}));
}

// A condition of 2^depth comparisons joined by `or`, nested evenly.
std::string Balanced(int depth) {
    // Each level doubles the text: depth 1 gives two comparisons in one pair of parentheses, depth
    // 2 gives four. Splitting evenly keeps the nesting as low as the depth, where a plain chain
    // would grow one level per comparison.
    return depth == 0 ? "P0 == '1'" : "(" + Balanced(depth - 1) + " or " + Balanced(depth - 1) + ")";
}

TEST(Engine, AnExpressionTooLongToRunIsRefusedWithItsPlace) {
    // Depth 11 makes 2^11 = 2048 comparisons joined by 2047 `or`s, but just 11 levels of
    // parentheses. It is thus the length of the expression that is put to the test, not its
    // nesting.
    const std::string condition = Balanced(11);
    CRun run(Bench("process is\nbegin\n  wait until " + condition + ";\n  wait;\nend process;\n"));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].rfind("t.kdx:8:", 0), 0u) << run.errors[0];
    EXPECT_NE(run.errors[0].find("more than 4096 terms"), std::string::npos) << run.errors[0];
}

TEST(Engine, StringComparisonsAreRefusedWithTheirPlace) {
    CRun run(
        Bench("process is\n  variable s : string := \"a\";\nbegin\n  if s == \"a\" then\n    P0 <= '1';\n"
              "  end if;\n  wait;\nend process;\n"));
    ASSERT_FALSE(run.errors.empty());
    EXPECT_EQ(run.errors[0].rfind("t.kdx:9:6: ", 0), 0u) << run.errors[0];
}

// A load either succeeds or changes nothing. The second text fails on an unknown signal name, and
// the run that follows is still that of the first text, from its own cycle 0.
TEST(Engine, CompileErrorsComeBackAndTheRunIsUnchanged) {
    CRun run(Bench("process is\nbegin\n  P0 <= '1';\n  wait;\nend process;\n"));
    const CLoadResult bad =
        run.engine.Load(Bench("process is\nbegin\n  NOPE <= '1';\n  wait;\nend process;\n"), "bad.kdx");
    EXPECT_FALSE(bad.ok);
    ASSERT_FALSE(bad.errors.empty());
    EXPECT_EQ(bad.errors[0].rfind("bad.kdx:8:", 0), 0u) << bad.errors[0];
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, (std::vector<std::string>{"0 P0=1"}));
}

// The trace reaches main (0x100) at 5, 12 and 20, and 0x104 at 9, 14 and 22. The file holds 0x3F =
// 63 and 0x40 = 64. The injection into R1 does not wrap: it uses its two values at 5 and 12 and
// has none at 20. The one into count wraps and starts over with 63 at 22.
TEST(Engine, PcTriggeredInjectionAndWaitFollowTheTrace) {
    CFolder folder;
    folder.Write("in.txt", "// two values\r\n3F\r\n40\r\n");
    const std::string text = Bench(
        "process is\nbegin\n  wait until PC == main;\n  report \"main\";\n  wait;\nend process;\n\n"
        "adc_feed: process is\nbegin\n  triggerin(\"in.txt\", hex_mode, R1, main, false);\n  wait;\nend process adc_feed;\n\n"
        "process is\nbegin\n  triggerin_gpr(\"in.txt\", hex_mode, count, 16#104#, true, 8);\n  wait;\nend process;\n",
        "    shared label main;\n    shared variable count;\n");
    CRun run(text, Trace("5 100\n9 104\n12 100\n14 104\n20 100\n22 104\n"), Device(), folder.path);
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    // At cycle 5 R1 changes before the report, although the reporting process stands first in the
    // text: an injection takes place as the trace reaches the address, and a waiting process is
    // woken after that.
    EXPECT_EQ(run.log, (std::vector<std::string>{"5 R1=63", "5 report main", "9 count=63", "12 R1=64", "14 count=64",
                                                 "22 count=63"}));
    // The notice names cycle 20, the first trigger that found no value left, not cycle 12, when
    // the last value was used. The wrapping injection gets no notice since it cannot run out.
    EXPECT_EQ(run.engine.Notices(),
              (std::vector<std::string>{"adc_feed (line 17): triggerin injected every value of its file by cycle 20 "
                                        "and injects nothing more"}));
}

// The device gives isr no address, which by itself would bring a notice and a wait that is never
// met. The trace's label line places it at 4, so there is nothing to notice and the wait ends when
// the trace reaches 4 at cycle 5.
TEST(Engine, ALabelTheTraceNamesIsWhereThePcStops) {
    CRun run(Bench("process is\nbegin\n  wait until PC == isr;\n  P0 <= '1';\n  wait;\nend process;\n",
                   "    shared label isr;\n"),
             Trace("label isr 4\n2 1\n5 4\n"));
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.Notices(), std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, (std::vector<std::string>{"5 P0=1"}));
}

TEST(Engine, DemandInjectionAndTracesFollowTheProgramsAccesses) {
    CFolder folder;
    // Two decimal values and wrapping on: the three reads of R1 at 3, 6 and 7 get 1, 2 and then 1
    // again.
    folder.Write("in.txt", "1 2\n");
    const std::string text = Bench(
        "process is\nbegin\n  accessin(\"in.txt\", dec_mode, R1, true);\n  wait;\nend process;\n\n"
        "tx_log: process is\nbegin\n  accessout(\"tx.txt\", hex_mode, PORTC);\n  wait;\nend process tx_log;\n\n"
        "process is\nbegin\n  triggerout(\"r1.txt\", formatted_mode, R1, main);\n  wait;\nend process;\n\n"
        "process is\nbegin\n  accessout(\"both.txt\", dec_mode, PORTC);\n  triggerout(\"both.txt\", dec_mode, R1, main);\n"
        "  wait;\nend process;\n",
        "    shared label main;\n");
    // Address 10 is R1 and 7 is PORTC, both in hex. Just the reads of R1 draw a value and just the
    // writes to PORTC make a row; arriving at 100 (main) fires the triggerout processes, at 6 and
    // at 9.
    CRun run(text, Trace("3 0 R 10\n4 0 W 7 2A\n6 100 R 10\n7 0 R 10\n8 0 W 7 2B\n9 100\n"), Device(), folder.path);
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, (std::vector<std::string>{"3 R1=1", "6 R1=2", "7 R1=1"}));
    // The engine is still alive here, so rows have to be in the file when the run ends; a test
    // that reads them now would miss rows held back until the engine is destroyed.
    EXPECT_EQ(folder.Read("tx.txt"), "2A\r\n2B\r\n");
    // At cycle 6 the program reaches main before it reads R1: the row has
    // the value from before that read's injection.
    EXPECT_EQ(folder.Read("r1.txt"), "16#01#  // 6 ic\r\n16#01#  // 9 ic\r\n");
    // Two rows into one file: their rows in the order they were made.
    EXPECT_EQ(folder.Read("both.txt"), "42\r\n1\r\n43\r\n1\r\n");
}

// The process has no final wait, so after each report it starts again and stands at the same wait
// while R1 is still 2A. A condition that already holds does not end the wait, otherwise the
// process would report over and over in cycle 4.
TEST(Engine, AWaitWakesWhenTheProgramWritesANewValue) {
    // The same value again at 6 is no change; 0 at 8 is one that leaves the
    // condition false; 2B at 9 makes it true again.
    CRun run(Bench("process is\nbegin\n  wait until R1 > 16#20#;\n  report \"up\";\nend process;\n"),
             Trace("4 0 W 10 2A\n6 0 W 10 2A\n8 0 W 10 00\n9 0 W 10 2B\n"));
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    // The program's own writes do not show up as signal changes; the log holds the reports alone.
    EXPECT_EQ(run.log, (std::vector<std::string>{"4 report up", "9 report up"}));
}

// A target that cannot see the program write PORTC (it sees reads).
struct CBlindTarget : CSignalTarget {
    // An empty answer means the hook can be made; any other text is the reason, which the engine
    // puts at the end of its message. programReads tells a hook on the program's reads (accessin)
    // from one on its writes (accessout).
    std::string CannotHook(const CDataRef& at, bool programReads) const override {
        return at.address == 0x07 && !programReads ? "no write of it is seen" : "";
    }
};

// Refusal depends on place and direction together. PORTC.RC is refused like PORTC because it
// resolves to the same address, while accessin of PORTC loads since reads are seen, and accessout
// of R1 loads since R1 is another address. The message quotes the name as written in the text.
TEST(Engine, AHookTheTargetCannotMakeIsRefusedWhereItIsNamed) {
    struct CHookCase {
        const char* statement;
        std::string error;  // empty: loads
    };
    // The register's place: line 8 of the text, after `  accessXX("f.txt", hex_mode, `.
    const std::vector<CHookCase> cases = {
        {"accessout(\"f.txt\", hex_mode, PORTC)", "t.kdx:8:32: accessout of PORTC: no write of it is seen"},
        {"accessout(\"f.txt\", hex_mode, PORTC.RC)", "t.kdx:8:32: accessout of PORTC.RC: no write of it is seen"},
        {"accessin(\"f.txt\", hex_mode, PORTC, true)", ""},
        {"accessout(\"f.txt\", hex_mode, R1)", ""},
    };
    CFolder folder;
    folder.Write("f.txt", "1\n");
    for (const CHookCase& c : cases) {
        SCOPED_TRACE(c.statement);
        const kdx::CDeviceFacts device = Device();
        CBlindTarget target;
        // Each case has an engine and target of its own, so a refused load leaves nothing behind
        // for the next one.
        CEngine engine(target, device, {folder.path, {}, 100000, {}});
        const CLoadResult loaded = engine.Load(
            Bench("process is\nbegin\n  " + std::string(c.statement) + ";\n  wait;\nend process;\n"), "t.kdx");
        EXPECT_EQ(loaded.ok, c.error.empty());
        EXPECT_EQ(loaded.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

// Unlike a hook, such a wait does not stop the load: a write by the testbench or the time limit of
// 5 cycles can still end it, so it brings a notice. The second wait, on R1, is one whose writes
// are seen and gets none.
TEST(Engine, AWaitOnWhatTheTargetCannotSeeWrittenIsNoticed) {
    const kdx::CDeviceFacts device = Device();
    CBlindTarget target;
    CEngine engine(target, device, {{}, {}, 100000, {}});
    const CLoadResult loaded =
        engine.Load(Bench("process is\nbegin\n  wait until PORTC == 16#01# for 5 ic;\n  wait until R1 == 16#01#;\n  "
                          "wait;\nend process;\n"),
                    "t.kdx");
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(engine.Notices(),
              (std::vector<std::string>{"process at line 6 (line 8): waits for PORTC, but no write of it is seen: only "
                                        "the testbench's own writes or a time limit end that wait"}));
}

// A signal target that keeps what the engine last told it to watch.
struct CWatchedTarget : CSignalTarget {
    // Each call replaces the previous watch, so last is the whole of what the engine wants at that
    // moment. The count is kept because a repeated call with the same content could not be told
    // from none by looking at last.
    void Watch(const CWatch& w) override {
        last = w;
        ++calls;
    }
    CWatch last;
    int calls = 0;
};

// A target is told just what the processes need, so that it can run on undisturbed otherwise.
// wakes says whether some process is waiting for the target to wake it, as opposed to hooks that
// are dealt with while the target runs.
TEST(Engine, TellsTheTargetWhatItsProcessesHook) {
    CFolder folder;
    folder.Write("in.txt", "1\n");
    // These four processes add up to one watch: main is 0x100 and the triggerout adds 0x104 to the
    // program counter addresses; accessin adds a read of 0x10 and accessout a write of 0x07. The
    // triggers name R1 too, but they act on an address in the program and add no read or write of
    // it.
    const std::string hooks =
        "process is\nbegin\n  triggerin(\"in.txt\", dec_mode, R1, main, true);\n  wait;\nend process;\n\n"
        "process is\nbegin\n  triggerout(\"pc.txt\", dec_mode, R1, 16#104#);\n  wait;\nend process;\n\n"
        "process is\nbegin\n  accessin(\"in.txt\", dec_mode, R1, true);\n  wait;\nend process;\n\n"
        "process is\nbegin\n  accessout(\"out.txt\", hex_mode, PORTC);\n  wait;\nend process;\n";
    struct CWatchCase {
        const char* name;
        std::string body;
        CWatch expected;
    };
    const std::vector<CWatchCase> cases = {
        {"a clock hooks nothing",
         "process is\nbegin\n  P0 <= '1';\n  wait for 3 ic;\n  P0 <= '0';\n  wait for 3 ic;\nend process;\n",
         {}},
        {"a wait on the PC needs every PC",
         "process is\nbegin\n  wait until PC == main;\n  wait;\nend process;\n",
         {{}, true, {}, {}, {}, true}},
        {"a wait on a pin needs its level",
         "process is\nbegin\n  wait until P1 == '1';\n  wait;\nend process;\n",
         {{}, false, {}, {}, {1}, true}},
        {"a wait on a register needs its writes",
         "process is\nbegin\n  wait until R1 > 3 and PORTC.RC == 0;\n  wait;\nend process;\n",
         {{}, false, {}, {0x07, 0x10}, {}, true}},
        // Hooks alone are handled inside the target's run: nothing wakes.
        {"each hook its address", hooks, {{0x100, 0x104}, false, {0x10}, {0x07}, {}, false}},
    };
    for (const CWatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const kdx::CDeviceFacts device = Device();
        CWatchedTarget target;
        CEngine engine(target, device, {folder.path, {}, 100000, {}});
        std::vector<std::string> errors;
        engine.OnError([&](const CRunError& e) { errors.push_back(e.Text()); });
        const CLoadResult loaded = engine.Load(Bench(c.body, "    shared label main;\n"), "t.kdx");
        ASSERT_TRUE(loaded.ok) << (loaded.errors.empty() ? "" : loaded.errors[0]);
        // The load itself already tells the target something. What it is told then is not
        // compared, because the processes have not run up to their hooks yet.
        ASSERT_GE(target.calls, 1);
        // Triggers are armed as their processes run: told after the first step.
        engine.RunUntil(1);
        EXPECT_EQ(errors, std::vector<std::string>{});
        // Compared field by field first, so a failure shows which part differs. The pin part is
        // left to the comparison of the whole watch at the end of the loop.
        EXPECT_EQ(target.last.pc, c.expected.pc);
        EXPECT_EQ(target.last.everyPc, c.expected.everyPc);
        EXPECT_EQ(target.last.reads, c.expected.reads);
        EXPECT_EQ(target.last.writes, c.expected.writes);
        EXPECT_EQ(target.last.wakes, c.expected.wakes);
        // Taken away, the processes watch nothing; a reset tells again.
        engine.Unload();
        // An empty watch has to be sent on unloading; otherwise the target would go on stopping
        // for processes that are gone.
        EXPECT_EQ(target.last, CWatch{});
        engine.Load(Bench(c.body, "    shared label main;\n"), "t.kdx");
        engine.RunUntil(1);
        const int before = target.calls;
        engine.Reset();
        // The target must hear from the engine again on a reset, since what it watched belonged to
        // the processes of the old run. They are then run once more and have to arrive at the same
        // watch.
        EXPECT_GT(target.calls, before);
        engine.RunUntil(1);
        EXPECT_EQ(target.last, c.expected);
    }
}

// A data address without a name can be used if a width is given. The bytes 34 12 are low byte
// first, so 16 bits give 0x1234 = 4660, and CD AB gives 0xABCD = 43981. The log calls the place by
// its address, 16#20#.
TEST(Engine, DataAddressesWithWidthsAndTheRawMode) {
    CFolder folder;
    folder.Write("in.raw", std::string("\x34\x12\xCD\xAB", 4));
    const std::string text = Bench(
        "process is\nbegin\n  accessin(\"in.raw\", binary_mode, 16#20#, false, 16);\n  wait;\nend process;\n\n"
        "process is\nbegin\n  triggerout_gpr(\"out.raw\", binary_mode, 16#20#, 16#100#, 16);\n  wait;\nend process;\n");
    CRun run(text, Trace("2 0 R 20\n3 100\n4 0 R 20\n5 0\n6 100\n7 0 R 20\n"), Device(), folder.path);
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, (std::vector<std::string>{"2 16#20#=4660", "4 16#20#=43981"}));
    // The rows are taken at 3 and 6, after the reads at 2 and 4 have each brought a new value, so
    // the raw output repeats the input byte for byte. The third read, at 7, finds the file used
    // up, which is the cycle the notice names.
    EXPECT_EQ(folder.Read("out.raw"), std::string("\x34\x12\xCD\xAB", 4));
    EXPECT_EQ(run.engine.Notices(),
              (std::vector<std::string>{"process at line 6 (line 8): accessin injected every value of its file by "
                                        "cycle 7 and injects nothing more"}));
}

// The first path in the options is where data files are read, the second where trace files are
// written. When the second is empty, as in CRun, trace files go to the first. The test uses two
// folders so that a mix-up would show.
TEST(Engine, TraceFilesGoToTheOutputFolder) {
    CFolder in, out;
    CSignalTarget target(Trace("2 100\n"));
    const kdx::CDeviceFacts device = Device();
    CEngine engine(target, device, {in.path, out.path, 100000, {}});
    const CLoadResult r = engine.Load(
        Bench(
            "process is\nbegin\n  R1 <= 16#44#;\n  triggerout(\"o.txt\", dec_mode, R1, main);\n  wait;\nend process;\n",
            "    shared label main;\n"),
        "t.kdx");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(engine.RunToEnd(), ERunEnd::Finished);
    // 16#44# is 68 in decimal. The process writes R1 at cycle 0, before the program reaches main
    // at 2, so the row has the new value.
    EXPECT_EQ(out.Read("o.txt"), "68\r\n");
    EXPECT_FALSE(fs::exists(in.path / "o.txt"));
}

// A trace file's name comes from a workbook: one that climbs out of the
// output folder is refused, and nothing is written there.
TEST(Engine, ATraceFileOutsideTheOutputFolderIsRefused) {
    // The output folder is `sub` inside out, so that climbing one level ends in out itself: a file
    // written there by mistake would be found by the checks below and removed with the folder.
    CFolder in, out;
    const std::string outside = (in.path / "escaped.txt").string();
    // Three ways to leave: an absolute path, a plain step up, and a path that enters a folder
    // first. The third, a/../../escaped.txt, comes down to ../escaped.txt, so looking at how the
    // name begins would not be enough.
    for (const std::string& name : {outside, std::string("../escaped.txt"), std::string("a/../../escaped.txt")}) {
        CSignalTarget target(Trace("2 100\n"));
        const kdx::CDeviceFacts device = Device();
        CEngine engine(target, device, {in.path, out.path / "sub", 100000, {}});
        fs::create_directories(out.path / "sub");
        const CLoadResult r = engine.Load(Bench("process is\nbegin\n  R1 <= 16#44#;\n  triggerout(\"" + name +
                                                    "\", dec_mode, R1, main);\n  wait;\nend process;\n",
                                                "    shared label main;\n"),
                                          "t.kdx");
        std::vector<std::string> errors;
        engine.OnError([&](const CRunError& e) { errors.push_back(e.message); });
        // The load succeeds: the name is looked at when the process runs its triggerout. That is
        // also why the error observer can be attached after the load.
        ASSERT_TRUE(r.ok) << name;
        EXPECT_EQ(engine.RunToEnd(), ERunEnd::Error) << name;
        ASSERT_EQ(errors.size(), 1u) << name;
        // Compares message and not Text(), which would put the line, cycle and process in front.
        // The name is quoted as the testbench wrote it.
        EXPECT_EQ(errors[0], "the trace file \"" + name + "\" lies outside the output folder: it is not written");
        EXPECT_FALSE(fs::exists(in.path / "escaped.txt")) << name;
        EXPECT_FALSE(fs::exists(out.path / "escaped.txt")) << name;
    }
}

// Files are opened when a process reaches its statement, not on the first access: the missing file
// is reported at cycle 4, after the wait. A data file is checked as a whole at that point, so
// bad.txt fails at cycle 0 on its second line although the program has not read R1 yet.
TEST(Engine, FilesThatCannotBeOpenedAreTheirErrors) {
    CFolder folder;
    // The file's reason comes as the file system gives it: its path, then why.
    const std::string in = (folder.path / "").string();
    struct {
        std::string body;
        std::string prefix;
    } const cases[] = {
        {"inj: process is\nbegin\n  wait for 4 ic;\n  accessin(\"missing.txt\", hex_mode, R1, true);\n  wait;\nend process inj;\n",
         "t.kdx:9: cycle 4: inj: cannot open data file " + in + "missing.txt: "},
        {"process is\nbegin\n  accessin(\"bad.txt\", hex_mode, R1, true);\n  wait;\nend process;\n",
         "t.kdx:8: cycle 0: process at line 6: bad.txt:2: expected a hexadecimal value, found \"XYZ\""},
        {"process is\nbegin\n  accessout(\"no/such/folder/out.txt\", hex_mode, R1);\n  wait;\nend process;\n",
         "t.kdx:8: cycle 0: process at line 6: cannot write trace file " + in + "no/such/folder/out.txt: "},
    };
    folder.Write("bad.txt", "01\nXYZ\n");
    for (const auto& c : cases) {
        CRun run(Bench(c.body), Trace("1 0 R 10\n"), Device(), folder.path);
        EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Error) << c.body;
        ASSERT_EQ(run.errors.size(), 1u) << c.body;
        // Two of the messages go on with the system's own words for the failure, so just the
        // beginning is compared.
        EXPECT_EQ(run.errors[0].rfind(c.prefix, 0), 0u) << run.errors[0];
    }
}

// The message-based injection process as the Register Injection page writes
// it, for the register RCREG, Wrap "No" (with the final wait) or "Yes".
std::string MessageProcess(const std::string& file, bool wrapNo) {
    // new_packet decides between a new packet and an addition to the last one. It starts true, is
    // cleared after a new packet is sent, and is set again by a wait or rand line; data lines that
    // follow each other therefore form one packet. With wrapNo the final wait ends the process
    // after one pass. Without it the process starts again with its variables at their initial
    // values, so the seeds are 1 and 1 again and every pass draws the same random times.
    return "uart_in: process is\n"
           "    file     data_file_RCREG  : text;\n"
           "    variable pkt_line_RCREG   : line;\n"
           "    variable status_RCREG     : file_open_status;\n"
           "    variable read_ok_RCREG    : boolean;\n"
           "    variable waitime_RCREG  : time;\n"
           "    variable rand_lower_RCREG,\n"
           "             rand_upper_RCREG : integer;\n"
           "    variable rand_unit_RCREG  : string;\n"
           "    variable randime_RCREG  : time;\n"
           "    variable rand_seed1_RCREG : integer := 1;\n"
           "    variable rand_seed2_RCREG : integer := 1;\n"
           "    variable packet_RCREG     : string;\n"
           "    variable dummy_RCREG      : integer;\n"
           "    variable new_packet_RCREG : boolean := true;\n"
           "begin\n"
           "    file_open(status_RCREG, data_file_RCREG, \"" +
           file +
           "\", read_mode);\n"
           "    if status_RCREG == open_ok then\n"
           "        while endfile(data_file_RCREG) == false loop\n"
           "            readline(data_file_RCREG, pkt_line_RCREG);\n"
           "            // skip empty line and comment line\n"
           "            if match(pkt_line_RCREG, \"\") == true then // do nothing\n"
           "            elsif match(pkt_line_RCREG, \"//\") == true then // do nothing\n"
           "            else\n"
           "                if match(pkt_line_RCREG, \"wait \") == true then\n"
           "                    read(pkt_line_RCREG, dummy_RCREG); // to consume 'wait' command\n"
           "                    read(pkt_line_RCREG, waitime_RCREG);\n"
           "                    wait for waitime_RCREG;\n"
           "                    new_packet_RCREG := true;\n"
           "                elsif match(pkt_line_RCREG, \"rand \") == true then\n"
           "                    read(pkt_line_RCREG, dummy_RCREG); // to consume 'rand' command\n"
           "                    read(pkt_line_RCREG, rand_lower_RCREG);\n"
           "                    read(pkt_line_RCREG, rand_upper_RCREG);\n"
           "                    read(pkt_line_RCREG, rand_unit_RCREG);\n"
           "                    random_time(rand_lower_RCREG, rand_upper_RCREG, rand_unit_RCREG,\n"
           "                                rand_seed1_RCREG, rand_seed2_RCREG, randime_RCREG);\n"
           "                    wait for randime_RCREG;\n"
           "                    new_packet_RCREG := true;\n"
           "                else\n"
           "                    if new_packet_RCREG == true then\n"
           "                        packetin(pkt_line_RCREG, RCREG, false); // new packet\n"
           "                        wait until RCREG_packet_done;\n"
           "                        new_packet_RCREG := false;\n"
           "                    else\n"
           "                        packetin(pkt_line_RCREG, RCREG, true); // append to previous\n"
           "                        wait until RCREG_packet_done;\n"
           "                    end if;\n"
           "                end if;\n"
           "            end if;\n"
           "        end loop;\n"
           "    else\n"
           "        file_close(data_file_RCREG);\n"
           "        wait;\n"
           "    end if;\n"
           "    file_close(data_file_RCREG);\n" +
           std::string(wrapNo ? "    wait;\n" : "") + "end process uart_in;\n";
}

// Each packet line the register took, with the cycle it was handed over.
struct CPacketLog : CSignalTarget {
    std::vector<std::string> sent;
    // Notes the line and then hands it on, so the run goes as it would on a plain signal target.
    // The text is kept as it stands in the file, quotes included: "hi" 0D is not yet split into
    // bytes here.
    void SendPacket(uint32_t address, std::string_view text, bool append) override {
        sent.push_back(std::to_string(Cycle()) + (append ? " + " : " new ") + std::string(text));
        CSignalTarget::SendPacket(address, text, append);
    }
};

// A packet line takes one cycle until packet_done. The first is sent at 0 and done at 1; wait 5
// leads to 6; 4F is done at 7, when 4B is appended; that is done at 8, and the random 20 lead to
// 28. Comment and empty lines take no time.
TEST(Engine, MessageBasedInjectionReadsItsPacketFileLineByLine) {
    CFolder folder;
    // rand 10 20 ic with seeds 1, 1: the first draw z = 40014 - 40692 +
    // 2147483562 = 2147482884 gives 10 + (z - 1) * 11 / 2147483562 = 20.
    folder.Write("frames.txt", "// frames\r\n41 54\r\nwait 5 ic\r\n4F\r\n4B\r\n\r\nrand 10 20 ic\r\n\"hi\" 0D\r\n");
    const kdx::CDeviceFacts device = Device();
    struct {
        bool wrapNo;
        // 31 is enough to see the second pass begin at 29, when the last packet is done. That
        // pass's next packet would come at 29 + 1 + 5 = 35.
        uint64_t until;
        ERunEnd end;
        std::vector<std::string> sent;
    } const cases[] = {
        {true, kNever, ERunEnd::Finished, {"0 new 41 54", "6 new 4F", "7 + 4B", "28 new \"hi\" 0D"}},
        // Wrap: at the end of the file the process starts again, its first
        // data line a new packet again.
        {false, 31, ERunEnd::Reached, {"0 new 41 54", "6 new 4F", "7 + 4B", "28 new \"hi\" 0D", "29 new 41 54"}},
    };
    for (const auto& c : cases) {
        // A fresh target per case, because sent collects over its whole life.
        CPacketLog target;
        CEngine engine(target, device, {folder.path, {}, 100000, {}});
        std::vector<std::string> errors;
        engine.OnError([&](const CRunError& e) { errors.push_back(e.Text()); });
        const CLoadResult r = engine.Load(Bench(MessageProcess("frames.txt", c.wrapNo)), "t.kdx");
        ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
        EXPECT_EQ(engine.RunToEnd(c.until), c.end);
        EXPECT_EQ(errors, std::vector<std::string>{});
        EXPECT_EQ(target.sent, c.sent);
    }
}

// Here a missing file is not a run error as it is for accessin: file_open sets the status, and the
// process itself takes its else branch, closes the file it could not open and waits for good. The
// run finishes normally, so the notice is what tells the user why nothing was injected.
TEST(Engine, MessageProcessWithoutItsFileStopsAndSaysSo) {
    CFolder folder;
    CRun run(Bench(MessageProcess("none.txt", true)), {}, Device(), folder.path);
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    // ASSERT, because the lines below index the first entry.
    ASSERT_EQ(run.engine.NoticeDetails().size(), 1u);
    EXPECT_EQ(run.engine.NoticeDetails()[0].process, "uart_in");
    EXPECT_EQ(run.engine.NoticeDetails()[0].text,
              "cannot open " + (folder.path / "none.txt").string() + ": No such file or directory");
}

// Each file's first line is already wrong, so every error falls in cycle 0. "wait 5" lacks the
// unit and "wait five ic" the count; "rand 1" has a lower bound but no word left for the upper.
// "rand 20 10 ic" reads well and is turned down by random_time, which compares the bounds.
TEST(Engine, PacketFileReadErrorsNameWhatTheyFound) {
    CFolder folder;
    struct {
        const char* file;
        const char* error;
    } const cases[] = {
        {"wait 5\n", "read: expected a time unit (ic, ns, us, ms, sec) after 5"},
        {"wait five ic\n", "read: expected the count of a time, found \"five\""},
        {"wait 5 parsecs\n", "\"parsecs\" is not a time unit (ic, ns, us, ms, sec)"},
        {"rand 20 10 ic\n", "random_time: the lower bound 20 is above the upper bound 10"},
        {"rand 1\n", "read from a line with no word left"},
    };
    for (const auto& c : cases) {
        folder.Write("p.txt", c.file);
        CRun run(Bench(MessageProcess("p.txt", true)), {}, Device(), folder.path);
        EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Error) << c.file;
        ASSERT_EQ(run.errors.size(), 1u) << c.file;
        const std::string& e = run.errors[0];
        // Compares the end of the message: the line number at its start depends on which statement
        // of the process failed.
        EXPECT_EQ(e.substr(e.size() - std::string(c.error).size()), c.error) << e;
        EXPECT_NE(e.find("cycle 0: uart_in: "), std::string::npos) << e;
    }
}

// A packet can come from a string variable as well as from a file line. Inside a KDX string a
// quote is written twice, so """a"" 1FF 8E" stands for "a" 1FF 8E, and that is the text the target
// receives. The engine is built without options, since no file is involved.
TEST(Engine, DirectMessageIsOnePacket) {
    CPacketLog target;
    const kdx::CDeviceFacts device = Device();
    CEngine engine(target, device);
    const CLoadResult r = engine.Load(
        "testbench for\"dev\" is\nbegin\nprocess is\nvariable packet_RCREG_async__md_1 : string := \"\"\"a\"\" 1FF 8E\";\n"
        "begin\npacketin(packet_RCREG_async__md_1, RCREG, false); // new packet\n"
        "report \"Asynchronous Stimulus to RCREG fired : \"\"a\"\" 1FF 8E\";\nwait;\nend process;\n\nend testbench;",
        "fire.kdx");
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(target.sent, (std::vector<std::string>{"0 new \"a\" 1FF 8E"}));
}

// Without a trace the program counter stands still and no register access is reported. That does
// not stop the load: each wait or hook that depends on it gets a notice, in text order and ready
// before the first step. The process late gets two, because isr also has no address on this
// device.
TEST(Engine, WhatTheTargetCannotDoIsSaid) {
    const std::string text = Bench(
        "clk_1: process is\nbegin\n  wait until PC == main;\n  P0 <= '1';\n  wait;\nend process clk_1;\n\n"
        "adc_feed: process is\nbegin\n  triggerin(\"in.txt\", hex_mode, R1, main, true);\n  wait;\nend process adc_feed;\n\n"
        "tx_log: process is\nbegin\n  accessout(\"tx.txt\", hex_mode, R1);\n  wait;\nend process tx_log;\n\n"
        "late: process is\nbegin\n  wait until PC == isr;\n  wait;\nend process late;\n",
        "    shared label main;\n    shared label isr;\n");
    CFolder folder;
    // The file must exist even though the trigger never fires: triggerin opens it when its process
    // starts, and a missing file would end the run as an error.
    folder.Write("in.txt", "01\n");
    CRun run(text, {}, Device(), folder.path);
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    EXPECT_EQ(run.engine.Notices(),
              (std::vector<std::string>{
                  "clk_1 (line 10): waits for the program counter, which never moves on this target: it never runs "
                  "past that wait",
                  "adc_feed (line 17): the program counter never moves on this target, so this triggerin never fires",
                  "tx_log (line 23): the target reports no register reads or writes, so this accessout never fires",
                  "late (line 29): the device gives no address for the code label isr, so the program counter never "
                  "equals it",
                  "late (line 29): waits for the program counter, which never moves on this target: it never runs past "
                  "that wait",
              }));
    // With every process left waiting for something that cannot come, no event remains and the run
    // is Finished rather than hanging. P0 is not written, as its write stands behind such a wait.
    EXPECT_EQ(run.engine.RunToEnd(), ERunEnd::Finished);
    EXPECT_EQ(run.log, std::vector<std::string>{});
}

}  // namespace
}  // namespace pulsebook::sim
