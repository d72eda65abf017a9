// The simavr target with the example firmware of examples/firmware. Every
// expected value is worked out from the firmware's source and the chip's
// datasheet timing, never taken from a run:
// - button_led samples its button every SAMPLE_US = 200 us (3200 cycles at
//   16 MHz, plus a few cycles of loop) and follows it after
//   DEBOUNCE_SAMPLES = 5 equal samples in a row;
// - uart_echo runs UART0 at 250000 baud: UBRR0 = 16e6 / (16 * 250000) - 1 = 3,
//   a bit is 64 cycles, a byte with start and stop bit 640;
// - adc_alarm raises PB0 while a single conversion of ADC0 reads above 512;
// - timer_blink toggles PB5 from Timer1's compare match every
//   64 * (249 + 1) = 16000 cycles;
// - counter writes count (and GPIOR0) one higher after each 100 us delay
//   (_delay_us(100) = 1600 cycles exactly, plus the increment).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/simavr/firmware_fixture.h"

namespace pulsebook::test {
namespace {

using sim::CWatch;

CWatch Watching(std::vector<uint32_t> pc, std::vector<uint32_t> writes) {
    CWatch w;
    w.pc = std::move(pc);
    w.writes = std::move(writes);
    return w;
}

constexpr uint64_t kSample = 3200;   // one button sample at 16 MHz
constexpr uint64_t kLoopSlack = 64;  // the loop's own cycles per sample, at most
constexpr uint64_t kUartByte = 640;  // one byte at 250000 baud

TEST(SimavrSymbols, CodeAndDataSymbolsComeFromTheElfSymbolTable) {
    CFirmwareRun run("atmega328p", "counter");
    const sim::CFirmwareSymbols& s = run.Target().Symbols();
    auto find = [](const std::vector<sim::CFirmwareSymbol>& list,
                   const std::string& name) -> const sim::CFirmwareSymbol* {
        for (const auto& x : list)
            if (x.name == name) return &x;
        return nullptr;
    };
    // count is the program's only variable: the first RAM byte of the chip
    // (0x100), two bytes for a uint16_t.
    const sim::CFirmwareSymbol* count = find(s.data, "count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->address, 0x100u);
    EXPECT_EQ(count->size, 2u);
    EXPECT_EQ(find(s.code, "count"), nullptr);
    ASSERT_NE(find(s.code, "main"), nullptr);
    // Flash byte addresses: after the 26 two-word vectors of the chip.
    EXPECT_GE(find(s.code, "main")->address, 26u * 4u);
    EXPECT_EQ(find(s.data, "main"), nullptr);
}

TEST(SimavrSymbols, AFileThatIsNoElfIsRefusedWithItsName) {
    const std::string path = testing::TempDir() + "/not_firmware.elf";
    std::ofstream(path) << "hello";
    const sim::CElfSymbolsResult r = sim::ReadElfSymbols(path);
    EXPECT_EQ(r.error, path + ": not an ELF file");
    CDeviceDescription d = LoadDeviceFile(DevicePath("atmega328p"));
    const kdx::CDeviceFacts facts = DeviceFactsOf(d);
    sim::CSimavrTarget target(SimavrConfigOf(*d.simulator), facts);
    EXPECT_EQ(target.Load(path), path + ": not an ELF file");
    EXPECT_EQ(target.Load(path + ".missing"), path + ".missing: cannot open the file");
}

// The LED follows a press only once it has lasted DEBOUNCE_SAMPLES samples.
struct CPress {
    const char* name;
    uint64_t length;  // cycles the button is held
    bool lights;
};

class SimavrButton : public testing::TestWithParam<CPress> {};

TEST_P(SimavrButton, TheLedLightsOnlyForAPressLongerThanTheDebounce) {
    CFirmwareRun run("atmega328p", "button_led");
    sim::CSimavrTarget& t = run.Target();
    t.Watch(Watching({}, {run.Address("PORTB")}));
    const uint64_t press = 50000;
    run.RunTo(press);
    EXPECT_FALSE(t.ReadPin(run.Pin("PB5")));
    t.WritePin(run.Pin("PD2"), true);
    run.RunTo(press + GetParam().length);
    t.WritePin(run.Pin("PD2"), false);
    run.RunTo(press + GetParam().length + 10 * kSample);
    const auto writes = run.recorder.Of('W');
    if (!GetParam().lights) {
        EXPECT_TRUE(writes.empty());
        return;
    }
    // Lit at the fifth sample that saw the button: the first sees it within
    // one sample of the press, four more follow.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].value & 0x20, 0x20u);
    EXPECT_GE(writes[0].cycle, press + 4 * kSample);
    EXPECT_LE(writes[0].cycle, press + 5 * (kSample + kLoopSlack));
    // Dark again five samples after the release.
    const uint64_t release = press + GetParam().length;
    EXPECT_EQ(writes[1].value & 0x20, 0u);
    EXPECT_GE(writes[1].cycle, release + 4 * kSample);
    EXPECT_LE(writes[1].cycle, release + 5 * (kSample + kLoopSlack));
}

INSTANTIATE_TEST_SUITE_P(Presses, SimavrButton,
                         testing::Values(CPress{"Glitch", 2 * kSample, false},
                                         // at most three samples fall in 3.9 samples' time
                                         CPress{"JustShort", 3 * kSample + kSample * 9 / 10, false},
                                         CPress{"Held", 6 * kSample, true}, CPress{"Long", 40 * kSample, true}),
                         [](const testing::TestParamInfo<CPress>& i) { return std::string(i.param.name); });

TEST(SimavrPorts, AWholePortDrivesItsPinsAndReadsTheirLevels) {
    for (const char* port : {"PORTD", "PIND"}) {
        SCOPED_TRACE(port);
        CFirmwareRun run("atmega328p", "button_led");
        sim::CSimavrTarget& t = run.Target();
        run.RunTo(1000);
        t.WriteData(run.Register(port), 0x04);  // PD2 high, the rest low
        EXPECT_TRUE(t.ReadPin(run.Pin("PD2")));
        EXPECT_EQ(t.ReadData(run.Register("PIND")), 0x04u);
        run.RunTo(1000 + 6 * (kSample + kLoopSlack));
        EXPECT_TRUE(t.ReadPin(run.Pin("PB5")));
        // PORTB reads the levels at its pins: the LED's output among them.
        EXPECT_EQ(t.ReadData(run.Register("PORTB")) & 0x20, 0x20u);
        // Another register is written as the program sees it.
        t.WriteData(run.Register("GPIOR1"), 0x5A);
        EXPECT_EQ(t.ReadData(run.Register("GPIOR1")), 0x5Au);
    }
}

TEST(SimavrButtonTiny, TheSmallerPartRunsTheSameFirmwareAtItsOwnClock) {
    CFirmwareRun run("attiny85", "button_led_tiny85");
    sim::CSimavrTarget& t = run.Target();
    // 8 MHz: a sample is 1600 cycles.
    run.RunTo(20000);
    t.WritePin(run.Pin("PB3"), true);
    run.RunTo(20000 + 4 * 1600);
    EXPECT_FALSE(t.ReadPin(run.Pin("PB4")));
    run.RunTo(20000 + 5 * (1600 + kLoopSlack));
    EXPECT_TRUE(t.ReadPin(run.Pin("PB4")));
}

std::string Text(const std::vector<sim::CUartByte>& bytes) {
    std::string s;
    for (const auto& b : bytes) s += static_cast<char>(b.byte);
    return s;
}

TEST(SimavrUart, ALineSentToTheReceiverComesBackWithItsEnding) {
    struct CCase {
        std::string packet, echo;
    } cases[] = {
        {"\"HELLO\" 0D", "HELLO\r\n"},
        {"\"A\"\"B\" 16#0D#", "A\"B\r\n"},
        // LINE_MAX = 32: a longer line is cut there.
        {"\"" + std::string(40, 'x') + "\" 0x0D", std::string(32, 'x') + "\r\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.packet);
        CFirmwareRun run("atmega328p", "uart_echo");
        sim::CSimavrTarget& t = run.Target();
        // Sent at cycle 0, before the program has switched the receiver on:
        // the bytes wait for it.
        t.SendPacket(run.Address("UDR0"), c.packet, false);
        const size_t in = c.packet.size();  // more than the bytes, enough time
        run.RunTo((in + c.echo.size() + 4) * kUartByte);
        EXPECT_EQ(Text(t.UartOutput()), c.echo);
        const auto consumed = run.recorder.Of('C');
        ASSERT_EQ(consumed.size(), 1u);
        EXPECT_EQ(consumed[0].address, run.Address("UDR0"));
        // Not before the last byte can have arrived, and before the echo.
        const size_t bytes = sim::PacketBytes(c.packet)->size();
        EXPECT_GE(consumed[0].cycle, bytes * kUartByte);
        ASSERT_FALSE(t.UartOutput().empty());
        EXPECT_LT(consumed[0].cycle, t.UartOutput().back().cycle);
        // The echo goes out at the line's rate: one byte every 640 cycles.
        for (size_t i = 1; i < t.UartOutput().size(); ++i)
            EXPECT_GE(t.UartOutput()[i].cycle - t.UartOutput()[i - 1].cycle, kUartByte) << i;
    }
}

// A packet the target cannot read is no packet: the run's messages say why,
// and the next good one goes through.
TEST(SimavrUart, APacketOfBadTextIsToldAndTheNextOneGoesIn) {
    CFirmwareRun run("atmega328p", "uart_echo");
    sim::CSimavrTarget& t = run.Target();
    t.SendPacket(run.Address("UDR0"), "\"OK\" 0D 1FF", false);
    EXPECT_EQ(t.Messages(),
              std::vector<std::string>{"packet to UART0: \"1FF\" is no quoted string and no hexadecimal byte"});
    // A second line of a packet appends to it.
    t.SendPacket(run.Address("UDR0"), "\"OK\"", false);
    t.SendPacket(run.Address("UDR0"), "0D", true);
    run.RunTo(12 * kUartByte);
    EXPECT_EQ(Text(t.UartOutput()), "OK\r\n");
    EXPECT_EQ(run.recorder.Of('C').size(), 1u);
}

TEST(SimavrUart, PacketTextThatIsNeitherStringNorByteIsRefused) {
    std::string error;
    EXPECT_FALSE(sim::PacketBytes("\"open", &error));
    EXPECT_EQ(error, "a quoted string is not closed");
    EXPECT_FALSE(sim::PacketBytes("41 XYZ", &error));
    EXPECT_EQ(error, "\"XYZ\" is no quoted string and no hexadecimal byte");
    EXPECT_EQ(*sim::PacketBytes("41, 0x42 16#43# \"D\""), (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44}));
}

// Samples handed in when the program enters read_adc, one per call, as a
// PC-triggered injection does; the alarm output after each.
TEST(SimavrAdc, EachSampleReachesTheProgramThroughTheConverter) {
    const std::vector<uint64_t> samples = {100, 512, 513, 0, 1023, 511, 700};
    CFirmwareRun run("atmega328p", "adc_alarm");
    sim::CSimavrTarget& t = run.Target();
    const uint32_t readAdc = run.CodeSymbol("read_adc");
    t.Watch(Watching({readAdc}, {run.Address("PORTB")}));
    size_t next = 0;
    run.recorder.onEvent = [&](const CRecorder::CEvent& e) {
        if (e.kind == 'P' && e.address == readAdc && next < samples.size())
            t.WriteData(run.Register("ADC"), samples[next++]);
    };
    // First conversion 25 ADC clocks, then 13, at F_CPU / 128.
    run.RunTo(25 * 128 + samples.size() * (13 * 128 + 100) + 3000);
    std::vector<int> alarm;
    for (const auto& e : run.recorder.Of('W'))
        if (e.address == run.Address("PORTB")) alarm.push_back((e.value & 1) != 0);
    // Only PORTB is watched, and main writes it once per reading.
    ASSERT_GE(alarm.size(), samples.size());
    alarm.resize(samples.size());
    EXPECT_EQ(alarm, (std::vector<int>{0, 0, 1, 0, 1, 0, 1}));
}

// Handed in while the program reads the result, as a demand-triggered
// injection does: that very reading returns the sample.
TEST(SimavrAdc, ASampleWrittenWhileTheProgramReadsTheResultIsWhatItReads) {
    const std::vector<uint64_t> samples = {900, 5, 513, 512};
    CFirmwareRun run("atmega328p", "adc_alarm");
    sim::CSimavrTarget& t = run.Target();
    CWatch watch = Watching({}, {run.Address("PORTB")});
    watch.reads = {run.Address("ADCL")};
    t.Watch(watch);
    size_t next = 0;
    run.recorder.onEvent = [&](const CRecorder::CEvent& e) {
        if (e.kind == 'R' && next < samples.size()) t.WriteData(run.Register("ADC"), samples[next++]);
    };
    run.RunTo(25 * 128 + samples.size() * (13 * 128 + 100) + 3000);
    std::vector<int> alarm;
    for (const auto& e : run.recorder.Of('W')) alarm.push_back((e.value & 1) != 0);
    ASSERT_GE(alarm.size(), samples.size());
    alarm.resize(samples.size());
    EXPECT_EQ(alarm, (std::vector<int>{1, 0, 1, 0}));
}

TEST(SimavrTimer, TheCompareInterruptTogglesTheLedEvery16000Cycles) {
    CFirmwareRun run("atmega328p", "timer_blink");
    sim::CSimavrTarget& t = run.Target();
    const uint32_t isr = run.CodeSymbol("__vector_11");
    t.Watch(Watching({isr}, {run.Address("PINB")}));
    run.RunTo(11 * 16000 + 500);
    const auto toggles = run.recorder.Of('W');
    const auto entries = run.recorder.Of('P');
    ASSERT_EQ(toggles.size(), 11u);
    ASSERT_EQ(entries.size(), 11u);
    for (size_t i = 1; i < toggles.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(toggles[i].cycle - toggles[i - 1].cycle), 16000.0, 4.0) << i;
        EXPECT_LT(entries[i].cycle, toggles[i].cycle);
    }
    EXPECT_NEAR(static_cast<double>(toggles[10].cycle - toggles[0].cycle), 160000.0, 4.0);
    // Eleven toggles: the LED ends lit.
    EXPECT_TRUE(t.ReadPin(run.Pin("PB5")));
}

TEST(SimavrCounter, TheCounterVariableAndItsTraceRegisterCountUp) {
    CFirmwareRun run("atmega328p", "counter");
    sim::CSimavrTarget& t = run.Target();
    t.Watch(Watching({}, {run.Address("GPIOR0")}));
    const uint64_t end = 300 * 1600;
    run.RunTo(end);
    const auto writes = run.recorder.Of('W');
    // At most one step per 1600 cycles, at least one per 1600 + 40.
    ASSERT_GE(writes.size(), end / (1600 + 40));
    ASSERT_LE(writes.size(), end / 1600);
    for (size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].value, (i + 1) & 0xFF) << i;
        if (i) {
            EXPECT_GE(writes[i].cycle - writes[i - 1].cycle, 1600u);
        }
    }
    const sim::CFirmwareSymbol& count = t.Symbols().data.front();
    EXPECT_EQ(t.ReadData({count.address, 16, 0, -1}), writes.size());
}

TEST(SimavrRun, TheSameRunTwiceIsTheSameAndResetStartsItAgain) {
    auto echo = [](sim::CSimavrTarget& t, CFirmwareRun& run) {
        t.SendPacket(run.Address("UDR0"), "\"PING\" 0D", false);
        run.RunTo(20 * kUartByte);
        std::vector<std::pair<uint64_t, uint8_t>> out;
        for (const auto& b : t.UartOutput()) out.push_back({b.cycle, b.byte});
        return out;
    };
    CFirmwareRun a("atmega328p", "uart_echo"), b("atmega328p", "uart_echo");
    const auto first = echo(a.Target(), a);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(echo(b.Target(), b), first);
    EXPECT_EQ(a.recorder.events, b.recorder.events);
    a.Target().Reset();
    EXPECT_EQ(a.Target().Cycle(), 0u);
    EXPECT_TRUE(a.Target().UartOutput().empty());
    a.recorder.events.clear();
    EXPECT_EQ(echo(a.Target(), a), first);
    EXPECT_EQ(a.recorder.events, b.recorder.events);
}

TEST(SimavrRun, NothingToReportLetsTheFirmwareRunFreely) {
    CFirmwareRun run("atmega328p", "timer_blink");
    sim::CSimavrTarget& t = run.Target();
    t.Watch(CWatch{});
    EXPECT_EQ(t.NextEventCycle(), sim::kNever);
    t.AdvanceTo(16000 * 3 + 1000);
    EXPECT_TRUE(t.ReadPin(run.Pin("PB5")));  // three toggles
    // A PC-triggered row alone is told from inside the run: still no stop.
    const uint32_t isr = run.CodeSymbol("__vector_11");
    t.Watch(Watching({isr}, {}));
    EXPECT_EQ(t.NextEventCycle(), sim::kNever);
    t.AdvanceTo(16000 * 6 + 1000);
    EXPECT_EQ(run.recorder.Of('P').size(), 3u) << "the interrupt's three entries";
    // A wait on a pin or register needs no stop ahead: the advance ends
    // where the program changes one.
    CWatch waits = Watching({isr}, {});
    waits.wakes = true;
    waits.pins = {run.Pin("PB5")};
    t.Watch(waits);
    EXPECT_EQ(t.NextEventCycle(), sim::kNever);
    const uint64_t before = t.Cycle();
    t.AdvanceTo(before + 20000);
    EXPECT_LT(t.Cycle(), before + 16000 + 200) << "ended at the toggle";
    EXPECT_GT(t.Cycle(), before);
    // A process that waits on the program counter needs the chip after
    // every instruction.
    waits.everyPc = true;
    t.Watch(waits);
    EXPECT_GT(t.NextEventCycle(), t.Cycle());
    EXPECT_LE(t.NextEventCycle(), t.Cycle() + 4);
}

// Recording what the program does to the pins costs no stop: the target,
// told to report nothing, still runs freely in one call, and the LED's
// rise reaches the record at the cycle the debounce gives; the button the
// engine drove is not recorded.
TEST(SimavrRecord, PinLevelsTheProgramGivesAreRecordedWithoutStopping) {
    CFirmwareRun run("atmega328p", "button_led");
    sim::CSimavrTarget& t = run.Target();
    t.Watch(CWatch{});
    std::vector<sim::CRecordedChange> seen;
    t.Record({run.Pin("PB5"), run.Pin("PD2"), run.Pin("PB0")},
             [&](const sim::CRecordedChange& c) { seen.push_back(c); });
    EXPECT_EQ(t.NextEventCycle(), sim::kNever);
    const uint64_t press = 50000;
    t.AdvanceTo(press);
    t.WritePin(run.Pin("PD2"), true);
    t.AdvanceTo(press + 10 * kSample);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].pin);
    EXPECT_EQ(seen[0].at, run.Pin("PB5"));
    EXPECT_EQ(seen[0].value, 1u);
    EXPECT_GE(seen[0].cycle, press + 4 * kSample);
    EXPECT_LE(seen[0].cycle, press + 5 * (kSample + kLoopSlack));
    EXPECT_TRUE(t.ReadPin(run.Pin("PB5")));
    EXPECT_TRUE(run.recorder.events.empty()) << "recording reports nothing to the listener";
}

// Registers the engine hears written are recorded at each new value only:
// the counter's GPIOR0 one higher every 1600 cycles and a bit; timer_blink
// writes PINB = 0x20 at every toggle, one value, so once.
TEST(SimavrRecord, ARegisterIsRecordedAtEachNewValueItIsWritten) {
    CFirmwareRun counter("atmega328p", "counter");
    std::vector<sim::CRecordedChange> seen;
    counter.Target().Record({}, [&](const sim::CRecordedChange& c) { seen.push_back(c); });
    counter.Target().Watch(Watching({}, {counter.Address("GPIOR0")}));
    counter.RunTo(10 * 1600 + 500);
    ASSERT_GE(seen.size(), 9u);
    ASSERT_LE(seen.size(), 10u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_FALSE(seen[i].pin);
        EXPECT_EQ(seen[i].at, counter.Address("GPIOR0"));
        EXPECT_EQ(seen[i].value, i + 1);
    }

    CFirmwareRun blink("atmega328p", "timer_blink");
    seen.clear();
    blink.Target().Record({}, [&](const sim::CRecordedChange& c) { seen.push_back(c); });
    blink.Target().Watch(Watching({}, {blink.Address("PINB")}));
    blink.RunTo(3 * 16000 + 500);
    EXPECT_EQ(blink.recorder.Of('W').size(), 3u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].value, 0x20u);
}

// A break ends the advance where the PC reaches the address, before the
// instruction there; the next advance goes on past it to the next arrival:
// toggle_led is called once per compare match, 16000 cycles apart.
TEST(SimavrBreak, AnAdvanceEndsWhereThePcReachesTheBreak) {
    CFirmwareRun run("atmega328p", "timer_blink");
    sim::CSimavrTarget& t = run.Target();
    const uint32_t toggle = run.CodeSymbol("toggle_led");
    t.Watch(CWatch{});
    t.BreakAt(toggle);
    t.AdvanceTo(100000);
    ASSERT_TRUE(t.BreakReached().has_value());
    const uint64_t first = *t.BreakReached();
    EXPECT_EQ(t.Cycle(), first);
    EXPECT_EQ(t.ProgramCounter(), toggle);
    EXPECT_GE(first, 250u * 64 - 64);
    EXPECT_LE(first, 250u * 64 + 64 + 200);
    EXPECT_FALSE(t.ReadPin(run.Pin("PB5"))) << "the toggle has not run yet";
    t.AdvanceTo(100000);
    ASSERT_TRUE(t.BreakReached().has_value());
    EXPECT_NEAR(static_cast<double>(*t.BreakReached() - first), 16000.0, 4.0);
    EXPECT_TRUE(t.ReadPin(run.Pin("PB5")));
    t.BreakAt(std::nullopt);
    t.AdvanceTo(100000);
    EXPECT_EQ(t.Cycle(), 100000u);
}

// A program that can never go on says so, and the run goes on without it:
// cycles pass, nothing is executed.
TEST(SimavrRun, AFirmwareThatStopsForGoodSaysWhy) {
    struct CCase {
        const char* firmware;
        sim::EFirmwareState state;
        const char* text;  // the start of StateText()
    } cases[] = {
        {"test_halt", sim::EFirmwareState::Done, "the firmware stopped at PC 0x"},
        {"test_crash", sim::EFirmwareState::Crashed, "the firmware crashed at PC 0x"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.firmware);
        CFirmwareRun run("atmega328p", c.firmware);
        sim::CSimavrTarget& t = run.Target();
        EXPECT_EQ(t.State(), sim::EFirmwareState::Running);
        EXPECT_EQ(t.StateText(), "");
        run.RunTo(10000);
        EXPECT_EQ(t.State(), c.state);
        EXPECT_EQ(t.StateText().rfind(c.text, 0), 0u) << t.StateText();
        EXPECT_EQ(t.NextEventCycle(), sim::kNever);
        t.AdvanceTo(20000);
        EXPECT_EQ(t.Cycle(), 20000u);
    }
    // Sleeping with interrupts off: PB0 was set before.
    CFirmwareRun halt("atmega328p", "test_halt");
    halt.RunTo(1000);
    EXPECT_TRUE(halt.Target().ReadPin(halt.Pin("PB0")));
    EXPECT_NE(halt.Target().StateText().find("it sleeps with interrupts off"), std::string::npos);
}

TEST(SimavrConfig, NamesTheSimulatorSectionDoesNotPlaceAreListed) {
    CDeviceDescription d = LoadDeviceFile(DevicePath("atmega328p"));
    const kdx::CDeviceFacts facts = DeviceFactsOf(d);
    sim::CSimavrConfig c = SimavrConfigOf(*d.simulator);
    c.pins.erase(c.pins.begin());       // PB0
    c.pins.push_back({"PB0", 'X', 0});  // a port the chip does not have
    c.uarts["GPIO9"] = '1';
    sim::CSimavrTarget t(c, facts);
    EXPECT_EQ(t.Load(FirmwarePath("button_led")), "");
    EXPECT_EQ(t.ConfigErrors(), (std::vector<std::string>{
                                    "UART GPIO9: the device has no register of that name",
                                    "pin PB0: simavr's atmega328p has no port X bit 0",
                                }));
    EXPECT_EQ(t.CannotHookAccess(0x25), "");
    EXPECT_EQ(t.CannotHookAccess(0x100),
              "data address 0x0100 is no I/O register: simavr cannot see the program read or write it");
}

}  // namespace
}  // namespace pulsebook::test
