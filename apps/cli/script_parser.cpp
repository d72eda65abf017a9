// Script lines: splits a script into its command lines, then reads each
// line's arguments word by word along the command's syntax. The syntax is read
// once per line; the error texts quote the word at fault and the usage.
#include "apps/cli/script_parser.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace pulsebook::cli {

namespace {

// A script goes through two steps, joined only by CCommandText: SplitScript cuts it into numbered
// lines, and ParseArguments reads one line's rest against a syntax. ReadSyntax first turns that
// syntax into a list of CArg, then a CCursor moves forward over the rest, one argument at a time,
// and the values are sorted into numbers, words and text by kind. Flags are only noted in that
// pass and matched against the words left over at the end. The first word that does not fit ends
// the line with a CScriptError.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsUpperName(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// KindOf yields the first five; Flag comes only from ReadSyntax, for a bracketed word that is not
// an argument name.
enum class ArgKind { Number, Word, Words, Rest, Choice, Flag };

struct CArg {
    ArgKind kind;
    std::string name;  // as the syntax spells it
    bool optional = false;
};

// A new numeric or rest-of-line name must go into its table here; otherwise it falls through to
// Word and its value lands in `words`.
ArgKind KindOf(std::string_view name) {
    static constexpr std::string_view kNumbers[] = {"ROW", "COL", "ROW1", "COL1", "ROW2", "COL2", "N", "CODE", "ID"};
    static constexpr std::string_view kRests[] = {"TEXT", "VALUE", "FILE", "PATH", "DIR", "CAPTION"};
    if (std::find(std::begin(kNumbers), std::end(kNumbers), name) != std::end(kNumbers)) return ArgKind::Number;
    if (std::find(std::begin(kRests), std::end(kRests), name) != std::end(kRests)) return ArgKind::Rest;
    if (name == "NAME...") return ArgKind::Words;
    if (name.find('|') != std::string_view::npos) return ArgKind::Choice;
    return ArgKind::Word;
}

std::vector<CArg> ReadSyntax(std::string_view syntax) {
    std::vector<CArg> args;
    size_t i = 0;
    while (i < syntax.size()) {
        if (syntax[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = syntax.find(' ', i);
        if (end == std::string_view::npos) end = syntax.size();
        std::string_view word = syntax.substr(i, end - i);
        i = end;
        // The brackets are cut off before the name is judged: "[ID]" becomes an optional Number
        // named ID, "[shift]" a Flag named shift.
        if (word.size() > 2 && word.front() == '[' && word.back() == ']') {
            word = word.substr(1, word.size() - 2);
            if (IsUpperName(word) || word == "NAME...")
                args.push_back({KindOf(word), std::string(word), true});
            else
                args.push_back({ArgKind::Flag, std::string(word), true});
        } else {
            args.push_back({KindOf(word), std::string(word)});
        }
    }
    return args;
}

bool IsChoice(std::string_view choices, std::string_view word) {
    size_t i = 0;
    // With "yes|no" the pieces start at 0 and 4, then i becomes 7, past the size of 6, and the
    // loop ends. Whole pieces are compared, so "ye" does not match.
    while (i <= choices.size()) {
        size_t end = choices.find('|', i);
        if (end == std::string_view::npos) end = choices.size();
        if (choices.substr(i, end - i) == word) return true;
        i = end + 1;
    }
    return false;
}

// Walks the text after the command word.
class CCursor {
public:
    explicit CCursor(std::string_view text) : text_(text) {}
    bool AtEnd() {
        SkipBlanks();
        return pos_ >= text_.size();
    }
    // Stops on the blank that ends the word without consuming it, because Rest counts on standing
    // there. The view points into the cursor's text and is empty at its end.
    std::string_view Word() {
        SkipBlanks();
        const size_t begin = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        return text_.substr(begin, pos_ - begin);
    }
    // Everything after the one blank that follows the last word read; nothing
    // when the line ends there.
    std::optional<std::string> Rest() {
        // No blanks are skipped here, so in "1 2  hi" the text after 2 is " hi", with its second
        // blank kept. A lone trailing blank counts as nothing.
        if (pos_ >= text_.size() || pos_ + 1 >= text_.size()) return std::nullopt;
        std::string rest(text_.substr(pos_ + 1));
        pos_ = text_.size();
        if (rest == "\"\"") rest.clear();
        return rest;
    }

private:
    void SkipBlanks() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    }
    std::string_view text_;
    size_t pos_ = 0;
};

enum class NumberRead : std::uint8_t { Ok, NoNumber, TooLarge };

// A number of decimal digits into `value`. One past what an int holds is
// told apart, so the message can say the range instead of "no number".
NumberRead ReadNumber(std::string_view word, int& value) {
    if (word.empty() || word.find_first_not_of("0123456789") != std::string_view::npos) return NumberRead::NoNumber;
    long long v = 0;
    for (char c : word) {
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return NumberRead::TooLarge;
    }
    value = static_cast<int>(v);
    return NumberRead::Ok;
}

}  // namespace

bool CScriptLine::HasFlag(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

std::vector<CCommandText> SplitScript(std::string_view script) {
    std::vector<CCommandText> lines;
    int number = 0;
    size_t i = 0;
    while (i < script.size()) {
        size_t end = script.find('\n', i);
        if (end == std::string_view::npos) end = script.size();
        std::string_view line = script.substr(i, end - i);
        i = end + 1;
        // Counted before blank and comment lines are skipped, so errors name the line as the
        // script's editor shows it.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t begin = 0;
        while (begin < line.size() && IsBlank(line[begin])) ++begin;
        if (begin == line.size() || line[begin] == '#') continue;
        size_t wordEnd = begin;
        while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
        // The rest keeps its leading blank, which lets Rest work even when the text is the
        // command's first argument.
        lines.push_back({number, std::string(line.substr(begin, wordEnd - begin)), std::string(line.substr(wordEnd))});
    }
    return lines;
}

std::variant<CScriptLine, CScriptError> ParseArguments(const CCommandText& line, std::string_view syntax) {
    const std::string usage = syntax.empty() ? line.command : line.command + " " + std::string(syntax);
    auto fail = [&](const std::string& what) {
        return CScriptError{line.number, line.command + ": " + what + " (" + usage + ")"};
    };
    CScriptLine parsed;
    parsed.number = line.number;
    parsed.command = line.command;
    CCursor cursor(line.rest);
    const std::vector<CArg> args = ReadSyntax(syntax);
    std::vector<std::string_view> flags;  // views of `args`

    for (const CArg& arg : args) {
        if (arg.kind == ArgKind::Flag) {
            flags.push_back(arg.name);
            continue;
        }
        if (arg.kind == ArgKind::Rest) {
            parsed.text = cursor.Rest();
            if (!parsed.text && !arg.optional) return fail(arg.name + " is missing");
            continue;
        }
        if (cursor.AtEnd()) {
            if (arg.optional) continue;
            return fail((arg.kind == ArgKind::Choice ? "one of " : "") + arg.name + " is missing");
        }
        if (arg.kind == ArgKind::Words) {
            while (!cursor.AtEnd()) parsed.words.emplace_back(cursor.Word());
            continue;
        }
        const std::string_view word = cursor.Word();
        switch (arg.kind) {
            case ArgKind::Number: {
                int number = 0;
                const NumberRead read = ReadNumber(word, number);
                if (read == NumberRead::NoNumber)
                    return fail(arg.name + " must be a whole number from 0, not \"" + std::string(word) + "\"");
                // Anything an int holds goes on: the command says where a row or a column is past its sheet.
                if (read == NumberRead::TooLarge)
                    return fail(arg.name + " must be at most " + std::to_string(INT_MAX) + ", not \"" +
                                std::string(word) + "\"");
                parsed.numbers.push_back(number);
                break;
            }
            case ArgKind::Choice:
                if (!IsChoice(arg.name, word)) return fail("\"" + std::string(word) + "\" is none of " + arg.name);
                parsed.words.emplace_back(word);
                break;
            default: parsed.words.emplace_back(word); break;
        }
    }
    while (!cursor.AtEnd()) {
        const std::string word(cursor.Word());
        if (std::find(flags.begin(), flags.end(), word) == flags.end()) return fail("unexpected \"" + word + "\"");
        if (parsed.HasFlag(word)) return fail("\"" + word + "\" is given twice");
        parsed.flags.push_back(word);
    }
    return parsed;
}

}  // namespace pulsebook::cli
