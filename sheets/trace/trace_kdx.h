#pragma once
// The generator of the Register Trace page: one KDX process per row whose
// trace file is set, with one trace call: accessout for "Demand" rows,
// triggerout or triggerout_gpr for "PC = " rows. Pure: the page builds the
// snapshot (views into its cells, plus what it resolved about each row's
// register and PC value).
#include <string_view>
#include <vector>

#include "core/text_io.h"
#include "sheets/register/register_kdx.h"

namespace pulsebook {

// One row as the sheet shows it (placeholders included) and what the page
// found out about it. Facts are only needed for rows whose file is set.
struct CTraceRow {
    std::string_view label, reg, trigger, pcValue, width, file, format, comment;
    CRegisterFacts facts;
};

struct CTraceSnapshot {
    std::vector<CTraceRow> rows;  // the used rows, in order
};

// Writes the processes of every row at `level`; rows whose file still shows
// "Browse for Filename" are left out.
void GenerateTraceKDX(const CTraceSnapshot& snapshot, CTextWriter& out, int level);

}  // namespace pulsebook
