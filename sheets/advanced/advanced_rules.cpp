// The Advanced page's cell rules, shared by its editing and the check.
#include "sheets/advanced/advanced_rules.h"

#include <string>

#include "core/labels.h"
#include "core/module.h"
#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/text.h"
#include "sheet/grid.h"

namespace pulsebook {

namespace {

using namespace advanced;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The list item `typed` names in any letter case; nothing for none.
std::optional<std::string> ItemOf(const char* list, std::string_view typed) {
    const std::string want = AsciiLower(TrimBlanks(typed));
    // Items without a value are skipped, so a cell of blanks only matches nothing and gets the
    // caller's fallback.
    for (const CListItem& item : ParseListString(list))
        if (!item.value.empty() && AsciiLower(item.value) == want) return item.value;
    return std::nullopt;
}

}  // namespace

CCellVerdict AdvancedTriggerTypeRule(std::string_view typed) {
    if (typed.empty()) return {};
    // A match sets only the written text. A mere change of case or outer blanks thus carries no
    // reason.
    if (const auto item = ItemOf(kTypeList, typed)) return {.written = *item};
    return {.written = kOnce, .reason = Quoted(typed) + " is not Cont or 1x", .asStored = "the testbench runs it once"};
}

CCellVerdict AdvancedConditionTypeRule(std::string_view typed) {
    if (typed.empty()) return {};
    if (const auto item = ItemOf(kConditionTypeList, typed)) return {.written = *item};
    // Two outcomes for one bad type: an edit replaces it with "Any", while a loaded one stays in
    // the row and its signal is still tested.
    return {.written = kAny,
            .reason = Quoted(typed) + " is not a condition type",
            .asStored = "the testbench tests the condition's signal all the same"};
}

CCellVerdict AdvancedComparisonRule(std::string_view typed) {
    // Unlike the other lists, this one is matched exactly, without trimming: "==" or " =" is not
    // an item and becomes "=" with a reason.
    for (const CListItem& item : ParseListString(kComparisonList))
        if (item.value == typed) return {.written = std::string(typed)};
    // A blank comparison is handed back as typed, with no reason.
    if (TrimBlanks(typed).empty()) return {.written = std::string(typed)};
    return {.written = "=",
            .reason = Quoted(typed) + " is not a comparison",
            .asStored = "the testbench writes it as it stands"};
}

CCellVerdict AdvancedUnitRule(std::string_view typed) {
    if (typed.empty()) return {};
    if (const auto item = ItemOf(kUnitListWithHms, typed)) return {.written = *item};
    return {.written = "cyc",
            .reason = Quoted(typed) + " is not a time unit",
            .asStored = "the testbench writes it as it stands"};
}

CCellVerdict AdvancedDelayRule(std::string_view typed, std::string_view unit) {
    // The generator reads a delay as its canonical decimal, as the cell writes it.
    return TimeRule(typed, unit, "0", true);
}

CCellVerdict AdvancedConditionValueRule(const CSignalCatalog& catalog, std::string_view signal,
                                        std::string_view typed) {
    // The name must equal kProgramCounter exactly; any other spelling is judged by signal
    // notation.
    if (signal == kProgramCounter) return ProgramAddressRule(catalog, typed);
    return SignalValueRule(catalog, signal, typed);
}

// Walks the triggers, then the conditions, so findings come out in row order. Numbers start at 1:
// the trigger at index 0 is reported as 1.
std::vector<CFinding> AdvancedCellFindings(const CSignalCatalog& catalog, const CAdvancedSnapshot& s) {
    const std::string section = SectionName(PageId::Advanced);
    std::vector<CFinding> findings;
    // Takes every verdict, so callers need not test it first; one that yields no finding adds
    // nothing.
    const auto add = [&](FindingPlace place, size_t number, std::string column, const CCellVerdict& verdict) {
        if (auto f = CellRuleFinding(
                {.section = section, .place = place, .number = number, .column = std::move(column)}, verdict))
            findings.push_back(std::move(*f));
    };
    // Each signal is looked up once here rather than for every trigger. The entries run parallel
    // to signalNames, so types[c] must stay the type of column c.
    std::vector<std::optional<CSignalType>> types;
    for (std::string_view name : s.signalNames) types.push_back(LookupSignal(catalog, name));
    // The Enable box is not consulted: a disabled trigger's cells are judged too.
    for (size_t t = 0; t < s.triggers.size(); ++t) {
        const CAdvancedTrigger& trigger = s.triggers[t];
        // A trigger without a condition is left out whole (its own finding).
        if (trigger.condition.empty()) continue;
        add(FindingPlace::Trigger, t + 1, "Type", AdvancedTriggerTypeRule(trigger.type));
        // Other types run once and never re-arm, so what their delay cells hold is not judged.
        if (trigger.type == kCont) {
            add(FindingPlace::Trigger, t + 1, "Re-Arm Unit", AdvancedUnitRule(trigger.rearmUnit));
            if (!trigger.rearmDelay.empty())
                add(FindingPlace::Trigger, t + 1, "Re-Arm Delay",
                    AdvancedDelayRule(trigger.rearmDelay, trigger.rearmUnit));
        }
        for (size_t c = 0; c < s.signalNames.size(); ++c) {
            const std::string_view value = s.Value(t, c);
            if (TrimBlanks(value).empty()) continue;
            CCellVerdict verdict = ValueRuleOfType(types[c], catalog.device.dataWordWidth, value);
            // A whole port register's values go to its field as bits.
            if (verdict.Tells())
                if (const auto port = PortFieldValue(catalog, s.signalNames[c], value))
                    verdict.asStored = "the testbench writes " + port->literal + " to " + port->field;
            add(FindingPlace::Trigger, t + 1, std::string(TrimBlanks(s.signalNames[c])), verdict);
        }
    }
    for (size_t i = 0; i < s.conditions.size(); ++i) {
        const CAdvancedCondition& c = s.conditions[i];
        add(FindingPlace::Condition, i + 1, "Type", AdvancedConditionTypeRule(c.type));
        // An unlisted type still counts as testing, in line with the type rule's asStored text:
        // with type "Port" and a signal named, the type is reported and the comparison and value
        // are judged as well.
        const bool tests = !c.type.empty() && c.type != kAny && !c.signal.empty();
        if (tests) {
            add(FindingPlace::Condition, i + 1, "Comparison", AdvancedComparisonRule(c.comparison));
            if (!c.value.empty()) {
                CCellVerdict verdict = AdvancedConditionValueRule(catalog, c.signal, c.value);
                // The stored-value wording is replaced only when the rule already has something to
                // tell; being a port alone makes no finding.
                if (verdict.Tells())
                    if (const auto port = PortFieldValue(catalog, c.signal, c.value))
                        verdict.asStored = "the testbench tests " + port->field + " against " + port->literal;
                add(FindingPlace::Condition, i + 1, "Value", verdict);
            }
        }
        // Stands outside the test above because an "Any" condition can wait too. An empty wait
        // leaves its unit unjudged, whereas a "Cont" trigger's unit is judged even without a
        // delay.
        if (!c.wait.empty()) {
            add(FindingPlace::Condition, i + 1, "Wait Unit", AdvancedUnitRule(c.waitUnit));
            // The delay is read under the stored unit, even when the line before rejected that
            // unit.
            add(FindingPlace::Condition, i + 1, "Wait", AdvancedDelayRule(c.wait, c.waitUnit));
        }
    }
    return findings;
}

}  // namespace pulsebook
