// The one reader of the Begin and End notation: a table of texts, the forms
// the sheet writes and those only a file can bring, each with what it reads as.
#include "sheets/clock/clock_condition.h"

#include <gtest/gtest.h>

namespace pulsebook {
namespace {

using K = CClockCondition::Kind;

TEST(ClockCondition, EachTextReadsAsOneKindWithItsParts) {
    struct Case {
        const char* text;
        K kind;
        const char* value;
        bool high = false;
        bool relative = false;
    } cases[] = {
        {"At Start", K::None, ""},
        {"Never", K::None, ""},
        {"", K::None, ""},
        {"PC = main", K::ProgramCounter, "main"},
        {"PC = 01F4", K::ProgramCounter, "01F4"},
        {"PC = ", K::ProgramCounter, ""},
        {"PC = cyclic_Low", K::ProgramCounter, "cyclic_Low"},  // a symbol, whatever it ends in
        {"100 cyc", K::Cycle, "100"},
        {"50 cyc+", K::Cycle, "50", false, true},
        {"0 cyc", K::Cycle, "0"},
        {"100 ic", K::Cycle, "100"},    // the file's unit, not yet rewritten
        {"100cyc", K::None, ""},        // no blank before the unit
        {"5 cyc+ 3 cyc", K::None, ""},  // "cyc+" is the unit once it occurs
        {"1cyc2 cyc", K::Cycle, "1ic2"},
        {"RB0 is High", K::PinLevel, "RB0", true},
        {"RB0 is Low", K::PinLevel, "RB0"},
        {"cyc_in is Low", K::PinLevel, "cyc_in"},  // the host's name is kept
        {"RB4 is  High", K::PinLevel, "RB4", true},
        {"a is b is High", K::PinLevel, "a is b", true},  // the level is what comes last
        {"xHigh", K::PinLevel, "", true},                 // a level without a pin
    };
    for (const Case& c : cases) {
        const CClockCondition read = ParseClockCondition(c.text);
        EXPECT_EQ(read.kind, c.kind) << c.text;
        EXPECT_EQ(read.value, c.value) << c.text;
        EXPECT_EQ(read.high, c.high) << c.text;
        EXPECT_EQ(read.relative, c.relative) << c.text;
        EXPECT_EQ(ProgramCounterValue(c.text).has_value(), c.kind == K::ProgramCounter) << c.text;
    }
}

TEST(ClockCondition, AnAddressIsHexadecimalDigitsOnly) {
    const std::pair<const char*, bool> cases[] = {{"01F4", true},  {"1f4", true},   {"0", true},     {"", false},
                                                  {"main", false}, {"1F4 ", false}, {"0x1F4", false}};
    for (const auto& [value, address] : cases) EXPECT_EQ(IsProgramAddress(value), address) << value;
}

}  // namespace
}  // namespace pulsebook
