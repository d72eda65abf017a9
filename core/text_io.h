#pragma once
// Text sinks and sources of the generators and the file readers.
//
// Generators write lines ending in "\n" to a CTextWriter; the writer owns the
// indentation (levels 0 to 9, four blanks each; levels outside are clamped).
// Files get their CRLF line ends when they are written out, not here.
//
// CLineReader walks a text held in memory line by line, accepting "\n" and
// "\r\n" line ends. Section readers share one reader and its position.
//
// Big texts: CLargeTextWriter grows in place rather than by copying,
// CWideTextWriter converts to UTF-16 as it is written (the text bound for the
// host is never held narrow), CLineBuffer lets a generator format its lines
// in place, handing them to the writer in large pieces, and WriteParts lets
// a generator's independent pieces be made side by side.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/memory.h"

namespace pulsebook {

inline constexpr int kMaxIndentLevel = 9;

// The indentation text of a level: four blanks per level, clamped to 0..9.
std::string_view IndentText(int level);

class CTextWriter {
public:
    virtual ~CTextWriter() = default;
    virtual void Write(std::string_view text) = 0;

    void Indent(int level) { Write(IndentText(level)); }
    // Indentation, the text and a line feed.
    void Line(int level, std::string_view text) {
        Indent(level);
        Write(text);
        Write("\n");
    }
    void Line(std::string_view text) { Line(0, text); }
    CTextWriter& operator<<(std::string_view text) {
        Write(text);
        return *this;
    }

    // A text in `parts` pieces that follow one another: piece i is what
    // part(i, out) writes into the writer `out` it is handed. The text is the
    // same as from part(0, *this), part(1, *this), ...; writers that can place
    // text make the pieces in parallel instead, each twice (once to measure
    // it), so part must write the same text every time and touch nothing but
    // what it writes.
    using PartWriter = std::function<void(size_t part, CTextWriter& out)>;
    virtual void WriteParts(size_t parts, const PartWriter& part);
};

class CStringWriter : public CTextWriter {
public:
    void Write(std::string_view text) override { text_.append(text); }
    const std::string& Text() const { return text_; }
    std::string Take() { return std::move(text_); }
    void Clear() { text_.clear(); }

private:
    std::string text_;
};

// A writer for texts of many megabytes: its storage grows in place where the
// system allows (a large block is remapped, not copied), so the text is
// written once. Optionally every "\n" is written as "\r\n" (as ToCrlf does).
class CLargeTextWriter : public CTextWriter {
public:
    explicit CLargeTextWriter(bool crlf = false) : crlf_(crlf) {}
    ~CLargeTextWriter() override;
    CLargeTextWriter(const CLargeTextWriter&) = delete;
    CLargeTextWriter& operator=(const CLargeTextWriter&) = delete;
    void Write(std::string_view text) override;
    void WriteParts(size_t parts, const PartWriter& part) override;
    std::string_view Text() const { return {data_, size_}; }
    // Lets go of the text.
    void Clear();

private:
    void Grow(size_t needed);
    char* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
    bool crlf_;
};

// A writer whose text is UTF-16 from the start: what is written (UTF-8) is
// converted as it comes, as Widen converts it, a UTF-8 sequence cut between
// two writes included. Like CLargeTextWriter, its storage grows in place.
class CWideTextWriter : public CTextWriter {
public:
    CWideTextWriter() = default;
    ~CWideTextWriter() override;
    CWideTextWriter(const CWideTextWriter&) = delete;
    CWideTextWriter& operator=(const CWideTextWriter&) = delete;
    void Write(std::string_view text) override;
    void WriteParts(size_t parts, const PartWriter& part) override;
    // The text so far. A sequence left incomplete by the last write is
    // converted as the end of a text (malformed) when this is asked.
    std::u16string_view Text();
    // Lets go of the text.
    void Clear();

private:
    void Append(std::string_view utf8);
    void Grow(size_t needed);
    char16_t* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
    std::string pending_;  // the bytes after the last ASCII byte written: they may go on in the next write
};

// Lines formatted in place: Begin() gives the buffer with the line's
// indentation written, the caller appends the line's text, End() ends it.
// The buffer goes to the writer whenever it holds enough, and at Flush()
// (also on destruction). What a generator writes per cell then costs no
// string of its own and no call of the writer.
class CLineBuffer {
public:
    explicit CLineBuffer(CTextWriter& out);
    ~CLineBuffer() { Flush(); }
    CLineBuffer(const CLineBuffer&) = delete;
    CLineBuffer& operator=(const CLineBuffer&) = delete;
    std::string& Begin(int level);
    void End() { buffer_ += '\n'; }
    void Line(int level, std::string_view text) {
        Begin(level) += text;
        End();
    }
    void Flush();

private:
    static constexpr size_t kFlushAt = 64 * 1024;
    CTextWriter& out_;
    std::string buffer_;
};

// Appends a count in decimal.
void AppendDecimal(std::string& out, uint64_t value);

class CLineReader {
public:
    // A line ends at "\n" or "\r\n". A carriage return anywhere else (a lone
    // one inside a line) reads as a blank: that is how a save writes a line
    // break inside a cell, so what is read means what it will mean once saved.
    explicit CLineReader(std::string text) : owned_(std::move(text)), text_(owned_) {
        BlankLoneCarriageReturns(owned_.data(), owned_.size());
    }
    // A file's bytes as they were read, taken over without a copy.
    explicit CLineReader(CByteBlock text) : block_(std::move(text)), text_(block_.View()) {
        BlankLoneCarriageReturns(block_.Data(), block_.Size());
    }
    // The lines read are views of the reader's text: it stays where it is.
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;

    // One line without its line end; may be empty. False at the end of the text.
    bool ReadLine(std::string& line);
    // The same line as a view of the reader's own text, valid while the reader
    // lives: a reader that keeps many lines copies none of them.
    bool ReadLine(std::string_view& line);
    // Reads lines until one is not empty. False when the text ends first.
    bool ReadNonEmptyLine(std::string& line);
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Line number (from 1) of the line read last; 0 before the first read.
    size_t LineNumber() const { return lineNumber_; }

    size_t Position() const { return pos_; }
    void Seek(size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }

    // The whole text, for a reader that walks a long stretch of it by other
    // means (over several threads); Skip then moves on past what it walked.
    std::string_view Text() const { return text_; }
    // To `pos`, past `lines` lines that were read by other means: the line
    // numbers go on as if they had been read one by one.
    void Skip(size_t pos, size_t lines) {
        Seek(pos);
        lineNumber_ += lines;
    }

private:
    static void BlankLoneCarriageReturns(char* text, size_t size);

    std::string owned_;
    CByteBlock block_;
    std::string_view text_;  // of one of the two
    size_t pos_ = 0;
    size_t lineNumber_ = 0;
};

// Every "\n" -> "\r\n", as a text-mode write does ("x\r\n" -> "x\r\r\n", so
// a line ending in a carriage return reads back with it).
std::string ToCrlf(std::string_view text);

}  // namespace pulsebook
