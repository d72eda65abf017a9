// Writing and reading the "## CLOCK" section. Records are read by position,
// eight lines each, so a comment that reads "--" or "&" stays a comment; only
// where a record would start does "&" end the section.
#include "sheets/clock/clock_section.h"

namespace pulsebook {

namespace {

constexpr const char* kKeyword = "## CLOCK";
constexpr const char* kRecordEnd = "--";
constexpr const char* kSectionEnd = "&";

}  // namespace

void WriteClockSection(CTextWriter& out, const CClockSnapshot& clocks) {
    out.Line(kKeyword);
    for (const CClockRow& row : clocks.rows) {
        out.Line(row.label);
        out.Line(row.pin);
        out.Line(row.begin == clock_text::kAtStart ? clock_text::kAtStartInFile : row.begin);
        out.Line(row.end);
        out.Line(row.initial);
        out.Line(row.highCycles);
        out.Line(row.lowCycles);
        out.Line(row.comment);
        out.Line(kRecordEnd);
    }
    out.Line(kSectionEnd);
}

std::vector<CClockRecord> ReadClockCurrent(CLineReader& in) {
    std::vector<CClockRecord> records;
    std::string line;
    while (in.ReadLine(line) && line != kSectionEnd) {
        CClockRecord& r = records.emplace_back();
        r.label = std::move(line);
        std::string* const rest[] = {&r.pin, &r.begin, &r.end, &r.initial, &r.highCycles, &r.lowCycles, &r.comment};
        bool whole = true;
        for (std::string* field : rest)
            if (!(whole = in.ReadLine(*field))) break;
        r.begin = ClockConditionFromFile(std::move(r.begin));
        r.end = ClockConditionFromFile(std::move(r.end));
        if (!whole) return records;
        // The record's end; a section closed without it ends here all the same.
        if (!in.ReadLine(line) || line == kSectionEnd) return records;
    }
    return records;
}

}  // namespace pulsebook
