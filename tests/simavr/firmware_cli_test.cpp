// pulsebook run --firmware as a process: each example workbook on its
// firmware in simavr, the firmware's reaction read from the run's dump and
// its standard output. The expected values are worked out from the
// firmware's source and the datasheet timing (simavr_target_test.cpp gives
// the reasoning of each):
// - button_led: the LED (PB5) follows the button (PD2) at the fifth sample
//   in a row, samples 3200 cycles and a few loop cycles apart;
// - uart_echo: 250000 baud, 640 cycles a byte; a line ended by CR comes back
//   followed by CR LF;
// - adc_alarm: PB0 high while a conversion reads above 512;
// - timer_blink: PB5 toggles every 16000 cycles from Timer1's compare match;
// - counter: GPIOR0 one higher every 1600 cycles and a few.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "tests/apps/cli_run.h"

namespace pulsebook::test {
namespace {

namespace fs = std::filesystem;

const std::string kDevice = DevicePath("atmega328p");
const std::string kExamples = std::string(PULSEBOOK_SOURCE_DIR) + "/examples/firmware";
const std::vector<std::string> kReproducible = {"SOURCE_DATE_EPOCH=1700000000"};

constexpr uint64_t kSample = 3200, kLoopSlack = 64, kUartByte = 640;

std::string Firmware(const std::string& name) { return std::string(PULSEBOOK_FIRMWARE_DIR) + "/" + name + ".elf"; }

// A dump as value changes by signal name, in cycles (the dump says how many
// of its time steps one cycle is).
struct CDump {
    std::map<std::string, std::vector<std::pair<uint64_t, std::string>>> changes;
    uint64_t end = 0;  // the last time stamp, in cycles

    explicit CDump(const std::string& text) {
        std::istringstream in(text);
        std::string line;
        uint64_t steps = 1, now = 0;
        std::map<std::string, std::string> names;  // id -> name
        const std::string perCycle = "one instruction cycle is ";
        while (std::getline(in, line)) {
            while (!line.empty() && line.front() == ' ') line.erase(0, 1);
            if (line.starts_with("Pulsebook: " + perCycle)) steps = std::stoull(line.substr(11 + perCycle.size()));
            std::istringstream words(line);
            std::string w;
            words >> w;
            if (w == "$var") {
                std::string kind, width, id, name;
                words >> kind >> width >> id >> name;
                names[id] = name;
            } else if (!w.empty() && w[0] == '#') {
                now = std::stoull(w.substr(1)) / steps;
                end = now;
            } else if (!w.empty() && w[0] == 'b') {
                std::string id;
                words >> id;
                Add(names, id, now, w.substr(1));
            } else if (w.size() >= 2 && (w[0] == '0' || w[0] == '1' || w[0] == 'x')) {
                Add(names, w.substr(1), now, w.substr(0, 1));
            }
        }
    }
    void Add(const std::map<std::string, std::string>& names, const std::string& id, uint64_t at,
             const std::string& value) {
        const auto it = names.find(id);
        if (it != names.end()) changes[it->second].emplace_back(at, value);
    }
    // The values a signal took, in order.
    std::vector<std::string> Values(const std::string& name) const {
        std::vector<std::string> v;
        if (const auto it = changes.find(name); it != changes.end())
            for (const auto& c : it->second) v.push_back(c.second);
        return v;
    }
    std::vector<uint64_t> Cycles(const std::string& name) const {
        std::vector<uint64_t> v;
        if (const auto it = changes.find(name); it != changes.end())
            for (const auto& c : it->second) v.push_back(c.first);
        return v;
    }
};

struct CFirmwareCli {
    CScratchDir dir;
    CRun run;
    std::string Dump() const { return Slurp(dir.File("run.vcd")); }

    CRun Run(const std::string& workbook, const std::string& firmware, std::vector<std::string> more) {
        std::vector<std::string> args = {"run",         workbook,
                                         "--device",    kDevice,
                                         "--firmware",  Firmware(firmware),
                                         "--project",   kExamples,
                                         "--trace-dir", dir.Path().string(),
                                         "--vcd",       dir.File("run.vcd"),
                                         "--quiet"};
        args.insert(args.end(), more.begin(), more.end());
        run = RunCli(args, dir.Path().string(), kReproducible);
        return run;
    }
    CRun Example(const std::string& name, std::vector<std::string> more) {
        return Run(kExamples + "/" + name + ".sbs", name, std::move(more));
    }
};

// The timetable presses PD2 at 50000 for 8000 cycles (under three samples:
// no light) and again from 100000 to 150000.
TEST(FirmwareCli, TheButtonsLedFollowsTheSecondPressOnlyAfterTheDebounce) {
    CFirmwareCli f;
    ASSERT_EQ(f.Example("button_led", {"--cycles", "200000"}).status, 0) << f.run.err;
    const CDump dump(f.Dump());
    EXPECT_EQ(dump.Values("PD2"), (std::vector<std::string>{"0", "1", "0", "1", "0"}));
    // The LED was never driven by the stimulus: it starts dark at cycle 0.
    ASSERT_EQ(dump.Values("PB5"), (std::vector<std::string>{"0", "1", "0"}));
    const auto at = dump.Cycles("PB5");
    EXPECT_EQ(at[0], 0u);
    EXPECT_GE(at[1], 100000 + 4 * kSample);
    EXPECT_LE(at[1], 100000 + 5 * (kSample + kLoopSlack));
    EXPECT_GE(at[2], 150000 + 4 * kSample);
    EXPECT_LE(at[2], 150000 + 5 * (kSample + kLoopSlack));
    // The trace row's PORTB writes are in the dump too: the LED's bit.
    EXPECT_EQ(dump.Values("PORTB"), (std::vector<std::string>{"xxxxxxxx", "00100000", "00000000"}));
    EXPECT_NE(f.run.out.find("50100 3.13125 ms: the button is first pressed\n"), std::string::npos) << f.run.out;
}

// The packet file sends "HELLO" CR, and 1 ms after the firmware has read it
// "AB" CR; row 1 of the Asynch sheet sends "PING" CR. Each line comes back;
// its text line is printed at the cycle its CR left, after the line's own
// bytes went out one per 640 cycles.
TEST(FirmwareCli, TheEchoSendsBackEachLineAsTextLinesAtTheirCycles) {
    CFirmwareCli f;
    ASSERT_EQ(f.Example("uart_echo", {"--cycles", "60000", "--fire", "1@40000"}).status, 0) << f.run.err;
    std::vector<std::pair<uint64_t, std::string>> lines;
    std::istringstream out(f.run.out);
    for (std::string line; std::getline(out, line);) {
        const size_t uart = line.find(" uart0: ");
        if (uart == std::string::npos) continue;
        lines.emplace_back(std::stoull(line), line.substr(uart + 8));
    }
    ASSERT_EQ(lines.size(), 3u) << f.run.out;
    EXPECT_EQ(lines[0].second, "HELLO");
    EXPECT_EQ(lines[1].second, "AB");
    EXPECT_EQ(lines[2].second, "PING");
    // HELLO CR is in by 6 bytes after the receiver is on (within its first byte's time).
    const uint64_t helloIn = 6 * kUartByte, helloInLatest = 7 * kUartByte;
    EXPECT_GE(lines[0].first, helloIn + 5 * kUartByte);
    EXPECT_LE(lines[0].first, helloInLatest + 7 * kUartByte);
    const uint64_t abIn = helloIn + 16000 + 3 * kUartByte, abInLatest = helloInLatest + 16000 + 4 * kUartByte;
    EXPECT_GE(lines[1].first, abIn + 2 * kUartByte);
    EXPECT_LE(lines[1].first, abInLatest + 4 * kUartByte);
    EXPECT_GE(lines[2].first, 40000 + 5 * kUartByte + 4 * kUartByte);
    EXPECT_LE(lines[2].first, 40000 + 6 * kUartByte + 6 * kUartByte);
    // The standard output is in cycle order: the fired row's report first.
    EXPECT_LT(f.run.out.find("fired"), f.run.out.find("uart0: PING"));
    // The trace row sees every byte sent; the dump has them as UDR0's values.
    EXPECT_EQ(f.Dump().find("$var reg 8 ! UDR0 $end") != std::string::npos, true) << f.Dump();
}

// A byte that is no printable character comes out as \xNN, a backslash
// doubled; a line the firmware has not ended when the run stops is printed
// as far as it went, with a note. Row 1 sends its message at the press.
TEST(FirmwareCli, UartBytesThatAreNoTextAndAnUnfinishedLineAreShownAsTheyAre) {
    CScratchDir dir;
    std::string workbook = Slurp(kExamples + "/uart_echo.sbs");
    const std::string ping = "\"PING\" 0D";
    ASSERT_NE(workbook.find(ping), std::string::npos);
    workbook.replace(workbook.find(ping), ping.size(), "\"A\\\" 01 \"B\" 0D");
    dir.Write("odd.sbs", workbook);
    CFirmwareCli odd;
    ASSERT_EQ(odd.Run(dir.File("odd.sbs"), "uart_echo", {"--cycles", "60000", "--fire", "1@40000"}).status, 0)
        << odd.run.err;
    EXPECT_NE(odd.run.out.find(" uart0: A\\\\\\x01B\n"), std::string::npos) << odd.run.out;

    // PING CR is in by 5 bytes after the press; the echo's first byte leaves
    // within the byte after, so 2 more bytes' time ends the run mid-line.
    CFirmwareCli cut;
    const uint64_t end = 40000 + 5 * kUartByte + kUartByte + 2 * kUartByte;
    ASSERT_EQ(cut.Example("uart_echo", {"--cycles", std::to_string(end), "--fire", "1@40000"}).status, 0)
        << cut.run.err;
    const size_t at = cut.run.out.rfind(" uart0: ");
    ASSERT_NE(at, std::string::npos) << cut.run.out;
    const std::string partial = cut.run.out.substr(at + 8, cut.run.out.size() - at - 9);
    EXPECT_FALSE(partial.empty());
    EXPECT_LT(partial.size(), 4u);
    EXPECT_TRUE(std::string("PING").starts_with(partial)) << partial;
    EXPECT_NE(cut.run.err.find("note: uart0's last line has no line end"), std::string::npos) << cut.run.err;
}

// One sample per conversion, 100 512 513 0 1023 511 700: the alarm is high
// for 513, 1023 and 700.
TEST(FirmwareCli, TheAlarmPinRisesAtEachSampleAboveTheThreshold) {
    CFirmwareCli f;
    ASSERT_EQ(f.Example("adc_alarm", {"--cycles", "100000"}).status, 0) << f.run.err;
    const CDump dump(f.Dump());
    EXPECT_EQ(dump.Values("PB0"), (std::vector<std::string>{"0", "1", "0", "1", "0", "1"}));
    EXPECT_EQ(dump.Values("ADC"), (std::vector<std::string>{"xxxxxxxxxxxxxxxx", "0000000001100100", "0000001000000000",
                                                            "0000001000000001", "0000000000000000", "0000001111111111",
                                                            "0000000111111111", "0000001010111100"}));
    // Each rise and fall comes after the sample that caused it.
    const auto adc = dump.Cycles("ADC"), pb0 = dump.Cycles("PB0");
    ASSERT_EQ(adc.size(), 8u);
    EXPECT_GT(pb0[1], adc[3]);
    EXPECT_LT(pb0[1], adc[4]);
    EXPECT_GT(pb0[5], adc[7]);
}

// The clock on PD3 starts at the PC's first arrival at toggle_led (the
// first compare match: 250 ticks of 64 cycles after the timer starts in the
// firmware's first 64 cycles, and the interrupt's entry); PB5 toggles every
// 16000 cycles. --until toggle_led ends the run at that first arrival.
TEST(FirmwareCli, TheBlinkTogglesEveryMillisecondAndItsClockStartsAtTheFirstToggle) {
    constexpr uint64_t kEarliest = 250 * 64 - 64, kLatest = 250 * 64 + 64 + 200;
    CFirmwareCli f;
    ASSERT_EQ(f.Example("timer_blink", {"--cycles", "100000"}).status, 0) << f.run.err;
    const CDump dump(f.Dump());
    const auto toggles = dump.Cycles("PB5");
    ASSERT_EQ(toggles.size(), 7u);  // dark at 0, six toggles by 100000
    EXPECT_GE(toggles[1], kEarliest);
    EXPECT_LE(toggles[1], kLatest);
    for (size_t i = 2; i < toggles.size(); ++i)
        EXPECT_NEAR(static_cast<double>(toggles[i] - toggles[i - 1]), 16000.0, 4.0) << i;
    auto clock = dump.Cycles("PD3");
    // Not driven before the clock starts; then high first.
    ASSERT_EQ(dump.Values("PD3").front(), "x");
    ASSERT_EQ(dump.Values("PD3").at(1), "1");
    ASSERT_EQ(clock.front(), 0u);
    clock.erase(clock.begin());
    ASSERT_GE(clock.size(), 3u);
    EXPECT_GE(clock[0], kEarliest);
    EXPECT_LE(clock[0], toggles[1]);
    EXPECT_EQ(clock[1] - clock[0], 8000u);

    CFirmwareCli until;
    ASSERT_EQ(until.Example("timer_blink", {"--until", "toggle_led"}).status, 0) << until.run.err;
    const std::string note = "note: the program counter reached toggle_led at cycle ";
    const size_t at = until.run.err.find(note);
    ASSERT_NE(at, std::string::npos) << until.run.err;
    const uint64_t reached = std::stoull(until.run.err.substr(at + note.size()));
    EXPECT_GE(reached, kEarliest);
    EXPECT_LE(reached, kLatest);
    EXPECT_EQ(clock[0], reached) << "the clock starts where the PC reaches toggle_led";
    EXPECT_EQ(CDump(until.Dump()).end, reached + 1) << "the dump ends with the run";
    EXPECT_TRUE(CDump(until.Dump()).Cycles("PB5").empty()) << "the first toggle has not run";
}

// The counter's low byte goes to GPIOR0, which the trace row records.
TEST(FirmwareCli, TheCountersRegisterCountsUpInTheDumpAndTheTrace) {
    CFirmwareCli f;
    constexpr uint64_t kCycles = 50 * 1600;
    ASSERT_EQ(f.Example("counter", {"--cycles", std::to_string(kCycles)}).status, 0) << f.run.err;
    const CDump dump(f.Dump());
    const auto values = dump.Values("GPIOR0");
    const auto at = dump.Cycles("GPIOR0");
    ASSERT_GE(values.size(), 1 + kCycles / (1600 + 40));
    ASSERT_LE(values.size(), 1 + kCycles / 1600);
    for (size_t i = 1; i < values.size(); ++i) {
        EXPECT_EQ(std::stoul(values[i], nullptr, 2), i) << i;
        if (i > 1) {
            EXPECT_GE(at[i] - at[i - 1], 1600u);
        }
    }
}

TEST(FirmwareCli, TheSameRunTwiceWritesTheSameDump) {
    for (const char* name : {"button_led", "uart_echo", "adc_alarm", "timer_blink", "counter"}) {
        CFirmwareCli a, b;
        ASSERT_EQ(a.Example(name, {"--cycles", "120000"}).status, 0) << name << a.run.err;
        ASSERT_EQ(b.Example(name, {"--cycles", "120000"}).status, 0) << name << b.run.err;
        EXPECT_FALSE(a.Dump().empty());
        EXPECT_EQ(a.Dump(), b.Dump()) << name;
        EXPECT_EQ(a.run.out, b.run.out) << name;
    }
}

// What ends a run with firmware in failure, each with its message and status 1.
TEST(FirmwareCli, AFirmwareThatCannotGoOnOrNeverAnswersFailsTheRun) {
    CScratchDir dir;
    // The button's workbook, its Advanced row waiting for the LED instead of the button.
    std::string waitsForLed = Slurp(kExamples + "/button_led.sbs");
    const std::string condition = "COND1\r\nPin\r\nPD2\r\n";
    ASSERT_NE(waitsForLed.find(condition), std::string::npos);
    waitsForLed.replace(waitsForLed.find(condition), condition.size(), "COND1\r\nPin\r\nPB5\r\n");
    dir.Write("led.sbs", waitsForLed);
    struct CCase {
        std::string workbook, firmware;
        std::vector<std::string> more;
        std::string err;  // a line of standard error
        int status;
    } cases[] = {
        {kExamples + "/button_led.sbs",
         "test_crash",
         {"--cycles", "60000"},
         "test_crash.elf: the firmware crashed at PC 0x",
         1},
        {kExamples + "/button_led.sbs",
         "test_halt",
         {"--cycles", "60000"},
         "test_halt.elf: the firmware stopped at PC 0x",
         1},
        // counter never lights the LED: the row's wait is never met.
        {dir.File("led.sbs"), "counter", {"--cycles", "200000"}, "pulsebook: COND1 (line ", 1},
        {dir.File("led.sbs"),
         "counter",
         {"--cycles", "200000"},
         "what it waits for never came true in the 200000 cycles",
         1},
        {dir.File("led.sbs"), "button_led", {"--cycles", "200000"}, "", 0},
        {kExamples + "/timer_blink.sbs",
         "timer_blink",
         {"--until", "no_such_place"},
         "pulsebook run: --until no_such_place: " + Firmware("timer_blink") + " has no code symbol \"no_such_place\"",
         1},
        // main comes after the start-up code's vector jump, stack set-up and
        // clearing of count: well past cycle 10.
        {kExamples + "/counter.sbs",
         "counter",
         {"--until", "main", "--cycles", "10"},
         "pulsebook: the program counter never reached main in the run's 10 cycles",
         1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.firmware + " " + c.workbook);
        CFirmwareCli f;
        f.Run(c.workbook, c.firmware, c.more);
        EXPECT_EQ(f.run.status, c.status) << f.run.err;
        if (!c.err.empty()) {
            EXPECT_NE(f.run.err.find(c.err), std::string::npos) << f.run.err;
        } else {
            EXPECT_EQ(f.run.err, "");
        }
    }
}

TEST(FirmwareCli, UsageErrorsOfTheFirmwareOptions) {
    const std::string counter = kExamples + "/counter.sbs";
    struct CCase {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"run", counter, "--device", DevicePath("demo8"), "--firmware", Firmware("counter")},
         "pulsebook run: --firmware needs a device file with a simulator section (as "
         "examples/devices/atmega328p.json has); " +
             DevicePath("demo8") + " has none\n"},
        {{"run", counter, "--device", kDevice, "--until", "main"},
         "pulsebook run: --until requires --firmware; see pulsebook run --help\n"},
        {{"run", counter, "--device", kDevice, "--firmware", Firmware("counter"), "--pc-trace", counter},
         "pulsebook run: --pc-trace and --firmware cannot be given together; see pulsebook run --help\n"},
    };
    for (const CCase& c : cases) {
        const CRun r = RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// The blink's clock begins at the firmware's code label toggle_led: the
// check knows it from the firmware, and without one it is a finding.
TEST(FirmwareCli, CheckTakesTheProgramsSymbolsFromTheFirmware) {
    const std::string blink = kExamples + "/timer_blink.sbs";
    const std::vector<std::string> check = {"check", blink, "--device", kDevice, "--project", kExamples, "--quiet"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = check;
        args.insert(args.end(), more.begin(), more.end());
        return RunCli(args);
    };
    const CRun bare = with({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_NE(bare.out.find("CLOCK row 1 column Begin: \"toggle_led\" is neither a program symbol"), std::string::npos)
        << bare.out;
    const CRun own = with({"--firmware", Firmware("timer_blink")});
    EXPECT_EQ(own.status, 0) << own.out << own.err;
    EXPECT_EQ(own.out, "");
    // Another firmware's symbols are the program's: its labels, not the blink's.
    EXPECT_EQ(with({"--firmware", Firmware("counter")}).status, 1);
    // A file that is no ELF is the firmware's error, and nothing is checked.
    const CRun notElf = with({"--firmware", blink});
    EXPECT_EQ(notElf.status, 2);
    EXPECT_EQ(notElf.out, "");
    EXPECT_EQ(notElf.err, "pulsebook: " + blink + ": not an ELF file\n");
}

// The names a firmware workbook can use: the device's signals, and with the
// firmware its code labels and variables.
TEST(FirmwareCli, SignalsListsTheFirmwaresSymbols) {
    auto lines = [](const std::string& text) {
        std::set<std::string> set;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) set.insert(line);
        return set;
    };
    const std::vector<std::string> code = {"signals", "--device", kDevice, "--kind", "code-symbol"};
    EXPECT_EQ(RunCli(code).out, "");
    std::vector<std::string> withFirmware = code;
    withFirmware.insert(withFirmware.end(), {"--firmware", Firmware("timer_blink")});
    const CRun blink = RunCli(withFirmware);
    EXPECT_EQ(blink.status, 0) << blink.err;
    EXPECT_TRUE(lines(blink.out).contains("toggle_led")) << blink.out;
    EXPECT_TRUE(lines(blink.out).contains("main")) << blink.out;
    const CRun counter =
        RunCli({"signals", "--device", kDevice, "--kind", "data-symbol", "--firmware", Firmware("counter")});
    EXPECT_TRUE(lines(counter.out).contains("count")) << counter.out;
    const CRun notElf = RunCli({"signals", "--device", kDevice, "--firmware", kDevice});
    EXPECT_EQ(notElf.status, 1);
    EXPECT_EQ(notElf.out, "");
    EXPECT_EQ(notElf.err, "pulsebook: " + kDevice + ": not an ELF file\n");
}

}  // namespace
}  // namespace pulsebook::test
