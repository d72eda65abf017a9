// A firmware behind the simulation host: its symbols become the host's
// program symbols (the pages hear of it), and a run with it has the firmware
// in simavr as its target, with the symbols' addresses.
#include <gtest/gtest.h>

#include "component/pulsebook_dlg.h"
#include "host/sim/firmware_symbols.h"
#include "host/sim/firmware_target.h"
#include "host/sim/sim_stim_ctrl.h"
#include "platform/text.h"
#include "tests/simavr/firmware_fixture.h"
#include "tests/support/embedding_fixture.h"

namespace pulsebook::test {
namespace {

// The 328P's component, embedded with a simulation host whose runs have the
// firmware in them.
struct CFirmwareHost : CEmbeddingFixture {
    explicit CFirmwareHost(const std::string& firmware)
        : CEmbeddingFixture(
              {.device = DevicePath("atmega328p"),
               .stimCtrl =
                   [firmware](const std::shared_ptr<CBenchHost>& h) {
                       return std::make_shared<CSimStimCtrl>(
                           h, CSimRunOptions{.makeTarget = FirmwareTargets(SimavrConfigOf(*h->Device().simulator),
                                                                           FirmwarePath(firmware))});
                   }},
              CreateStandardPage) {
        ctrl = dynamic_cast<CSimStimCtrl*>(embedding.StimCtrl().get());
        embedding.Embed();
    }
    CSimStimCtrl* ctrl = nullptr;
};

TEST(FirmwareHost, TheFirmwaresSymbolsBecomeThePagesListsWhenItLoads) {
    CFirmwareHost f("counter");
    EXPECT_FALSE(f.Module().codeSymbols.Contains("main"));
    EXPECT_EQ(LoadFirmwareSymbols(*f.host, FirmwarePath("counter")), "");
    // The component reads the lists again only on the host's event.
    EXPECT_TRUE(f.Module().codeSymbols.Contains("main"));
    EXPECT_TRUE(f.Module().dataSymbols.Contains("count"));
    EXPECT_FALSE(f.Module().codeSymbols.Contains("count"));
    EXPECT_FALSE(f.Module().dataSymbols.Contains("main"));

    // Another firmware replaces them: timer_blink has toggle_led and no count.
    EXPECT_EQ(LoadFirmwareSymbols(*f.host, FirmwarePath("timer_blink")), "");
    EXPECT_TRUE(f.Module().codeSymbols.Contains("toggle_led"));
    EXPECT_FALSE(f.Module().dataSymbols.Contains("count"));
}

TEST(FirmwareHost, AFirmwareThatDoesNotReadLeavesTheSymbolsAsTheyWere) {
    CFirmwareHost f("counter");
    ASSERT_EQ(LoadFirmwareSymbols(*f.host, FirmwarePath("counter")), "");
    const std::string missing = FirmwarePath("no_such_firmware");
    EXPECT_EQ(LoadFirmwareSymbols(*f.host, missing), missing + ": cannot open the file");
    const std::string notElf = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/firmware/counter.c";
    EXPECT_NE(LoadFirmwareSymbols(*f.host, notElf).find(notElf + ": "), std::string::npos);
    EXPECT_TRUE(f.Module().dataSymbols.Contains("count"));
}

// Applied, a testbench whose process waits for the PC at a code symbol runs
// on the firmware: toggle_led is first called at Timer1's first compare
// match, 250 ticks of 64 cycles after the timer starts (in the firmware's
// first 64 cycles), plus the interrupt's entry (under 200 cycles).
TEST(FirmwareHost, AnAppliedTestbenchRunsOnTheFirmwareWithItsSymbolsAddresses) {
    CFirmwareHost f("timer_blink");
    ASSERT_EQ(LoadFirmwareSymbols(*f.host, FirmwarePath("timer_blink")), "");
    std::vector<uint64_t> reports;
    f.ctrl->onReport = [&](const sim::CReport& r) { reports.push_back(r.cycle); };
    const std::string text =
        "configuration for \"ATMEGA328P\" is\n    shared label toggle_led;\nend configuration;\n\n"
        "testbench for \"ATMEGA328P\" is\nbegin\nprocess is\nbegin\n  wait until PC == toggle_led;\n"
        "  report \"first toggle\";\n  wait;\nend process;\nend testbench;\n";
    ASSERT_EQ(f.ctrl->AttachKDXBuf(Widen(text)), Status::Ok) << testing::PrintToString(f.host->SimMessages());
    ASSERT_NE(dynamic_cast<sim::CSimavrTarget*>(&f.ctrl->Target()), nullptr);
    f.ctrl->Engine().RunUntil(40000);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_GE(reports[0], 250u * 64 - 64);
    EXPECT_LE(reports[0], 250u * 64 + 64 + 200);
}

}  // namespace
}  // namespace pulsebook::test
