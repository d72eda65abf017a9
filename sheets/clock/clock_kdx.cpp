// The Clock page's processes. Each row's Begin and End texts are read once
// into a condition (its kind, and the KDX text it is tested or counted with);
// the process is then written top to bottom, the half-period block twice,
// once for each level. Each line is assembled in one buffer and written
// whole. The only thing a process takes from the rows before it is the number
// of an unlabelled clock's name: the rows that make a process, and those
// numbers, are found first, in order, and the processes are then written in
// parts that the writer may make side by side.
#include "sheets/clock/clock_kdx.h"

#include <string>
#include <vector>

#include "core/kdx_text.h"
#include "core/notation.h"
#include "core/text_parts.h"

namespace pulsebook {

namespace {

// A Begin or End condition as read, with the KDX test of a program-counter
// or pin condition.
struct CProcessCondition : CClockCondition {
    std::string test;
};

// `onCodeSymbol`: the value of a "PC = " text is one of the program's code symbols.
CProcessCondition ProcessCondition(std::string_view text, bool onCodeSymbol) {
    CProcessCondition c{ParseClockCondition(text), {}};
    if (c.kind == CClockCondition::ProgramCounter) {
        // An address is a hexadecimal literal; a program symbol, or a name
        // the program does not have (yet), stays the label it names.
        c.test = "PC == ";
        if (!onCodeSymbol && IsProgramAddress(c.value))
            c.test.append("16#").append(c.value).append("#");
        else
            c.test += c.value;
    } else if (c.kind == CClockCondition::PinLevel) {
        c.test = c.value + " == " + (c.high ? "'1'" : "'0'");
    }
    return c;
}

class CProcessWriter {
public:
    CProcessWriter(CLineBuffer& out, int level) : out_(out), level_(level) {}

    void Write(const CClockRow& row, const std::string& name) {
        const CProcessCondition begin = ProcessCondition(row.begin, row.beginOnCodeSymbol);
        const CProcessCondition end = ProcessCondition(row.end, row.endOnCodeSymbol);
        const std::string comment = WithoutLineEnds(row.comment);
        const std::string endVariable = name + "_end";

        if (!comment.empty()) Line(0, {"// ", comment});
        Line(0, {name, ":", " ", "process", " ", "is"});
        if (end.kind == CClockCondition::Cycle) Line(1, {"variable ", endVariable, ": cycle;"});
        Line(0, {"begin"});
        switch (begin.kind) {
            case CClockCondition::PinLevel:
            case CClockCondition::ProgramCounter: Line(1, {"wait", " ", "until", " ", begin.test, ";"}); break;
            case CClockCondition::Cycle: Line(1, {"wait", " ", "for", " ", begin.value, " ic", ";"}); break;
            case CClockCondition::None: break;
        }
        if (end.kind == CClockCondition::Cycle) {
            Start(1, {endVariable, ":= ", end.value, " ic"});
            if (end.relative) {
                if (begin.IsAbsoluteCycle())
                    Add({" + ", begin.value, " ic"});
                else
                    Add({" + now()"});
            }
            Add({";"});
            Finish();
        }
        if (!comment.empty()) Line(1, {"report", " ", KdxStringLiteral(comment), ";"});
        Line(1, {"loop"});
        const bool startsHigh = row.initial == "High";
        HalfPeriod(row.pin, startsHigh ? "'1'" : "'0'", startsHigh ? row.highCycles : row.lowCycles, end, endVariable);
        HalfPeriod(row.pin, startsHigh ? "'0'" : "'1'", startsHigh ? row.lowCycles : row.highCycles, end, endVariable);
        Line(1, {"end", " ", "loop", ";"});
        Line(1, {row.pin, " ", "<=", " ", startsHigh ? "'0'" : "'1'", ";"});
        const bool waitAtEnd = end.IsAbsoluteCycle() || begin.IsAbsoluteCycle() ||
                               (begin.kind == CClockCondition::None && end.kind != CClockCondition::None);
        if (waitAtEnd) Line(1, {"wait", ";"});
        Line(0, {"end", " ", "process", " ", name, ";"});
        out_.Line(0, "");
    }

private:
    // Pin `pin` at `level` for `cycles`, ended early as the stop condition says.
    void HalfPeriod(std::string_view pin, std::string_view level, std::string_view cycles, const CProcessCondition& end,
                    const std::string& endVariable) {
        Line(2, {pin, " ", "<=", " ", level, ";"});
        switch (end.kind) {
            case CClockCondition::None: Line(2, {"wait", " ", "for", " ", cycles, " ", "ic", ";"}); break;
            case CClockCondition::Cycle:
                Line(2,
                     {"if", " ", endVariable, " ", "-", " ", "now()", " ", "<", " ", cycles, " ", "ic", " ", "then"});
                Line(3, {"wait", " ", "for", " ", endVariable, " ", "-", " ", "now()", ";"});
                Line(2, {"else"});
                Line(3, {"wait", " ", "for", " ", cycles, " ", "ic", ";"});
                Line(2, {"end", " ", "if", ";"});
                Line(2, {"exit", " ", "when", " ", "now()", " ", ">=", " ", endVariable, ";"});
                break;
            case CClockCondition::PinLevel:
            case CClockCondition::ProgramCounter:
                Line(2, {"wait", " ", "until", " ", end.test, " ", "for", " ", cycles, " ", "ic", ";"});
                Line(2, {"exit", " ", "when", " ", end.test, ";"});
                break;
        }
    }

    void Start(int depth, std::initializer_list<std::string_view> pieces) {
        line_.clear();
        Add(pieces);
        depth_ = depth;
    }
    void Add(std::initializer_list<std::string_view> pieces) {
        for (std::string_view piece : pieces) line_.append(piece);
    }
    void Finish() { out_.Line(level_ + depth_, line_); }
    void Line(int depth, std::initializer_list<std::string_view> pieces) {
        Start(depth, pieces);
        Finish();
    }

    CLineBuffer& out_;
    int level_;
    int depth_ = 0;
    std::string line_;
};

}  // namespace

bool IsCompleteClock(const CClockRow& row) {
    return !row.pin.empty() && !row.initial.empty() && !row.lowCycles.empty() && !row.highCycles.empty() &&
           !row.begin.empty() && !row.end.empty();
}

bool ClockLoopsWithoutTime(const CClockRow& row) {
    return IsCompleteClock(row) && ParseCount(row.lowCycles) == 0 && ParseCount(row.highCycles) == 0;
}

std::vector<CClockProcess> ClockProcesses(const CClockSnapshot& clocks, unsigned long long& unnamedClocks) {
    std::vector<CClockProcess> processes;
    for (size_t r = 0; r < clocks.rows.size(); ++r) {
        const CClockRow& row = clocks.rows[r];
        if (!IsCompleteClock(row)) continue;
        const bool labelled = row.label.find_first_not_of("\r\n") != std::string_view::npos;
        processes.push_back({r, labelled ? 0 : ++unnamedClocks});
    }
    return processes;
}

std::string ClockProcessName(const CClockRow& row, unsigned long long unnamed) {
    return unnamed == 0 ? WithoutLineEnds(row.label) : "clk_" + std::to_string(unnamed);
}

void WriteClockProcesses(CTextWriter& out, int level, const CClockSnapshot& clocks, unsigned long long& unnamedClocks) {
    const std::vector<CClockProcess> processes = ClockProcesses(clocks, unnamedClocks);
    WriteItemsInParts(out, processes.size(), [&](size_t first, size_t last, CLineBuffer& lines) {
        CProcessWriter writer(lines, level);
        for (size_t i = first; i < last; ++i) {
            const CClockRow& row = clocks.rows[processes[i].row];
            writer.Write(row, ClockProcessName(row, processes[i].unnamed));
        }
    });
}

}  // namespace pulsebook
