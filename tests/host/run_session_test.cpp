// The run session as the Simulator dock drives it: steps event by event, runs
// in slices to a limit, resets, fires, stops at a run-time error, and says
// which processes reported and which never ran. Expected cycles are worked
// out from the testbenches by hand.
#include "host/sim/run_session.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/support/fixture.h"

namespace pulsebook {
namespace {

using Lines = std::vector<std::string>;

// Each line gets a newline, the last one too, and an empty list gives an empty string. The result
// serves as the failure text when a testbench is refused.
std::string Joined(const Lines& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// RB0 high at 0, low at 10, high again at 20, then the process waits for good.
constexpr const char* kBlink = R"(testbench for "demo8" is
begin
    blink: process is
    begin
        report "start";
        RB0 <= '1';
        wait for 10 ic;
        RB0 <= '0';
        report "low";
        wait for 10 ic;
        RB0 <= '1';
        report "high";
        wait;
    end process blink;
end testbench;
)";

constexpr const char* kFired = R"(testbench for "demo8" is
begin
    process is
    begin
        RB1 <= '1';
        report "RB1 set";
        wait;
    end process;
end testbench;
)";

// Each test gets a fresh host, controller and session for demo8. The session is not told of a new
// or fired testbench by the controller, so the helpers make both calls in order: first the
// controller, then the session.
class RunSessionTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, whatever the order here, and run_ takes
    // references to what the first two point to. Moving run_ up in the class would dereference
    // pointers that are not yet set.
    RunSessionTest()
        : host_(CBenchHost::Create(test::DemoDevice("demo8"))),
          ctrl_(std::make_shared<CSimStimCtrl>(host_, CSimRunOptions{})),
          run_(*ctrl_, *host_) {}

    void Apply(const char* text) {
        // A failed ASSERT leaves only this helper, not the test that called it. Restarted is then
        // skipped, so the session is not told of a testbench that was refused.
        ASSERT_EQ(ctrl_->AttachKDXBuf(Widen(text)), Status::Ok) << Joined(host_->SimMessages());
        run_.Restarted();
    }
    // Appending adds to the testbench that is already attached, where Apply attaches a new one.
    // Fired then puts a line with the summary into the record.
    void Fire(const char* text) {
        ASSERT_EQ(ctrl_->AppendKDX(Widen(text)), Status::Ok);
        run_.Fired(FiredSummary(text));
    }
    // Each line as "CYCLE kind process: text".
    Lines Said() const {
        Lines out;
        for (const CRunLine& l : run_.Lines()) {
            // What is neither a report nor an error counts as fired, so a new kind of line would
            // be shown as "fired" until it is added here.
            const char* kind = l.kind == CRunLine::EKind::Report  ? "report"
                               : l.kind == CRunLine::EKind::Error ? "error"
                                                                  : "fired";
            out.push_back(std::to_string(l.cycle) + " " + kind + " " + l.process + ": " + l.text);
        }
        return out;
    }
    // Each change as "CYCLE SIGNAL=VALUE".
    Lines Changes() const {
        Lines out;
        // A change holds only an index into Signals(), so the name is looked up there.
        for (const CRunChange& c : run_.Changes())
            out.push_back(std::to_string(c.cycle) + " " + run_.Signals()[c.signal].name + "=" +
                          std::to_string(c.value));
        return out;
    }
    // Runs in the smallest slices and returns how many were taken. The loop has no bound of its
    // own, so a testbench that never ends needs a limit set first.
    int RunToStop() {
        run_.Run();
        int slices = 0;
        while (run_.Slice(1)) ++slices;
        // The last call, the one that returned false, is not counted in the loop but was a slice
        // too, hence the one added.
        return slices + 1;
    }

    // The session uses the two objects above, so it is declared last and therefore destroyed
    // first.
    std::shared_ptr<CBenchHost> host_;
    std::shared_ptr<CSimStimCtrl> ctrl_;
    CRunSession run_;
};

// Run, Slice and Step may all be called on an empty session. They leave the state, the cycle and
// the record as they were, so a caller need not check first.
TEST_F(RunSessionTest, NothingToRunUntilATestbenchIsTaken) {
    EXPECT_EQ(run_.State(), ERunState::Empty);
    run_.Run();
    EXPECT_FALSE(run_.Slice());
    run_.Step();
    EXPECT_EQ(run_.State(), ERunState::Empty);
    EXPECT_EQ(run_.Cycle(), 0u);
    EXPECT_TRUE(run_.Lines().empty());
}

// A step goes straight to the next cycle at which something happens, so three steps cover 0, 10
// and 20 and pass over the cycles between them.
TEST_F(RunSessionTest, StepsGoFromOneEventCycleToTheNext) {
    Apply(kBlink);
    EXPECT_EQ(run_.State(), ERunState::Ready);
    struct Case {
        uint64_t cycle;
        size_t lines;
        ERunState state;
    };
    const Case cases[] = {
        {0, 1, ERunState::Ready},      // the processes start: "start", RB0 high
        {10, 2, ERunState::Ready},     // "low"
        {20, 3, ERunState::Finished},  // "high", then the process waits for good: nothing more can happen
    };
    for (const Case& c : cases) {
        // The version is read before the step because it has to grow with each step that does
        // something.
        const uint64_t version = run_.Version();
        run_.Step();
        EXPECT_EQ(run_.Cycle(), c.cycle);
        EXPECT_EQ(run_.Lines().size(), c.lines) << c.cycle;
        EXPECT_EQ(run_.State(), c.state) << c.cycle;
        EXPECT_GT(run_.Version(), version);
    }
    // Here the opposite is asked: a step that does nothing must leave the version alone.
    const uint64_t version = run_.Version();
    run_.Step();
    EXPECT_EQ(run_.Version(), version) << "a finished run has no step to take";
    EXPECT_EQ(Said(), (Lines{"0 report blink: start", "10 report blink: low", "20 report blink: high"}));
    EXPECT_EQ(Changes(), (Lines{"0 RB0=1", "10 RB0=0", "20 RB0=1"}));
    ASSERT_EQ(run_.Signals().size(), 1u);
    // RB0 is a single pin and so no vector.
    EXPECT_FALSE(run_.Signals()[0].vector);
}

TEST_F(RunSessionTest, ARunStopsAtItsLimitAndGoesOnWhenTheLimitIsRaised) {
    Apply(kBlink);
    // The limit is put exactly on an event, to show that cycle 10 itself is still run.
    run_.SetLimit(10);
    RunToStop();
    EXPECT_EQ(Said(), (Lines{"0 report blink: start", "10 report blink: low"})) << "the limit's own cycle is run";
    run_.Reset();
    // This limit lies between the events at 10 and 20. The run must therefore move on to 15
    // without an event there.
    run_.SetLimit(15);
    EXPECT_EQ(RunToStop(), 3);  // cycle 0, cycle 10, then straight to the limit
    EXPECT_EQ(run_.Cycle(), 15u);
    EXPECT_EQ(run_.State(), ERunState::AtLimit);
    EXPECT_EQ(Said(), (Lines{"0 report blink: start", "10 report blink: low"}));
    run_.Run();  // at the limit a run does not start
    EXPECT_EQ(run_.State(), ERunState::AtLimit);

    // Raising the limit only makes the session ready again. It goes on when RunToStop calls Run.
    run_.SetLimit(1000);
    EXPECT_EQ(run_.State(), ERunState::Ready);
    RunToStop();
    EXPECT_EQ(run_.State(), ERunState::Finished);
    EXPECT_EQ(run_.Cycle(), 20u);
    EXPECT_EQ(Said().back(), "20 report blink: high");
}

// The first slice handles cycle 0 and returns true, as there is more to do. After Pause the record
// must stay at that one line, "start".
TEST_F(RunSessionTest, PauseStopsBetweenSlices) {
    Apply(kBlink);
    run_.Run();
    EXPECT_EQ(run_.State(), ERunState::Running);
    EXPECT_TRUE(run_.Slice(1));
    run_.Pause();
    EXPECT_EQ(run_.State(), ERunState::Ready);
    EXPECT_FALSE(run_.Slice(1)) << "a paused run takes no slice";
    EXPECT_EQ(run_.Lines().size(), 1u);
}

TEST_F(RunSessionTest, ATimeFarAwayCostsOneStep) {
    Apply(R"(testbench for "demo8" is
begin
    process is
    begin
        wait for 1000000000000 ic;
        report "much later";
        wait;
    end process;
end testbench;
)");
    // The limit has to lie beyond the end of the wait, or the report would not be reached.
    run_.SetLimit(2'000'000'000'000);
    // Two event cycles, 0 and 1000000000000, need no more than three slices. Counting through the
    // cycles one by one would take far more.
    EXPECT_LE(RunToStop(), 3);
    EXPECT_EQ(Said(), (Lines{"1000000000000 report process at line 3: much later"}));
}

TEST_F(RunSessionTest, ResetStartsTheRecordAgainAndDropsWhatWasFired) {
    Apply(kBlink);
    // Two steps bring the session to cycle 10, so that the fire happens in the middle of the run.
    run_.Step();
    run_.Step();
    Fire(kFired);
    EXPECT_EQ(run_.Lines().back().kind, CRunLine::EKind::Fired);
    // The line carries the cycle at which the text was fired, before the fired process has run at
    // all.
    EXPECT_EQ(run_.Lines().back().cycle, 10u);
    EXPECT_EQ(run_.Lines().back().text, "RB1 set");
    run_.Step();  // the fired process runs at the cycle it was fired at
    EXPECT_EQ(run_.Cycle(), 10u);
    EXPECT_EQ(Changes().back(), "10 RB1=1");

    // The epoch has to rise with Reset, which empties the record, whereas steps are checked
    // against the version.
    const uint64_t epoch = run_.Epoch();
    run_.Reset();
    EXPECT_GT(run_.Epoch(), epoch);
    EXPECT_EQ(run_.Cycle(), 0u);
    EXPECT_TRUE(run_.Lines().empty());
    EXPECT_TRUE(run_.Changes().empty());
    // The attached testbench survives the reset and runs in full again, while the RB1 change of
    // the fired one must be gone.
    RunToStop();
    EXPECT_EQ(Changes(), (Lines{"0 RB0=1", "10 RB0=0", "20 RB0=1"})) << "nothing of the fire is left";
}

// A finished run is not closed for good: firing gives it something to do, and the state goes back
// from Finished to Ready. The new process runs at cycle 20, where the first one ended, and not at
// 0.
TEST_F(RunSessionTest, AFireAfterTheEndHasSomethingToRunAgain) {
    Apply(kBlink);
    RunToStop();
    ASSERT_EQ(run_.State(), ERunState::Finished);
    Fire(kFired);
    EXPECT_EQ(run_.State(), ERunState::Ready);
    run_.Step();
    EXPECT_EQ(Said().back(), "20 report process at line 3: RB1 set");
}

TEST_F(RunSessionTest, ARunTimeErrorStopsTheRunAndIsALine) {
    // The loop has no wait, so it would go round at cycle 0 for ever if the run did not stop it.
    Apply(R"(testbench for "demo8" is
begin
    spin: process is
    begin
        loop
            RB0 <= '1';
        end loop;
    end process spin;
end testbench;
)");
    RunToStop();
    EXPECT_EQ(run_.State(), ERunState::Error);
    ASSERT_FALSE(run_.Lines().empty());
    const CRunLine& error = run_.Lines().back();
    EXPECT_EQ(error.kind, CRunLine::EKind::Error);
    EXPECT_EQ(error.process, "spin");
    // Only this part of the message is fixed, so the rest may be reworded.
    EXPECT_NE(error.text.find("without time passing"), std::string::npos) << error.text;
    run_.Step();
    run_.Run();
    EXPECT_EQ(run_.State(), ERunState::Error) << "nothing goes on after the error but Reset";
    run_.Reset();
    EXPECT_EQ(run_.State(), ERunState::Ready);
    EXPECT_TRUE(run_.Lines().empty());
    // The reset cleared the error but not its cause, so the same testbench must fail again.
    RunToStop();
    EXPECT_EQ(run_.State(), ERunState::Error) << "the run again is the same run";
}

TEST_F(RunSessionTest, LanesNameTheLabelledProcessesThatReportedAndThoseThatNeverRan) {
    Apply(R"(configuration for "demo8" is
    shared label main;
end configuration;

testbench for "demo8" is
begin
    process is
    begin
        report "unlabelled";
        wait;
    end process;
    ticker: process is
    begin
        report "tick";
        wait for 5 ic;
    end process ticker;
    waiter: process is
    begin
        wait until PC == main;
        report "main reached";
        wait;
    end process waiter;
end testbench;
)");
    // The ticker reports at 0, 5 and 10. Its next report would come at 15, past this limit, which
    // gives exactly three.
    run_.SetLimit(12);
    RunToStop();
    // A process the host names gets its lane first, reports or not.
    const std::vector<CRunProcessLane> named = run_.ProcessLanes({"quiet", "ticker"});
    // The lanes asked for come first, in the order given, followed by the others. The ticker is in
    // both groups and still gets one lane.
    ASSERT_EQ(named.size(), 3u);
    EXPECT_EQ(named[0].process, "quiet");
    // No process called quiet exists in this testbench, so its lane has neither reports nor a
    // notice.
    EXPECT_TRUE(named[0].reports.empty() && named[0].notice.empty());
    EXPECT_EQ(named[1].process, "ticker");
    EXPECT_EQ(named[1].reports, (std::vector<uint64_t>{0, 5, 10}));
    EXPECT_EQ(named[2].process, "waiter");
    const std::vector<CRunProcessLane> lanes = run_.ProcessLanes();
    // Three processes exist, but the one without a label gets no lane, although it did report.
    ASSERT_EQ(lanes.size(), 2u);
    EXPECT_EQ(lanes[0].process, "ticker");
    EXPECT_EQ(lanes[0].reports, (std::vector<uint64_t>{0, 5, 10}));
    EXPECT_TRUE(lanes[0].notice.empty());
    EXPECT_EQ(lanes[1].process, "waiter");
    EXPECT_TRUE(lanes[1].reports.empty());
    // The waiter waits for PC to reach main, which does not happen in this run. Its lane has to
    // say why it is empty.
    EXPECT_NE(lanes[1].notice.find("program counter"), std::string::npos) << lanes[1].notice;
}

TEST_F(RunSessionTest, RegistersAndWideFieldsAreVectors) {
    Apply(R"(testbench for "demo8" is
begin
    process is
    begin
        RB0 <= '1';
        ADRESH <= 16#3F#;
        PORTC.RC <= B"10100101";
        wait;
    end process;
end testbench;
)");
    RunToStop();
    std::vector<std::pair<std::string, bool>> kinds;
    for (const CRunSignal& s : run_.Signals()) kinds.emplace_back(s.name, s.vector);
    // Signals appear in the order in which they were first driven. A field is a vector here
    // because it has several bits, just as a whole register is.
    EXPECT_EQ(kinds, (std::vector<std::pair<std::string, bool>>{{"RB0", false}, {"ADRESH", true}, {"PORTC.RC", true}}));
}

// The cycle count is multiplied by the cycle's length, and the unit follows the result: 1500
// cycles of 1 us are 1.5 ms. Zero has no size to go by and is written as "0 us" here. Without a
// known cycle length the text is a dash.
TEST(CycleTimeText, WritesTheTimeInItsLargestWholeUnit) {
    const struct {
        uint64_t cycle;
        std::optional<uint64_t> ps;
        const char* text;
    } cases[] = {
        {120, 1'000'000, "120 us"},    {0, 1'000'000, "0 us"},      {1, 62'500, "62.5 ns"},
        {3, 1'000'000'000'000, "3 s"}, {1500, 1'000'000, "1.5 ms"}, {7, std::nullopt, "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(CycleTimeText(c.cycle, c.ps), c.text) << c.cycle;
}

// A doubled quote inside the report stands for one quote and is undone. Without a report the first
// line that is not blank is taken, with the spaces around it removed. An empty report counts as
// found, so it gives an empty summary and not the source line.
TEST(FiredSummary, IsTheReportedTextElseTheFirstLine) {
    const struct {
        const char* text;
        const char* summary;
    } cases[] = {
        {"process is\r\n  report \"RB4: door \"\"open\"\" fired.\";\r\n", "RB4: door \"open\" fired."},
        {"\n\n   RB4 <= '1';\n", "RB4 <= '1';"},
        {"", ""},
        {"report \"\";", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FiredSummary(c.text), c.summary) << c.text;
}

}  // namespace
}  // namespace pulsebook
