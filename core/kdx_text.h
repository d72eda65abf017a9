#pragma once
// The small text operations that the generators, the readers and the command
// line share: writing a text as a KDX string, replacing every occurrence of
// a piece, trimming, and putting a text on one line. Each is written once
// here, so that a quote is doubled, or a line end dropped, the same way in
// every testbench and every message.
#include <string>
#include <string_view>

namespace pulsebook {

// ---- KDX strings

// The text as it stands between the quotes of a KDX string: every double
// quote doubled. Nothing else is changed (a line end stays a line end).
std::string KdxStringContent(std::string_view text);
// The text as a KDX string: its content between double quotes.
std::string KdxStringLiteral(std::string_view text);

// ---- pieces and blanks

// Replaces every occurrence of `from` in `text` by `to`, from the left, never
// looking again at what was put in. An empty `from` replaces nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// What TrimBlanks takes for a blank unless told: space, tab and the line ends.
inline constexpr std::string_view kBlankCharacters = " \t\n\r\v\f";
// The text without the characters of `blanks` at either end.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = kBlankCharacters);

// ---- lines

// The text with its line feeds and carriage returns left out, as a label or a
// comment is written on the one line KDX gives it.
std::string WithoutLineEnds(std::string_view text);
// The text on one line for a transcript or a message: each line break (CR LF,
// LF or CR) written as the two characters "\n".
std::string OneLine(std::string_view text);

}  // namespace pulsebook
