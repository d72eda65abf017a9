#pragma once
// The Pin / Register Actions section of the workbook file ("## PINREGACTIONS"),
// written in the current layout from a snapshot of the table and read in
// every layout it has had, one named reader per layout.
//
// The section is a list of lines: the unit, the repeat setting ("No Repeat",
// or the delay and then the index of the restart item), then records ended
// by "--": the title record with one signal name per line, and one record per
// used data row with its time and one value per signal column. "&" ends the
// section. The oldest layout has no repeat line; the next one has no restart
// index. The records of rows are read one by one, as the page applies them.
#include <optional>
#include <string_view>
#include <vector>

#include "core/page.h"
#include "core/text_io.h"
#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {

inline constexpr const char* kPinRegNoRepeat = "No Repeat";

// A section as it was read, for the page to apply to its cleared sheet.
// What a section cut short did not reach stays unset. Every text is a view of
// the reader's text: the content is used while the reader lives.
struct CPinRegSectionContent {
    std::optional<std::string_view> unit;  // none: the section was empty
    std::optional<bool> repeat;            // none: the section ended before its repeat setting
    std::string_view delay;                // the delay text, with repeat on
    std::optional<int> restartIndex;       // the restart item to choose; none: the list keeps its choice
    std::vector<std::string_view> titles;  // the signal names of the title record, in column order
    // The records of rows follow in the reader, to be read one at a time with
    // ReadPinRegRecord (a big table is never held twice); false once the
    // section has ended.
    bool recordsFollow = false;
};

// Searches the section from the reader's position and reads it in `layout`,
// up to its "&" or the end of the input. Nothing, and the reader where it
// was, for a layout of another page or when there is no such section.
std::optional<CPinRegSectionContent> ReadPinRegSection(CLineReader& in, SectionLayout layout);

// Reads the next record of rows, in file order: the time and then the values
// as far as the record gives them (a record may hold no line at all; values
// beyond the named columns are dropped). False, `cells` empty, at the
// section's "&" or the end of the input; a last record cut short is still
// read.
bool ReadPinRegRecord(CLineReader& in, CPinRegSectionContent& content, std::vector<std::string_view>& cells);

// Writes the section of the table in the current layout.
void WritePinRegSection(const CPinRegTable& table, CTextWriter& out);

}  // namespace pulsebook
