// Indentation table, the in-memory line reader, CRLF conversion, and the
// writers of big texts. CLargeTextWriter keeps its text in a block of the C
// heap so that growing it is a realloc: for a block the C library maps on its
// own (large ones) that moves the mapping and copies nothing, and the pages
// already written are not touched again.
#include "core/text_io.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pulsebook {

std::string_view IndentText(int level) {
    static const std::string blanks(4 * kMaxIndentLevel, ' ');
    level = std::clamp(level, 0, kMaxIndentLevel);
    return std::string_view(blanks).substr(0, 4 * static_cast<size_t>(level));
}

CLargeTextWriter::~CLargeTextWriter() { std::free(data_); }

void CLargeTextWriter::Clear() {
    std::free(data_);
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

bool CLineReader::ReadLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    size_t next = end == std::string::npos ? text_.size() : end + 1;
    if (end == std::string::npos) end = text_.size();
    size_t stop = end;
    if (stop > pos_ && text_[stop - 1] == '\r') --stop;
    line = std::string_view(text_).substr(pos_, stop - pos_);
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
    // return of its own keeps it, so it reads back as it was written.
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace pulsebook
