// Indentation table, the in-memory line reader and CRLF conversion.
#include "core/text_io.h"

#include <algorithm>

namespace pulsebook {

std::string_view IndentText(int level) {
    static const std::string blanks(4 * kMaxIndentLevel, ' ');
    level = std::clamp(level, 0, kMaxIndentLevel);
    return std::string_view(blanks).substr(0, 4 * static_cast<size_t>(level));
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
