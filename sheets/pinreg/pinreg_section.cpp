// The "## PINREGACTIONS" section: the writer walks the snapshot once; each
// layout has its own reader, made of the same steps (unit, repeat setting,
// restart index, records) in the order that layout has them.
//
// All records at once: the text up to the section's "&" is cut into parts
// that threads scan for the records' "--" lines (and the "&"), which bound
// the records; then a block of records at a time is split into lines, a
// range of records per thread, each record's cells going to their places in
// every column.
//
// Readers take the lines as they stand: nothing is normalised here, so that
// what a file holds is what the page shows and generates. A section cut short
// keeps what was read before the cut.
#include "sheets/pinreg/pinreg_section.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/notation.h"
#include "core/text_parts.h"
#include "files/workbook_file.h"
#include "platform/memory.h"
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
// Bytes a thread scans at least: less is not worth waking a thread for.
constexpr size_t kScanGrain = 64 * 1024;
// Records a thread splits into cells at least.
constexpr size_t kSplitGrain = 2048;

size_t Offset(std::string_view text, const void* at) {
    return static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

// The line feed that ends the line from `p`, or the end of the text. Lines of
// records are mostly a few characters: a short look goes before memchr.
size_t FeedAt(std::string_view text, size_t p) {
    for (const size_t near = std::min(text.size(), p + 16); p < near; ++p)
        if (text[p] == '\n') return p;
    if (p >= text.size()) return text.size();
    const void* found = std::memchr(text.data() + p, '\n', text.size() - p);
    return found ? Offset(text, found) : text.size();
}

size_t NextLine(std::string_view text, size_t p) {
    const size_t feed = FeedAt(text, p);
    return feed < text.size() ? feed + 1 : feed;
}

// The line starting at `p` reads `mark`, with either line end.
bool IsMarkLine(std::string_view text, size_t p, std::string_view mark) {
    if (text.substr(p, mark.size()) != mark) return false;
    const size_t q = p + mark.size();
    if (q == text.size() || text[q] == '\n') return true;
    return text[q] == '\r' && (q + 1 == text.size() || text[q + 1] == '\n');
}

// What one thread found in its part of the text, of the lines that start there.
struct CScanPart {
    std::vector<std::pair<size_t, size_t>> ends;  // each "--" line: its start, and the next line's
    size_t lines = 0;                             // lines before the first "&" line (all without one)
    size_t close = kNone;                         // the start of the first "&" line
    size_t afterClose = 0;
    size_t firstRecord = 0;  // the record the first "--" line of this stretch ends
    size_t recordStart = 0;  // where that record starts
};

// The "&" and the "--" lines are found by their first character, which the
// values of a record rarely hold; the lines are counted by their feeds.
void ScanPart(std::string_view text, size_t from, size_t begin, size_t end, CScanPart& part) {
    size_t p = begin;
    if (p > from) {  // the first line that starts in this stretch
        const void* found = std::memchr(text.data() + p - 1, '\n', end - (p - 1));
        if (!found) return;
        p = Offset(text, found) + 1;
    }
    const auto startsLine = [&](size_t q) { return q == p || text[q - 1] == '\n'; };
    size_t limit = end;
    for (size_t q = p; q < limit; ++q) {
        const void* found = std::memchr(text.data() + q, kSectionEnd[0], limit - q);
        if (!found) break;
        q = Offset(text, found);
        if (startsLine(q) && IsMarkLine(text, q, kSectionEnd)) {
            part.close = q;
            part.afterClose = NextLine(text, q);
            limit = q;
        }
    }
    for (size_t q = p; q < limit;) {
        const void* found = std::memchr(text.data() + q, kRecordEnd[0], limit - q);
        if (!found) break;
        q = Offset(text, found);
        if (startsLine(q) && IsMarkLine(text, q, kRecordEnd)) {
            const size_t next = NextLine(text, q);
            part.ends.emplace_back(q, next);
            q = next;
        } else {
            ++q;
        }
    }
    if (p < limit) part.lines = 1 + static_cast<size_t>(std::count(text.data() + p, text.data() + limit - 1, '\n'));
}

// The lines of one record into its cells, cell k of record r at k * count + r.
void SplitRecord(std::string_view text, size_t start, size_t stop, std::string_view* cells, size_t r, size_t count,
                 size_t width) {
    size_t k = 0;
    for (size_t p = start; p < stop; ++k) {
        const size_t feed = FeedAt(text, p);
        const size_t end = feed > p && text[feed - 1] == '\r' ? feed - 1 : feed;
        // Values beyond the named columns belong to no signal and are dropped.
        if (k < width) std::construct_at(cells + k * count + r, text.substr(p, end - p));
        p = feed + 1;
    }
    for (; k < width; ++k) std::construct_at(cells + k * count + r);
}

}  // namespace

CPinRegRecords::~CPinRegRecords() { Free(); }

void CPinRegRecords::Free() {
    // Views need no destruction: the storage goes as it came (and may stay
    // to the end of a process that ends soon).
    ReleaseBlock(cells_, room_ * sizeof(std::string_view));
    cells_ = nullptr;
    room_ = 0;
}

CPinRegRecords::CPinRegRecords(CPinRegRecords&& other) noexcept
    : text_(other.text_),
      bounds_(std::move(other.bounds_)),
      width_(other.width_),
      cells_(std::exchange(other.cells_, nullptr)),
      room_(std::exchange(other.room_, 0)) {
    other.bounds_.clear();
}

CPinRegRecords& CPinRegRecords::operator=(CPinRegRecords&& other) noexcept {
    if (this != &other) {
        Free();
        text_ = other.text_;
        bounds_ = std::move(other.bounds_);
        other.bounds_.clear();
        width_ = other.width_;
        cells_ = std::exchange(other.cells_, nullptr);
        room_ = std::exchange(other.room_, 0);
    }
    return *this;
}

std::span<const std::string_view> CPinRegRecords::Cells(size_t first, size_t count) {
    count = first < Count() ? std::min(count, Count() - first) : 0;
    if (count * width_ > room_) {
        Free();
        cells_ = static_cast<std::string_view*>(std::malloc(count * width_ * sizeof(std::string_view)));
        if (!cells_) throw std::bad_alloc();
        room_ = count * width_;
    }
    ParallelRanges(count, kSplitGrain, [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            const auto [start, stop] = bounds_[first + r];
            SplitRecord(text_, start, stop, cells_, r, count, width_);
        }
    });
    return {cells_, count * width_};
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
    std::vector<CScanPart> parts((total + size - 1) / size);
    std::atomic<size_t> closedIn{kNone};
    ParallelFor(parts.size(), [&](size_t i) {
        if (i > closedIn.load(std::memory_order_relaxed)) return;
        const size_t begin = from + i * size;
        ScanPart(text, from, begin, std::min(text.size(), begin + size), parts[i]);
        if (parts[i].close == kNone) return;
        for (size_t seen = closedIn.load(); i < seen && !closedIn.compare_exchange_weak(seen, i);) {}
    });

    // Record r runs from where the "--" line of record r - 1 ends up to its own.
    size_t records = 0, lines = 0, used = 0, sectionEnd = text.size(), after = text.size(), start = from;
    while (used < parts.size()) {
        CScanPart& part = parts[used++];
        part.firstRecord = records;
        part.recordStart = start;
        records += part.ends.size();
        if (!part.ends.empty()) start = part.ends.back().second;
        lines += part.lines;
        if (part.close != kNone) {
            sectionEnd = part.close;
            after = part.afterClose;
            ++lines;
            break;
        }
    }
    in.Skip(after, lines);
    // A last record cut short keeps the lines it has. Empty records after
    // the last one with a line leave nothing.
    const bool cutShort = start < sectionEnd;
    size_t count = records + (cutShort ? 1 : 0);
    for (size_t i = used; !cutShort && i-- > 0;) {
        const CScanPart& part = parts[i];
        size_t m = part.ends.size();
        while (m > 0 && part.ends[m - 1].first == (m > 1 ? part.ends[m - 2].second : part.recordStart)) --m;
        count = part.firstRecord + m;
        if (m > 0) break;
    }

    CPinRegRecords read;
    read.text_ = text;
    read.width_ = content.titles.size() + 1;
    read.bounds_.resize(count);
    ParallelFor(used, [&](size_t i) {
        const CScanPart& part = parts[i];
        size_t begin = part.recordStart;
        for (size_t m = 0; m < part.ends.size() && part.firstRecord + m < count; ++m) {
            read.bounds_[part.firstRecord + m] = {begin, part.ends[m].first};
            begin = part.ends[m].second;
        }
    });
    if (cutShort) read.bounds_[records] = {start, sectionEnd};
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
    // The records of rows, formatted in place (a big table costs its bytes)
    // and in parts that the writer may make side by side.
    WriteItemsInParts(out, table.Rows(), [&](size_t first, size_t last, CLineBuffer& lines) {
        std::string cellScratch;
        std::vector<std::string_view> cells(table.Width());
        for (size_t r = first; r < last; ++r) {
            table.ReadRow(r, cells.data());
            for (std::string_view cell : cells) lines.Line(0, AsRecordLine(cell, cellScratch));
            lines.Line(0, kRecordEnd);
        }
    });
    out.Line(kSectionEnd);
}

}  // namespace pulsebook
