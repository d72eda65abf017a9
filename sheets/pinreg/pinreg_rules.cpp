// The Pin / Register Actions page's cell rules, shared by its editing and
// the check: each is the page's normalisation with the reason it gives when
// the written text means something else than the stored or typed one.
#include "sheets/pinreg/pinreg_rules.h"

#include <optional>
#include <string>

#include "core/labels.h"
#include "core/module.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/text.h"
#include "sheet/grid.h"

namespace pulsebook {

namespace {

using namespace pinreg_rules;

// The unit list's own spelling of a typed unit; nothing for a unit it lacks.
std::optional<std::string> CanonicalUnit(std::string_view typed) {
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v;
        for (const CListItem& item : ParseListString(kUnitListWithHms)) v.push_back(item.value);
        return v;
    }();
    const std::string want = AsciiLower(TrimBlanks(typed));
    for (const std::string& unit : values)
        if (AsciiLower(unit) == want) return unit;
    return std::nullopt;
}

}  // namespace

CCellVerdict PinRegUnitRule(std::string_view typed, std::string_view current) {
    if (const auto unit = CanonicalUnit(typed)) return {.written = *unit};
    // The unit reaches the testbench as its wait statements' unit word.
    return {.written = std::string(current),
            .reason = "\"" + std::string(typed) + "\" is not a time unit",
            .asStored = "the testbench writes it as it stands"};
}

CCellVerdict PinRegTimeRule(std::string_view typed, std::string_view unit) {
    return TimeRule(typed, unit, kTimeFallback);
}

CCellVerdict PinRegValueRule(const CSignalCatalog& catalog, std::string_view signal, std::string_view typed) {
    return SignalValueRule(catalog, signal, typed);
}

CCellVerdict PinRegDelayRule(std::string_view typed, std::string_view unit) {
    // The generator reads the delay as its canonical decimal (PinRegRepeatCount).
    CCellVerdict v = TimeRule(typed, unit, kDefaultDelay, true);
    // A delay of nothing or zero would not delay at all. A stored zero is
    // the check's loop finding where it matters.
    if (v.written == "0") v.written = kDefaultDelay;
    return v;
}

std::vector<CFinding> PinRegCellFindings(const CSignalCatalog& catalog, const CPinRegTable& table) {
    const std::string section = SectionName(PageId::PinReg);
    std::vector<CFinding> findings;
    // A finding is made only for a cell whose rule tells something: most cells tell nothing.
    const auto add = [&](FindingPlace place, size_t number, std::string_view column, const CCellVerdict& verdict) {
        if (!verdict.Tells()) return;
        if (auto f = CellRuleFinding(
                {.section = section, .place = place, .number = number, .column = std::string(column)}, verdict))
            findings.push_back(std::move(*f));
    };
    add(FindingPlace::Column, 0, kUnitsTitle, PinRegUnitRule(table.unit, table.unit));
    // Times are read under the unit as it stands, as the generator reads them.
    if (table.repeat) add(FindingPlace::Column, 0, kDelayTitle, PinRegDelayRule(table.delay, table.unit));
    // The host is asked once a column, as the page's value rule would ask it.
    std::vector<std::string> names;
    std::vector<std::optional<CSignalType>> types;
    for (std::string_view s : table.signals) {
        names.emplace_back(TrimBlanks(s));
        types.push_back(LookupSignal(catalog, s));
    }
    for (size_t r = 0; r < table.Rows(); ++r) {
        const std::string_view time = table.Time(r);
        // A row without a time is left out whole (its own finding).
        if (TrimBlanks(time).empty()) continue;
        add(FindingPlace::Row, r + 1, kTimeTitle, PinRegTimeRule(time, table.unit));
        for (size_t c = 0; c < table.signals.size(); ++c) {
            const std::string_view value = table.Value(r, c);
            if (TrimBlanks(value).empty()) continue;
            CCellVerdict verdict = ValueRuleOfType(types[c], catalog.device.dataWordWidth, value);
            // A whole port register's values go to its field as bits.
            if (verdict.Tells())
                if (const auto port = PortFieldValue(catalog, table.signals[c], value))
                    verdict.asStored = "the testbench writes " + port->literal + " to " + port->field;
            add(FindingPlace::Row, r + 1, names[c], verdict);
        }
    }
    return findings;
}

}  // namespace pulsebook
