// The Pin / Register Actions process: the rows with a time are collected in
// one pass and put in time order by a stable radix sort (rows of equal time
// stay in the order the user wrote them); the process is then written top to
// bottom, row by row, one assignment per signal that the row changes.
//
// The lines are formatted in place into one buffer (CLineBuffer): a column's
// name, kind and rewritten field are worked out once, and a value costs the
// bytes of its line and nothing more.
#include "sheets/pinreg/pinreg_kdx.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/labels.h"

namespace pulsebook {

namespace {

constexpr std::string_view kReportPrefix = "Stimulus actions after ";
constexpr std::string_view kEmptyCount = "1";

// "x" and "X" mean "no change"; typed values are already "X", pasted and
// loaded ones may not be.
bool IsDontCare(std::string_view value) { return value == "X" || value == "x"; }

// The delay or restart text read as a count; empty reads as "1".
uint32_t RepeatCount(std::string_view given, bool hms) {
    std::string text(given.empty() ? kEmptyCount : given);
    if (hms)
        HmsToSeconds(text);
    else
        NormalizeDecimal(text);
    return ParseCount(text);
}

struct CRowTime {
    uint32_t time;
    uint32_t row;
};

// Sorts by time, keeping the order of equal times: two counting passes over
// 16 bits of the time each.
void StableSortByTime(std::vector<CRowTime>& rows) {
    std::vector<CRowTime> other(rows.size());
    for (int shift : {0, 16}) {
        std::vector<uint32_t> starts(65537, 0);
        for (const CRowTime& r : rows) ++starts[((r.time >> shift) & 0xFFFF) + 1];
        for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
        for (const CRowTime& r : rows) other[starts[(r.time >> shift) & 0xFFFF]++] = r;
        rows.swap(other);
    }
}

std::vector<CRowTime> SortedRowTimes(const CPinRegTable& table, bool hms) {
    std::vector<CRowTime> rows;
    const size_t count = table.Rows();
    rows.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        const std::string_view time = TrimBlanks(table.Time(r));
        if (time.empty()) continue;
        rows.push_back({PinRegTimeCount(time, hms), static_cast<uint32_t>(r)});
    }
    StableSortByTime(rows);
    return rows;
}

// What the generator writes for one signal column, worked out once.
struct CColumnOut {
    std::string name;   // the name assigned to (a port register's field)
    bool portRegister;  // values are rewritten into the field's bits
    CSignalType type;
};

}  // namespace

void CPinRegTable::AddCell(std::string_view text) {
    if (text_.size() + text.size() > UINT32_MAX) throw std::length_error("Pin / Register Actions table too large");
    text_ += text;
    ends_.push_back(static_cast<uint32_t>(text_.size()));
}

void CPinRegTable::AddRow(std::initializer_list<std::string_view> texts) {
    size_t k = 0;
    for (std::string_view text : texts)
        if (k++ < Width()) AddCell(text);
    for (; k < Width(); ++k) AddCell({});
}

void CPinRegTable::Reserve(size_t cells, size_t textBytes) {
    ends_.reserve(cells);
    text_.reserve(textBytes);
}

uint32_t PinRegTimeCount(std::string_view text, bool hms) {
    if (!hms) return ParseCount(text);
    std::string seconds(text);
    HmsToSeconds(seconds);
    return ParseCount(seconds);
}

void GeneratePinRegProcess(const CPinRegTable& table, const std::vector<CPinRegSignal>& signals, CTextWriter& out,
                           int level) {
    const std::string unitWord = KdxUnitWord(table.unit);
    const bool hms = IsHmsUnit(table.unit);
    const uint32_t restartAt = table.repeat ? RepeatCount(table.restart, hms) : 0;
    const size_t columns = std::min(signals.size(), table.signals.size());

    // Only the columns whose signal the host knows are written.
    std::vector<std::pair<size_t, CColumnOut>> written;
    for (size_t k = 0; k < columns; ++k) {
        const CPinRegSignal& signal = signals[k];
        if (!signal.type) continue;
        CColumnOut column{std::string(signal.name), signal.portRegister, *signal.type};
        // The field takes the register's value as its bits.
        if (signal.portRegister && !PortRegisterField(signal.name, column.name)) column.portRegister = false;
        written.emplace_back(k, std::move(column));
    }

    CLineBuffer lines(out);
    lines.Line(level, "process is");
    lines.Line(level, "begin");
    const int inner = level + 1;
    bool looped = false;
    uint32_t previous = 0;
    std::string bits;
    for (const CRowTime& row : SortedRowTimes(table, hms)) {
        std::string& wait = lines.Begin(inner);
        wait += "wait for ";
        AppendDecimal(wait, row.time - previous);
        wait += ' ';
        wait += unitWord;
        wait += ';';
        lines.End();
        previous = row.time;
        if (table.repeat && !looped && (restartAt == 0 || restartAt == row.time)) {
            lines.Line(inner, "loop;");
            looped = true;
        }
        std::string& report = lines.Begin(inner);
        report += "report \"";
        report += kReportPrefix;
        AppendDecimal(report, row.time);
        report += ' ';
        report += unitWord;
        report += "\";";
        lines.End();
        for (const auto& [k, column] : written) {
            std::string_view value = TrimBlanks(table.Value(row.row, k));
            if (value.empty() || IsDontCare(value)) continue;
            if (column.portRegister) {
                bits.clear();
                AppendPortRegisterBits(bits, value);
                value = bits;
            }
            std::string& line = lines.Begin(inner);
            line += column.name;
            line += " <= ";
            AppendValueLiteral(line, column.type.kind, column.type.width, value);
            line += ';';
            lines.End();
        }
    }
    if (table.repeat) {
        const uint32_t delay = RepeatCount(table.delay, hms);
        if (delay != 0) lines.Line(inner, WaitForStatement(delay, unitWord));
        if (looped) lines.Line(inner, "end loop;");
    } else {
        lines.Line(inner, "wait;");
    }
    lines.Line(level, "end process;");
    lines.Line(0, "");
    lines.Flush();
}

}  // namespace pulsebook
