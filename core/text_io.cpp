// Indentation table, the in-memory line reader, CRLF conversion, and the
// writers of big texts. CLargeTextWriter keeps its text in a block of the C
// heap so that growing it is a realloc: for a block the C library maps on its
// own (large ones) that moves the mapping and copies nothing, and the pages
// already written are not touched again.
//
// Parts made side by side are measured first (each made into a writer that
// only counts), then made again straight into their places in the grown
// storage, every thread writing its own pages.
#include "core/text_io.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/memory.h"
#include "platform/parallel.h"
#include "platform/text.h"

namespace pulsebook {

namespace {

// Where the text after a UTF-8 text's last ASCII byte starts: a cut there
// converts each side as the whole converts (see ConversionCut).
size_t AfterLastAscii(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0x80) --end;
    return end;
}

// Hands a run of writes on as pieces that end after an ASCII byte, keeping
// back what may go on in the next write; Finish hands that on too.
template <class Emit>
class CUtf8Pieces {
public:
    explicit CUtf8Pieces(Emit emit) : emit_(emit) {}
    void Write(std::string_view text) {
        if (!pending_.empty()) {
            pending_ += text;
            const std::string joined = std::move(pending_);
            pending_.clear();
            Split(joined);
            return;
        }
        Split(text);
    }
    // True when nothing was kept back: the text so far ends after an ASCII byte (or is empty).
    bool Clean() const { return pending_.empty(); }
    void Finish() {
        if (pending_.empty()) return;
        const std::string rest = std::move(pending_);
        pending_.clear();
        emit_(std::string_view(rest));
    }

private:
    void Split(std::string_view text) {
        const size_t cut = AfterLastAscii(text);
        if (cut > 0) emit_(text.substr(0, cut));
        pending_.assign(text.substr(cut));
    }
    Emit emit_;
    std::string pending_;
};

// A writer that hands what it is given to a function.
template <class F>
class CFunctionWriter : public CTextWriter {
public:
    explicit CFunctionWriter(F f) : f_(f) {}
    void Write(std::string_view text) override { f_(text); }

private:
    F f_;
};

// Measures what a part writes: bytes (with a carriage return for each line
// feed when the text gets CRLF) or UTF-16 units.
class CMeasuringWriter : public CTextWriter {
public:
    explicit CMeasuringWriter(bool crlf) : crlf_(crlf) {}
    void Write(std::string_view text) override {
        size_ += text.size();
        if (crlf_) size_ += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    size_t Size() const { return size_; }

private:
    bool crlf_;
    size_t size_ = 0;
};

// Writes a part into its measured place; a part that writes more than it
// measured would overrun its neighbour, so it is stopped before it does.
class CPlacingWriter : public CTextWriter {
public:
    CPlacingWriter(char* to, size_t room, bool crlf) : to_(to), room_(room), crlf_(crlf) {}
    void Write(std::string_view text) override {
        for (char c : text) {
            if (crlf_ && c == '\n') Put('\r');
            Put(c);
        }
    }
    size_t Written() const { return written_; }

private:
    void Put(char c) {
        if (written_ == room_) throw std::logic_error("a part of a text wrote more the second time it was made");
        to_[written_++] = c;
    }
    char* to_;
    size_t room_, written_ = 0;
    bool crlf_;
};

void CheckPartSize(size_t measured, size_t written) {
    if (measured != written) throw std::logic_error("a part of a text wrote less the second time it was made");
}

// Offsets of the parts one after another; the total last.
std::vector<size_t> PartOffsets(const std::vector<size_t>& sizes) {
    std::vector<size_t> offsets(sizes.size() + 1, 0);
    for (size_t i = 0; i < sizes.size(); ++i) offsets[i + 1] = offsets[i] + sizes[i];
    return offsets;
}

}  // namespace

void CTextWriter::WriteParts(size_t parts, const PartWriter& part) {
    for (size_t i = 0; i < parts; ++i) part(i, *this);
}

std::string_view IndentText(int level) {
    static const std::string blanks(4 * kMaxIndentLevel, ' ');
    level = std::clamp(level, 0, kMaxIndentLevel);
    return std::string_view(blanks).substr(0, 4 * static_cast<size_t>(level));
}

CLargeTextWriter::~CLargeTextWriter() { ReleaseBlock(data_, capacity_); }

void CLargeTextWriter::Clear() {
    ReleaseBlock(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

void CLargeTextWriter::Grow(size_t needed) {
    size_t capacity = std::max<size_t>(capacity_ ? capacity_ : 4096, 4096);
    while (capacity < needed) capacity += capacity / 2 + 4096;
    void* grown = std::realloc(data_, capacity);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

void CLargeTextWriter::Write(std::string_view text) {
    if (!crlf_) {
        if (size_ + text.size() > capacity_) Grow(size_ + text.size());
        if (!text.empty()) std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        return;
    }
    const size_t feeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    if (size_ + text.size() + feeds > capacity_) Grow(size_ + text.size() + feeds);
    for (char c : text) {
        if (c == '\n') data_[size_++] = '\r';
        data_[size_++] = c;
    }
}

void CLargeTextWriter::WriteParts(size_t parts, const PartWriter& part) {
    if (parts < 2 || WorkerCount() < 2) return CTextWriter::WriteParts(parts, part);
    std::vector<size_t> sizes(parts);
    ParallelFor(parts, [&](size_t i) {
        CMeasuringWriter measure(crlf_);
        part(i, measure);
        sizes[i] = measure.Size();
    });
    const std::vector<size_t> offsets = PartOffsets(sizes);
    if (size_ + offsets.back() > capacity_) Grow(size_ + offsets.back());
    char* const base = data_ + size_;
    ParallelFor(parts, [&](size_t i) {
        CPlacingWriter place(base + offsets[i], sizes[i], crlf_);
        part(i, place);
        CheckPartSize(sizes[i], place.Written());
    });
    size_ += offsets.back();
}

// ---- wide text --------------------------------------------------------------

CWideTextWriter::~CWideTextWriter() { ReleaseBlock(data_, capacity_ * sizeof(char16_t)); }

void CWideTextWriter::Clear() {
    ReleaseBlock(data_, capacity_ * sizeof(char16_t));
    data_ = nullptr;
    size_ = capacity_ = 0;
    pending_.clear();
}

void CWideTextWriter::Grow(size_t needed) {
    size_t capacity = std::max<size_t>(capacity_ ? capacity_ : 2048, 2048);
    while (capacity < needed) capacity += capacity / 2 + 2048;
    void* grown = std::realloc(data_, capacity * sizeof(char16_t));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char16_t*>(grown);
    capacity_ = capacity;
}

// A UTF-8 byte gives at most one UTF-16 unit: room for the bytes is room enough.
void CWideTextWriter::Append(std::string_view utf8) {
    if (size_ + utf8.size() > capacity_) Grow(size_ + utf8.size());
    size_ = static_cast<size_t>(WidenTo(utf8, data_ + size_) - data_);
}

void CWideTextWriter::Write(std::string_view text) {
    std::string joined;
    if (!pending_.empty()) {
        joined = std::move(pending_) + std::string(text);
        pending_.clear();
        text = joined;
    }
    const size_t cut = AfterLastAscii(text);
    Append(text.substr(0, cut));
    pending_.assign(text.substr(cut));
}

std::u16string_view CWideTextWriter::Text() {
    if (!pending_.empty()) {
        const std::string rest = std::move(pending_);
        pending_.clear();
        Append(rest);
    }
    return {data_, size_};
}

void CWideTextWriter::WriteParts(size_t parts, const PartWriter& part) {
    if (parts < 2 || WorkerCount() < 2 || !pending_.empty()) return CTextWriter::WriteParts(parts, part);
    std::vector<size_t> sizes(parts);
    std::vector<char> clean(parts);
    ParallelFor(parts, [&](size_t i) {
        size_t units = 0;
        auto count = [&](std::string_view piece) { units += WidenedLength(piece); };
        CUtf8Pieces<decltype(count)> pieces(count);
        CFunctionWriter measure([&](std::string_view text) { pieces.Write(text); });
        part(i, measure);
        clean[i] = static_cast<char>(pieces.Clean());
        pieces.Finish();
        sizes[i] = units;
    });
    // A part that ends inside a UTF-8 sequence may go on in the next one:
    // converted apart they could differ from the whole, so they are made in order.
    if (std::find(clean.begin(), clean.end(), 0) != clean.end()) return CTextWriter::WriteParts(parts, part);
    const std::vector<size_t> offsets = PartOffsets(sizes);
    if (size_ + offsets.back() > capacity_) Grow(size_ + offsets.back());
    char16_t* const base = data_ + size_;
    ParallelFor(parts, [&](size_t i) {
        char16_t* to = base + offsets[i];
        char16_t* const end = to + sizes[i];
        auto place = [&](std::string_view piece) {
            // Measured before: a piece that no longer fits is a part that changed.
            const auto room = static_cast<size_t>(end - to);
            if (piece.size() > room && WidenedLength(piece) > room)
                throw std::logic_error("a part of a text wrote more the second time it was made");
            to = WidenTo(piece, to);
        };
        CUtf8Pieces<decltype(place)> pieces(place);
        CFunctionWriter writer([&](std::string_view text) { pieces.Write(text); });
        part(i, writer);
        pieces.Finish();
        CheckPartSize(sizes[i], static_cast<size_t>(to - (base + offsets[i])));
    });
    size_ += offsets.back();
}

// ---- lines ------------------------------------------------------------------

CLineBuffer::CLineBuffer(CTextWriter& out) : out_(out) { buffer_.reserve(kFlushAt + 4096); }

std::string& CLineBuffer::Begin(int level) {
    if (buffer_.size() >= kFlushAt) Flush();
    buffer_ += IndentText(level);
    return buffer_;
}

void CLineBuffer::Flush() {
    if (buffer_.empty()) return;
    out_.Write(buffer_);
    buffer_.clear();
}

void AppendDecimal(std::string& out, uint64_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

// The last character of the text ends the last line, as a CR before "\n" does.
void CLineReader::BlankLoneCarriageReturns(char* text, size_t size) {
    for (char* cr = size ? static_cast<char*>(std::memchr(text, '\r', size)) : nullptr; cr;) {
        const size_t at = static_cast<size_t>(cr - text);
        if (at + 1 >= size) return;
        if (cr[1] != '\n') *cr = ' ';
        cr = static_cast<char*>(std::memchr(cr + 1, '\r', size - at - 1));
    }
}

bool CLineReader::ReadLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    size_t next = end == std::string::npos ? text_.size() : end + 1;
    if (end == std::string::npos) end = text_.size();
    size_t stop = end;
    if (stop > pos_ && text_[stop - 1] == '\r') --stop;
    line = text_.substr(pos_, stop - pos_);
    pos_ = next;
    ++lineNumber_;
    return true;
}

bool CLineReader::ReadLine(std::string& line) {
    std::string_view view;
    if (!ReadLine(view)) return false;
    line.assign(view);
    return true;
}

bool CLineReader::ReadNonEmptyLine(std::string& line) {
    while (ReadLine(line))
        if (!line.empty()) return true;
    return false;
}

std::string ToCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    // Every line feed, as a text-mode write does: a line that ends in a carriage
    // return of its own keeps it (a line reader takes it for a blank).
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace pulsebook
