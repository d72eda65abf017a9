#pragma once
// The cell rules of the Asynch page's pulse rows: what the page makes of a
// typed width and unit, and why when that changes what the text means. The
// page's editing runs them on what a user types; the check runs them on
// what a load put into the rows, which is read as written.
#include <string_view>

#include "core/finding.h"

namespace pulsebook {

// A pulse width: decimal digits; anything else is 0 (a row that cannot fire).
CCellVerdict AsynchWidthRule(std::string_view typed);
// A pulse unit: one the unit list offers ("cyc", "ns", "us", "ms", "sec"),
// in any letter case; anything else is refused for `current`.
CCellVerdict AsynchUnitsRule(std::string_view typed, std::string_view current);

}  // namespace pulsebook
