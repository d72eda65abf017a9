// The Clock Stimulus page's cell rules, shared by its editing and the check.
// A condition is judged by what its group makes of it: the group shows the
// text as ParseClockCondition reads it and writes it back in its own form, so
// a text that the reading takes for another (any unknown text is no
// condition) is one the generator would read the same wrong way.
#include "sheets/clock/clock_rules.h"

#include <string>

#include "core/labels.h"
#include "core/module.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/text.h"
#include "resources/strings.h"
#include "sheet/grid.h"
#include "sheets/clock/clock_condition.h"

namespace pulsebook {

namespace {

using namespace clock_text;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

CCellVerdict ClockInitialRule(std::string_view typed) {
    const std::string lower = AsciiLower(TrimBlanks(typed));
    if (lower == "high") return {.written = kHigh};
    if (lower == "low" || typed.empty()) return {.written = typed.empty() ? "" : kLow};
    return {.written = kLow,
            .reason = Quoted(typed) + " is not " + kLow + " or " + kHigh,
            .asStored = "the testbench starts the clock low"};
}

CCellVerdict ClockCountRule(std::string_view typed) {
    CCellVerdict v{.written = std::string(typed)};
    if (typed.empty()) return v;
    NormalizeDecimal(v.written);
    if (TrimBlanks(typed).find_first_not_of("0123456789") != std::string_view::npos || TrimBlanks(typed).empty())
        v = {.written = v.written,
             .reason = Quoted(typed) + " is not a count of cycles",
             .asStored = "the testbench writes it as it stands"};
    return v;
}

CCellVerdict ClockConditionRule(std::string_view typed, bool begin) {
    const char* none = begin ? kAtStart : kNever;
    const char* what = begin ? "a Begin condition" : "an End condition";
    if (typed.empty()) return {};
    const CClockCondition c = ParseClockCondition(typed);
    CCellVerdict v{.written = std::string(typed)};
    switch (c.kind) {
        case CClockCondition::None:
            if (typed == none) return v;
            v.written = none;
            v.reason = Quoted(typed) + " is not " + what;
            v.asStored =
                begin ? "the testbench starts the clock at the beginning" : "the testbench never stops the clock";
            return v;
        case CClockCondition::ProgramCounter:
            // The value is the program's symbol or an address, as the page's address rule keeps it.
            if (TrimBlanks(c.value).empty()) {
                v.reason = Quoted(typed) + " names no program address";
                v.asStored = "the testbench writes the condition as it stands";
            }
            return v;
        case CClockCondition::Cycle: {
            const std::string count = std::string(TrimBlanks(c.value));
            if (!count.empty() && IsPlainDecimal(count)) return v;
            v.written = std::string("0") + kCycles + (c.relative ? kRelative : "");
            v.reason = Quoted(typed) + " is not a count of cycles";
            v.asStored = "the testbench writes the count as it stands";
            return v;
        }
        case CClockCondition::PinLevel:
            if (!TrimBlanks(c.value).empty()) return v;
            v.reason = Quoted(typed) + " names no pin";
            v.asStored = "the testbench writes the condition as it stands";
            return v;
    }
    return v;
}

CCellVerdict ClockPinRule(std::string_view pins, std::string_view typed) {
    CCellVerdict v{.written = std::string(typed)};
    const std::string_view name = TrimBlanks(typed);
    const std::vector<CListItem> items = ParseListString(pins);
    if (name.empty() || items.empty()) return v;
    for (const CListItem& item : items)
        if (item.value == name) return v;
    // The drop-downs offer no other name: a pin the device lacks is one the
    // simulator refuses in the testbench.
    v.reason = Quoted(typed) + " is not a pin of the device";
    v.asStored = "the testbench writes it as it stands";
    return v;
}

std::vector<CFinding> ClockCellFindings(const CSignalCatalog& catalog, std::string_view pins,
                                        const CClockSnapshot& snapshot) {
    const std::string section = SectionName(PageId::Clock);
    std::vector<CFinding> findings;
    for (size_t r = 0; r < snapshot.rows.size(); ++r) {
        const CClockRow& row = snapshot.rows[r];
        if (row.pin.empty()) continue;  // an empty row between clocks
        const std::pair<int, CCellVerdict> cells[] = {
            {IDS_COL_LABEL, LabelRule(catalog, row.label)},        {IDS_COL_PIN, ClockPinRule(pins, row.pin)},
            {IDS_COL_INITIAL, ClockInitialRule(row.initial)},      {IDS_COL_LOW_CYCLES, ClockCountRule(row.lowCycles)},
            {IDS_COL_HIGH_CYCLES, ClockCountRule(row.highCycles)}, {IDS_COL_BEGIN, ClockConditionRule(row.begin, true)},
            {IDS_COL_END, ClockConditionRule(row.end, false)},
        };
        for (const auto& [column, verdict] : cells)
            if (auto f = CellRuleFinding(
                    {.section = section, .place = FindingPlace::Row, .number = r + 1, .column = LoadString(column)},
                    verdict))
                findings.push_back(std::move(*f));
        // A condition's pin is one of the group's pins; a program-counter
        // condition's value keeps to the address rule of the group's PC box.
        for (const auto& [column, text] : {std::pair{IDS_COL_BEGIN, row.begin}, std::pair{IDS_COL_END, row.end}}) {
            if (const CClockCondition c = ParseClockCondition(text); c.kind == CClockCondition::PinLevel)
                if (auto f = CellRuleFinding(
                        {.section = section, .place = FindingPlace::Row, .number = r + 1, .column = LoadString(column)},
                        ClockPinRule(pins, c.value)))
                    findings.push_back(std::move(*f));
            if (const auto pc = ProgramCounterValue(text); pc && !TrimBlanks(*pc).empty())
                if (auto f = CellRuleFinding(
                        {.section = section, .place = FindingPlace::Row, .number = r + 1, .column = LoadString(column)},
                        ProgramAddressRule(catalog, *pc)))
                    findings.push_back(std::move(*f));
        }
    }
    return findings;
}

}  // namespace pulsebook
