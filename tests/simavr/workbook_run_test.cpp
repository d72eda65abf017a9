// Each example workbook of examples/firmware applied through the component,
// as Apply hands it to the simulator, and run through the engine with its
// firmware in simavr; Asynch rows fired as the Fire cell does. What the
// firmware answers is worked out from its source (the timing of each is in
// simavr_target_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "component/pulsebook_dlg.h"
#include "files/workbook_file.h"
#include "host/sim/firmware_symbols.h"
#include "sheets/asynch/asynch_page.h"
#include "sim/engine.h"
#include "tests/simavr/firmware_fixture.h"
#include "tests/support/embedding_fixture.h"
#include "tests/support/fixture.h"

namespace pulsebook::test {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(PULSEBOOK_SOURCE_DIR) / "examples" / "firmware";

struct CSession : CEmbeddingFixture {
    explicit CSession(const std::string& device)
        : CEmbeddingFixture({.device = DevicePath(device), .projectFolder = kExamples.string()}, CreateStandardPage) {
        embedding.Embed();
    }
};

// A workbook's run: the testbench an Apply of it hands over, on the engine
// over the firmware. Data files are read from the examples, traces written to
// a folder of the run's own.
struct CWorkbookRun {
    explicit CWorkbookRun(const std::string& name, const std::string& chip = "atmega328p")
        : session(chip),
          device(LoadDeviceFile(DevicePath(chip))),
          facts(DeviceFactsOf(device)),
          out(fs::path(testing::TempDir()) /
              ("simavr-workbook-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))),
          target(SimavrConfigOf(*device.simulator), facts) {
        fs::remove_all(out);
        fs::create_directories(out);
        EXPECT_EQ(target.Load(FirmwarePath(name)), "");
        sim::SetFirmwareSymbols(facts, target.Symbols());
        engine = std::make_unique<sim::CEngine>(target, facts, sim::CEngineOptions{kExamples, out, 100000, {}});
        engine->OnReport(
            [this](const sim::CReport& r) { reports.push_back(std::to_string(r.cycle) + " " + std::string(r.text)); });
        engine->OnError([this](const sim::CRunError& e) { errors.push_back(e.Text()); });
        // The pages know the firmware's symbols before the workbook that names them loads.
        EXPECT_EQ(LoadFirmwareSymbols(*session.host, FirmwarePath(name)), "");
        EXPECT_TRUE(LoadWorkbook(session.Module(), (kExamples / (name + ".sbs")).string())) << name;
        session.host->ClearCalls();
        session.Dialog().ApplyCommand();
        const auto applied = session.host->CallsOf("AttachKDXBuf");
        EXPECT_EQ(applied.size(), 1u);
        if (applied.empty()) return;
        const sim::CLoadResult r = engine->Load(applied[0], name + ".kdx");
        for (const std::string& e : r.errors) errors.push_back(e);
    }
    // Presses the Fire cell of an Asynch row and starts what it appends now.
    void Fire(int row) {
        auto* page = dynamic_cast<CAsynchPage*>(session.Module().Page(PageId::Asynch));
        ASSERT_NE(page, nullptr);
        session.host->ClearCalls();
        page->PressFire(row);
        const auto fired = session.host->CallsOf("AppendKDX");
        ASSERT_EQ(fired.size(), 1u);
        const sim::CLoadResult r = engine->Append(fired[0], "fire.kdx");
        EXPECT_EQ(r.errors, std::vector<std::string>{});
    }
    std::string Trace(const std::string& file) const {
        std::ifstream f(out / file, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string Echo() const {
        std::string s;
        for (const sim::CUartByte& b : target.UartOutput()) s += static_cast<char>(b.byte);
        return s;
    }
    bool Pin(const std::string& name) const {
        for (uint32_t i = 0; i < facts.signals.size(); ++i)
            if (facts.signals[i].name == name) return target.ReadPin(i);
        ADD_FAILURE() << name;
        return false;
    }

    CSession session;
    CDeviceDescription device;
    kdx::CDeviceFacts facts;
    fs::path out;
    sim::CSimavrTarget target;
    std::unique_ptr<sim::CEngine> engine;
    std::vector<std::string> reports, errors;
    static inline int counter = 0;
};

constexpr uint64_t kSample = 3200, kLoopSlack = 64;

// The timetable: a glitch of 8000 cycles at 50000 (shorter than four
// samples), then a press from 100000 to 150000; an Advanced row answers the
// first press on PD4.
TEST(SimavrWorkbook, ButtonTimetableLightsTheLedOnlyForTheRealPress) {
    CWorkbookRun run("button_led");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    // The Advanced row sets PD4 100 cycles after PD2 first reads high: the
    // glitch's start.
    run.engine->RunUntil(50000 + 99);
    EXPECT_FALSE(run.Pin("PD4"));
    run.engine->RunUntil(50000 + 100);
    EXPECT_TRUE(run.Pin("PD4"));
    EXPECT_NE(std::find(run.reports.begin(), run.reports.end(), "50100 the button is first pressed"),
              run.reports.end());
    run.engine->RunUntil(100000);
    EXPECT_EQ(run.Trace("led_trace.txt"), "");  // the glitch never reached the LED
    run.engine->RunUntil(100000 + 4 * kSample - 1);
    EXPECT_FALSE(run.Pin("PB5"));
    run.engine->RunUntil(100000 + 5 * (kSample + kLoopSlack));
    EXPECT_TRUE(run.Pin("PB5"));
    run.engine->RunUntil(150000 + 4 * kSample - 1);
    EXPECT_TRUE(run.Pin("PB5"));
    run.engine->RunUntil(150000 + 5 * (kSample + kLoopSlack));
    EXPECT_FALSE(run.Pin("PB5"));
    // Port B is written twice: the LED's bit 5 set, then cleared.
    EXPECT_EQ(run.Trace("led_trace.txt"), "20\r\n00\r\n");

    // The Asynch row presses the button for 2 ms = 32000 cycles: long enough.
    const uint64_t fired = 200000;
    run.engine->RunUntil(fired);
    run.Fire(1);
    run.engine->RunUntil(fired + 5 * (kSample + kLoopSlack));
    EXPECT_TRUE(run.Pin("PB5"));
    run.engine->RunUntil(fired + 32000 + 5 * (kSample + kLoopSlack));
    EXPECT_FALSE(run.Pin("PB5"));
    EXPECT_EQ(run.Trace("led_trace.txt"), "20\r\n00\r\n20\r\n00\r\n");
}

// The Register Injection message row sends the packet file's two lines, the
// second after a wait of 1 ms; the Asynch rows send a direct message and the
// same packet file when fired. The firmware echoes each line with "\r\n".
TEST(SimavrWorkbook, UartEchoAnswersEveryMessageTheWorkbookSends) {
    CWorkbookRun run("uart_echo");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(100000);
    EXPECT_EQ(run.Echo(), "HELLO\r\nAB\r\n");
    // The trace of UDR0 holds the bytes as the program wrote them.
    EXPECT_EQ(run.Trace("echo_trace.txt"), "48\r\n45\r\n4C\r\n4C\r\n4F\r\n0D\r\n0A\r\n41\r\n42\r\n0D\r\n0A\r\n");
    run.Fire(1);
    run.engine->RunUntil(200000);
    EXPECT_EQ(run.Echo(), "HELLO\r\nAB\r\nPING\r\n");
    // Each Fire of the File Message row sends the file's next packet.
    run.Fire(2);
    run.engine->RunUntil(300000);
    EXPECT_EQ(run.Echo(), "HELLO\r\nAB\r\nPING\r\nHELLO\r\n");
    run.Fire(2);
    run.engine->RunUntil(400000);
    EXPECT_EQ(run.Echo(), "HELLO\r\nAB\r\nPING\r\nHELLO\r\nAB\r\n");
    EXPECT_TRUE(run.target.Messages().empty());
}

// adc_samples.txt: 100 512 513 0 1023 511 700, one per reading of ADC; the
// alarm (PB0) is set for a reading above 512.
TEST(SimavrWorkbook, AdcAlarmFollowsTheInjectedSamples) {
    CWorkbookRun run("adc_alarm");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(25 * 128 + 7 * 13 * 128 + 7 * 200);
    const std::string trace = run.Trace("alarm_trace.txt");
    ASSERT_GE(trace.size(), 7u * 4u);
    EXPECT_EQ(trace.substr(0, 7 * 4), "00\r\n00\r\n01\r\n00\r\n01\r\n00\r\n01\r\n");
}

// GPIOR0 takes the counter's low byte once per 1600 cycles and a few.
TEST(SimavrWorkbook, CounterTraceHoldsTheCountersValues) {
    CWorkbookRun run("counter");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(300 * 1600);
    const std::string trace = run.Trace("count_trace.txt");
    // 300 ticks' time holds at least 290 steps: 1..255, then 0, 1, ...
    std::string expected;
    for (int i = 1; i <= 290; ++i) expected += std::to_string(i & 0xFF) + "\r\n";
    EXPECT_EQ(trace.substr(0, expected.size()), expected);
}

// Timer1 toggles PB5 every 16000 cycles by writing PINB = 0x20 in
// toggle_led; the Clock row drives PD3 high for 8000 cycles, low for 8000,
// from the PC's first arrival at toggle_led: the first compare match, 250
// timer ticks of 64 cycles after the firmware starts the timer (within its
// first 64 cycles), and the interrupt's entry and call (under 200 cycles).
TEST(SimavrWorkbook, TimerBlinkTraceHasOneToggleEveryMillisecond) {
    CWorkbookRun run("timer_blink");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    constexpr uint64_t kEarliest = 250 * 64 - 64, kLatest = 250 * 64 + 64 + 200;
    run.engine->RunUntil(kEarliest - 1);
    EXPECT_FALSE(run.Pin("PD3")) << "the clock waits for the first toggle";
    run.engine->RunUntil(kLatest);
    EXPECT_TRUE(run.Pin("PD3"));
    run.engine->RunUntil(kEarliest + 8000 - 1);
    EXPECT_TRUE(run.Pin("PD3"));
    run.engine->RunUntil(kLatest + 8000);
    EXPECT_FALSE(run.Pin("PD3"));
    run.engine->RunUntil(10 * 16000 + 8000);
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += "20\r\n";
    EXPECT_EQ(run.Trace("toggle_trace.txt"), expected);
    EXPECT_FALSE(run.Pin("PB5"));  // ten toggles
}

// The smaller chip at 8 MHz: a sample is 1600 cycles. The timetable (in us)
// gives a glitch of 500 us = 4000 cycles at 2 ms, then a press from 10 ms
// (80000 cycles) to 20 ms.
TEST(SimavrWorkbook, TinyButtonTimetableOnTheSmallerPart) {
    CWorkbookRun run("button_led_tiny85", "attiny85");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(80000 + 4 * 1600 - 1);
    EXPECT_FALSE(run.Pin("PB4"));
    run.engine->RunUntil(80000 + 5 * (1600 + kLoopSlack));
    EXPECT_TRUE(run.Pin("PB4"));
    run.engine->RunUntil(160000 + 5 * (1600 + kLoopSlack));
    EXPECT_FALSE(run.Pin("PB4"));
    EXPECT_EQ(run.Trace("led_trace.txt"), "10\r\n00\r\n");
}

TEST(SimavrWorkbook, TheSameWorkbookTwiceRunsTheSame) {
    auto once = [] {
        CWorkbookRun run("uart_echo");
        run.engine->RunUntil(100000);
        std::vector<std::pair<uint64_t, uint8_t>> out;
        for (const sim::CUartByte& b : run.target.UartOutput()) out.push_back({b.cycle, b.byte});
        return std::make_pair(out, run.reports);
    };
    const auto first = once();
    EXPECT_EQ(first.first.size(), 11u);
    EXPECT_EQ(once(), first);
}

}  // namespace
}  // namespace pulsebook::test
