// The "## ASYNCH" section: writing it from copies of the rows and reading its
// records back into plain fields.
//
// Reading: a "--" between records is skipped; any other line opens a record
// (its text is not looked at) and the next five lines are its fields. The line
// after them goes back to the loop: normally the record's "--", skipped as
// such; when the record lacks it, the next record's first line or the
// section's "&", read as what they are. A width line is its width and its
// units, whatever blanks stand around them; only a number is a width.
#include "sheets/asynch/asynch_section.h"

#include <algorithm>
#include <string_view>

#include "core/notation.h"
#include "files/workbook_file.h"

namespace pulsebook {

namespace {

int UnitPosition(const std::string& units) {
    for (size_t i = 0; i < kUnitListWords.size(); ++i)
        if (units == kUnitListWords[i]) return static_cast<int>(i);
    return -1;
}

bool IsNumber(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The width is the first word of the line, the units the rest; blanks around
// either are not part of them. A save writes "width units", but a line that
// another tool or a hand edit left with more blanks must still give the row
// its width: read as an empty width, the pulse would fire nothing and save as
// no width at all. A line of one word is a width only when the word is a
// number: a unit without a width (the line of " us") stays the unit, or the
// row would show the unit as its width and save it as one.
void SplitWidthLine(std::string_view line, CAsynchRecord& record) {
    constexpr std::string_view kBlanks = " \t";
    line = TrimBlanks(line);
    const size_t blank = line.find_first_of(kBlanks);
    if (blank == std::string_view::npos && !IsNumber(line)) {
        record.units = std::string(line);
        return;
    }
    record.width = std::string(line.substr(0, blank));
    if (blank != std::string_view::npos) record.units = std::string(TrimBlanks(line.substr(blank)));
}

// "width units"; no width, no line. A pulse whose width is empty keeps its
// unit (" us"): an empty line would load as the action's width and unit, so
// the row would not load again as it was saved.
std::string WidthLine(const CAsynchRow& row) {
    if (!row.width.empty()) return row.width + " " + row.units;
    if (asynch::IsPulse(row.action) && !row.units.empty()) return " " + row.units;
    return {};
}

}  // namespace

void WriteAsynchSection(CTextWriter& out, const std::vector<CAsynchRow>& rows) {
    out.Line(SectionKeyword(PageId::Asynch));
    for (const CAsynchRow& row : rows) {
        out.Line("Pin");
        out.Line(row.pin);
        out.Line(row.action);
        out.Line(WidthLine(row));
        out.Line(row.comment);
        out.Line(std::to_string(asynch::IsPulse(row.action) ? UnitPosition(row.units) : -1));
        out.Line("--");
    }
    out.Line("&");
}

std::vector<CAsynchRecord> ReadAsynchCurrent(CLineReader& in) {
    std::vector<CAsynchRecord> records;
    std::string line;
    bool more = in.ReadLine(line);
    while (more && line != "&") {
        if (line == "--") {
            more = in.ReadLine(line);
            continue;
        }
        std::string field[5];  // pin, action, width and units, comment, unit position (not used)
        for (auto& f : field)
            if (more) more = in.ReadLine(f);
        CAsynchRecord& record = records.emplace_back();
        record.pin = std::move(field[0]);
        record.action = std::move(field[1]);
        if (!field[2].empty()) {
            record.hasWidth = true;
            SplitWidthLine(field[2], record);
        }
        record.comment = std::move(field[3]);
        // The record's closing "--" is skipped as the loop's own; a record that
        // lacks it does not swallow the line after it, nor the section's "&".
        if (more) more = in.ReadLine(line);
    }
    return records;
}

}  // namespace pulsebook
