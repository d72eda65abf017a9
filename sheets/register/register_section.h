#pragma once
// What the workbook sections of the two register pages share: the record
// loop of their readers, the trigger line of the oldest layout, and how a cell
// becomes one line of a record.
//
// A section is its keyword line, records of a fixed number of lines (the
// first is the row's Label) each usually followed by "--", and a closing "&".
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_io.h"

namespace pulsebook {

// Reads records from just after the keyword line up to the section's "&" or
// the end of the input. "--" lines between records are skipped; any other
// line starts a record of that line and `linesAfterLabel` more, which
// `record` receives. A record cut off by the end of the input is dropped.
void ReadSectionRecords(CLineReader& in, size_t linesAfterLabel,
                        const std::function<void(const std::vector<std::string>&)>& record);

// The one trigger line of the oldest layout: exactly "Demand" is a Demand
// row without PC value; any other line is a "PC = " row whose PC value is the
// text after the line's last blank (none without a blank).
struct CTriggerLine {
    const char* trigger;
    long code;
    std::string pcValue;
};
CTriggerLine SplitTriggerLine(std::string_view line);

// Writes a cell as one line of a record. A line break inside the cell would
// end its line early when the file is read back, so it is written as a blank.
void WriteRecordLine(CTextWriter& out, std::string_view cell);

}  // namespace pulsebook
