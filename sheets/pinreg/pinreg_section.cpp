// The "## PINREGACTIONS" section: the writer walks the snapshot once; each
// layout has its own reader, made of the same steps (unit, repeat setting,
// restart index, records) in the order that layout has them.
//
// Readers take the lines as they stand: nothing is normalised here, so that
// what a file holds is what the page shows and generates. A section cut short
// keeps what was read before the cut.
#include "sheets/pinreg/pinreg_section.h"

#include <algorithm>
#include <cstdint>

#include "core/notation.h"
#include "files/workbook_file.h"

namespace pulsebook {

namespace {

constexpr std::string_view kRecordEnd = "--";
constexpr std::string_view kSectionEnd = "&";

// A cell text as one line of the section: a line break inside a cell, or a
// cell that reads as a record's or the section's end ("--", "&"), would end
// its record early when the file is read back. A trailing blank keeps such a
// cell apart; times and values are read without it.
std::string_view AsRecordLine(std::string_view text, std::string& scratch) {
    if (text == kRecordEnd || text == kSectionEnd) {
        scratch = text;
        scratch += ' ';
        return scratch;
    }
    if (text.find_first_of("\r\n") == std::string_view::npos) return text;
    scratch = text;
    std::replace(scratch.begin(), scratch.end(), '\r', ' ');
    std::replace(scratch.begin(), scratch.end(), '\n', ' ');
    return scratch;
}

// ---------------------------------------------------------------- reading steps

// One line of the settings. False at the section's "&" or the end of the
// input: a section cut short ends at its "&", and reading on would take the
// sections after it for this one's settings and columns.
bool ReadSetting(CLineReader& in, std::string_view& line) { return in.ReadLine(line) && line != kSectionEnd; }

bool ReadUnit(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;  // an empty section keeps the unit "cyc"
    content.unit = line;
    return true;
}

// "No Repeat", or the delay of a repeating table.
bool ReadRepeat(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;
    content.repeat = line != kPinRegNoRepeat;
    if (*content.repeat) content.delay = line;
    return true;
}

bool ReadRestartIndex(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;
    content.restartIndex = static_cast<int>(std::min<uint32_t>(ParseCount(line), INT32_MAX));
    return true;
}

// The title record. Records of rows follow it unless the section ends first.
void ReadTitles(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    while (in.ReadLine(line) && line != kSectionEnd) {
        if (line == kRecordEnd) {
            content.recordsFollow = true;
            return;
        }
        content.titles.push_back(line);
    }
}

// ---------------------------------------------------------------- the layouts

// Unit, titles: files of this age had no repeat, their table runs once.
CPinRegSectionContent ReadWithoutRepeat(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content)) return content;
    content.repeat = false;
    ReadTitles(in, content);
    return content;
}

// Unit, repeat setting, titles: a repeating table restarts at the first item.
CPinRegSectionContent ReadWithoutRestart(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content) || !ReadRepeat(in, content)) return content;
    ReadTitles(in, content);
    return content;
}

// Unit, repeat setting with the restart index after the delay, titles.
CPinRegSectionContent ReadCurrent(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content) || !ReadRepeat(in, content)) return content;
    if (*content.repeat && !ReadRestartIndex(in, content)) return content;
    ReadTitles(in, content);
    return content;
}

}  // namespace

std::optional<CPinRegSectionContent> ReadPinRegSection(CLineReader& in, SectionLayout layout) {
    CPinRegSectionContent (*read)(CLineReader&) = nullptr;
    switch (layout) {
        case SectionLayout::PinRegWithoutRepeat: read = ReadWithoutRepeat; break;
        case SectionLayout::PinRegWithoutRestart: read = ReadWithoutRestart; break;
        case SectionLayout::PinRegCurrent: read = ReadCurrent; break;
        default: return std::nullopt;
    }
    if (!FindSection(in, PageId::PinReg)) return std::nullopt;
    return read(in);
}

bool ReadPinRegRecord(CLineReader& in, CPinRegSectionContent& content, std::vector<std::string_view>& cells) {
    cells.clear();
    if (!content.recordsFollow) return false;
    std::string_view line;
    size_t k = 0;  // line within the record
    while (in.ReadLine(line) && line != kSectionEnd) {
        if (line == kRecordEnd) return true;
        // Values beyond the named columns belong to no signal and are dropped.
        if (k++ <= content.titles.size()) cells.push_back(line);
    }
    content.recordsFollow = false;
    // A last record cut short keeps the lines it has.
    return !cells.empty();
}

void WritePinRegSection(const CPinRegTable& table, CTextWriter& out) {
    std::string scratch;
    out.Line(SectionKeyword(PageId::PinReg));
    out.Line(table.unit);
    if (table.repeat) {
        out.Line(table.delay);
        out.Line(std::to_string(table.restartIndex));
    } else {
        out.Line(kPinRegNoRepeat);
    }
    for (std::string_view name : table.signals) out.Line(AsRecordLine(name, scratch));
    out.Line(kRecordEnd);
    // The records of rows, formatted in place: a big table costs its bytes.
    CLineBuffer lines(out);
    std::vector<std::string_view> cells(table.Width());
    for (size_t r = 0, rows = table.Rows(); r < rows; ++r) {
        table.ReadRow(r, cells.data());
        for (std::string_view cell : cells) lines.Line(0, AsRecordLine(cell, scratch));
        lines.Line(0, kRecordEnd);
    }
    lines.Flush();
    out.Line(kSectionEnd);
}

}  // namespace pulsebook
