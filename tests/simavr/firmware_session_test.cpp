// A run session on a firmware, as the desktop's Simulator dock drives it: a
// free-running run has something to run with no testbench, goes on by cycles
// to its limit whatever the testbench does, and steps one instruction; a
// renewed controller starts what is attached again on a new target.
#include <gtest/gtest.h>

#include "host/sim/firmware_target.h"
#include "host/sim/run_session.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/text.h"
#include "tests/simavr/firmware_fixture.h"

namespace pulsebook::test {
namespace {

// Reports once at its start and then waits for good.
constexpr const char* kOnce = R"(testbench for "ATMEGA328P" is
begin
    once: process is
    begin
        report "started";
        wait;
    end process once;
end testbench;
)";

struct CFirmwareSession {
    CFirmwareSession()
        : host(CBenchHost::Create(LoadDeviceFile(DevicePath("atmega328p")))),
          ctrl(std::make_shared<CSimStimCtrl>(
              host, CSimRunOptions{.makeTarget = FirmwareTargets(SimavrConfigOf(*host->Device().simulator),
                                                                 FirmwarePath("counter"))})),
          run(*ctrl, *host) {}
    std::shared_ptr<CBenchHost> host;
    std::shared_ptr<CSimStimCtrl> ctrl;
    CRunSession run;
};

TEST(FirmwareSession, AFreeRunningRunGoesByCyclesToItsLimitWithOrWithoutATestbench) {
    CFirmwareSession f;
    EXPECT_EQ(f.run.State(), ERunState::Empty);  // an event-driven run without a testbench has nothing to do
    f.run.SetFreeRunning(true);
    EXPECT_EQ(f.run.State(), ERunState::Ready);
    f.run.SetLimit(50000);
    f.run.Run();
    int slices = 0;
    while (f.run.SliceCycles(20000)) ++slices;
    EXPECT_EQ(slices, 2);  // 20000, 40000, then 50000 ends it
    EXPECT_EQ(f.run.Cycle(), 50000u);
    EXPECT_EQ(f.run.State(), ERunState::AtLimit);

    // A testbench whose one process waits for good does not end the firmware's run.
    ASSERT_EQ(f.ctrl->AttachKDXBuf(Widen(kOnce)), Status::Ok);
    f.run.Restarted();
    EXPECT_EQ(f.ctrl->Engine().Cycle(), 0u);
    f.run.Run();
    while (f.run.Slice()) {}
    EXPECT_EQ(f.run.Cycle(), 50000u);
    EXPECT_EQ(f.run.State(), ERunState::AtLimit);
    ASSERT_EQ(f.run.Lines().size(), 1u);
    EXPECT_EQ(f.run.Lines()[0].text, "started");

    // The same, event-driven: nothing more happens after the report.
    f.run.SetFreeRunning(false);
    f.run.Reset();
    f.run.Run();
    while (f.run.Slice()) {}
    EXPECT_EQ(f.run.State(), ERunState::Finished);
    EXPECT_LT(f.run.Cycle(), 50000u);
}

TEST(FirmwareSession, StepRunsOneInstructionAndTheProgramsChangesAreRecorded) {
    CFirmwareSession f;
    f.run.SetFreeRunning(true);
    const auto* target = dynamic_cast<const sim::CSimavrTarget*>(&f.ctrl->Target());
    ASSERT_NE(target, nullptr);
    // The AVR's instructions take one to four cycles (five for a call on a big part).
    for (int i = 0; i < 20; ++i) {
        const uint64_t before = f.run.Cycle();
        f.run.Step();
        EXPECT_GE(f.run.Cycle(), before + 1);
        EXPECT_LE(f.run.Cycle(), before + 5);
    }
    EXPECT_EQ(f.run.State(), ERunState::Ready);

    f.run.RecordProgramChange(25, "PB5", 1, 1);
    f.run.RecordProgramChange(40, "PB5", 1, 0);
    ASSERT_EQ(f.run.Signals().size(), 1u);
    EXPECT_EQ(f.run.Signals()[0].name, "PB5");
    EXPECT_FALSE(f.run.Signals()[0].vector);
    ASSERT_EQ(f.run.Changes().size(), 2u);
    EXPECT_EQ(f.run.Changes()[1].cycle, 40u);
    EXPECT_EQ(f.run.Changes()[1].value, 0u);
}

TEST(FirmwareSession, RenewStartsWhatIsAttachedAgainOnANewTarget) {
    CFirmwareSession f;
    f.run.SetFreeRunning(true);
    ASSERT_EQ(f.ctrl->AttachKDXBuf(Widen(kOnce)), Status::Ok);
    f.ctrl->Engine().RunUntil(1000);
    const sim::ITarget* before = &f.ctrl->Target();

    ASSERT_EQ(f.ctrl->Renew(), Status::Ok);
    f.run.Restarted();
    EXPECT_NE(&f.ctrl->Target(), before);
    EXPECT_EQ(f.ctrl->Attached(), CSimStimCtrl::Source::Text);
    EXPECT_EQ(f.ctrl->Engine().Cycle(), 0u);
    f.run.SetLimit(100);
    f.run.Run();
    while (f.run.Slice()) {}
    ASSERT_EQ(f.run.Lines().size(), 1u);  // the testbench ran again from its start
    EXPECT_EQ(f.run.Lines()[0].text, "started");

    // Nothing attached: a fresh run with nothing in it.
    ASSERT_EQ(f.ctrl->DetachKDXBuf(), Status::Ok);
    ASSERT_EQ(f.ctrl->Renew(), Status::Ok);
    EXPECT_EQ(f.ctrl->Attached(), CSimStimCtrl::Source::None);
    EXPECT_EQ(f.ctrl->Engine().Cycle(), 0u);
}

}  // namespace
}  // namespace pulsebook::test
