// Indentation table, the in-memory line reader, CRLF conversion, and the
// writers of big texts. CLargeTextWriter keeps its text in a block of the C
// heap so that growing it is a realloc: for a block the C library maps on its
// own (large ones) that moves the mapping and copies nothing, and the pages
// already written are not touched again.
//
// Parts made side by side are each made once into a buffer of their own and
// converted straight into their places in the grown storage, every thread
// writing its own pages.
#include "core/text_io.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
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

// A writer that hands what it is given to a function.
template <class F>
class CFunctionWriter : public CTextWriter {
public:
    explicit CFunctionWriter(F f) : f_(f) {}
    void Write(std::string_view text) override { f_(text); }

private:
    F f_;
};

// How a writer takes the parts of WriteParts: what a part's text takes in
// its storage, room for so much (the storage may move; nothing is placed
// meanwhile), and the text converted into its place.
struct CPartTarget {
    bool needsAsciiEnds;  // a part ending inside a UTF-8 sequence cannot be converted alone
    std::function<size_t(std::string_view text)> measure;
    std::function<size_t(size_t units)> grow;  // returns the room now
    std::function<void(std::string_view text, size_t at)> place;
    size_t room;  // units of storage from where the parts start
};

// The parts made side by side, each once, each into a buffer of its own
// while it is made; a part goes into its place as soon as the parts before
// it are measured, so no part waits for more than its predecessors. The
// storage grows while no part is placed (writers of parts hold it shared).
// The units of all parts, or nothing when a part ended inside a UTF-8
// sequence and they must be made in order instead.
std::optional<size_t> PlacePartsInOrder(size_t parts, const CTextWriter::PartWriter& part, CPartTarget& target) {
    std::mutex mutex;
    std::condition_variable known;
    std::shared_mutex storage;
    std::vector<size_t> sizes(parts), offsets(parts + 1, 0);
    std::vector<char> measured(parts, 0);
    size_t prefix = 0;  // parts whose offsets are known
    bool stop = false, unclean = false;
    std::vector<std::string> buffers;  // free ones; a thread holds one while its part is on its way
    ParallelFor(parts, [&](size_t i) {
        std::string text;
        {
            std::lock_guard lock(mutex);
            if (!buffers.empty()) {
                text = std::move(buffers.back());
                buffers.pop_back();
            }
        }
        text.clear();
        try {
            CFunctionWriter writer([&](std::string_view piece) { text += piece; });
            part(i, writer);
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            known.notify_all();
            throw;
        }
        const bool clean = !target.needsAsciiEnds || AfterLastAscii(text) == text.size();
        const size_t size = clean ? target.measure(text) : 0;
        std::unique_lock lock(mutex);
        if (!clean) stop = unclean = true;
        sizes[i] = size;
        measured[i] = 1;
        for (; prefix < parts && measured[prefix]; ++prefix) offsets[prefix + 1] = offsets[prefix] + sizes[prefix];
        known.notify_all();
        known.wait(lock, [&] { return stop || prefix > i; });
        if (!stop) {
            const size_t at = offsets[i], end = offsets[i + 1];
            // Enough room for the whole text, guessed from the parts so far.
            const size_t guess = end / (i + 1) * parts + end / 8;
            lock.unlock();
            for (bool placed = false; !placed;) {
                {
                    std::shared_lock writing(storage);
                    if (end <= target.room) {
                        target.place(text, at);
                        placed = true;
                    }
                }
                if (!placed) {
                    std::unique_lock growing(storage);
                    if (end > target.room) target.room = target.grow(std::max(end, guess));
                }
            }
            lock.lock();
        }
        buffers.push_back(std::move(text));
    });
    if (unclean) return std::nullopt;
    return offsets[parts];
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
    const size_t start = size_;
    CPartTarget target{
        false,
        [&](std::string_view text) {
            return text.size() + (crlf_ ? static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) : 0);
        },
        [&](size_t units) {
            Grow(start + units);
            return capacity_ - start;
        },
        [&](std::string_view text, size_t at) {
            char* to = data_ + start + at;
            if (!crlf_) {
                std::memcpy(to, text.data(), text.size());
                return;
            }
            for (char c : text) {
                if (c == '\n') *to++ = '\r';
                *to++ = c;
            }
        },
        capacity_ - start};
    size_ += *PlacePartsInOrder(parts, part, target);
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
    const size_t start = size_;
    CPartTarget target{
        true,
        [](std::string_view text) { return WidenedLength(text); },
        [&](size_t units) {
            Grow(start + units);
            return capacity_ - start;
        },
        [&](std::string_view text, size_t at) { WidenTo(text, data_ + start + at); },
        capacity_ - start};
    // A part that ends inside a UTF-8 sequence may go on in the next one:
    // converted apart they could differ from the whole, so they are made in order.
    if (const auto units = PlacePartsInOrder(parts, part, target))
        size_ += *units;
    else
        CTextWriter::WriteParts(parts, part);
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
