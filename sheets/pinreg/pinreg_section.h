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
// index. The records of rows are read one by one, or all at once.
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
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

// Every record of rows still to read, found at once over the processors:
// what ReadPinRegRecord would give record by record, split into cells a
// block of records at a time, laid out by column for the sheet to take
// column by column. A record with fewer lines than cells has empty cells in
// their place.
class CPinRegRecords {
public:
    CPinRegRecords() = default;
    ~CPinRegRecords();
    CPinRegRecords(CPinRegRecords&& other) noexcept;
    CPinRegRecords& operator=(CPinRegRecords&& other) noexcept;

    // Records up to the last one that has a line, the empty ones ("--" at
    // once) among them included: the rows a sheet needs. Empty records after
    // the last such one would leave nothing in a sheet and are not counted.
    size_t Count() const { return bounds_.size(); }
    // Cells a record has: the time and one per title.
    size_t Width() const { return width_; }
    // Records first .. first + count - 1 split into their cells, over the
    // processors, column after column: cell k (0 the time, k the k-th signal)
    // of record first + r at k * count + r. Valid until the next call.
    std::span<const std::string_view> Cells(size_t first, size_t count);

private:
    friend CPinRegRecords ReadPinRegRecords(CLineReader& in, CPinRegSectionContent& content);
    void Free();
    std::string_view text_;                          // the reader's
    std::vector<std::pair<size_t, size_t>> bounds_;  // each record: where its lines start and stop
    size_t width_ = 0;
    std::string_view* cells_ = nullptr;  // room for a block, each cell made as it is split
    size_t room_ = 0;
};

// Reads the records of rows that follow the settings and titles just read, up
// to the section's "&" or the end of the input, leaving the reader (position
// and line count) where reading them with ReadPinRegRecord would; the records
// are what ReadPinRegRecord gives. Views of the reader's text, like `content`.
CPinRegRecords ReadPinRegRecords(CLineReader& in, CPinRegSectionContent& content);

// Writes the section of the table in the current layout.
void WritePinRegSection(const CPinRegTable& table, CTextWriter& out);

}  // namespace pulsebook
