// Reading a clock's Begin and End texts. The kinds are told apart in a fixed
// order: a "PC = " prefix first (a symbol may end in "Low" or hold "cyc"),
// then a level at the end (a pin's name may hold "cyc" or "ic" too), and
// only then the cycle unit, which is the one part of the notation that is
// rewritten before it is looked at.
#include "sheets/clock/clock_condition.h"

#include <algorithm>
#include <cctype>

#include "core/kdx_text.h"

namespace pulsebook {

using namespace clock_text;

namespace {

bool EndsInLevel(std::string_view text) { return text.ends_with(kHigh) || text.ends_with(kLow); }

}  // namespace

std::optional<std::string_view> ProgramCounterValue(std::string_view text) {
    if (!text.starts_with(kPcPrefix)) return std::nullopt;
    return text.substr(std::string_view(kPcPrefix).size());
}

CClockCondition ParseClockCondition(std::string_view text) {
    CClockCondition c;
    if (const auto pc = ProgramCounterValue(text)) {
        c.kind = CClockCondition::ProgramCounter;
        c.value = *pc;
        return c;
    }
    if (EndsInLevel(text)) {
        c.kind = CClockCondition::PinLevel;
        const size_t is = text.rfind(kIs);
        if (is != std::string_view::npos) c.value = text.substr(0, is);
        c.high = text.ends_with(kHigh);
        return c;
    }
    // "cyc+" anywhere makes the count relative, and is then the only unit read.
    std::string count(text);
    c.relative = count.find("cyc+") != std::string::npos;
    ReplaceAll(count, c.relative ? "cyc+" : "cyc", "ic");
    if (!count.ends_with(" ic")) {
        c.relative = false;
        return c;
    }
    c.kind = CClockCondition::Cycle;
    count.resize(count.size() - 3);
    c.value = std::move(count);
    return c;
}

bool IsProgramAddress(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string ClockConditionFromFile(std::string line) {
    // The kinds whose names are kept, told apart as ParseClockCondition does.
    if (ProgramCounterValue(line) || EndsInLevel(line)) return line;
    ReplaceAll(line, "ic", "cyc");
    ReplaceAll(line, kAtStartInFile, kAtStart);
    return line;
}

}  // namespace pulsebook
