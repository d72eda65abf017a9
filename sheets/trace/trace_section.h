#pragma once
// The Register Trace page's workbook section, "## RESPONSEFILE": written from
// the snapshot in the current layout; read in each of its three layouts into
// plain records that the page puts into its rows.
//
// Current layout, per row whose trace file is set: Label, Reg / Var, Trigger,
// PC Value, Width, Trace Filename, Format, Comments, then "--"; "&" ends the
// section. The older layouts lack the Width (and, oldest of all, hold one
// trigger line in place of Trigger and PC Value, and no Comments).
#include <optional>
#include <string>
#include <vector>

#include "core/page.h"
#include "core/text_io.h"
#include "sheets/trace/trace_kdx.h"

namespace pulsebook {

// One row as read: the cells and the row's trigger code.
struct CTraceRecord {
    std::string label, reg, trigger, pcValue, width, file, format, comment;
    long code = 0;
};

void WriteTraceSection(const CTraceSnapshot& snapshot, CTextWriter& out);

// Reads the section in `layout` from the reader's position; rows of the
// layouts without a Width line get `defaultWidth`. Nothing (and the reader
// where it was) when the section is not there or `layout` is not one of this
// section's; otherwise the records read up to the section's end or the end
// of the input.
std::optional<std::vector<CTraceRecord>> ReadTraceSection(CLineReader& in, SectionLayout layout,
                                                          const std::string& defaultWidth);

}  // namespace pulsebook
