#pragma once
// The cell rules of the Clock Stimulus page: what the page makes of a label,
// an Initial level, a cycle count and a Begin or End condition, and why when
// that changes what the text means. The page's editing and its condition
// groups write through them; the check runs them on what a load put into
// the rows, which is read as written.
#include <string_view>
#include <vector>

#include "core/finding.h"
#include "sheets/clock/clock_kdx.h"

namespace pulsebook {

struct CSignalCatalog;

// The Initial level: "Low" or "High" in any letter case; anything else is Low.
CCellVerdict ClockInitialRule(std::string_view typed);
// A Low Cycles or High Cycles count: a plain decimal.
CCellVerdict ClockCountRule(std::string_view typed);
// A Begin (`begin` true) or End condition as its group would write it:
// the group's first option ("At Start", "Never"), "PC = " and a value, a
// plain count and " cyc" (and "+"), a pin, " is " and a level.
CCellVerdict ClockConditionRule(std::string_view typed, bool begin);
// A pin, of the Pin cell or of a pin-level condition: one of the pins the
// page's drop-downs offer (`pins`, a list string); an empty list knows none
// and tells nothing.
CCellVerdict ClockPinRule(std::string_view pins, std::string_view typed);

// The findings of every cell of the used rows whose rule tells something,
// each at its row and column title; `pins` as ClockPinRule's.
std::vector<CFinding> ClockCellFindings(const CSignalCatalog& catalog, std::string_view pins,
                                        const CClockSnapshot& snapshot);

}  // namespace pulsebook
