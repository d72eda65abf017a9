// The signal target: values the stimulus drives, and the program's doings
// replayed from a trace of either form, in cycle order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/signal_target.h"

namespace pulsebook::sim {
namespace {

// What the listener heard, one line per hook.
struct CLog : ITargetListener {
    // Kept in call order, so comparing the whole vector checks the order of the hooks as well as
    // their values. std::to_string prints decimal, so an address given as 1A in a trace shows up
    // here as 26.
    std::vector<std::string> lines;
    void OnProgramCounter(uint64_t c, uint32_t a) override {
        lines.push_back(std::to_string(c) + " PC " + std::to_string(a));
    }
    void OnProgramRead(uint64_t c, uint32_t a) override {
        lines.push_back(std::to_string(c) + " R " + std::to_string(a));
    }
    void OnProgramWrite(uint64_t c, uint32_t a, uint64_t v) override {
        lines.push_back(std::to_string(c) + " W " + std::to_string(a) + "=" + std::to_string(v));
    }
    void OnPacketConsumed(uint64_t c, uint32_t a) override {
        lines.push_back(std::to_string(c) + " P " + std::to_string(a));
    }
};

TEST(SignalTarget, LineTraceReplaysInCycleOrderAndSkipsUnchangedPc) {
    const auto read = ParseProgramTrace("// recorded\n0 0\n5 1A\n5 1A R 1E\n9 1A\n12 20 W 7 3F\n", "t.txt");
    // ASSERT, not EXPECT, because the next line dereferences the trace and must not run when
    // parsing failed.
    ASSERT_TRUE(read.trace) << read.error;
    CSignalTarget target(*read.trace);
    CLog log;
    // Set before the first AdvanceTo, since the hooks fire while the target advances.
    target.SetListener(&log);
    EXPECT_TRUE(target.Abilities().programCounterMoves);
    EXPECT_TRUE(target.Abilities().reportsRegisterAccess);
    // The entry at cycle 0 is still pending here, although replaying it later logs nothing.
    EXPECT_EQ(target.NextEventCycle(), 0u);
    target.AdvanceTo(10);
    EXPECT_EQ(target.Cycle(), 10u);
    EXPECT_EQ(target.ProgramCounter(), 0x1Au);
    EXPECT_EQ(target.NextEventCycle(), 12u);
    target.AdvanceTo(100);
    // Cycles in the trace are decimal, addresses and values hexadecimal. "0 0" and "9 1A" leave
    // the counter where it was and log nothing. Where one cycle has both, the counter move comes
    // before the access.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5 PC 26", "5 R 30", "12 PC 32", "12 W 7=63"}));
    // A replayed write also lands in the register, so it can be read back afterwards.
    EXPECT_EQ(target.ReadData({.address = 7, .width = 8}), 0x3Fu);
    EXPECT_EQ(target.NextEventCycle(), kNever);
}

TEST(SignalTarget, LineTraceNamesCodeLabels) {
    const auto read = ParseProgramTrace("label main 100\nlabel isr 4\n0 0\n3 100\n", "t.txt");
    ASSERT_TRUE(read.trace) << read.error;
    // No AdvanceTo is needed: labels are known as soon as the target is built.
    const CSignalTarget target(*read.trace);
    const std::map<std::string, uint32_t, std::less<>> labels{{"isr", 4}, {"main", 0x100}};
    EXPECT_EQ(target.Abilities().codeAddresses, labels);
}

TEST(SignalTarget, VcdTraceTakesPcAndAccessVariables) {
    // PC and RD are picked by variable name; clk changes too but must leave no line in the log.
    const std::string vcd =
        "$timescale 1 us $end\n$scope module top $end\n$var wire 13 ! PC $end\n$var wire 9 \" RD $end\n"
        "$var wire 1 # clk $end\n$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\nb0 !\n0#\n$end\n"
        "#3\nb101 !\n1#\n#7\nb11110 \"\n";
    // 1 us steps on a device of 0.5 us cycles: each step is two cycles.
    const auto read = ParseProgramTrace(vcd, "t.vcd", 500000);
    ASSERT_TRUE(read.trace) << read.error;
    CSignalTarget target(*read.trace);
    CLog log;
    target.SetListener(&log);
    // kNever is what NextEventCycle returns when nothing is left, so this stops just short of it
    // and plays the whole trace.
    target.AdvanceTo(kNever - 1);
    // Step 3 becomes cycle 6 and step 7 cycle 14; b101 is 5 and b11110 is 30. The initial b0 is no
    // move.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"6 PC 5", "14 R 30"}));
}

TEST(SignalTarget, BadTracesNameFileAndLine) {
    // Errors start with the name passed to the parser, then the line. A missing PC belongs to no
    // single line, so it has only the name.
    struct {
        const char* text;
        const char* error;
    } const cases[] = {
        {"0 0\nx 1\n", "t:2: expected a decimal cycle, found \"x\""},
        {"5 0\n4 1\n", "t:2: a cycle before the one of the line above"},
        {"1 G\n", "t:1: expected a hexadecimal address after the cycle"},
        {"1 0 Q 5\n", "t:1: expected R or W and a hexadecimal register address after the program counter"},
        {"1 0 W 5\n", "t:1: expected the hexadecimal value written"},
        {"label main\n", "t:1: expected \"label NAME ADDRESS\" with a hexadecimal address"},
        {"$var wire 1 ! clk $end\n$enddefinitions $end\n", "t: no variable named PC"},
        {"$var wire 1 ! PC $end\n#1\n", "t:2: a value change before $enddefinitions"},
        {"$timescale 3 parsecs $end\n", "t:1: a timescale this reader does not know: 3 parsecs "},
        {"$comment open\n", "t:1: $comment without its $end"},
    };
    // EXPECT lets the remaining cases run after a failure, and the streamed text tells which one
    // failed.
    for (const auto& c : cases) {
        const auto read = ParseProgramTrace(c.text, "t");
        EXPECT_FALSE(read.trace) << c.text;
        EXPECT_EQ(read.error, c.error) << c.text;
    }
}

TEST(SignalTarget, FieldsWithoutPlaceAreTheirOwnAndFieldsWithOneShareTheRegister) {
    CSignalTarget target;
    target.WriteData({.address = 3, .width = 8}, 0xF0);
    // Two bits set from bit 1 up add 0x06 to 0xF0, giving 0xF6; the other bits must survive.
    target.WriteData({.address = 3, .width = 2, .bitOffset = 1}, 3);
    EXPECT_EQ(target.ReadData({.address = 3, .width = 8}), 0xF6u);
    // With a field number and no bitOffset the value is stored apart, so register 3 still reads
    // 0xF6.
    target.WriteData({.address = 3, .width = 1, .field = 4}, 1);
    EXPECT_EQ(target.ReadData({.address = 3, .width = 8}), 0xF6u);
    EXPECT_EQ(target.ReadData({.address = 3, .width = 1, .field = 4}), 1u);
    target.WritePin(7, true);
    EXPECT_TRUE(target.ReadPin(7));
    EXPECT_FALSE(target.ReadPin(6));
}

TEST(SignalTarget, PacketTakenOneCycleAfterItIsSent) {
    CSignalTarget target;
    CLog log;
    target.SetListener(&log);
    target.AdvanceTo(4);
    target.SendPacket(0x1A, "41 54", false);
    target.SendPacket(0x1A, "0D", true);
    EXPECT_EQ(target.NextEventCycle(), 5u);
    target.AdvanceTo(5);
    // Both packets were sent at cycle 4 and are taken at 5, with one hook for each.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"5 P 26", "5 P 26"}));
    // The two sends end up as one entry, joined by a newline.
    EXPECT_EQ(target.Packets().at(0x1A), (std::vector<std::string>{"41 54\n0D"}));
}

}  // namespace
}  // namespace pulsebook::sim
