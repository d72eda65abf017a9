#pragma once
// The cell rules of the Pin / Register Actions page: what the page makes of
// a text typed into the unit cell, a time, a value or the "after:" field,
// and why when that changes what the text means. The page's editing runs
// them on what a user types; the check runs them on what a load put into
// the table, which is read as written.
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {

struct CSignalCatalog;

namespace pinreg_rules {
inline constexpr const char* kUnitsTitle = "Time Units";
inline constexpr const char* kTimeTitle = "Time";
inline constexpr const char* kDelayTitle = "Repeat after";
inline constexpr const char* kTimeFallback = "0";
inline constexpr const char* kDefaultDelay = "1";
}  // namespace pinreg_rules

// A unit must be one the unit list offers, in its spelling; anything else
// is refused and the cell keeps `current`.
CCellVerdict PinRegUnitRule(std::string_view typed, std::string_view current);
// A time under the table's unit.
CCellVerdict PinRegTimeRule(std::string_view typed, std::string_view unit);
// A value of the signal column `signal`.
CCellVerdict PinRegValueRule(const CSignalCatalog& catalog, std::string_view signal, std::string_view typed);
// The repeat delay under the table's unit; nothing or zero is the default delay.
CCellVerdict PinRegDelayRule(std::string_view typed, std::string_view unit);

// The findings of every cell of `table` whose rule tells something: the
// unit, the delay of a repeating table, each used row's time and values.
std::vector<CFinding> PinRegCellFindings(const CSignalCatalog& catalog, const CPinRegTable& table);

}  // namespace pulsebook
