// The Pin / Register Actions process: the rows with a time are collected in
// one pass and put in time order by a stable radix sort (rows of equal time
// stay in the order the user wrote them); the process is then written top to
// bottom, row by row, one assignment per signal that the row changes.
//
// The lines are formatted in place into one buffer (CLineBuffer): a column's
// name, kind and rewritten field are worked out once, and a value costs the
// bytes of its line and nothing more. A step needs nothing of the steps
// before it but the previous time, so the steps are written in parts of rows
// that the writer may make side by side (WriteParts); the snapshot is taken
// the same way (AddRows).
#include "sheets/pinreg/pinreg_kdx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "core/labels.h"
#include "core/text_parts.h"
#include "host/port_register.h"
#include "platform/parallel.h"

namespace pulsebook {

namespace {

constexpr std::string_view kReportPrefix = "Stimulus actions after ";
constexpr std::string_view kEmptyCount = "1";
// Rows per part of a table taken, or of its times read, side by side.
constexpr size_t kRowsPerPart = kItemsPerPart;

// "x" and "X" mean "no change"; typed values are already "X", pasted and
// loaded ones may not be.
bool IsDontCare(std::string_view value) { return value == "X" || value == "x"; }

struct CRowTime {
    uint32_t time;
    uint32_t row;
};

// Sorts by time, keeping the order of equal times: two counting passes over
// 16 bits of the time each.
void StableSortByTime(std::vector<CRowTime>& rows) {
    // A short table: a comparison sort costs less than clearing and summing
    // the counting passes' 65,537 buckets twice.
    if (rows.size() < 16384) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const CRowTime& a, const CRowTime& b) { return a.time < b.time; });
        return;
    }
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
    std::string assign;  // the indentation, the name and " <= ": what every line of the column starts with
};

}  // namespace

namespace {

constexpr size_t kLongCell = 255;  // the length byte that says four length bytes follow

size_t CellBytes(std::string_view text) { return (text.size() < kLongCell ? 1 : 5) + text.size(); }

char* PutCell(char* to, std::string_view text) {
    if (text.size() < kLongCell) {
        *to++ = static_cast<char>(text.size());
    } else {
        const auto size = static_cast<uint32_t>(text.size());
        *to++ = static_cast<char>(kLongCell);
        std::memcpy(to, &size, 4);
        to += 4;
    }
    if (!text.empty()) std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

void CheckTableSize(size_t bytes) {
    if (bytes > UINT32_MAX) throw std::length_error("Pin / Register Actions table too large");
}

}  // namespace

void CPinRegTable::AddCell(std::string_view text) {
    CheckTableSize(text_.size() + CellBytes(text));
    if (cells_ == rowStarts_.size() * Width()) rowStarts_.push_back(static_cast<uint32_t>(text_.size()));
    const size_t at = text_.size();
    text_.resize(at + CellBytes(text));
    PutCell(text_.data() + at, text);
    ++cells_;
}

void CPinRegTable::AddRow(std::initializer_list<std::string_view> texts) {
    size_t k = 0;
    for (std::string_view text : texts)
        if (k++ < Width()) AddCell(text);
    for (; k < Width(); ++k) AddCell({});
}

void CPinRegTable::Reserve(size_t rows, size_t textBytes) {
    rowStarts_.reserve(rows);
    text_.reserve(textBytes);
}

// Two passes over parts of the rows, each side by side: the bytes of each
// part, then the cells written into their places.
void CPinRegTable::AddRows(size_t rows, const RowSource& cells) {
    // A row started by AddCell is finished first.
    while (cells_ % Width() != 0) AddCell({});
    const size_t width = Width(), parts = (rows + kRowsPerPart - 1) / kRowsPerPart;
    if (parts < 2 || WorkerCount() < 2) {
        // One thread: each row once, as it comes.
        std::vector<std::string_view> texts(width);
        for (size_t r = 0; r < rows; ++r) {
            cells(r, texts.data());
            for (std::string_view text : texts) AddCell(text);
        }
        return;
    }
    std::vector<size_t> offsets(parts + 1, 0);
    ParallelFor(parts, [&](size_t part) {
        std::vector<std::string_view> texts(width);
        size_t bytes = 0;
        for (size_t r = part * kRowsPerPart, end = std::min(rows, r + kRowsPerPart); r < end; ++r) {
            cells(r, texts.data());
            for (std::string_view text : texts) bytes += CellBytes(text);
        }
        offsets[part + 1] = bytes;
    });
    offsets[0] = text_.size();
    for (size_t p = 0; p < parts; ++p) offsets[p + 1] += offsets[p];
    CheckTableSize(offsets[parts]);
    const size_t firstRow = rowStarts_.size();
    text_.resize(offsets[parts]);
    rowStarts_.resize(firstRow + rows);
    ParallelFor(parts, [&](size_t part) {
        std::vector<std::string_view> texts(width);
        char* to = text_.data() + offsets[part];
        char* const end = text_.data() + offsets[part + 1];
        for (size_t r = part * kRowsPerPart, last = std::min(rows, r + kRowsPerPart); r < last; ++r) {
            cells(r, texts.data());
            rowStarts_[firstRow + r] = static_cast<uint32_t>(to - text_.data());
            for (std::string_view text : texts) {
                if (CellBytes(text) > static_cast<size_t>(end - to))
                    throw std::logic_error("a row of the Pin / Register Actions table changed while it was taken");
                to = PutCell(to, text);
            }
        }
        if (to != end) throw std::logic_error("a row of the Pin / Register Actions table changed while it was taken");
    });
    cells_ += rows * width;
}

std::string_view CPinRegTable::CellAt(size_t& at) const {
    size_t size = static_cast<unsigned char>(text_[at++]);
    if (size == 255) {
        uint32_t long_size = 0;
        std::memcpy(&long_size, text_.data() + at, 4);
        at += 4;
        size = long_size;
    }
    const std::string_view cell(text_.data() + at, size);
    at += size;
    return cell;
}

void CPinRegTable::ReadRow(size_t row, std::string_view* cells) const {
    size_t at = rowStarts_[row];
    for (size_t k = 0, width = Width(); k < width; ++k) cells[k] = CellAt(at);
}

std::string_view CPinRegTable::Time(size_t row) const {
    size_t at = rowStarts_[row];
    return CellAt(at);
}

std::string_view CPinRegTable::Value(size_t row, size_t signal) const {
    size_t at = rowStarts_[row];
    for (size_t k = 0; k < signal + 1; ++k) CellAt(at);
    return CellAt(at);
}

void CPinRegTable::Prefetch(size_t row) const {
#if defined(__GNUC__)
    __builtin_prefetch(text_.data() + rowStarts_[row]);
#else
    (void)row;
#endif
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

    // Only the columns whose signal the host knows are written.
    std::vector<std::pair<size_t, CColumnOut>> written;
    for (size_t k = 0; k < columns; ++k) {
        const CPinRegSignal& signal = signals[k];
        if (!signal.type) continue;
        CColumnOut column{std::string(signal.name), signal.portRegister, *signal.type, {}};
        // The field takes the register's value as its bits.
        if (signal.portRegister && !PortRegisterField(signal.name, column.name)) column.portRegister = false;
        written.emplace_back(k, std::move(column));
    }

    const std::vector<CRowTime> rows = SortedRowTimes(table, hms);
    // The loop opens before the first row it fits.
    size_t loopAt = rows.size();
    if (table.repeat)
        loopAt =
            static_cast<size_t>(std::find_if(rows.begin(), rows.end(),
                                             [&](const CRowTime& r) { return restartAt == 0 || restartAt == r.time; }) -
                                rows.begin());
    const bool looped = loopAt < rows.size();

    CLineBuffer lines(out);
    lines.Line(level, "process is");
    lines.Line(level, "begin");
    lines.Flush();
    const int inner = level + 1;
    // What each step's lines start and end with, made once.
    const std::string indent(IndentText(inner));
    const std::string waitStart = indent + "wait for ";
    const std::string reportStart = indent + "report \"" + std::string(kReportPrefix);
    const std::string unitEnd = " " + unitWord + ";\n";
    const std::string reportEnd = " " + unitWord + "\";\n";
    for (auto& [k, column] : written) column.assign = indent + column.name + " <= ";
    // The steps in parts of rows, which the writer may make side by side:
    // a step needs nothing of the steps before it but the time of the last.
    WriteItemsInParts(out, rows.size(), [&](size_t first, size_t last, CLineBuffer& steps) {
        std::string bits;
        std::vector<std::string_view> cells(table.Width());
        uint32_t previous = first == 0 ? 0 : rows[first - 1].time;
        // Rows come in time order, from anywhere in the table: each is asked
        // for a few rows ahead, so that it is near when its turn comes.
        constexpr size_t kAhead = 8;
        for (size_t i = first; i < last; ++i) {
            if (i + kAhead < last) table.Prefetch(rows[i + kAhead].row);
            const CRowTime& row = rows[i];
            table.ReadRow(row.row, cells.data());
            // Whole lines, so no indentation from the buffer (level 0).
            std::string& wait = steps.Begin(0);
            wait += waitStart;
            AppendDecimal(wait, row.time - previous);
            wait += unitEnd;
            previous = row.time;
            if (i == loopAt) steps.Line(inner, "loop;");
            std::string& report = steps.Begin(0);
            report += reportStart;
            AppendDecimal(report, row.time);
            report += reportEnd;
            for (const auto& [k, column] : written) {
                std::string_view value = TrimBlanks(cells[1 + k]);
                if (value.empty() || IsDontCare(value)) continue;
                if (column.portRegister) {
                    bits.clear();
                    AppendPortRegisterBits(bits, value);
                    value = bits;
                }
                std::string& line = steps.Begin(0);
                line += column.assign;
                AppendValueLiteral(line, column.type.kind, column.type.width, value);
                line += ";\n";
            }
        }
    });
    if (table.repeat) {
        const uint32_t delay = PinRegRepeatCount(table.delay, hms);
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
