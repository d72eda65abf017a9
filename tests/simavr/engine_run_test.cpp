// The example firmware driven by KDX testbenches through the engine, as a
// workbook's run drives it. Expected values come from the firmware's source
// (see simavr_target_test.cpp for the timing each one has).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/file_io.h"
#include "sim/engine.h"
#include "tests/simavr/firmware_fixture.h"

namespace pulsebook::test {
namespace {

namespace fs = std::filesystem;

struct CEngineRun {
    CEngineRun(const std::string& firmware, const std::string& body, const std::string& config = "")
        : device(LoadDeviceFile(DevicePath("atmega328p"))),
          facts(DeviceFactsOf(device)),
          folder(fs::path(testing::TempDir()) /
                 ("simavr-engine-" + firmware + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++))),
          target(SimavrConfigOf(*device.simulator), facts) {
        fs::create_directories(folder);
        EXPECT_EQ(target.Load(FirmwarePath(firmware)), "");
        sim::SetFirmwareSymbols(facts, target.Symbols());
        engine = std::make_unique<sim::CEngine>(target, facts, sim::CEngineOptions{folder, {}, 100000, {}});
        engine->OnReport(
            [this](const sim::CReport& r) { reports.push_back(std::to_string(r.cycle) + " " + std::string(r.text)); });
        engine->OnError([this](const sim::CRunError& e) { errors.push_back(e.Text()); });
        const std::string text = "configuration for \"ATMEGA328P\" is\n" + config +
                                 "end configuration;\n\ntestbench for \"ATMEGA328P\" is\nbegin\n" + body +
                                 "end testbench;\n";
        const sim::CLoadResult loaded = engine->Load(text, "run.kdx");
        for (const std::string& e : loaded.errors) errors.push_back(e);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream f(folder / name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The cycle of a report "CYCLE TEXT", or none.
    std::optional<uint64_t> CycleOf(const std::string& text) const {
        for (const std::string& r : reports) {
            const size_t blank = r.find(' ');
            if (r.substr(blank + 1) == text) return std::stoull(r.substr(0, blank));
        }
        return std::nullopt;
    }

    CDeviceDescription device;
    kdx::CDeviceFacts facts;
    fs::path folder;
    sim::CSimavrTarget target;
    std::unique_ptr<sim::CEngine> engine;
    std::vector<std::string> reports, errors;
    static inline int counter = 0;
};

constexpr uint64_t kSample = 3200, kLoopSlack = 64;

TEST(SimavrEngine, APinAssignmentPressesTheButtonAndTheLedFollowsAfterTheDebounce) {
    // The LED is looked at just before the earliest cycle it can light
    // (press + 4 samples) and just after the latest (press + 5 samples and
    // their loop cycles).
    const uint64_t press = 50000, early = press + 4 * kSample - 1, late = press + 5 * (kSample + kLoopSlack);
    CEngineRun run("button_led", "process is\nbegin\n  wait for " + std::to_string(press) +
                                     " ic;\n  PD2 <= '1';\n  wait;\nend process;\n\n"
                                     "process is\nbegin\n  wait for " +
                                     std::to_string(early) +
                                     " ic;\n  if PB5 == '0' then report \"dark\"; end if;\n  wait for " +
                                     std::to_string(late - early) +
                                     " ic;\n  if PB5 == '1' then report \"lit\"; end if;\n  wait;\nend process;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    // Every process then waits for ever, and the target reports nothing they hook.
    EXPECT_EQ(run.engine->RunUntil(late + 1000), sim::ERunEnd::Finished);
    EXPECT_EQ(run.reports, (std::vector<std::string>{std::to_string(early) + " dark", std::to_string(late) + " lit"}));
}

// The LED pin is the firmware's output: a wait on it wakes when the program
// drives it, at the fifth sample after the press (and the release) that read
// the button's new level, each sample 3200 cycles of delay plus the loop's own.
TEST(SimavrEngine, AWaitOnAPinTheFirmwareDrivesWakesWhenItChanges) {
    const uint64_t press = 30000, release = 90000;
    CEngineRun run("button_led", "process is\nbegin\n  wait for " + std::to_string(press) +
                                     " ic;\n  PD2 <= '1';\n  wait for " + std::to_string(release - press) +
                                     " ic;\n  PD2 <= '0';\n  wait;\nend process;\n\n"
                                     "process is\nbegin\n  wait until PB5 == '1';\n  report \"lit\";\n"
                                     "  wait until PB5 == '0';\n  report \"dark\";\n  wait;\nend process;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(release + 10 * kSample);
    ASSERT_EQ(run.reports.size(), 2u) << (run.reports.empty() ? "" : run.reports[0]);
    const std::optional<uint64_t> lit = run.CycleOf("lit"), dark = run.CycleOf("dark");
    ASSERT_TRUE(lit && dark);
    EXPECT_GE(*lit, press + 4 * kSample);
    EXPECT_LE(*lit, press + 5 * (kSample + kLoopSlack));
    EXPECT_GE(*dark, release + 4 * kSample);
    EXPECT_LE(*dark, release + 5 * (kSample + kLoopSlack));
    // The report comes at the cycle the program wrote the pin: PB5 reads 1
    // there and the one process that drives PD2 never touched PB5.
    EXPECT_EQ(run.reports[0], std::to_string(*lit) + " lit");
}

// A register the firmware writes: a wait on it wakes at the write. The
// counter firmware writes count N to GPIOR0 after N delays of 100 us (1600
// cycles) and N turns of its loop.
TEST(SimavrEngine, AWaitOnARegisterTheFirmwareWritesWakesAtTheWrite) {
    for (const uint64_t n : {1u, 3u, 7u}) {
        SCOPED_TRACE(n);
        CEngineRun run("counter", "process is\nbegin\n  wait until GPIOR0 == " + std::to_string(n) +
                                      ";\n  report \"reached\";\n  wait;\nend process;\n");
        ASSERT_EQ(run.errors, std::vector<std::string>{});
        run.engine->RunUntil(10 * 1600 + 10 * kLoopSlack);
        const std::optional<uint64_t> at = run.CycleOf("reached");
        ASSERT_TRUE(at);
        EXPECT_GE(*at, n * 1600);
        EXPECT_LE(*at, n * (1600 + kLoopSlack));
    }
}

// simavr sees the program read and write its I/O registers only (data
// addresses 0x20 to 0xFF on the ATmega328P): a demand-triggered row on RAM
// is refused when the testbench loads, at the register's place (line 9,
// after `  accessXX("f.txt", dec_mode, `).
TEST(SimavrEngine, AccessHooksOnRamAreRefusedWithTheReason) {
    const std::string ram = "is no I/O register: simavr cannot see the program read or write it";
    uint32_t count = 0;
    {
        CEngineRun probe("counter", "process is\nbegin\n  wait;\nend process;\n");
        for (const auto& s : probe.target.Symbols().data)
            if (s.name == "count") count = s.address;
    }
    ASSERT_GE(count, 0x100u);  // a variable lives in RAM, above the I/O registers
    char countHex[16];
    std::snprintf(countHex, sizeof countHex, "0x%04X", count);
    struct CHookCase {
        std::string statement;
        std::string error;
    };
    const std::vector<CHookCase> cases = {
        {"accessout(\"f.txt\", dec_mode, GPIOR0)", ""},
        {"accessin(\"f.txt\", dec_mode, PIND, true)", ""},
        {"accessout(\"f.txt\", dec_mode, 16#FF#)", ""},
        {"accessout(\"f.txt\", dec_mode, 16#100#)", "run.kdx:9:32: accessout of 16#100#: data address 0x0100 " + ram},
        {"accessin(\"f.txt\", dec_mode, count, true)",
         "run.kdx:9:31: accessin of count: data address " + std::string(countHex) + " " + ram},
        // Two bytes from the last I/O register: the second is RAM.
        {"accessout(\"f.txt\", dec_mode, 16#FF#, 16)", "run.kdx:9:32: accessout of 16#FF#: data address 0x0100 " + ram},
    };
    for (const CHookCase& c : cases) {
        SCOPED_TRACE(c.statement);
        CEngineRun run("counter", "process is\nbegin\n  " + c.statement + ";\n  wait;\nend process;\n",
                       "    shared variable count;\n");
        EXPECT_EQ(run.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

// The pages write a whole port as its full-width field (PORTD.RD): all eight
// pins of port D driven at once, PD2 among them.
TEST(SimavrEngine, AWholePortAssignmentDrivesThePortsPins) {
    const uint64_t press = 20000, late = press + 5 * (kSample + kLoopSlack);
    CEngineRun run("button_led", "process is\nbegin\n  wait for " + std::to_string(press) +
                                     " ic;\n  PORTD.RD <= B\"00000100\";\n  wait;\nend process;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(press);
    EXPECT_EQ(run.target.ReadData({0x29, 8, 0, -1}), 0x04u);  // PIND: what the program reads
    run.engine->RunUntil(late);
    bool lit = false;
    for (uint32_t i = 0; i < run.facts.signals.size(); ++i)
        if (run.facts.signals[i].name == "PB5") lit = run.target.ReadPin(i);
    EXPECT_TRUE(lit);
}

TEST(SimavrEngine, APacketGoesInByteByByteAndItsDoneFlagRisesWhenTheLastIsRead) {
    CEngineRun run(
        "uart_echo",
        "process is\n  variable msg : string := \"\"\"HELLO\"\" 0D\";\nbegin\n"
        "  packetin(msg, UDR0, false);\n  wait until UDR0_packet_done;\n  report \"read\";\n  wait;\nend process;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(20 * 640);
    std::string echo;
    for (const sim::CUartByte& b : run.target.UartOutput()) echo += static_cast<char>(b.byte);
    EXPECT_EQ(echo, "HELLO\r\n");
    // Six bytes at 640 cycles each have come in before the last is read,
    // and the echo's first byte goes out after it.
    const auto read = run.CycleOf("read");
    ASSERT_TRUE(read);
    EXPECT_GE(*read, 6u * 640u);
    EXPECT_LT(*read, run.target.UartOutput().front().cycle);
    EXPECT_TRUE(run.target.Messages().empty());
}

TEST(SimavrEngine, SamplesInjectedAtReadAdcSetTheAlarmAndAccessoutTracesIt) {
    CEngineRun run(
        "adc_alarm",
        "feed: process is\nbegin\n  triggerin(\"samples.txt\", dec_mode, ADC, read_adc, false);\n  wait;\n"
        "end process feed;\n\n"
        "alarm: process is\nbegin\n  accessout(\"alarm.txt\", hex_mode, PORTB);\n  wait;\nend process alarm;\n",
        "    shared label read_adc;\n");
    run.Write("samples.txt", "100\n512\n513\n0\n1023\n511\n700\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    // Seven readings: the first conversion takes 25 ADC clocks, the others
    // 13, at 128 cycles each; the loop around them is short.
    run.engine->RunUntil(25 * 128 + 6 * 13 * 128 + 7 * 200);
    const std::string trace = run.Read("alarm.txt");
    // A reading above 512 sets PB0, else it is cleared.
    EXPECT_EQ(trace.substr(0, 7 * 4), "00\r\n00\r\n01\r\n00\r\n01\r\n00\r\n01\r\n");
}

TEST(SimavrEngine, TheCounterVariablesTraceRegisterIsTracedOnEveryWrite) {
    CEngineRun run("counter",
                   "count_log: process is\nbegin\n  accessout(\"count.txt\", dec_mode, GPIOR0);\n  wait;\n"
                   "end process count_log;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(20 * 1600 + 100);
    // Twenty ticks of 1600 cycles and the increments between them: at least
    // 19 values, at most 20, counting from 1.
    const std::string trace = run.Read("count.txt");
    std::string expected;
    for (int i = 1; i <= 19; ++i) expected += std::to_string(i) + "\r\n";
    EXPECT_EQ(trace.substr(0, expected.size()), expected);
    EXPECT_LE(trace.size(), expected.size() + 4);
}

TEST(SimavrEngine, APcConditionOnACodeSymbolOfTheFirmware) {
    CEngineRun run(
        "adc_alarm",
        "process is\nbegin\n  wait until PC == read_adc;\n  report \"first reading\";\n  wait;\nend process;\n",
        "    shared label read_adc;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(5000);
    ASSERT_EQ(run.reports.size(), 1u);
    // main sets up the port and the converter, then calls read_adc: a few
    // dozen cycles after the C start-up code.
    const auto at = run.CycleOf("first reading");
    ASSERT_TRUE(at);
    EXPECT_GT(*at, 20u);
    EXPECT_LT(*at, 200u);
}

TEST(SimavrEngine, ResetStartsTheFirmwareAndTheTestbenchAgain) {
    CEngineRun run("uart_echo",
                   "process is\n  variable msg : string := \"\"\"OK\"\" 0D\";\nbegin\n"
                   "  wait for 500 ic;\n  packetin(msg, UDR0, false);\n  wait until UDR0_packet_done;\n"
                   "  report \"read\";\n  wait;\nend process;\n");
    ASSERT_EQ(run.errors, std::vector<std::string>{});
    run.engine->RunUntil(10000);
    const std::vector<std::string> reports = run.reports;
    ASSERT_EQ(reports.size(), 1u);
    std::vector<uint64_t> cycles;
    for (const sim::CUartByte& b : run.target.UartOutput()) cycles.push_back(b.cycle);
    EXPECT_EQ(cycles.size(), 4u);  // "OK\r\n"
    run.engine->Reset();
    EXPECT_EQ(run.engine->Cycle(), 0u);
    EXPECT_TRUE(run.target.UartOutput().empty());
    run.reports.clear();
    run.engine->RunUntil(10000);
    EXPECT_EQ(run.reports, reports);
    std::vector<uint64_t> again;
    for (const sim::CUartByte& b : run.target.UartOutput()) again.push_back(b.cycle);
    EXPECT_EQ(again, cycles);
}

TEST(SimavrEngine, TheSameTestbenchTwiceGivesTheSameRun) {
    auto once = [] {
        CEngineRun run("uart_echo",
                       "process is\n  variable msg : string := \"\"\"AB\"\" 0D\";\nbegin\n"
                       "  wait for 1000 ic;\n  packetin(msg, UDR0, false);\n  wait until UDR0_packet_done;\n"
                       "  report \"read\";\n  wait;\nend process;\n");
        run.engine->RunUntil(10000);
        std::vector<std::string> out = run.reports;
        for (const sim::CUartByte& b : run.target.UartOutput())
            out.push_back(std::to_string(b.cycle) + ":" + std::to_string(b.byte));
        return out;
    };
    const auto first = once();
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(once(), first);
}

}  // namespace
}  // namespace pulsebook::test
