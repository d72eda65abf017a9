// The Register Trace generator: each row's operands are formed once and its
// one-call process written. A process needs nothing of the rows before it, so
// the rows are written in parts that the writer may make side by side.
#include "sheets/trace/trace_kdx.h"

#include <string>

#include "core/text_parts.h"
#include "sheet/sheet_texts.h"
#include "sheets/register/register_texts.h"

namespace pulsebook {

namespace {

using namespace regsheet;

// The trace call of a row: file, mode and register, then the PC value of a
// row not on demand and the width of a row on no SFR. Trace files do not wrap.
std::string TraceCall(const CTraceRow& row, const std::string& reg, const std::string& pc) {
    const bool sfr = row.facts.IsSfrRow();
    std::string call = Contains(row.trigger, kPcTrigger) ? (sfr ? "triggerout" : "triggerout_gpr") : "accessout";
    call += "(\"" + std::string(row.file) + "\", " + std::string(ModeOf(row.format)) + ", " + reg;
    if (!Contains(row.trigger, kDemand)) call += ", " + pc;
    if (!sfr) call += ", " + std::string(row.width);
    return call + ");";
}

}  // namespace

void GenerateTraceKDX(const CTraceSnapshot& snapshot, CTextWriter& out, int level) {
    WriteItemsInParts(out, snapshot.rows.size(), [&](size_t first, size_t last, CLineBuffer& lines) {
        for (size_t r = first; r < last; ++r) {
            const CTraceRow& row = snapshot.rows[r];
            if (row.file == kBrowseForFilename) continue;
            const std::string reg = RegisterOperand(row.reg, row.facts);
            const std::string pc = PcOperand(row.pcValue, row.facts.pcIsCodeSymbol);
            WriteCallProcess(lines, level, CleanCellText(row.label), CleanCellText(row.comment), "Register Trace",
                             TraceCall(row, reg, pc));
        }
    });
}

}  // namespace pulsebook
