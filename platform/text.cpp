// UTF-8 <-> UTF-16 conversion. Malformed input never stops a conversion: a bad
// byte or a lone surrogate becomes U+FFFD, so text from hostile files still
// reaches the user readable.
//
// A whole testbench crosses the host boundary in each direction, and it is
// almost all ASCII: blocks of ASCII are recognised a block at a time and
// copied unit for unit (plain loops of a fixed length, which the compiler
// turns into vector code); only the rest goes code point by code point. The
// output is reserved once and filled through a small buffer, so it is
// written exactly once. The same loops count a conversion's length or write
// it into memory the caller provides, which lets a big text be converted in
// pieces side by side: a cut before an ASCII unit changes nothing on either
// side of it.
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/parallel.h"

namespace pulsebook {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr size_t kBlock = 32;

bool IsAsciiBlock(const char* s) {
    unsigned char any = 0;
    for (size_t k = 0; k < kBlock; ++k) any |= static_cast<unsigned char>(s[k]);
    return any < 0x80;
}

bool IsAsciiBlock(const char16_t* s) {
    char16_t any = 0;
    for (size_t k = 0; k < kBlock; ++k) any |= s[k];
    return any < 0x80;
}

// Collects output units and hands them to the string a buffer at a time.
template <class Char>
class CBufferedOut {
public:
    explicit CBufferedOut(std::basic_string<Char>& out) : out_(out) {}
    // Room for at least kBlock more units.
    Char* Room() {
        if (used_ + kBlock > kSize) Flush();
        return buffer_ + used_;
    }
    void Advance(size_t n) { used_ += n; }
    void Put(Char c) { *Room() = c, ++used_; }
    void Flush() {
        out_.append(buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr size_t kSize = 4096;
    std::basic_string<Char>& out_;
    Char buffer_[kSize];
    size_t used_ = 0;
};

// Decodes the code point that starts at s[i] and advances i past it; a byte
// that does not start a well-formed sequence is consumed alone as U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    const size_t len = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}
}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out += NextCodePoint(s, i);
    return out;
}

namespace {

// Output into memory the caller sized: units go straight to their place.
template <class Char>
class CPlacedOut {
public:
    explicit CPlacedOut(Char* to) : to_(to) {}
    Char* Room() { return to_; }
    void Advance(size_t n) { to_ += n; }
    void Put(Char c) { *to_++ = c; }
    void Flush() {}
    Char* End() const { return to_; }

private:
    Char* to_;
};

// Counts the units and writes nothing.
template <class Char>
class CCountedOut {
public:
    Char* Room() { return scratch_; }
    void Advance(size_t n) { count_ += n; }
    void Put(Char) { ++count_; }
    void Flush() {}
    size_t Count() const { return count_; }

private:
    Char scratch_[kBlock];
    size_t count_ = 0;
};

template <class Out>
void WidenUnits(std::string_view s, Out& out) {
    const char* data = s.data();
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        if (i + kBlock <= n && IsAsciiBlock(data + i)) {
            char16_t* to = out.Room();
            for (size_t k = 0; k < kBlock; ++k) to[k] = static_cast<unsigned char>(data[i + k]);
            out.Advance(kBlock);
            i += kBlock;
            continue;
        }
        // Code point by code point to the end of this block, then blocks again.
        for (const size_t stop = i + kBlock; i < n && i < stop;) {
            const auto b = static_cast<unsigned char>(data[i]);
            if (b < 0x80) {
                out.Put(b);
                ++i;
                continue;
            }
            char32_t cp = NextCodePoint(s, i);
            if (cp < 0x10000) {
                out.Put(static_cast<char16_t>(cp));
            } else {
                cp -= 0x10000;
                out.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
                out.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            }
        }
    }
    out.Flush();
}

template <class Out>
void NarrowUnits(std::u16string_view s, Out& out) {
    const char16_t* data = s.data();
    const size_t n = s.size();
    std::string one;
    for (size_t i = 0; i < n;) {
        if (i + kBlock <= n && IsAsciiBlock(data + i)) {
            char* to = out.Room();
            for (size_t k = 0; k < kBlock; ++k) to[k] = static_cast<char>(data[i + k]);
            out.Advance(kBlock);
            i += kBlock;
            continue;
        }
        for (const size_t stop = i + kBlock; i < n && i < stop; ++i) {
            char32_t cp = data[i];
            if (cp < 0x80) {
                out.Put(static_cast<char>(cp));
                continue;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && data[i + 1] >= 0xDC00 && data[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (data[i + 1] - 0xDC00);
                ++i;
            } else if (cp >= 0xD800 && cp <= 0xDFFF) {
                cp = kReplacement;
            }
            one.clear();
            AppendUtf8(one, cp);
            for (char c : one) out.Put(c);
        }
    }
    out.Flush();
}

template <class Char>
size_t NextCut(std::basic_string_view<Char> s, size_t at) {
    while (at < s.size() && static_cast<std::make_unsigned_t<Char>>(s[at]) >= 0x80) ++at;
    return std::min(at, s.size());
}

}  // namespace

std::u16string Widen(std::string_view s) {
    std::u16string out;
    // Every UTF-8 byte gives at most one UTF-16 unit: exact for ASCII, never short.
    out.reserve(s.size());
    CBufferedOut<char16_t> buffered(out);
    WidenUnits(s, buffered);
    return out;
}

std::string Narrow(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    CBufferedOut<char> buffered(out);
    NarrowUnits(s, buffered);
    return out;
}

size_t WidenedLength(std::string_view utf8) {
    CCountedOut<char16_t> counted;
    WidenUnits(utf8, counted);
    return counted.Count();
}

char16_t* WidenTo(std::string_view utf8, char16_t* to) {
    CPlacedOut<char16_t> placed(to);
    WidenUnits(utf8, placed);
    return placed.End();
}

size_t NarrowedLength(std::u16string_view utf16) {
    CCountedOut<char> counted;
    NarrowUnits(utf16, counted);
    return counted.Count();
}

char* NarrowTo(std::u16string_view utf16, char* to) {
    CPlacedOut<char> placed(to);
    NarrowUnits(utf16, placed);
    return placed.End();
}

void NarrowInPieces(std::u16string_view text, const std::function<void(std::string_view)>& sink) {
    constexpr size_t kPieceUnits = 256 * 1024;
    struct CPiece {
        std::u16string_view wide;
        std::unique_ptr<char[]> bytes;
        size_t room = 0, size = 0;
    };
    std::vector<CPiece> pieces(WorkerCount());
    for (size_t at = 0; at < text.size();) {
        size_t count = 0;
        for (; count < pieces.size() && at < text.size(); ++count) {
            const size_t end = ConversionCut(text, std::min(text.size(), at + kPieceUnits));
            pieces[count].wide = text.substr(at, end - at);
            at = end;
        }
        ParallelFor(count, [&](size_t k) {
            CPiece& piece = pieces[k];
            // A unit gives at most three bytes.
            if (piece.room < 3 * piece.wide.size()) {
                piece.room = 3 * piece.wide.size();
                piece.bytes.reset(new char[piece.room]);
            }
            piece.size = static_cast<size_t>(NarrowTo(piece.wide, piece.bytes.get()) - piece.bytes.get());
        });
        for (size_t k = 0; k < count; ++k) sink({pieces[k].bytes.get(), pieces[k].size});
    }
}

size_t ConversionCut(std::string_view utf8, size_t at) { return NextCut(utf8, at); }
size_t ConversionCut(std::u16string_view utf16, size_t at) { return NextCut(utf16, at); }

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace pulsebook
