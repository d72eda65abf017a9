// The "## PINREGACTIONS" section: the writer walks the snapshot once; each
// layout has its own reader, made of the same steps (unit, repeat setting,
// restart index, records) in the order that layout has them.
//
// All records at once: the text up to the section's "&" is cut into parts
// that threads scan for the records' "--" lines (and the "&"); then the
// records are split into their lines, a range of records per thread, each
// record's cells going to its place in every column.
//
// Readers take the lines as they stand: nothing is normalised here, so that
// what a file holds is what the page shows and generates. A section cut short
// keeps what was read before the cut.
#include "sheets/pinreg/pinreg_section.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "core/notation.h"
#include "files/workbook_file.h"
#include "platform/parallel.h"

namespace pulsebook {

namespace {

constexpr std::string_view kRecordEnd = "--";
constexpr std::string_view kSectionEnd = "&";

// A cell text as one line of the section: a line break inside a cell, or a
// cell that reads as a record's or the section's end ("--", "&"), would end
// its record early when the file is read back. A trailing blank keeps such a
// cell apart; times and values are read without it.
std::string_view AsRecordLine(std::string_view text, std::string& scratch) {
    if (text == kRecordEnd || text == kSectionEnd) {
        scratch = text;
        scratch += ' ';
        return scratch;
    }
    if (text.find_first_of("\r\n") == std::string_view::npos) return text;
    scratch = text;
    std::replace(scratch.begin(), scratch.end(), '\r', ' ');
    std::replace(scratch.begin(), scratch.end(), '\n', ' ');
    return scratch;
}

// ---------------------------------------------------------------- reading steps

// One line of the settings. False at the section's "&" or the end of the
// input: a section cut short ends at its "&", and reading on would take the
// sections after it for this one's settings and columns.
bool ReadSetting(CLineReader& in, std::string_view& line) { return in.ReadLine(line) && line != kSectionEnd; }

bool ReadUnit(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;  // an empty section keeps the unit "cyc"
    content.unit = line;
    return true;
}

// "No Repeat", or the delay of a repeating table.
bool ReadRepeat(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;
    content.repeat = line != kPinRegNoRepeat;
    if (*content.repeat) content.delay = line;
    return true;
}

bool ReadRestartIndex(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    if (!ReadSetting(in, line)) return false;
    content.restartIndex = static_cast<int>(std::min<uint32_t>(ParseCount(line), INT32_MAX));
    return true;
}

// The title record. Records of rows follow it unless the section ends first.
void ReadTitles(CLineReader& in, CPinRegSectionContent& content) {
    std::string_view line;
    while (in.ReadLine(line) && line != kSectionEnd) {
        if (line == kRecordEnd) {
            content.recordsFollow = true;
            return;
        }
        content.titles.push_back(line);
    }
}

// ---------------------------------------------------------------- the layouts

// Unit, titles: files of this age had no repeat, their table runs once.
CPinRegSectionContent ReadWithoutRepeat(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content)) return content;
    content.repeat = false;
    ReadTitles(in, content);
    return content;
}

// Unit, repeat setting, titles: a repeating table restarts at the first item.
CPinRegSectionContent ReadWithoutRestart(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content) || !ReadRepeat(in, content)) return content;
    ReadTitles(in, content);
    return content;
}

// Unit, repeat setting with the restart index after the delay, titles.
CPinRegSectionContent ReadCurrent(CLineReader& in) {
    CPinRegSectionContent content;
    if (!ReadUnit(in, content) || !ReadRepeat(in, content)) return content;
    if (*content.repeat && !ReadRestartIndex(in, content)) return content;
    ReadTitles(in, content);
    return content;
}

}  // namespace

std::optional<CPinRegSectionContent> ReadPinRegSection(CLineReader& in, SectionLayout layout) {
    CPinRegSectionContent (*read)(CLineReader&) = nullptr;
    switch (layout) {
        case SectionLayout::PinRegWithoutRepeat: read = ReadWithoutRepeat; break;
        case SectionLayout::PinRegWithoutRestart: read = ReadWithoutRestart; break;
        case SectionLayout::PinRegCurrent: read = ReadCurrent; break;
        default: return std::nullopt;
    }
    if (!FindSection(in, PageId::PinReg)) return std::nullopt;
    return read(in);
}

bool ReadPinRegRecord(CLineReader& in, CPinRegSectionContent& content, std::vector<std::string_view>& cells) {
    cells.clear();
    if (!content.recordsFollow) return false;
    std::string_view line;
    size_t k = 0;  // line within the record
    while (in.ReadLine(line) && line != kSectionEnd) {
        if (line == kRecordEnd) return true;
        // Values beyond the named columns belong to no signal and are dropped.
        if (k++ <= content.titles.size()) cells.push_back(line);
    }
    content.recordsFollow = false;
    // A last record cut short keeps the lines it has.
    return !cells.empty();
}

// ---------------------------------------------------------------- all records at once

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
// Bytes a thread scans at least, records it splits at least: less is not
// worth waking a thread for.
constexpr size_t kScanGrain = 64 * 1024;
constexpr size_t kSplitGrain = 2048;

// A line of the text: where it starts, where its text stops (before "\r\n"
// or "\n") and where the next one starts.
struct CLine {
    size_t start, stop, next;
};

CLine LineAt(std::string_view text, size_t start) {
    const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
    const size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text.data()) : text.size();
    const size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    return {start, stop, found ? end + 1 : end};
}

// What one thread found in its part of the text: the lines that start there.
struct CScanPart {
    std::vector<std::pair<size_t, size_t>> ends;  // each "--" line: its start and the next line's
    size_t lines = 0;                             // lines before the "&" (all of them without one)
    size_t close = kNone;                         // the start of the first "&" line
    size_t afterClose = 0;
};

void ScanPart(std::string_view text, size_t from, size_t begin, size_t end, CScanPart& part) {
    size_t p = begin;
    if (p > from) {  // the first line that starts in the part
        const void* found = std::memchr(text.data() + p - 1, '\n', end - (p - 1));
        if (!found) return;
        p = static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1;
    }
    while (p < end) {
        const CLine line = LineAt(text, p);
        const std::string_view s = text.substr(p, line.stop - p);
        if (s == kSectionEnd) {
            part.close = p;
            part.afterClose = line.next;
            return;
        }
        if (s == kRecordEnd) part.ends.emplace_back(p, line.next);
        ++part.lines;
        p = line.next;
    }
}

}  // namespace

CPinRegRecords::CPinRegRecords(size_t count, size_t width)
    : count_(count), width_(width),
      cells_(count * width > 0 ? std::allocator<std::string_view>().allocate(count * width) : nullptr) {}

CPinRegRecords::~CPinRegRecords() { Free(); }

void CPinRegRecords::Free() {
    // Views need no destruction: the storage goes as it came.
    if (cells_) std::allocator<std::string_view>().deallocate(cells_, count_ * width_);
    cells_ = nullptr;
}

CPinRegRecords::CPinRegRecords(CPinRegRecords&& other) noexcept
    : count_(std::exchange(other.count_, 0)),
      width_(std::exchange(other.width_, 0)),
      cells_(std::exchange(other.cells_, nullptr)) {}

CPinRegRecords& CPinRegRecords::operator=(CPinRegRecords&& other) noexcept {
    if (this != &other) {
        Free();
        count_ = std::exchange(other.count_, 0);
        width_ = std::exchange(other.width_, 0);
        cells_ = std::exchange(other.cells_, nullptr);
    }
    return *this;
}

CPinRegRecords ReadPinRegRecords(CLineReader& in, CPinRegSectionContent& content) {
    if (!content.recordsFollow) return {};
    content.recordsFollow = false;
    const std::string_view text = in.Text();
    const size_t from = in.Position();

    // The "--" lines up to the "&". Parts are taken in order: once one has
    // found the "&", the parts after it are not scanned at all.
    const size_t total = text.size() - from;
    const size_t size = std::max(kScanGrain, total / (WorkerCount() * 4) + 1);
    const size_t count = (total + size - 1) / size;
    std::vector<CScanPart> parts(count);
    std::atomic<size_t> closedIn{kNone};
    ParallelFor(count, [&](size_t i) {
        if (i > closedIn.load(std::memory_order_relaxed)) return;
        const size_t begin = from + i * size;
        ScanPart(text, from, begin, std::min(text.size(), begin + size), parts[i]);
        if (parts[i].close == kNone) return;
        for (size_t seen = closedIn.load(); i < seen && !closedIn.compare_exchange_weak(seen, i);) {
        }
    });

    // Record j runs from where record j - 1's "--" line ends up to its own.
    std::vector<size_t> starts{from}, stops;
    size_t lines = 0, sectionEnd = text.size(), after = text.size();
    for (CScanPart& part : parts) {
        for (const auto& [dashes, next] : part.ends) {
            stops.push_back(dashes);
            starts.push_back(next);
        }
        lines += part.lines;
        if (part.close != kNone) {
            sectionEnd = part.close;
            after = part.afterClose;
            ++lines;
            break;
        }
    }
    // A last record cut short keeps the lines it has.
    if (starts.back() < sectionEnd)
        stops.push_back(sectionEnd);
    else
        starts.pop_back();
    in.Skip(after, lines);

    size_t records = stops.size();
    while (records > 0 && starts[records - 1] == stops[records - 1]) --records;
    const size_t width = content.titles.size() + 1;
    CPinRegRecords read(records, width);
    std::string_view* cells = read.cells_;
    ParallelRanges(records, kSplitGrain, [&](size_t first, size_t last) {
        for (size_t r = first; r < last; ++r) {
            size_t k = 0;
            for (size_t p = starts[r]; p < stops[r]; ++k) {
                const CLine line = LineAt(text, p);
                // Values beyond the named columns belong to no signal and are dropped.
                if (k < width) std::construct_at(cells + k * records + r, text.substr(p, line.stop - p));
                p = line.next;
            }
            for (; k < width; ++k) std::construct_at(cells + k * records + r);
        }
    });
    return read;
}

void WritePinRegSection(const CPinRegTable& table, CTextWriter& out) {
    std::string scratch;
    out.Line(SectionKeyword(PageId::PinReg));
    out.Line(table.unit);
    if (table.repeat) {
        out.Line(table.delay);
        out.Line(std::to_string(table.restartIndex));
    } else {
        out.Line(kPinRegNoRepeat);
    }
    for (std::string_view name : table.signals) out.Line(AsRecordLine(name, scratch));
    out.Line(kRecordEnd);
    // The records of rows, formatted in place: a big table costs its bytes.
    CLineBuffer lines(out);
    std::vector<std::string_view> cells(table.Width());
    for (size_t r = 0, rows = table.Rows(); r < rows; ++r) {
        table.ReadRow(r, cells.data());
        for (std::string_view cell : cells) lines.Line(0, AsRecordLine(cell, scratch));
        lines.Line(0, kRecordEnd);
    }
    lines.Flush();
    out.Line(kSectionEnd);
}

}  // namespace pulsebook
