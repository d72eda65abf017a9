#pragma once
// The Clock page's workbook section, "## CLOCK": one record of eight lines per
// used row (Label, Pin, Begin, End, Initial, High Cycles, Low Cycles,
// Comments), each ended by "--", and a closing "&". Its layout never changed.
//
// A start "At Start" is stored as "Always". Files also hold cycle counts
// written "ic"; the reader gives them back as the sheet shows them
// (ClockConditionFromFile, clock_condition.h).
#include <string>
#include <vector>

#include "core/text_io.h"
#include "sheets/clock/clock_kdx.h"

namespace pulsebook {

// One record as the sheet takes it, in the order of the file.
struct CClockRecord {
    std::string label;
    std::string pin;
    std::string begin;
    std::string end;
    std::string initial;
    std::string highCycles;
    std::string lowCycles;
    std::string comment;
};

// The whole section, keyword to "&", of the snapshot's rows.
void WriteClockSection(CTextWriter& out, const CClockSnapshot& clocks);

// Reads the records that follow the section's keyword, up to its "&" or the
// end of the input; a record cut off by the end keeps the lines it has.
std::vector<CClockRecord> ReadClockCurrent(CLineReader& in);

}  // namespace pulsebook
