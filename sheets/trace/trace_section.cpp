// The "## RESPONSEFILE" section: one writer for the current layout and one
// named record reader per layout.
#include "sheets/trace/trace_section.h"

#include "files/workbook_file.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_section.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {

using namespace regsheet;
using Lines = std::vector<std::string>;

// Any text other than kDemand, even an empty cell, gets the PC code.
long CodeOfTrigger(const std::string& trigger) { return trigger == kDemand ? kCodeDemand : kCodePc; }

// Label, Reg / Var, Trace Filename, Format, one trigger line.
CTraceRecord ReadTriggerLineRecord(const Lines& l, const std::string& defaultWidth) {
    CTriggerLine trigger = SplitTriggerLine(l[4]);
    // Moving pcValue out leaves trigger.code intact for the next line. The closing {} is the
    // comment, which this layout lacks.
    CTraceRecord r{l[0], l[1], trigger.trigger, std::move(trigger.pcValue), defaultWidth, l[2], l[3], {}};
    r.code = trigger.code;
    return r;
}

// Label, Reg / Var, Trigger, PC Value, Trace Filename, Format, Comments.
CTraceRecord ReadWithoutWidthRecord(const Lines& l, const std::string& defaultWidth) {
    // Here l[4] is the file name; in the current layout it is the width, so defaultWidth fills
    // that place.
    CTraceRecord r{l[0], l[1], l[2], l[3], defaultWidth, l[4], l[5], l[6]};
    r.code = CodeOfTrigger(r.trigger);
    return r;
}

// Label, Reg / Var, Trigger, PC Value, Width, Trace Filename, Format, Comments.
CTraceRecord ReadCurrentRecord(const Lines& l, const std::string&) {
    CTraceRecord r{l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]};
    // The section stores no code, so it is derived again from the trigger text.
    r.code = CodeOfTrigger(r.trigger);
    return r;
}

}  // namespace

void WriteTraceSection(const CTraceSnapshot& snapshot, CTextWriter& out) {
    out.Line(SectionKeyword(PageId::Trace));
    for (const CTraceRow& row : snapshot.rows) {
        // A row still showing the browse placeholder is dropped and will not come back on loading.
        if (row.file == kBrowseForFilename) continue;
        // This order must match the indexes in ReadCurrentRecord, from l[0] for the label to l[7]
        // for the comment.
        for (std::string_view cell :
             {row.label, row.reg, row.trigger, row.pcValue, row.width, row.file, row.format, row.comment})
            WriteRecordLine(out, cell);
        out.Line("--");
    }
    out.Line("&");
}

std::optional<std::vector<CTraceRecord>> ReadTraceSection(CLineReader& in, SectionLayout layout,
                                                          const std::string& defaultWidth) {
    using Reader = CTraceRecord (*)(const Lines&, const std::string&);
    Reader reader = nullptr;
    size_t lines = 0;
    switch (layout) {
        // The number paired with a reader equals the highest index it uses, 4 for l[4] here;
        // change the two together.
        case SectionLayout::TraceTriggerLine: reader = ReadTriggerLineRecord, lines = 4; break;
        case SectionLayout::TraceWithoutWidth: reader = ReadWithoutWidthRecord, lines = 6; break;
        case SectionLayout::TraceCurrent: reader = ReadCurrentRecord, lines = 7; break;
        default: return std::nullopt;
    }
    // This comes after the layout check, so a foreign layout returns before the input is touched.
    if (!FindSection(in, PageId::Trace)) return std::nullopt;
    std::vector<CTraceRecord> records;
    ReadSectionRecords(in, lines, [&](const Lines& l) { records.push_back(reader(l, defaultWidth)); });
    // A section without records gives an empty vector, which callers can tell from nullopt.
    return records;
}

}  // namespace pulsebook
