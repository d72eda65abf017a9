// The Pin / Register Actions process: the rows with a time are collected in
// one pass and put in time order by one stable sort (rows of equal time stay
// in the order the user wrote them); the process is then written top to
// bottom, row by row, one assignment per signal that the row changes.
#include "sheets/pinreg/pinreg_kdx.h"

#include <algorithm>
#include <string>

#include "core/labels.h"

namespace pulsebook {

namespace {

constexpr std::string_view kReportPrefix = "Stimulus actions after ";
constexpr std::string_view kEmptyCount = "1";

// "x" and "X" mean "no change"; typed values are already "X", pasted and
// loaded ones may not be.
bool IsDontCare(std::string_view value) { return value == "X" || value == "x"; }

struct CRowTime {
    uint32_t time;
    size_t row;
};

std::vector<CRowTime> SortedRowTimes(const CPinRegTable& table, bool hms) {
    std::vector<CRowTime> rows;
    const size_t count = table.Rows();
    rows.reserve(count);
    for (size_t r = 0; r < count; ++r) {
        const std::string_view time = TrimBlanks(table.Time(r));
        if (time.empty()) continue;
        rows.push_back({PinRegTimeCount(time, hms), r});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CRowTime& a, const CRowTime& b) { return a.time < b.time; });
    return rows;
}

}  // namespace

void CPinRegTable::AddRow(std::initializer_list<std::string_view> texts) {
    const size_t start = cells.size();
    cells.resize(start + Width());
    std::copy_n(texts.begin(), std::min(texts.size(), Width()), cells.begin() + static_cast<std::ptrdiff_t>(start));
}

uint32_t PinRegRepeatCount(std::string_view given, bool hms) {
    std::string text(given.empty() ? kEmptyCount : given);
    if (hms)
        HmsToSeconds(text);
    else
        NormalizeDecimal(text);
    return ParseCount(text);
}

uint32_t PinRegTimeCount(std::string_view text, bool hms) {
    if (!hms) return ParseCount(text);
    std::string seconds(text);
    HmsToSeconds(seconds);
    return ParseCount(seconds);
}

std::optional<uint64_t> PinRegLoopTime(const CPinRegTable& table) {
    if (!table.repeat) return std::nullopt;
    const bool hms = IsHmsUnit(table.unit);
    const uint32_t restartAt = PinRegRepeatCount(table.restart, hms);
    const std::vector<CRowTime> rows = SortedRowTimes(table, hms);
    // The generator opens the loop at the first row it fits, as here.
    const auto start = std::find_if(rows.begin(), rows.end(),
                                    [&](const CRowTime& r) { return restartAt == 0 || restartAt == r.time; });
    if (start == rows.end()) return std::nullopt;
    return uint64_t{rows.back().time} - start->time + PinRegRepeatCount(table.delay, hms);
}

void GeneratePinRegProcess(const CPinRegTable& table, const std::vector<CPinRegSignal>& signals, CTextWriter& out,
                           int level) {
    const std::string unitWord = KdxUnitWord(table.unit);
    const bool hms = IsHmsUnit(table.unit);
    const uint32_t restartAt = table.repeat ? PinRegRepeatCount(table.restart, hms) : 0;
    const size_t columns = std::min(signals.size(), table.signals.size());

    out.Line(level, "process is");
    out.Line(level, "begin");
    const int inner = level + 1;
    bool looped = false;
    uint32_t previous = 0;
    std::string line, name, value;
    for (const CRowTime& row : SortedRowTimes(table, hms)) {
        out.Line(inner, WaitForStatement(row.time - previous, unitWord));
        previous = row.time;
        if (table.repeat && !looped && (restartAt == 0 || restartAt == row.time)) {
            out.Line(inner, "loop;");
            looped = true;
        }
        line = "report \"";
        line += kReportPrefix;
        line += std::to_string(row.time);
        line += ' ';
        line += unitWord;
        line += "\";";
        out.Line(inner, line);
        for (size_t k = 0; k < columns; ++k) {
            const CPinRegSignal& signal = signals[k];
            std::string_view written = TrimBlanks(table.Value(row.row, k));
            if (written.empty() || IsDontCare(written) || !signal.type) continue;
            std::string_view writtenName = signal.name;
            if (signal.portRegister) {
                // The field takes the register's value as its bits.
                name = signal.name;
                value = written;
                RewritePortRegister(name, value);
                writtenName = name;
                written = value;
                if (written.empty()) continue;
            }
            line = writtenName;
            line += " <= ";
            line += ValueLiteral(signal.type->kind, signal.type->width, written);
            line += ';';
            out.Line(inner, line);
        }
    }
    if (table.repeat) {
        const uint32_t delay = PinRegRepeatCount(table.delay, hms);
        if (delay != 0) out.Line(inner, WaitForStatement(delay, unitWord));
        if (looped) out.Line(inner, "end loop;");
    } else {
        out.Line(inner, "wait;");
    }
    out.Line(level, "end process;");
    out.Line("");
}

}  // namespace pulsebook
