#pragma once
// The Register Injection page's workbook section, "## STIMULUSFILE": written
// from the snapshot in the current layout; read in each of its four layouts
// into plain records that the page puts into its rows.
//
// Current layout, per row whose data file is set: Label, Reg / Var, Trigger,
// PC Value, Width, Data Filename, Format, Wrap, Comments, then "--"; "&" ends
// the section. The older layouts lack the Width (and, oldest of all, hold one
// trigger line in place of Trigger and PC Value, and no Comments).
#include <optional>
#include <string>
#include <vector>

#include "core/name_list.h"
#include "core/page.h"
#include "core/text_io.h"
#include "sheets/injection/injection_kdx.h"

namespace pulsebook {

// One row as read: the cells and the row's trigger code.
struct CInjectionRecord {
    std::string label, reg, trigger, pcValue, width, file, format, wrap, comment;
    long code = 0;
    // A "Demand" row on a message register that the reading turned into a
    // "Message" row (the user is told).
    bool migrated = false;
};

// What reading needs to know besides the text.
struct CInjectionReadFacts {
    std::string defaultWidth;                       // for the layouts without a Width line
    const CSignalList* messageRegisters = nullptr;  // for the layout that migrates "Demand" rows
};

void WriteInjectionSection(const CInjectionSnapshot& snapshot, CTextWriter& out);

// Reads the section in `layout` from the reader's position. Nothing (and the
// reader where it was) when the section is not there or `layout` is not one
// of this section's; otherwise the records read up to the section's end or
// the end of the input.
std::optional<std::vector<CInjectionRecord>> ReadInjectionSection(CLineReader& in, SectionLayout layout,
                                                                  const CInjectionReadFacts& facts);

}  // namespace pulsebook
