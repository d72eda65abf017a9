// Text to tree, in one pass: a hand-written lexer feeding a recursive-descent
// parser. Names are interned as they are met (keywords first, so a keyword is
// a name id below kKeywordCount) and literals are converted once, so the
// checker never looks at the text again.
#include "kdx/parser.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kdx/lexer.h"

namespace pulsebook::kdx {

// Entry i must be the text of the EKeyword with value i: the parser interns these in order and
// later compares name ids with the enum. A text that occurs twice would get its earlier id back
// and shift the ids of all that follow, and an entry left out at the end still compiles, as an
// empty view. Matching is by exact bytes, so "PC" is reserved while "pc" is a plain name.
const std::string_view kKeywordTexts[kKeywordCount] = {"and",
                                                       "begin",
                                                       "configuration",
                                                       "else",
                                                       "elsif",
                                                       "end",
                                                       "exit",
                                                       "false",
                                                       "file",
                                                       "for",
                                                       "if",
                                                       "is",
                                                       "label",
                                                       "loop",
                                                       "not",
                                                       "or",
                                                       "process",
                                                       "report",
                                                       "shared",
                                                       "testbench",
                                                       "then",
                                                       "true",
                                                       "until",
                                                       "variable",
                                                       "wait",
                                                       "when",
                                                       "while",
                                                       "boolean",
                                                       "cycle",
                                                       "file_open_status",
                                                       "integer",
                                                       "line",
                                                       "string",
                                                       "text",
                                                       "time",
                                                       "ic",
                                                       "fs",
                                                       "ps",
                                                       "ns",
                                                       "us",
                                                       "ms",
                                                       "sec",
                                                       "min",
                                                       "hr",
                                                       "hex_mode",
                                                       "dec_mode",
                                                       "binary_mode",
                                                       "formatted_mode",
                                                       "read_mode",
                                                       "open_ok",
                                                       "PC",
                                                       "file_open",
                                                       "file_close",
                                                       "readline",
                                                       "read",
                                                       "packetin",
                                                       "random_time",
                                                       "triggerin",
                                                       "triggerin_gpr",
                                                       "accessin",
                                                       "triggerout",
                                                       "triggerout_gpr",
                                                       "accessout",
                                                       "now",
                                                       "endfile",
                                                       "match",
                                                       "close",
                                                       "on",
                                                       "open",
                                                       "packet",
                                                       "trace",
                                                       "write"};

namespace {

// The list holds this many faults and then one closing notice, which Error puts at the position of
// the first fault that no longer fits.
constexpr size_t kMaxDiagnostics = 1000;
// Offsets are kept in 32 bits. The largest text allowed ends 15 below the highest 32-bit value, so
// the "at + 1" of a line start still fits when the last byte is a newline.
constexpr uint64_t kMaxText = 0xFFFFFFF0u;

// Plain ASCII ranges, independent of any locale. The parameter is unsigned so that bytes from 0x80
// up compare as large values and are refused instead of turning negative.
bool IsNameStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
int DigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Larger than any base LexNumber accepts, so the single test "d < base" refuses characters
    // that are no digit, such as 'G' or '_', as well as digits too big for the base.
    return 99;
}

// How a token is shown in "found ..." texts.
std::string Shown(std::string_view text, const CToken& t) {
    switch (t.kind) {
        case ETok::End: return "the end of the text";
        case ETok::Bad: return "a character that begins no token";
        default: break;
    }
    std::string_view s = text.substr(t.offset, t.length);
    // Keeps a message short when the token is a long string or name: 41 bytes are shown as the
    // first 40 and "...".
    if (s.size() > 40) return "\"" + std::string(s.substr(0, 40)) + "...\"";
    return "\"" + std::string(s) + "\"";
}

// Cuts as Shown does but adds no quotes; the callers put them around the result.
std::string Short(std::string_view name) {
    return name.size() > 40 ? std::string(name.substr(0, 40)) + "..." : std::string(name);
}

// Open-addressing table of interned names; keys live in the program's pool.
class CNameTable {
public:
    // The slot count must stay a power of two, because Hash is reduced with a mask. Each slot
    // holds a name id, or kNone when it is free.
    explicit CNameTable(CProgram& p) : p_(p) { slots_.assign(1024, kNone); }

    // Returns the id of `name`, adding it if it is new. Ids are handed out in order of first use
    // and do not change when the table grows, so two names are equal exactly when their ids are.
    // The view passed in points into the text or the keyword table, so appending to namePool
    // leaves it valid.
    uint32_t Intern(std::string_view name) {
        // Keeps the table at most half full, which is what ends the probe loop below: there is
        // always a free slot to meet. With 1024 slots the 512th name still fits (512 * 2 is not
        // above 1024); the next call finds 513 * 2 = 1026 and doubles the table first.
        if ((p_.names.size() + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        for (size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
            const uint32_t id = slots_[i];
            if (id == kNone) {
                // Both numbers are taken before the appends: the id is the index the new entry
                // will get, and the name's bytes run from `first` up to the pool's size after the
                // append.
                const uint32_t nid = static_cast<uint32_t>(p_.names.size());
                const uint32_t first = static_cast<uint32_t>(p_.namePool.size());
                p_.namePool.append(name);
                p_.names.push_back({first, static_cast<uint32_t>(p_.namePool.size())});
                slots_[i] = nid;
                return nid;
            }
            // A slot can be taken by another name that probed to it, so the bytes decide and not
            // the hash. On a mismatch the search goes on to the next slot, wrapping at the end.
            if (p_.Name(id) == name) return id;
        }
    }

private:
    // Mixes in one byte at a time, then folds the high bits down, since the mask in Intern and
    // Grow keeps only the low ones.
    static size_t Hash(std::string_view s) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    // Doubles the slots and enters every known name again, as its place depends on the mask. The
    // names themselves stay where they are; only the ids are put into new slots.
    void Grow() {
        std::vector<uint32_t> old(slots_.size() * 2, kNone);
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        // The stored names are all different, so a free slot is all that has to be found and no
        // bytes are compared.
        for (uint32_t id = 0; id < p_.names.size(); ++id) {
            size_t i = Hash(p_.Name(id)) & mask;
            while (slots_[i] != kNone) i = (i + 1) & mask;
            slots_[i] = id;
        }
    }
    CProgram& p_;
    std::vector<uint32_t> slots_;
};

// Run walks the units; each Parse method below it starts at the current token and leaves the first
// token it did not use. Tree nodes are appended to the flat arrays of the program and refer to
// each other by index, because growing an array moves its elements. A fault is added to the
// diagnostics, then the method skips ahead or puts in a placeholder and parsing continues, so one
// run can report many faults. Two things end it early: the fault limit and the nesting bound, both
// through stop_.
class CParser {
public:
    CParser(std::string_view text, std::string_view file, CProgram& program, CDiagnostics& diagnostics)
        : text_(text), file_(file), p_(program), diags_(diagnostics), names_(program) {
        // Must come before any token is read: it gives the keywords the ids 0 to kKeywordCount -
        // 1, on which IsKeyword, IsPlainName and the switches over tok_.id rest.
        for (std::string_view k : kKeywordTexts) names_.Intern(k);
        p_.lineStarts.push_back(0);
    }

    // Reads the whole text once. The sizing pass must come before the first Advance, which already
    // adds line starts and names; that first Advance loads the token the loop tests.
    void Run() {
        if (text_.size() > kMaxText) {
            Error(0, "expected a text below 4 GiB, found " + std::to_string(text_.size()) + " bytes");
            return;
        }
        Reserve();
        Advance();
        // Every round moves on: both unit parsers consume their opening keyword, and the other
        // branch skips up to the next one, so text between units costs one fault and not one per
        // token.
        while (tok_.kind != ETok::End && !stop_) {
            if (IsKeyword(kwConfiguration)) {
                ParseConfiguration();
            } else if (IsKeyword(kwTestbench)) {
                ParseTestbench();
            } else {
                Expected("\"configuration\" or \"testbench\"");
                // Skip to the next unit.
                while (tok_.kind != ETok::End && !IsKeyword(kwConfiguration) && !IsKeyword(kwTestbench)) Advance();
            }
        }
        // Lines after the last token still count for positions.
        while (pos_ < text_.size()) {
            if (text_[pos_] == '\n') p_.lineStarts.push_back(static_cast<uint32_t>(pos_ + 1));
            ++pos_;
        }
    }

private:
    // The arrays at the sizes the text promises, counted by a fast pass over
    // it: one line start per line, about one statement per ';' and as many
    // expressions. Capacity that is never used is never touched, so costs no
    // memory; growing by doubling instead would hold the old and the new
    // array at once, half again the tree at its peak.
    void Reserve() {
        // Starts at 1 because a text without any newline still has one line.
        size_t lines = 1, semicolons = 0;
        for (char c : text_) {
            lines += c == '\n';
            semicolons += c == ';';
        }
        // No statement is shorter than 5 bytes ("wait;"), whatever the count of ';' says.
        const size_t statements = std::min(semicolons, text_.size() / 5) + 16;
        p_.lineStarts.reserve(lines + 1);
        p_.stmts.reserve(statements);
        // For example, 1000 bytes with 100 semicolons give min(100, 200) + 16 = 116 statements and
        // 116 + 58 = 174 expressions. These are only capacities; a text that needs more makes the
        // arrays grow as usual.
        p_.exprs.reserve(statements + statements / 2);
    }

    // ---- diagnostics ----------------------------------------------------

    void Error(uint32_t offset, std::string message) {
        // After a stop the parser still unwinds through its callers, and the faults they would
        // find on the way are only consequences.
        if (stop_) return;
        // With 1000 faults listed, the next one is replaced by the notice at its own position, so
        // the list ends with 1001 entries when the parser started with an empty one.
        if (diags_.size() >= kMaxDiagnostics) {
            stop_ = true;
            CDiagnostic d{std::string(file_), 0, 0,
                          "more than " + std::to_string(kMaxDiagnostics) + " faults; the rest of the text is not read"};
            const CPosition pos = PositionOf(offset);
            d.line = pos.line;
            d.column = pos.column;
            diags_.push_back(std::move(d));
            return;
        }
        const CPosition pos = PositionOf(offset);
        diags_.push_back({std::string(file_), pos.line, pos.column, std::move(message)});
    }
    // Positions while the line table is still being built: the offset is
    // always at or before the lexer's.
    CPosition PositionOf(uint32_t offset) const { return p_.Position(offset); }

    // The "found" part shows the current token, so this has to be called before that token is
    // consumed.
    void Expected(std::string_view what) {
        Error(tok_.offset, "expected " + std::string(what) + ", found " + Shown(text_, tok_));
    }

    // ---- lexer ------------------------------------------------------------

    void NewLine(size_t at) { p_.lineStarts.push_back(static_cast<uint32_t>(at + 1)); }

    // Every newline the lexer passes is passed here, as no token spans lines; that keeps the line
    // table complete up to pos_. Run adds the lines the lexer does not reach.
    void SkipBlanksAndComments() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                NewLine(pos_);
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                // Stops on the newline and not behind it, so that the next round records the line
                // start.
                const size_t nl = text_.find('\n', pos_);
                pos_ = nl == std::string_view::npos ? text_.size() : nl;
            } else {
                return;
            }
        }
    }

    // Loads the next token into tok_ and leaves pos_ just behind it. Refused characters are
    // reported and passed over here, so the parser does not have to deal with them. At the end of
    // the text it gives End again however often it is called.
    void Advance() {
        for (;;) {
            SkipBlanksAndComments();
            // A fresh token each round, so that an id, a value or the bad mark of the token before
            // cannot leak into this one.
            tok_ = CToken{};
            tok_.offset = static_cast<uint32_t>(pos_);
            if (pos_ >= text_.size()) {
                tok_.kind = ETok::End;
                return;
            }
            if (LexOne()) {
                tok_.length = static_cast<uint32_t>(pos_ - tok_.offset);
                return;
            }
            // A character no token begins with: reported, skipped.
        }
    }

    // One token from pos_; false when the character was refused and skipped.
    bool LexOne() {
        // Kept because pos_ moves on while the token is read, and faults are reported at the
        // token's beginning.
        const size_t start = pos_;
        const unsigned char c = static_cast<unsigned char>(text_[pos_]);
        const auto two = [&](char next) { return pos_ + 1 < text_.size() && text_[pos_ + 1] == next; };
        if (IsNameStart(c)) {
            // Tested before names: B"01" is a bit string, while a B without a quote directly
            // behind it is an ordinary name.
            if ((c == 'B' || c == 'b') && two('"')) return LexBitString();
            size_t end = pos_ + 1;
            while (end < text_.size()) {
                const unsigned char d = static_cast<unsigned char>(text_[end]);
                if (IsNameChar(d)) {
                    ++end;
                } else if (d == '.' && end + 1 < text_.size() &&
                           IsNameStart(static_cast<unsigned char>(text_[end + 1]))) {
                    // Takes the dot together with the letter behind it, so PORTC.RC becomes one
                    // name with one id. A dot followed by a digit or a blank ends the name and is
                    // then refused as a character of its own.
                    end += 2;
                } else {
                    break;
                }
            }
            pos_ = end;
            tok_.kind = ETok::Name;
            tok_.id = names_.Intern(text_.substr(start, end - start));
            return true;
        }
        if (c >= '0' && c <= '9') return LexNumber();
        // From here on pos_ is behind `c`, so text_[pos_] in the cases below is the second
        // character of a possible two-character token.
        ++pos_;
        switch (c) {
            case ';': tok_.kind = ETok::Semicolon; return true;
            case ',': tok_.kind = ETok::Comma; return true;
            case '(': tok_.kind = ETok::LParen; return true;
            case ')': tok_.kind = ETok::RParen; return true;
            case '+': tok_.kind = ETok::Plus; return true;
            case '-': tok_.kind = ETok::Minus; return true;
            case ':':
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    tok_.kind = ETok::Assign;
                } else
                    tok_.kind = ETok::Colon;
                return true;
            // "<=" gives Arrow wherever it stands; the lexer does not know whether it assigns or
            // compares. In "A <= B <= C;" ParseStatement takes the first as the assignment and
            // ParseRelation reads the second as less-or-equal.
            case '<':
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    tok_.kind = ETok::Arrow;
                } else
                    tok_.kind = ETok::Lt;
                return true;
            case '>':
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    tok_.kind = ETok::Ge;
                } else
                    tok_.kind = ETok::Gt;
                return true;
            case '=':
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    tok_.kind = ETok::Eq;
                    return true;
                }
                Error(static_cast<uint32_t>(start), "expected \"==\" or \"<=\", found \"=\" alone");
                tok_.kind = ETok::Eq;  // read as meant, reported once
                return true;
            case '!':
                if (pos_ < text_.size() && text_[pos_] == '=') {
                    ++pos_;
                    tok_.kind = ETok::Ne;
                    return true;
                }
                break;
            case '"': return LexString(start);
            // The three characters must stand together. On a fault only the opening quote is
            // skipped, and lexing goes on with the character after it.
            case '\'': {
                if (pos_ + 1 < text_.size() && (text_[pos_] == '0' || text_[pos_] == '1') && text_[pos_ + 1] == '\'') {
                    tok_.kind = ETok::Bit;
                    tok_.value = text_[pos_] == '1' ? 1 : 0;
                    pos_ += 2;
                    return true;
                }
                Error(static_cast<uint32_t>(start), "expected a bit literal '0' or '1', found " + Quote(start, 3));
                return false;
            }
            default: break;
        }
        // Reached by a character that starts no token and by '!' without '='. Bytes that cannot be
        // printed are shown as a number, so the message stays readable.
        if (c == 0)
            Error(static_cast<uint32_t>(start), "expected a token, found a NUL byte");
        else if (c < 0x20 || c >= 0x7F)
            Error(static_cast<uint32_t>(start), "expected a token, found the byte 0x" + Hex(c));
        else
            Error(static_cast<uint32_t>(start),
                  std::string("expected a token, found \"") + static_cast<char>(c) + "\"");
        return false;
    }

    static std::string Hex(unsigned c) {
        const char* digits = "0123456789ABCDEF";
        return {digits[(c >> 4) & 15], digits[c & 15]};
    }
    // Up to `n` characters from `start`, ended early by the line or the text, with control
    // characters shown as '?', so that a message stays on one line.
    std::string Quote(size_t start, size_t n) const {
        std::string s;
        for (size_t i = start; i < text_.size() && i < start + n && text_[i] != '\n'; ++i)
            s += static_cast<unsigned char>(text_[i]) < 0x20 ? '?' : text_[i];
        return "\"" + s + "\"";
    }

    // "..." on one line, "" for a quote. The opening quote is consumed.
    bool LexString(size_t start) {
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                // A doubled quote stands for one quote and does not close the string: "a""b" has
                // the three characters a, " and b.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                    value += '"';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                tok_.kind = ETok::String;
                tok_.id = AddString(value);
                return true;
            }
            // The line end is left unread, so that SkipBlanksAndComments records the new line.
            if (c == '\n' || c == '\r') break;
            if (c == '\0') {
                Error(static_cast<uint32_t>(pos_), "expected a character of a string, found a NUL byte");
            }
            value += c;
            ++pos_;
        }
        Error(static_cast<uint32_t>(start),
              "expected the string to be closed by '\"' on its line, found " +
                  std::string(pos_ < text_.size() ? "the end of the line" : "the end of the text"));
        // An unclosed string still becomes a String token with what was read so far. The parser
        // then finds the literal it expects and does not add a second fault for it.
        tok_.kind = ETok::String;
        tok_.id = AddString(value);
        return true;
    }

    // Strings are not interned: every literal gets an id of its own, even when its text occurred
    // before. An empty string is a range whose two ends are equal.
    uint32_t AddString(std::string_view value) {
        const uint32_t first = static_cast<uint32_t>(p_.stringPool.size());
        p_.stringPool.append(value);
        p_.strings.push_back({first, static_cast<uint32_t>(p_.stringPool.size())});
        return static_cast<uint32_t>(p_.strings.size() - 1);
    }

    // Reads B"0101" as value 5 and width 4, the first digit being the highest bit. Characters
    // other than 0 and 1 count neither in the value nor in the width, and only the first of them
    // is reported.
    bool LexBitString() {
        const size_t start = pos_;
        pos_ += 2;  // B"
        uint64_t value = 0;
        uint32_t width = 0;
        bool bad = false;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
            const char c = text_[pos_++];
            if (c == '0' || c == '1') {
                // Digits after the 64th are counted but not shifted in; the count is needed for
                // the message that follows.
                if (width < 64) value = (value << 1) | static_cast<uint64_t>(c - '0');
                ++width;
            } else if (!bad) {
                bad = true;
                Error(static_cast<uint32_t>(pos_ - 1),
                      "expected '0' or '1' in a bit string, found " + Quote(pos_ - 1, 1));
            }
        }
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            Error(static_cast<uint32_t>(start),
                  "expected the bit string to be closed by '\"' on its line, found " +
                      std::string(pos_ < text_.size() ? "the end of the line" : "the end of the text"));
        } else {
            ++pos_;
        }
        if (width == 0) Error(static_cast<uint32_t>(start), "expected at least one bit in a bit string, found none");
        if (width > 64)
            Error(static_cast<uint32_t>(start),
                  "expected a bit string of at most 64 bits, found " + std::to_string(width));
        tok_.kind = ETok::BitString;
        tok_.value = value;
        // Whatever was reported, the token keeps a width from 1 to 64. ParsePrimary stores it in
        // eight bits and relies on that.
        tok_.width = std::clamp<uint32_t>(width, 1, 64);
        return true;
    }

    // 42, or BASE#DIGITS# (16#3F#, 2#0101#).
    bool LexNumber() {
        const size_t start = pos_;
        uint64_t value = 0;
        bool overflow = false;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            const unsigned d = static_cast<unsigned>(text_[pos_] - '0');
            // Tests before multiplying, as the product itself would wrap. For 18446744073709551615
            // the last step has value 1844674407370955161 and d = 5, and the limit (max - 5) / 10
            // is that same value, so it fits; with d = 6 the limit is one lower and the number
            // overflows.
            if (value > (std::numeric_limits<uint64_t>::max() - d) / 10)
                overflow = true;
            else
                value = value * 10 + d;
            ++pos_;
        }
        // The digits read so far were the base: in 16#3F# the value 16 is kept and the digits are
        // then read anew, giving 3 and then 3 * 16 + 15 = 63.
        if (pos_ < text_.size() && text_[pos_] == '#') {
            const uint64_t base = value;
            ++pos_;
            if (overflow || base < 2 || base > 16) {
                Error(static_cast<uint32_t>(start),
                      "expected a base from 2 to 16 before '#', found " + Quote(start, pos_ - start - 1));
            }
            uint64_t v = 0;
            bool vOverflow = false, any = false, badDigit = false;
            while (pos_ < text_.size() && text_[pos_] != '#' && IsNameChar(static_cast<unsigned char>(text_[pos_]))) {
                const unsigned d = static_cast<unsigned>(DigitValue(static_cast<unsigned char>(text_[pos_])));
                // The base is tested again because reading goes on after a bad one: the digits are
                // still consumed up to the '#', so they do not come back as tokens of their own.
                if (base >= 2 && base <= 16 && d < base) {
                    if (v > (std::numeric_limits<uint64_t>::max() - d) / base)
                        vOverflow = true;
                    else
                        v = v * base + d;
                    any = true;
                } else if (!badDigit) {
                    badDigit = true;
                    Error(static_cast<uint32_t>(pos_),
                          "expected a digit of base " + std::to_string(base) + ", found " + Quote(pos_, 1));
                }
                ++pos_;
            }
            if (pos_ < text_.size() && text_[pos_] == '#')
                ++pos_;
            else
                Error(static_cast<uint32_t>(start), "expected '#' to close the based number, found " + Quote(pos_, 1));
            if (!any && !badDigit) Error(static_cast<uint32_t>(start), "expected digits between the '#', found none");
            if (vOverflow)
                Error(static_cast<uint32_t>(start),
                      "expected a number below 2^64, found " + Quote(start, pos_ - start));
            // Any of these faults has been reported already; the mark makes ParsePrimary use a
            // placeholder instead of a value that means nothing.
            tok_.bad = vOverflow || badDigit || !any || base < 2 || base > 16;
            tok_.kind = ETok::Based;
            tok_.value = v;
            return true;
        }
        if (overflow)
            Error(static_cast<uint32_t>(start), "expected a number below 2^64, found " + Quote(start, pos_ - start));
        tok_.bad = overflow;
        tok_.kind = ETok::Number;
        tok_.value = value;
        return true;
    }

    // ---- token helpers ----------------------------------------------------

    bool IsKeyword(uint32_t kw) const { return tok_.kind == ETok::Name && tok_.id == kw; }
    // Keywords fill the ids below kKeywordCount, so a single comparison tells a name the user
    // chose from a reserved word.
    bool IsPlainName() const { return tok_.kind == ETok::Name && tok_.id >= kKeywordCount; }

    bool Accept(ETok kind) {
        if (tok_.kind != kind) return false;
        Advance();
        return true;
    }
    bool AcceptKeyword(uint32_t kw) {
        if (!IsKeyword(kw)) return false;
        Advance();
        return true;
    }
    // On a mismatch the token is reported but not consumed. Callers that ignore the result carry
    // on at the same token, as if the missing one had been there.
    bool Expect(ETok kind, std::string_view what) {
        if (Accept(kind)) return true;
        Expected(what);
        return false;
    }
    bool ExpectKeyword(uint32_t kw) {
        if (AcceptKeyword(kw)) return true;
        Expected("\"" + std::string(kKeywordTexts[kw]) + "\"");
        return false;
    }
    // A name the user chose: not a keyword.
    bool ExpectName(std::string_view what, uint32_t& id, uint32_t& offset) {
        // `id` and `offset` are written only on success, so callers must not use them when this
        // returns false.
        if (IsPlainName()) {
            id = tok_.id;
            offset = tok_.offset;
            Advance();
            return true;
        }
        // A reserved word gets a message of its own, since the general one would show a word that
        // looks like a proper name.
        if (tok_.kind == ETok::Name)
            Error(tok_.offset, "expected " + std::string(what) + ", found the reserved word " + Shown(text_, tok_));
        else
            Expected(what);
        return false;
    }

    // After a fault in a statement: skip to its ';' (consumed), or stop before
    // a word that ends or divides a body.
    void SkipStatement() {
        while (tok_.kind != ETok::End) {
            if (tok_.kind == ETok::Semicolon) {
                Advance();
                return;
            }
            // These words are left for the caller, which needs them to close or divide the body it
            // is in. This can therefore return without having moved; a loop that has no other way
            // to move on has to use SkipStatementOrToken.
            if (IsKeyword(kwEnd) || IsKeyword(kwElsif) || IsKeyword(kwElse) || IsKeyword(kwBegin) ||
                IsKeyword(kwTestbench) || IsKeyword(kwConfiguration) || AtProcessStart())
                return;
            Advance();
        }
    }

    // The same, but always past at least one token, for loops that must move on.
    void SkipStatementOrToken() {
        const uint32_t before = tok_.offset;
        const ETok kind = tok_.kind;
        SkipStatement();
        // Same offset and same kind mean that SkipStatement stopped at once, for example at a
        // "begin" inside a configuration. One token is then dropped, or the caller's loop would
        // see the same one forever.
        if (tok_.offset == before && tok_.kind == kind && kind != ETok::End) Advance();
    }

    // When the ';' is missing, the rest of the statement is skipped too, so that leftover tokens
    // do not each cause a fault.
    void ExpectSemicolon() {
        if (!Accept(ETok::Semicolon)) {
            Expected("\";\"");
            SkipStatement();
        }
    }

    // ---- units ------------------------------------------------------------

    uint32_t ParseForDevice() {
        // Stays kNone when no quoted name follows "for". The fault is reported and the unit is
        // parsed all the same.
        uint32_t device = kNone;
        ExpectKeyword(kwFor);
        if (tok_.kind == ETok::String) {
            device = tok_.id;
            Advance();
        } else {
            Expected("the device's name in quotes");
        }
        ExpectKeyword(kwIs);
        return device;
    }

    void ParseConfiguration() {
        CUnit unit;
        unit.kind = EUnitKind::Configuration;
        unit.offset = tok_.offset;
        Advance();
        unit.device = ParseForDevice();
        // A unit's declarations are the range from `first` up to, but not including, `end` in an
        // array shared by all units and processes. That works because a unit or process adds all
        // its declarations before another one begins.
        unit.decls.first = static_cast<uint32_t>(p_.decls.size());
        while (!stop_ && tok_.kind != ETok::End && !IsKeyword(kwEnd) && !IsKeyword(kwTestbench)) {
            if (!AcceptKeyword(kwShared)) {
                Expected("\"shared label\", \"shared variable\" or \"end configuration;\"");
                SkipStatementOrToken();
                continue;
            }
            CDecl decl;
            if (AcceptKeyword(kwLabel)) {
                decl.kind = EDeclKind::SharedLabel;
                decl.type = EType::Label;
            } else if (AcceptKeyword(kwVariable)) {
                decl.kind = EDeclKind::SharedVariable;
                decl.type = EType::Value;
            } else {
                Expected("\"label\" or \"variable\" after \"shared\"");
                SkipStatement();
                continue;
            }
            if (!ExpectName("a name", decl.name, decl.offset)) {
                SkipStatement();
                continue;
            }
            // Entered before the ';' is checked, so a missing ';' does not also make later uses of
            // the name unknown.
            p_.decls.push_back(decl);
            ExpectSemicolon();
        }
        // Set after the loop however it ended. A configuration that runs into "testbench" or the
        // end of the text is reported below and still added with what it declared.
        unit.decls.end = static_cast<uint32_t>(p_.decls.size());
        if (ExpectKeyword(kwEnd)) {
            ExpectKeyword(kwConfiguration);
            ExpectSemicolon();
        }
        p_.units.push_back(unit);
    }

    bool AtProcessStart() {
        if (IsKeyword(kwProcess)) return true;
        if (tok_.kind != ETok::Name) return false;
        // NAME ':' "process": look ahead without consuming.
        size_t at = pos_;
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
        // A ':' followed by '=' belongs to an assignment, so "x := 1;" remains a statement. The
        // word after a lone ':' is not looked at here; ParseProcess reports it when it is not
        // "process".
        return at < text_.size() && text_[at] == ':' && (at + 1 >= text_.size() || text_[at + 1] != '=');
    }

    void ParseTestbench() {
        CUnit unit;
        unit.kind = EUnitKind::Testbench;
        unit.offset = tok_.offset;
        Advance();
        unit.device = ParseForDevice();
        ExpectKeyword(kwBegin);
        // Like the declarations, a testbench's processes are a half-open range. ParseProcess adds
        // one entry at the end of each call, and processes do not nest, so the range has no gaps.
        unit.processes.first = static_cast<uint32_t>(p_.processes.size());
        while (!stop_ && tok_.kind != ETok::End && !IsKeyword(kwTestbench) && !IsKeyword(kwConfiguration)) {
            if (IsKeyword(kwEnd)) break;
            if (AtProcessStart()) {
                ParseProcess();
            } else {
                Expected("a process or \"end testbench;\"");
                SkipStatementOrToken();
            }
        }
        unit.processes.end = static_cast<uint32_t>(p_.processes.size());
        if (ExpectKeyword(kwEnd)) {
            ExpectKeyword(kwTestbench);
            ExpectSemicolon();
        }
        p_.units.push_back(unit);
    }

    // ---- processes ----------------------------------------------------------

    void ParseProcess() {
        CProcess proc;
        proc.offset = tok_.offset;
        if (tok_.kind == ETok::Name && !IsKeyword(kwProcess)) {
            // A reserved word is refused as a label but read as one, so that
            // the process is still parsed.
            if (!IsPlainName())
                Error(tok_.offset, "expected a process label, found the reserved word " + Shown(text_, tok_));
            proc.label = tok_.id;
            Advance();
            Expect(ETok::Colon, "\":\"");
        }
        ExpectKeyword(kwProcess);
        ExpectKeyword(kwIs);
        proc.decls.first = static_cast<uint32_t>(p_.decls.size());
        while (!stop_ && tok_.kind != ETok::End && !IsKeyword(kwBegin)) {
            if (IsKeyword(kwVariable) || IsKeyword(kwFile)) {
                ParseDeclaration();
            } else {
                Expected("a declaration or \"begin\"");
                if (IsKeyword(kwEnd) || IsKeyword(kwProcess) || IsKeyword(kwTestbench) || IsKeyword(kwConfiguration))
                    break;
                SkipStatementOrToken();
            }
        }
        proc.decls.end = static_cast<uint32_t>(p_.decls.size());
        ExpectKeyword(kwBegin);
        // The body is a range of the flat statement array. Nested statements lie inside it,
        // directly behind the statement that holds them.
        proc.body.first = static_cast<uint32_t>(p_.stmts.size());
        depth_ = 0;
        ParseBody(kBodyProcess);
        proc.body.end = static_cast<uint32_t>(p_.stmts.size());
        proc.endOffset = tok_.offset;
        if (AcceptKeyword(kwEnd)) {
            if (ExpectKeyword(kwProcess)) {
                if (tok_.kind == ETok::Name) {
                    // Labels are interned, so comparing the two ids below compares the names, with
                    // upper and lower case kept apart.
                    const uint32_t endLabel = tok_.id;
                    const uint32_t at = tok_.offset;
                    Advance();
                    if (proc.label == kNone)
                        Error(at, "expected \";\" after \"end process\" of an unlabelled process, found \"" +
                                      Short(p_.Name(endLabel)) + "\"");
                    else if (endLabel != proc.label)
                        Error(at, "expected \"end process " + Short(p_.Name(proc.label)) + ";\", found \"" +
                                      Short(p_.Name(endLabel)) + "\"");
                }
                ExpectSemicolon();
            } else {
                SkipStatement();
            }
        } else {
            // Reached when the body ended at something other than "end", such as the start of
            // another process. That token is not consumed, so the testbench loop can go on with
            // it.
            Error(tok_.offset, "expected \"end process;\" to close the process begun at line " +
                                   std::to_string(p_.Position(proc.offset).line) + ", found " + Shown(text_, tok_));
        }
        p_.processes.push_back(proc);
    }

    void ParseDeclaration() {
        const bool isFile = IsKeyword(kwFile);
        Advance();
        // The names are held back until the type is known. If a fault comes before that, none of
        // them is declared.
        std::vector<std::pair<uint32_t, uint32_t>> declared;  // name, offset
        for (;;) {
            uint32_t id = 0, at = 0;
            if (!ExpectName("a name", id, at)) {
                SkipStatement();
                return;
            }
            declared.push_back({id, at});
            if (!Accept(ETok::Comma)) break;
        }
        if (!Expect(ETok::Colon, "\":\"")) {
            SkipStatement();
            return;
        }
        EType type = EType::Unknown;
        if (tok_.kind == ETok::Name) {
            switch (tok_.id) {
                case kwTime: type = EType::Time; break;
                case kwCycle: type = EType::Cycle; break;
                case kwInteger: type = EType::Integer; break;
                case kwBoolean: type = EType::Boolean; break;
                case kwString: type = EType::String; break;
                case kwLine: type = EType::Line; break;
                case kwText: type = EType::Text; break;
                case kwFileOpenStatus: type = EType::FileOpenStatus; break;
                default: break;
            }
        }
        if (type == EType::Unknown) {
            Expected("a type (time, cycle, integer, boolean, string, line, text or file_open_status)");
            SkipStatement();
            return;
        }
        // The wrong type is reported but kept, so the names are declared and their uses do not
        // fail as well.
        if (isFile && type != EType::Text)
            Error(tok_.offset, "expected \"text\" as a file's type, found " + Shown(text_, tok_));
        if (!isFile && type == EType::Text)
            Error(tok_.offset, "expected a variable's type, found \"text\" (a file is declared with \"file\")");
        Advance();
        uint32_t init = kNone;
        if (Accept(ETok::Assign)) {
            depth_ = 0;
            init = ParseExpression();
            if (isFile) {
                Error(p_.exprs[init].offset, "expected \";\" after a file's type, found an initial value");
                init = kNone;  // reported once, not checked again
            }
        }
        for (auto [id, at] : declared) {
            CDecl d;
            d.offset = at;
            d.name = id;
            d.kind = isFile ? EDeclKind::File : EDeclKind::Variable;
            d.type = type;
            // All names of one declaration share the same expression: "a, b : integer := 5" adds
            // two entries whose init is the same index. Changing that expression for one name
            // would change it for the other.
            d.init = init;
            p_.decls.push_back(d);
        }
        ExpectSemicolon();
    }

    // ---- statements -----------------------------------------------------------

    enum EBody { kBodyProcess, kBodyIf, kBodyLoop };

    // Opens one level of "if" or loop. The caller must lower depth_ again when its body is done.
    // Bodies are parsed by recursion, so this bound also limits how much stack a text can use.
    bool Nest(uint32_t offset) {
        if (++depth_ <= kMaxNesting) return true;
        Stop(offset);
        return false;
    }
    // Returns a node and not an error code, so expression methods can hand the result on like any
    // other index.
    uint32_t TooDeep(uint32_t offset) {
        Stop(offset);
        return AddError(offset);
    }
    // Nesting beyond the bound: reported, and the rest of the text is left
    // unread (its positions still count).
    void Stop(uint32_t offset) {
        Error(offset, "expected at most " + std::to_string(kMaxNesting) +
                          " levels of nesting, found more; the rest of the text is not read");
        stop_ = true;
        // An empty token has the kind End, so every loop over tokens ends and the open calls
        // return without reading further. pos_ stays where it is, and Run counts the remaining
        // lines from there.
        tok_ = CToken{};
        tok_.offset = static_cast<uint32_t>(pos_);
    }

    // Statements up to the word that ends this body (not consumed).
    void ParseBody(EBody body) {
        while (!stop_ && tok_.kind != ETok::End) {
            if (IsKeyword(kwEnd)) return;
            // Only an "if" leaves these two words to its caller. In a process or loop body they
            // fall through to the stray-word case below, which reports them and drops them so that
            // the loop moves on.
            if (body == kBodyIf && (IsKeyword(kwElsif) || IsKeyword(kwElse))) return;
            if (IsKeyword(kwTestbench) || IsKeyword(kwConfiguration)) return;
            if (AtProcessStart()) return;  // a missing "end ...;": the caller says which
            if (IsKeyword(kwElsif) || IsKeyword(kwElse) || IsKeyword(kwBegin)) {
                Expected("a statement");
                Advance();
                continue;
            }
            ParseStatement();
        }
    }

    // Returns an index and not a reference, because adding the statements of a body can move the
    // array. Callers reach the entry again through p_.stmts.
    uint32_t AddStmt(EStmtKind kind, uint32_t offset) {
        CStmt s;
        s.kind = kind;
        s.offset = offset;
        p_.stmts.push_back(s);
        return static_cast<uint32_t>(p_.stmts.size() - 1);
    }

    // Parses one statement by its first word: fixed keywords, then built-in procedures, then an
    // assignment. It consumes at least one token for every token ParseBody passes to it, which
    // keeps that loop going forward.
    void ParseStatement() {
        const uint32_t at = tok_.offset;
        if (tok_.kind != ETok::Name) {
            Expected("a statement");
            SkipStatement();
            return;
        }
        switch (tok_.id) {
            case kwWait: {
                Advance();
                if (Accept(ETok::Semicolon)) {
                    AddStmt(EStmtKind::Wait, at);
                    return;
                }
                EStmtKind kind;
                if (AcceptKeyword(kwFor))
                    kind = EStmtKind::WaitFor;
                else if (AcceptKeyword(kwUntil))
                    kind = EStmtKind::WaitUntil;
                else {
                    Expected("\";\", \"for\" or \"until\" after \"wait\"");
                    SkipStatement();
                    return;
                }
                // Expression levels are counted apart from the if and loop levels in depth_; each
                // count is held against kMaxNesting on its own.
                depth_expr_ = 0;
                const uint32_t e = ParseExpression();
                uint32_t limit = kNone;
                // Only "wait until" can carry a second "for" with a limit. Without one, b is
                // kNone.
                if (kind == EStmtKind::WaitUntil && AcceptKeyword(kwFor)) limit = ParseExpression();
                const uint32_t s = AddStmt(kind, at);
                p_.stmts[s].a = e;
                p_.stmts[s].b = limit;
                ExpectSemicolon();
                return;
            }
            case kwIf: ParseIf(); return;
            case kwLoop: {
                Advance();
                Accept(ETok::Semicolon);  // "loop;" opens the repeated part of a timetable
                ParseLoopBody(AddStmt(EStmtKind::Loop, at), at);
                return;
            }
            case kwWhile: {
                Advance();
                depth_expr_ = 0;
                const uint32_t cond = ParseExpression();
                const uint32_t s = AddStmt(EStmtKind::While, at);
                p_.stmts[s].a = cond;
                ExpectKeyword(kwLoop);
                ParseLoopBody(s, at);
                return;
            }
            case kwExit: {
                Advance();
                const uint32_t s = AddStmt(EStmtKind::Exit, at);
                if (AcceptKeyword(kwWhen)) {
                    depth_expr_ = 0;
                    const uint32_t e = ParseExpression();
                    p_.stmts[s].a = e;
                }
                ExpectSemicolon();
                return;
            }
            case kwReport: {
                Advance();
                depth_expr_ = 0;
                const uint32_t e = ParseExpression();
                const uint32_t s = AddStmt(EStmtKind::Report, at);
                p_.stmts[s].a = e;
                ExpectSemicolon();
                return;
            }
            default: break;
        }
        // For a call, `ref` holds the built-in's code, a the index of its first argument in
        // p_.args and b the number of arguments.
        if (const auto builtin = ProcedureOf(tok_.id)) {
            Advance();
            uint32_t first = 0, count = 0;
            if (!ParseArguments(first, count)) {
                SkipStatement();
                return;
            }
            const uint32_t s = AddStmt(EStmtKind::Call, at);
            p_.stmts[s].ref = static_cast<uint8_t>(*builtin);
            p_.stmts[s].a = first;
            p_.stmts[s].b = count;
            ExpectSemicolon();
            return;
        }
        // PC is reserved but may be assigned to, so it is let through next to the plain names.
        if (IsPlainName() || IsKeyword(kwPC)) {
            const uint32_t target = tok_.id;
            Advance();
            EStmtKind kind;
            if (Accept(ETok::Arrow))
                kind = EStmtKind::SignalAssign;
            else if (Accept(ETok::Assign))
                kind = EStmtKind::VarAssign;
            else {
                Expected("\"<=\" or \":=\" after the name \"" + Short(p_.Name(target)) + "\"");
                SkipStatement();
                return;
            }
            depth_expr_ = 0;
            const uint32_t e = ParseExpression();
            const uint32_t s = AddStmt(kind, at);
            p_.stmts[s].a = e;
            // The target is kept as a name id, and the reference below is marked unresolved:
            // whether the name is a signal or a variable is not decided here, only which operator
            // was used.
            p_.stmts[s].b = target;
            p_.stmts[s].ref = static_cast<uint8_t>(ERef::Unresolved);
            ExpectSemicolon();
            return;
        }
        Error(at, "expected a statement, found the reserved word " + Shown(text_, tok_));
        SkipStatement();
    }

    // The loop statement is already in the array when this runs, so its body begins at s + 1. Its
    // b becomes the index just behind the body: a loop at 4 with three plain statements has b = 8.
    void ParseLoopBody(uint32_t s, uint32_t at) {
        p_.stmts[s].b = static_cast<uint32_t>(p_.stmts.size());  // an empty body, should the nesting stop here
        if (!Nest(at)) return;
        ParseBody(kBodyLoop);
        // Given back before "end loop" is read, so two loops side by side count as one level and
        // not two.
        --depth_;
        p_.stmts[s].b = static_cast<uint32_t>(p_.stmts.size());
        if (AcceptKeyword(kwEnd)) {
            if (ExpectKeyword(kwLoop))
                ExpectSemicolon();
            else
                SkipStatement();
        } else {
            Error(tok_.offset, "expected \"end loop;\" to close the loop begun at line " +
                                   std::to_string(p_.Position(at).line) + ", found " + Shown(text_, tok_));
        }
    }

    // The branches lie one after the other behind the If, divided by Elsif and Else markers. With
    // an If at 10, an Elsif at 12, an Else at 14 and one statement in each branch, the array ends
    // at 16: the Elsif's b is 14, the Else's b is 16 and the If's own b is 16, the end of the
    // whole chain.
    void ParseIf() {
        const uint32_t at = tok_.offset;
        Advance();
        if (!Nest(at)) return;
        depth_expr_ = 0;
        const uint32_t cond = ParseExpression();
        const uint32_t s = AddStmt(EStmtKind::If, at);
        p_.stmts[s].a = cond;
        ExpectKeyword(kwThen);
        ParseBody(kBodyIf);
        uint32_t marker = kNone;
        bool sawElse = false;
        while (!stop_ && (IsKeyword(kwElsif) || IsKeyword(kwElse))) {
            // The size at this point is the index the next marker will get, because parsing its
            // condition adds expressions but no statements. So each marker points to the one after
            // it.
            if (marker != kNone) p_.stmts[marker].b = static_cast<uint32_t>(p_.stmts.size());
            const uint32_t mat = tok_.offset;
            if (IsKeyword(kwElsif)) {
                // A branch after "else" is reported but still parsed, which keeps its statements
                // and the final "end if;" matched.
                if (sawElse) Error(mat, "expected \"end if;\" after the \"else\" branch, found \"elsif\"");
                Advance();
                depth_expr_ = 0;
                const uint32_t c = ParseExpression();
                marker = AddStmt(EStmtKind::Elsif, mat);
                p_.stmts[marker].a = c;
                ExpectKeyword(kwThen);
            } else {
                if (sawElse) Error(mat, "expected \"end if;\" after the \"else\" branch, found a second \"else\"");
                sawElse = true;
                Advance();
                marker = AddStmt(EStmtKind::Else, mat);
            }
            ParseBody(kBodyIf);
        }
        --depth_;
        const uint32_t end = static_cast<uint32_t>(p_.stmts.size());
        // The last marker has no successor and ends with the chain. Without any marker, only the
        // If needs its end.
        if (marker != kNone) p_.stmts[marker].b = end;
        p_.stmts[s].b = end;
        if (AcceptKeyword(kwEnd)) {
            if (ExpectKeyword(kwIf))
                ExpectSemicolon();
            else
                SkipStatement();
        } else {
            Error(tok_.offset, "expected \"end if;\" to close the \"if\" begun at line " +
                                   std::to_string(p_.Position(at).line) + ", found " + Shown(text_, tok_));
        }
    }

    // The built-ins that stand as statements. Those that give a value are in FunctionOf and are
    // looked for only inside expressions; a name in neither table is not a call.
    static std::optional<EBuiltin> ProcedureOf(uint32_t id) {
        switch (id) {
            case kwFileOpen: return EBuiltin::FileOpen;
            case kwFileClose: return EBuiltin::FileClose;
            case kwReadline: return EBuiltin::Readline;
            case kwRead: return EBuiltin::Read;
            case kwPacketin: return EBuiltin::Packetin;
            case kwRandomTime: return EBuiltin::RandomTime;
            case kwTriggerin: return EBuiltin::Triggerin;
            case kwTriggerinGpr: return EBuiltin::TriggerinGpr;
            case kwAccessin: return EBuiltin::Accessin;
            case kwTriggerout: return EBuiltin::Triggerout;
            case kwTriggeroutGpr: return EBuiltin::TriggeroutGpr;
            case kwAccessout: return EBuiltin::Accessout;
            default: return std::nullopt;
        }
    }
    static std::optional<EBuiltin> FunctionOf(uint32_t id) {
        switch (id) {
            case kwNow: return EBuiltin::Now;
            case kwEndfile: return EBuiltin::Endfile;
            case kwMatch: return EBuiltin::Match;
            default: return std::nullopt;
        }
    }

    // "(" [expr {"," expr}] ")"; the arguments' roots go to p_.args together.
    bool ParseArguments(uint32_t& first, uint32_t& count) {
        // The parentheses are required even when there are no arguments.
        if (!Expect(ETok::LParen, "\"(\"")) return false;
        // Collected here first, because a call among the arguments adds its own entries to p_.args
        // while it is parsed. In match(endfile(f), x) the inner call stores f first, and the two
        // roots of the outer call then follow side by side.
        std::vector<uint32_t> roots;
        if (!Accept(ETok::RParen)) {
            for (;;) {
                roots.push_back(ParseExpression());
                // The count of a function's arguments is stored in the eight-bit aux field of its
                // node, which holds at most 255.
                if (roots.size() > 255) {
                    Error(tok_.offset, "expected at most 255 arguments, found more");
                    return false;
                }
                if (Accept(ETok::Comma)) continue;
                if (Accept(ETok::RParen)) break;
                Expected("\",\" or \")\"");
                return false;
            }
        }
        first = static_cast<uint32_t>(p_.args.size());
        count = static_cast<uint32_t>(roots.size());
        p_.args.insert(p_.args.end(), roots.begin(), roots.end());
        return true;
    }

    // ---- expressions -----------------------------------------------------------

    uint32_t AddExpr(EExprKind kind, uint32_t offset, uint8_t op = 0, uint8_t aux = 0, uint32_t a = 0) {
        CExpr e;
        e.kind = kind;
        e.offset = offset;
        e.op = op;
        e.aux = aux;
        e.a = a;
        p_.exprs.push_back(e);
        return static_cast<uint32_t>(p_.exprs.size() - 1);
    }
    // The node has room for 32 bits only. The low half goes there and the upper half, when it is
    // not zero, into a side list with the node's index: 5000000000 is stored as 705032704 with an
    // upper half of 1. Nodes are numbered upwards, so the side list is in ascending order of
    // index.
    uint32_t AddValue(EExprKind kind, uint32_t offset, uint64_t value, uint8_t aux = 0) {
        const uint32_t e = AddExpr(kind, offset, 0, aux, static_cast<uint32_t>(value));
        if (value >> 32) p_.wide.push_back({e, static_cast<uint32_t>(value >> 32)});
        return e;
    }
    // A placeholder after a fault, so that every expression slot holds a node.
    uint32_t AddError(uint32_t offset) {
        // It differs from a real unresolved name by having kNone where the name id would be.
        const uint32_t e = AddExpr(EExprKind::Name, offset, static_cast<uint8_t>(ERef::Unresolved), 0, kNone);
        return e;
    }

    // The entry to the chain from weakest to strongest binding: or, and, one relation, + and -,
    // unary, primary. Operands are added before their operator, and the root of a finished operand
    // is always the last node. So an operator stores only its left operand; the right one is the
    // node just before it. "a + 1 <= b and c" gives a, 1, +, b, <=, c, and as nodes 0 to 6: the +
    // has left 0, the <= left 2, the "and" left 4.
    uint32_t ParseExpression() {
        const uint32_t at = tok_.offset;
        if (++depth_expr_ > kMaxNesting) return TooDeep(at);
        uint32_t left = ParseAnd();
        const int outer = depth_expr_;
        while (IsKeyword(kwOr)) {
            // Each operator nests its left operand one level deeper in the tree.
            if (++depth_expr_ > kMaxNesting) return TooDeep(tok_.offset);
            Advance();
            ParseAnd();
            // The result becomes the left operand of the next round, so "a or b or c" groups as (a
            // or b) or c. The node takes the position of its leftmost operand.
            left = AddExpr(EExprKind::Binary, p_.exprs[left].offset, static_cast<uint8_t>(EOp::Or), 0, left);
        }
        // Gives back the levels of the whole chain and the one this call added, so that the next
        // argument or parenthesis starts from the caller's depth.
        depth_expr_ = outer - 1;
        return left;
    }

    uint32_t ParseAnd() {
        uint32_t left = ParseRelation();
        const int outer = depth_expr_;
        while (IsKeyword(kwAnd)) {
            if (++depth_expr_ > kMaxNesting) return TooDeep(tok_.offset);
            Advance();
            ParseRelation();
            left = AddExpr(EExprKind::Binary, p_.exprs[left].offset, static_cast<uint8_t>(EOp::And), 0, left);
        }
        // Only the chain's own levels are given back; unlike ParseExpression, this method adds
        // none for itself.
        depth_expr_ = outer;
        return left;
    }

    uint32_t ParseRelation() {
        const uint32_t left = ParseAdding();
        // The fault limit sets stop_ but leaves tok_ as it is, so an operator could still stand
        // here and would be parsed for nothing.
        if (stop_) return left;
        EOp op = EOp::None;
        switch (tok_.kind) {
            case ETok::Eq: op = EOp::Eq; break;
            case ETok::Ne: op = EOp::Ne; break;
            case ETok::Lt: op = EOp::Lt; break;
            case ETok::Arrow: op = EOp::Le; break;
            case ETok::Gt: op = EOp::Gt; break;
            case ETok::Ge: op = EOp::Ge; break;
            default: return left;
        }
        // At most one relation is read. In "a < b < c" the second "<" is left over, and the caller
        // reports it as not being what it expected.
        Advance();
        ParseAdding();
        return AddExpr(EExprKind::Binary, p_.exprs[left].offset, static_cast<uint8_t>(op), 0, left);
    }

    // Groups from the left, which matters for minus: "a - b - c" is (a - b) - c. Long chains count
    // against the nesting bound like parentheses, because the left side of the tree gets one level
    // deeper with each operator.
    uint32_t ParseAdding() {
        uint32_t left = ParseUnary();
        const int outer = depth_expr_;
        while (tok_.kind == ETok::Plus || tok_.kind == ETok::Minus) {
            if (++depth_expr_ > kMaxNesting) return TooDeep(tok_.offset);
            const EOp op = tok_.kind == ETok::Plus ? EOp::Add : EOp::Sub;
            Advance();
            ParseUnary();
            left = AddExpr(EExprKind::Binary, p_.exprs[left].offset, static_cast<uint8_t>(op), 0, left);
        }
        depth_expr_ = outer;
        return left;
    }

    uint32_t ParseUnary() {
        const uint32_t at = tok_.offset;
        // "not" binds as tightly as the minus sign, so "not a == b" is read as (not a) == b.
        // Literals carry no sign; -5 is a Negate over 5.
        if (IsKeyword(kwNot) || tok_.kind == ETok::Minus) {
            const EOp op = IsKeyword(kwNot) ? EOp::Not : EOp::Negate;
            Advance();
            if (++depth_expr_ > kMaxNesting) return TooDeep(at);
            ParseUnary();
            --depth_expr_;
            // The operand is the node just before this one and is not stored.
            return AddExpr(EExprKind::Unary, at, static_cast<uint8_t>(op));
        }
        return ParsePrimary();
    }

    // Values are copied out of tok_ before each Advance, which overwrites it. Every path returns a
    // node that is the last one added, which the operators above rely on to find their right
    // operand.
    uint32_t ParsePrimary() {
        const uint32_t at = tok_.offset;
        switch (tok_.kind) {
            case ETok::Bit: {
                const uint64_t v = tok_.value;
                Advance();
                return AddValue(EExprKind::BitLiteral, at, v);
            }
            case ETok::BitString: {
                const uint64_t v = tok_.value;
                const uint32_t w = tok_.width;
                Advance();
                return AddValue(EExprKind::BitString, at, v, static_cast<uint8_t>(w));
            }
            case ETok::Based: {
                const uint64_t v = tok_.value;
                const bool bad = tok_.bad;
                Advance();
                return bad ? AddError(at) : AddValue(EExprKind::Based, at, v);
            }
            case ETok::String: {
                const uint32_t id = tok_.id;
                Advance();
                return AddExpr(EExprKind::String, at, 0, 0, id);
            }
            case ETok::Number: {
                const uint64_t v = tok_.value;
                const bool bad = tok_.bad;
                Advance();
                // A unit may follow with or without a blank, as a number ends at the first letter.
                // It is consumed even after a bad number, so that the unit does not cause a fault
                // of its own.
                if (tok_.kind == ETok::Name && tok_.id >= kwIc && tok_.id <= kwHr) {
                    // The unit keywords must stay together and in the order of ETimeUnit: "ns" is
                    // three places after "ic" and so becomes unit 3.
                    const auto unit = static_cast<ETimeUnit>(tok_.id - kwIc);
                    Advance();
                    return bad ? AddError(at) : AddValue(EExprKind::TimeLiteral, at, v, static_cast<uint8_t>(unit));
                }
                return bad ? AddError(at) : AddValue(EExprKind::Integer, at, v);
            }
            case ETok::LParen: {
                Advance();
                const uint32_t e = ParseExpression();
                // Parentheses leave no node; they only shape the tree. A missing ')' is reported
                // and the inner expression is used as it is.
                if (!Accept(ETok::RParen)) Expected("\")\"");
                return e;
            }
            case ETok::Name: break;
            default: Expected("an expression"); return AddError(at);
        }
        const uint32_t id = tok_.id;
        if (id >= kKeywordCount) {
            Advance();
            return AddExpr(EExprKind::Name, at, static_cast<uint8_t>(ERef::Unresolved), 0, id);
        }
        switch (id) {
            case kwTrue: Advance(); return AddExpr(EExprKind::True, at);
            case kwFalse: Advance(); return AddExpr(EExprKind::False, at);
            // PC, open_ok and the mode words have a fixed meaning, so their reference is set here
            // instead of being left unresolved.
            case kwPC: Advance(); return AddExpr(EExprKind::Name, at, static_cast<uint8_t>(ERef::ProgramCounter), 0, 0);
            case kwOpenOk: Advance(); return AddExpr(EExprKind::Name, at, static_cast<uint8_t>(ERef::OpenOk), 0, 0);
            case kwHexMode:
            case kwDecMode:
            case kwBinaryMode:
            case kwFormattedMode:
            case kwReadMode:
                Advance();
                // The mode is its distance from hex_mode: 0 for hex_mode, 1 for dec_mode, up to 4
                // for read_mode. The keywords have to keep that order.
                return AddExpr(EExprKind::Name, at, static_cast<uint8_t>(ERef::Mode), 0, id - kwHexMode);
            default: break;
        }
        if (const auto fn = FunctionOf(id)) {
            Advance();
            uint32_t first = 0, count = 0;
            // ParseArguments has already reported the fault; the placeholder only fills the slot.
            if (!ParseArguments(first, count)) return AddError(at);
            return AddExpr(EExprKind::Call, at, static_cast<uint8_t>(*fn), static_cast<uint8_t>(count), first);
        }
        Error(at, "expected an expression, found the reserved word " + Shown(text_, tok_));
        Advance();
        return AddError(at);
    }

    std::string_view text_;
    std::string_view file_;
    CProgram& p_;
    CDiagnostics& diags_;
    CNameTable names_;
    // Just behind tok_, so looking ahead from here, as AtProcessStart does, starts with what
    // follows the current token.
    size_t pos_ = 0;
    CToken tok_;
    // Open if and loop bodies of the current process.
    int depth_ = 0;
    // Levels of the expression being parsed, counting parentheses, unary operators and each link
    // of an operator chain.
    int depth_expr_ = 0;
    // Once set it stays set: no further fault is added, and the loops over units, declarations,
    // processes and statements end.
    bool stop_ = false;
};

}  // namespace

// The result is never null, also when faults were found: the tree then holds what could be read,
// with placeholders for broken expressions. The views passed in need to live only for this call,
// since names, strings and the file name are copied into the program.
std::unique_ptr<CProgram> ParseKdx(std::string_view text, std::string_view fileName, CDiagnostics& diagnostics) {
    auto program = std::make_unique<CProgram>();
    program->file = std::string(fileName);
    CParser(text, fileName, *program, diagnostics).Run();
    return program;
}

}  // namespace pulsebook::kdx
