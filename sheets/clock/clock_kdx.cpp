// The Clock page's processes. Each row's Begin and End texts are read once
// into a condition (its kind, and the KDX text it is tested or counted with);
// the process is then written top to bottom, the half-period block twice,
// once for each level. Each line is assembled in one buffer and written
// whole. The only thing a process takes from the rows before it is the number
// of an unlabelled clock's name: the rows that make a process, and those
// numbers, are found first, in order, and the processes are then written in
// parts that the writer may make side by side.
#include "sheets/clock/clock_kdx.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/notation.h"
#include "core/text_parts.h"

namespace pulsebook {

namespace {

constexpr std::string_view kPcPrefix = "PC = ";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool IsPinLevelText(std::string_view text) { return text.ends_with("High") || text.ends_with("Low"); }

// The text without its line ends: a label or comment is written on one line.
std::string OneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (ch != '\n' && ch != '\r') out += ch;
    return out;
}

std::string DoubledQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char ch : text) {
        out += ch;
        if (ch == '"') out += '"';
    }
    return out;
}

class CProcessWriter {
public:
    CProcessWriter(CLineBuffer& out, int level) : out_(out), level_(level) {}

    void Write(const CClockRow& row, const std::string& name) {
        const CClockCondition begin = ReadClockCondition(row.begin, row.beginOnCodeSymbol);
        const CClockCondition end = ReadClockCondition(row.end, row.endOnCodeSymbol);
        const std::string comment = OneLine(row.comment);
        const std::string endVariable = name + "_end";

        if (!comment.empty()) Line(0, {"// ", comment});
        Line(0, {name, ":", " ", "process", " ", "is"});
        if (end.kind == CClockCondition::Cycle) Line(1, {"variable ", endVariable, ": cycle;"});
        Line(0, {"begin"});
        switch (begin.kind) {
            case CClockCondition::PinLevel:
            case CClockCondition::ProgramCounter: Line(1, {"wait", " ", "until", " ", begin.test, ";"}); break;
            case CClockCondition::Cycle: Line(1, {"wait", " ", "for", " ", begin.count, " ic", ";"}); break;
            case CClockCondition::None: break;
        }
        if (end.kind == CClockCondition::Cycle) {
            Start(1, {endVariable, ":= ", end.count, " ic"});
            if (end.relative) {
                if (begin.IsAbsoluteCycle())
                    Add({" + ", begin.count, " ic"});
                else
                    Add({" + now()"});
            }
            Add({";"});
            Finish();
        }
        if (!comment.empty()) Line(1, {"report", " ", "\"", DoubledQuotes(comment), "\"", ";"});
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
    void HalfPeriod(std::string_view pin, std::string_view level, std::string_view cycles, const CClockCondition& end,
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

CClockCondition ReadClockCondition(std::string_view text, bool onCodeSymbol) {
    CClockCondition c;
    if (text.starts_with(kPcPrefix)) {
        // An address is a hexadecimal literal; a program symbol, or a name
        // the program does not have (yet), stays the label it names.
        const std::string_view value = text.substr(kPcPrefix.size());
        c.kind = CClockCondition::ProgramCounter;
        c.test = "PC == ";
        if (!onCodeSymbol && IsProgramAddress(value)) {
            c.test.append("16#").append(value).append("#");
        } else {
            c.test += value;
        }
        return c;
    }
    if (IsPinLevelText(text)) {
        // The pin keeps its name as the host spells it, "cyc" in it or not.
        const size_t is = text.find(" is ");
        c.kind = CClockCondition::PinLevel;
        c.test.assign(is == std::string_view::npos ? std::string_view() : text.substr(0, is));
        c.test.append(" == ").append(text.ends_with("High") ? "'1'" : "'0'");
        return c;
    }
    std::string kdx(text);
    if (kdx.find("cyc+") != std::string::npos) {
        ReplaceAll(kdx, "cyc+", "ic");
        c.relative = true;
    } else {
        ReplaceAll(kdx, "cyc", "ic");
    }
    if (kdx.ends_with(" ic")) {
        c.kind = CClockCondition::Cycle;
        c.count = kdx.substr(0, kdx.size() - 3);
    }
    return c;
}

bool IsProgramAddress(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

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
    return unnamed == 0 ? OneLine(row.label) : "clk_" + std::to_string(unnamed);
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
