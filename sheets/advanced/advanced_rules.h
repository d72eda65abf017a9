#pragma once
// The cell rules of the Advanced page: what the page makes of a trigger's
// type and re-arm delay, a condition's type, comparison, value and wait, and
// a trigger's signal values, and why when that changes what the text means.
// The page's editing runs them on what a user types; the check runs them on
// what a load put into the rows, which is read as written.
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "sheets/advanced/advanced_kdx.h"

namespace pulsebook {

struct CSignalCatalog;

// The lists of the cells these rules keep to, as the cells' drop-downs offer
// them (items "value\tdescription").
namespace advanced {
inline constexpr const char* kTypeList = "Cont\tContinuous|1x\t One Time";
inline constexpr const char* kConditionTypeList = "SFR\tSFR|Bit\tBitfield|Pin\tPin|Any\tAny Signal";
inline constexpr const char* kComparisonList = "=|!=|<=|>=|<|>";
}  // namespace advanced

// A trigger's type: "Cont" or "1x" in any letter case; anything else runs
// once, as "1x".
CCellVerdict AdvancedTriggerTypeRule(std::string_view typed);
// A condition's type: one the type list offers, in any letter case;
// anything else is "Any".
CCellVerdict AdvancedConditionTypeRule(std::string_view typed);
// A comparison the list offers.
CCellVerdict AdvancedComparisonRule(std::string_view typed);
// A delay unit (re-arm or wait): one the unit list offers, in any letter case.
CCellVerdict AdvancedUnitRule(std::string_view typed);
// A delay (re-arm or wait) under `unit`, read as the generator reads it.
CCellVerdict AdvancedDelayRule(std::string_view typed, std::string_view unit);
// A condition's value for its signal: a program address or symbol for the
// program counter, else the value by the signal's notation.
CCellVerdict AdvancedConditionValueRule(const CSignalCatalog& catalog, std::string_view signal, std::string_view typed);

// The findings of every cell of the triggers and conditions whose rule tells
// something.
std::vector<CFinding> AdvancedCellFindings(const CSignalCatalog& catalog, const CAdvancedSnapshot& snapshot);

}  // namespace pulsebook
