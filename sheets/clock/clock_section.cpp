// Writing and reading the "## CLOCK" section. Records are read by position,
// eight lines each, so a comment that reads "--" or "&" stays a comment; only
// where a record would start does "&" end the section.
#include "sheets/clock/clock_section.h"

namespace pulsebook {

namespace {

constexpr const char* kKeyword = "## CLOCK";
constexpr const char* kRecordEnd = "--";
constexpr const char* kSectionEnd = "&";
constexpr std::string_view kAtStart = "At Start";
constexpr std::string_view kAtStartInFile = "Always";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

void WriteClockSection(CTextWriter& out, const CClockSnapshot& clocks) {
    out.Line(kKeyword);
    for (const CClockRow& row : clocks.rows) {
        out.Line(row.label);
        out.Line(row.pin);
        out.Line(row.begin == kAtStart ? kAtStartInFile : row.begin);
        out.Line(row.end);
        out.Line(row.initial);
        out.Line(row.highCycles);
        out.Line(row.lowCycles);
        out.Line(row.comment);
        out.Line(kRecordEnd);
    }
    out.Line(kSectionEnd);
}

std::string ConditionFromFile(std::string line) {
    if (line.starts_with("PC = ") || line.ends_with("High") || line.ends_with("Low")) return line;
    ReplaceAll(line, "ic", "cyc");
    ReplaceAll(line, kAtStartInFile, kAtStart);
    return line;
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
        r.begin = ConditionFromFile(std::move(r.begin));
        r.end = ConditionFromFile(std::move(r.end));
        if (!whole) return records;
        // The record's end; a section closed without it ends here all the same.
        if (!in.ReadLine(line) || line == kSectionEnd) return records;
    }
    return records;
}

}  // namespace pulsebook
