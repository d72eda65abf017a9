// Value Change Dump files: a writer that emits the declarations scope by
// scope and the changes time by time, and a reader that splits the text into
// blank-separated words (counting lines as it goes) and walks them in two
// phases, the declarations up to $enddefinitions and then the changes.
// Every error carries the line of the word it is about, or of the keyword
// whose $end is missing.
#include "files/vcd_file.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace pulsebook {

namespace {

// Bounds the digits a vector value may carry too, since AddChange refuses a value wider than its
// code's widest variable.
constexpr size_t kMaxWidth = 65536;     // bits of one variable
// Each variable takes a copy of the open scope names, so this also bounds what one $var can store.
constexpr size_t kMaxScopeDepth = 256;  // nested scopes
constexpr size_t kShownWord = 40;       // characters of a word quoted in an error

// The exponent is a power of ten of a second, so "ns" is -9.
struct CUnit {
    const char* name;
    int exponent;
};
// Searched by name in ParseTimescale and by exponent in CVcdTimescale::Text, so both columns must
// stay free of duplicates for a scale to be written back as it was read.
constexpr CUnit kUnits[] = {{"s", 0}, {"ms", -3}, {"us", -6}, {"ns", -9}, {"ps", -12}, {"fs", -15}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// VcdBit answers the null character for a non-bit; the digit '0' is a non-zero character, so it
// still counts as a bit.
bool IsBit(char c) { return VcdBit(c) != 0; }

// A word as an error message shows it: quoted, cut short, unprintable bytes as "?".
std::string Shown(std::string_view word) {
    std::string out = "\"";
    for (size_t i = 0; i < word.size() && i < kShownWord; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    // A word of exactly 40 characters is shown whole, without the dots.
    if (word.size() > kShownWord) out += "...";
    return out + "\"";
}

// Puts one blank between words whatever separated them in the dump, so a comment spread over
// several lines comes back as a single line. No words give an empty string.
std::string Joined(const std::vector<std::string_view>& words) {
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty()) out += ' ';
        out.append(w);
    }
    return out;
}

// Decimal digits only, fitting 64 bits.
bool ParseTime(std::string_view digits, uint64_t& value) {
    // An empty text leaves `value` untouched; a failure further on leaves the part read so far.
    // Callers must use `value` after a true result only.
    if (digits.empty()) return false;
    value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap unnoticed. With
        // 1844674407370955161 read so far, a next digit 5 gives the 64-bit maximum and passes; for
        // a 6 the bound drops to 1844674407370955160 and the number is refused.
        if (value > (UINT64_MAX - d) / 10) return false;
        value = value * 10 + d;
    }
    return true;
}

// A real number as a dump writes one: sign, digits, point, exponent.
bool IsRealText(std::string_view text) {
    if (text.empty()) return false;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return false;
    }
    return digit || text == "nan" || text == "inf";
}

// Hands out views into the caller's text rather than copies, so that text must outlive the reader
// and each word taken from it. One word can be put back, which lets UpToEnd stop in front of a
// keyword it was not meant to consume.
class CWords {
public:
    explicit CWords(std::string_view text) : text_(text) {}

    // The next word and its line; false at the end of the text.
    bool Next(std::string_view& word, size_t& line) {
        // A word put back carries its own line, as line_ may not be derived from it again once
        // pos_ has moved past it.
        if (back_) {
            word = back_->first;
            line = lastLine_ = back_->second;
            back_.reset();
            return true;
        }
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            // Counting happens while blanks are skipped, so line_ is the line of the word about to
            // start. Counting "\n" alone makes "\r\n" one line.
            if (text_[pos_] == '\n') ++line_;
            ++pos_;
        }
        // At the end `word`, `line` and lastLine_ keep their earlier values, so LastLine can still
        // place an error about a text that stops too soon.
        if (pos_ >= text_.size()) return false;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        word = text_.substr(start, pos_ - start);
        line = lastLine_ = line_;
        return true;
    }
    // The words up to the next "$end", which is consumed. Outside free text
    // a declaration keyword among them means that the $end was left out: the
    // section ends there, told in `notes`, and the keyword is read next.
    std::vector<std::string_view> UpToEnd(std::string_view keyword, size_t keywordLine, bool freeText = false) {
        // With "$scope module top $var ..." the result is {module, top} and "$var" is the next
        // word read. Free text may mention such keywords itself, so there the search runs on to a
        // real "$end". Reaching the end of the text throws in both cases, with the line of the
        // opening keyword.
        std::vector<std::string_view> words;
        std::string_view word;
        size_t line = 0;
        while (Next(word, line)) {
            if (word == "$end") return words;
            if (!freeText && IsDeclarationKeyword(word)) {
                // Needs TellTo to have been called, as notes_ is null until then.
                notes_->push_back("line " + std::to_string(keywordLine) + ": " + std::string(keyword) +
                                  " is not closed by $end before " + std::string(word) + " at line " +
                                  std::to_string(line) + "; it is taken to end there");
                back_.emplace(word, line);
                return words;
            }
            words.push_back(word);
        }
        throw CVcdError(keywordLine, std::string(keyword) + " is not closed by $end");
    }
    void TellTo(std::vector<std::string>& notes) { notes_ = &notes; }
    // $dumpvars is listed although it belongs to the changes: it catches a $enddefinitions left
    // open right before the first block, and the word put back is then read by ReadChanges.
    static bool IsDeclarationKeyword(std::string_view word) {
        return word == "$var" || word == "$scope" || word == "$upscope" || word == "$timescale" ||
               word == "$enddefinitions" || word == "$date" || word == "$version" || word == "$comment" ||
               word == "$dumpvars";
    }
    // The line of the last word read; 1 before the first.
    size_t LastLine() const { return lastLine_; }

private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 1;
    size_t lastLine_ = 1;
    std::optional<std::pair<std::string_view, size_t>> back_;  // a word read ahead, to be read again
    std::vector<std::string>* notes_ = nullptr;
};

// The words are run together without blanks, so "10 us" and "10us" read alike: number "10", unit
// "us", exponent -6.
CVcdTimescale ParseTimescale(const std::vector<std::string_view>& words, size_t line) {
    std::string text;
    for (std::string_view w : words) text.append(w);
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    const std::string number = text.substr(0, digits), unit = text.substr(digits);
    CVcdTimescale scale;
    // Compared as text, so "01" and "1000" are refused and std::stoul sees nothing it could fail
    // on.
    if (number == "1" || number == "10" || number == "100") {
        scale.magnitude = static_cast<unsigned>(std::stoul(number));
        for (const CUnit& u : kUnits)
            if (unit == u.name) {
                scale.exponent = u.exponent;
                return scale;
            }
    }
    throw CVcdError(line, "the timescale " + Shown(Joined(words)) + " is not 1, 10 or 100 of s, ms, us, ns, ps or fs");
}

// Good for one Read, which moves the dump out. The word reader holds a pointer into dump_, so an
// object of this class must not be copied or moved while in use.
class CReader {
public:
    explicit CReader(std::string_view text, IVcdSink* sink = nullptr) : words_(text), sink_(sink) {
        // Done in the body because words_ is declared, and so constructed, before dump_.
        words_.TellTo(dump_.notes);
    }

    CVcdDump Read() {
        ReadDeclarations();
        // The sink learns the codes and variables before the first change arrives. An error
        // further on is thrown after earlier changes have already been delivered, so a sink must
        // cope with a partial run.
        if (sink_) sink_->Declarations(dump_);
        ReadChanges();
        return std::move(dump_);
    }

private:
    // Sections are accepted in any order. A repeated $date, $version or $timescale replaces the
    // one before, while comments add up.
    void ReadDeclarations() {
        std::string_view word;
        size_t line = 0;
        while (words_.Next(word, line)) {
            if (word == "$enddefinitions") {
                if (!words_.UpToEnd(word, line).empty())
                    throw CVcdError(line, "$enddefinitions takes nothing before its $end");
                return;
            }
            if (word == "$date") {
                // Free text: a date, version or comment may contain words such as "$var" without
                // ending there.
                dump_.date = Joined(words_.UpToEnd(word, line, true));
            } else if (word == "$version") {
                dump_.version = Joined(words_.UpToEnd(word, line, true));
            } else if (word == "$comment") {
                dump_.comments.push_back(Joined(words_.UpToEnd(word, line, true)));
            } else if (word == "$timescale") {
                dump_.timescale = ParseTimescale(words_.UpToEnd(word, line), line);
            } else if (word == "$scope") {
                const auto words = words_.UpToEnd(word, line);
                if (words.size() != 2) throw CVcdError(line, "$scope takes a scope type and a name");
                if (scopes_.size() >= kMaxScopeDepth)
                    throw CVcdError(line, "scopes are nested deeper than " + std::to_string(kMaxScopeDepth));
                // The scope's type, words[0], is checked for presence but not kept; variables
                // carry scope names alone.
                scopes_.emplace_back(words[1]);
            } else if (word == "$upscope") {
                if (!words_.UpToEnd(word, line).empty())
                    throw CVcdError(line, "$upscope takes nothing before its $end");
                if (scopes_.empty()) throw CVcdError(line, "$upscope without an open $scope");
                scopes_.pop_back();
            } else if (word == "$var") {
                ReadVariable(words_.UpToEnd(word, line), line);
            } else if (word.starts_with("$")) {
                // Read as free text, since nothing is known of what such a section may contain.
                words_.UpToEnd(word, line, true);  // a keyword of some other tool
            } else {
                throw CVcdError(line, "unexpected " + Shown(word) + " among the declarations");
            }
        }
        throw CVcdError(words_.LastLine(), "the declarations end without $enddefinitions");
    }

    void ReadVariable(const std::vector<std::string_view>& words, size_t line) {
        if (words.size() < 4 || words.size() > 5)
            throw CVcdError(line, "$var takes a type, a width, an identifier code, a name and an optional bit range");
        CVcdVariable v;
        v.type = words[0];
        uint64_t width = 0;
        // The tests run left to right, so `width` is looked at after a successful parse. The upper
        // limit also makes the narrowing to unsigned below lossless.
        if (!ParseTime(words[1], width) || width == 0 || width > kMaxWidth)
            throw CVcdError(line,
                            "the width " + Shown(words[1]) + " is not a number from 1 to " + std::to_string(kMaxWidth));
        v.width = static_cast<unsigned>(width);
        const std::string code(words[2]);
        // Several variables may share one code, meaning they are the same signal. The first use of
        // a code gives it the next index into dump_.codes; later ones find that index. codeWidths_
        // grows in step with dump_.codes, so one index serves both.
        auto [it, added] = codeIndex_.emplace(code, dump_.codes.size());
        if (added) {
            dump_.codes.push_back(code);
            codeWidths_.push_back(v.width);
        }
        // If "!" is declared with 1 bit and then with 4, its index stays and its width becomes 4,
        // so a 4-bit value is accepted for it.
        codeWidths_[it->second] = std::max<size_t>(codeWidths_[it->second], v.width);
        v.code = it->second;
        v.scopes = scopes_;
        std::string_view reference = words[3];
        if (words.size() == 5) {
            if (!words[4].starts_with("[")) throw CVcdError(line, "the bit range " + Shown(words[4]) + " is not [...]");
            v.range = words[4];
        } else if (const size_t bracket = reference.find('['); bracket != std::string_view::npos && bracket > 0) {
            v.range = reference.substr(bracket);
            reference = reference.substr(0, bracket);
        }
        // "$scope[7:0]" is a name and a range as it stands, but written back
        // as "$scope [7:0]" its name would read as the keyword.
        if (reference == "$end" || CWords::IsDeclarationKeyword(reference))
            throw CVcdError(line, "the name " + Shown(reference) + " is a keyword");
        v.reference = reference;
        v.line = line;
        dump_.variables.push_back(std::move(v));
    }

    // dump_.endTime doubles as the current time: a stamp sets it and AddChange gives it to the
    // changes that follow. `block` remembers an open dump block purely to pair its $end; the
    // changes inside are treated like those outside.
    void ReadChanges() {
        std::string_view word;
        size_t line = 0, blockLine = 0;
        std::string_view block;
        while (!stopped_ && words_.Next(word, line)) {
            // Next never gives an empty word, so the first character exists.
            const char first = word[0];
            if (first == '#') {
                uint64_t time = 0;
                if (!ParseTime(word.substr(1), time))
                    throw CVcdError(line, "the time " + Shown(word) + " is not a number of time steps");
                // Times may repeat but not go back, which keeps the changes in ascending order, as
                // CVcdWriter expects them.
                if (time < dump_.endTime)
                    throw CVcdError(line, "the time " + std::to_string(time) + " is earlier than the time before it (" +
                                              std::to_string(dump_.endTime) + ")");
                // Without stamped_, a first stamp equal to the value endTime starts with would be
                // reported as a repeat.
                if (stamped_ && time == dump_.endTime)
                    Note(line, "the time " + std::to_string(time) +
                                   " is the time before it again; its changes "
                                   "join that time's");
                stamped_ = true;
                dump_.endTime = time;
            } else if (word == "$dumpvars" || word == "$dumpall" || word == "$dumpon" || word == "$dumpoff") {
                if (!block.empty())
                    Note(blockLine, std::string(block) + " is not closed by $end before " + std::string(word) +
                                        " at line " + std::to_string(line) + "; it is taken to end there");
                // Blocks do not nest: a new one replaces a block still open, after the note above.
                block = word;
                blockLine = line;
            } else if (word == "$end") {
                if (block.empty()) throw CVcdError(line, "$end without a keyword to close");
                block = {};
            } else if (word == "$comment") {
                // UpToEnd consumes the comment's own $end, so a comment inside a dump block does
                // not close that block.
                dump_.comments.push_back(Joined(words_.UpToEnd(word, line, true)));
            } else if (word == "$var" || word == "$scope" || word == "$upscope" || word == "$timescale" ||
                       word == "$enddefinitions") {
                throw CVcdError(line, std::string(word) + " after $enddefinitions");
            } else if (first == '$') {
                words_.UpToEnd(word, line, true);
            } else if (IsBit(first)) {
                if (word.size() < 2) throw CVcdError(line, "the value " + Shown(word) + " names no identifier code");
                AddChange(word.substr(1), std::string(1, VcdBit(first)), line);
            } else if (first == 'b' || first == 'B') {
                std::string bits;
                for (char c : word.substr(1)) {
                    if (!IsBit(c))
                        throw CVcdError(line, "the vector value " + Shown(word) +
                                                  " has a bit other than 0, 1, x, z or one of std_logic's U, W, L, H "
                                                  "and -");
                    // Bits are folded to 0, 1, x and z as they are read: "bUH0" is kept as "x10".
                    bits += VcdBit(c);
                }
                if (bits.empty()) throw CVcdError(line, "the vector value " + Shown(word) + " has no bits");
                // The change takes the line of its value, even when the code stands on the next
                // line.
                AddChange(CodeAfter(word, line), std::move(bits), line);
            } else if (first == 'r' || first == 'R') {
                if (!IsRealText(word.substr(1)))
                    throw CVcdError(line, "the real value " + Shown(word) + " is not a number");
                // The "r" stays in front, in lower case, as the mark of a real value. No folded
                // bit is an "r", so AddChange and CVcdWriter::Change can tell by the first
                // character.
                AddChange(CodeAfter(word, line), "r" + std::string(word.substr(1)), line);
            } else {
                throw CVcdError(line, "unexpected " + Shown(word) + " among the value changes");
            }
        }
        // A read the sink stopped never came to the block's $end.
        if (!block.empty() && !stopped_)
            Note(blockLine, std::string(block) + " is not closed by $end; it is taken to end with the dump");
    }

    // For oddities the reader can go on from; those it cannot are thrown as CVcdError, whose text
    // starts with the line in the same form.
    void Note(size_t line, const std::string& what) {
        dump_.notes.push_back("line " + std::to_string(line) + ": " + what);
    }

    // Takes the next word whatever it looks like, since a code may begin with "#" or "$".
    // AddChange refuses it if it was not declared.
    std::string_view CodeAfter(std::string_view value, size_t line) {
        std::string_view code;
        size_t codeLine = 0;
        if (!words_.Next(code, codeLine))
            throw CVcdError(line, "the value " + Shown(value) + " is not followed by an identifier code");
        return code;
    }

    void AddChange(std::string_view code, std::string value, size_t line) {
        const auto it = codeIndex_.find(std::string(code));
        if (it == codeIndex_.end()) throw CVcdError(line, "unknown identifier code " + Shown(code));
        // A shorter value passes and is kept as written, not extended to the width. Reals are
        // exempt, as their length is in characters rather than bits.
        if (value[0] != 'r' && value.size() > codeWidths_[it->second])
            throw CVcdError(line, "a " + std::to_string(value.size()) + "-bit value for a " +
                                      std::to_string(codeWidths_[it->second]) + "-bit variable");
        CVcdChange change{dump_.endTime, it->second, std::move(value), line};
        if (!sink_)
            dump_.changes.push_back(std::move(change));
        else if (!sink_->Change(change))
            stopped_ = true;
    }

    CWords words_;
    CVcdDump dump_;
    std::vector<std::string> scopes_;
    std::map<std::string, size_t> codeIndex_;
    std::vector<size_t> codeWidths_;  // the widest variable of each code
    bool stamped_ = false;            // a time stamp was read
    IVcdSink* sink_ = nullptr;        // takes the changes; none: they are kept
    bool stopped_ = false;            // the sink wants no more
};

void WriteKeyword(CTextWriter& out, std::string_view keyword, std::string_view text) {
    out << keyword << "\n";
    // A word "$end" inside the text would close the block early.
    std::string safe;
    // Goes word by word and copies each blank as it stands, so line breaks in the text survive: "a
    // $end b" becomes "a $ end b". The bound is inclusive so that an empty text, or one ending in
    // a blank, finishes with an empty last word.
    for (size_t at = 0; at <= text.size();) {
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        const std::string_view word = text.substr(at, end - at);
        safe.append(word == "$end" ? "$ end" : word);
        if (end < text.size()) safe += text[end];
        at = end + 1;
    }
    out << "    " << safe << "\n";
    out << "$end\n";
}

}  // namespace

// The line is both in the message and kept as a number, so callers need not parse it out of the
// text.
CVcdError::CVcdError(size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

uint64_t CVcdTimescale::Femtoseconds() const {
    uint64_t fs = magnitude;
    // One factor of ten for each step down to femtoseconds: 10 ns has exponent -9, takes six steps
    // and gives 10000000. The largest scale the parser accepts, 100 s, gives 10 to the 17th, which
    // fits 64 bits.
    for (int e = exponent; e > -15; --e) fs *= 10;
    return fs;
}

std::string CVcdTimescale::Text() const {
    for (const CUnit& u : kUnits)
        if (u.exponent == exponent) return std::to_string(magnitude) + " " + u.name;
    return std::to_string(magnitude) + " s";
}

// Folds the nine std_logic values, in either case, to the four of a dump: weak L and H become 0
// and 1, while U, W and "-" become x. The 0 for other characters is the null character, not the
// digit.
char VcdBit(char c) {
    switch (c) {
        case '0':
        case 'L':
        case 'l': return '0';
        case '1':
        case 'H':
        case 'h': return '1';
        case 'Z':
        case 'z': return 'z';
        case 'X':
        case 'x':
        case 'U':
        case 'u':
        case 'W':
        case 'w':
        case '-': return 'x';
        default: return 0;
    }
}

std::string VcdCode(size_t index) {
    // 92 characters: '!' to '~' without '#' and '$', which begin time stamps and keywords.
    static const std::string alphabet = [] {
        std::string a;
        for (char c = '!'; c <= '~'; ++c)
            if (c != '#' && c != '$') a += c;
        return a;
    }();
    std::string code;
    // Numbering in base 92 without a zero digit, lowest digit first, so each index has its own
    // code. Index 0 is "!", 91 is "~" and 92 is "!!". The decrement in the loop condition makes
    // this work: without it 92 would skip "!!". When the loop ends index has wrapped round, but it
    // is not used again.
    do {
        code += alphabet[index % alphabet.size()];
        index /= alphabet.size();
    } while (index-- > 0);
    return code;
}

std::string VcdExtend(std::string_view bits, size_t width) {
    // A value that is too long keeps its rightmost bits.
    if (bits.size() >= width) return std::string(bits.substr(bits.size() - width));
    // A leading x or z is repeated, anything else is filled with 0, a leading 1 included: for
    // width 4, "x1" becomes "xxx1" and "1" becomes "0001". Expects bits already folded by VcdBit,
    // as capital X and Z are not recognised.
    const char fill = !bits.empty() && (bits[0] == 'x' || bits[0] == 'z') ? bits[0] : '0';
    return std::string(width - bits.size(), fill) + std::string(bits);
}

CVcdWriter::CVcdWriter(const CVcdDump& dump, CTextWriter& out) : out_(out), codes_(dump.codes) {
    if (dump.date) WriteKeyword(out, "$date", *dump.date);
    if (dump.version) WriteKeyword(out, "$version", *dump.version);
    for (const std::string& comment : dump.comments) WriteKeyword(out, "$comment", comment);
    if (dump.timescale) out << "$timescale " << dump.timescale->Text() << " $end\n";

    widths_.assign(dump.codes.size(), 1);
    // The scopes open in the output so far. Each variable closes those it does not share and opens
    // its missing ones: going from {top, a} to {top, b} keeps top, closes a and opens b. Variables
    // should come grouped by scope, otherwise a scope is closed and opened again.
    std::vector<std::string> open;
    for (const CVcdVariable& v : dump.variables) {
        // v.code must be a valid index into dump.codes. Codes shared by several variables take the
        // widest, as in the reader.
        widths_[v.code] = std::max(widths_[v.code], v.width);
        size_t common = 0;
        while (common < open.size() && common < v.scopes.size() && open[common] == v.scopes[common]) ++common;
        for (; open.size() > common; open.pop_back())
            out << IndentText(static_cast<int>(open.size()) - 1) << "$upscope $end\n";
        // Every scope is written as a module, because the variables do not carry the scope's type.
        for (; open.size() < v.scopes.size(); open.push_back(v.scopes[open.size()]))
            out << IndentText(static_cast<int>(open.size())) << "$scope module " << v.scopes[open.size()] << " $end\n";
        out << IndentText(static_cast<int>(open.size())) << "$var " << v.type << " " << std::to_string(v.width) << " "
            << dump.codes[v.code] << " " << v.reference;
        if (!v.range.empty()) out << " " << v.range;
        out << " $end\n";
    }
    for (; !open.empty(); open.pop_back()) out << IndentText(static_cast<int>(open.size()) - 1) << "$upscope $end\n";
    out << "$enddefinitions $end\n";
}

// Calls must come in ascending time; the order is not checked here. written_ is the last time
// stamped and is empty before the first one, so a first change at time 5 compares unequal and gets
// its "#5".
void CVcdWriter::Change(uint64_t time, size_t code, std::string_view value) {
    // Changes at time 0 are the initial values and go into a $dumpvars block, which stays open
    // until a later time or Finish closes it. Value 1 at time 0 and 0 at time 5 for code "!" give
    // the lines #0, $dumpvars, 1!, $end, #5, 0!.
    if (!written_ && time == 0) {
        out_ << "#0\n$dumpvars\n";
        inDumpvars_ = true;
        written_ = 0;
    } else if (written_ != time) {
        if (inDumpvars_) out_ << "$end\n";
        inDumpvars_ = false;
        out_ << "#" << std::to_string(time) << "\n";
        written_ = time;
    }
    const std::string& name = codes_[code];
    if (!value.empty() && value[0] == 'r')
        out_ << value << " " << name << "\n";
    else if (widths_[code] == 1 && value.size() == 1)
        out_ << value << name << "\n";
    else
        out_ << "b" << value << " " << name << "\n";
}

// Must be called once, after the last change. The closing stamp preserves a dump's length when
// nothing changes at its end, and a dump without changes still gets one stamp.
void CVcdWriter::Finish(uint64_t endTime) {
    if (inDumpvars_) out_ << "$end\n";
    inDumpvars_ = false;
    if (!written_ || *written_ < endTime) out_ << "#" << std::to_string(endTime) << "\n";
}

void WriteVcd(const CVcdDump& dump, CTextWriter& out) {
    CVcdWriter writer(dump, out);
    // The changes are written in the order they are stored, so they must already be sorted by
    // time.
    for (const CVcdChange& change : dump.changes) writer.Change(change.time, change.code, change.value);
    writer.Finish(dump.endTime);
}

CVcdDump ReadVcd(std::string_view text) { return CReader(text).Read(); }

// The changes go to the sink and are not kept, so the returned dump has its declarations, notes
// and end time but no changes. If the sink stopped the read, the end time is the last stamp
// reached.
CVcdDump ReadVcd(std::string_view text, IVcdSink& sink) { return CReader(text, &sink).Read(); }

}  // namespace pulsebook
