#pragma once
// Text crosses the host boundary as UTF-16; inside the component it is UTF-8.
#include <functional>
#include <string>
#include <string_view>

namespace pulsebook {

std::u16string Widen(std::string_view utf8);
std::string Narrow(std::u16string_view utf16);

// The same conversions into memory the caller provides: the length first,
// then the units, exactly that many, written from `to` on; the end is returned.
size_t WidenedLength(std::string_view utf8);
char16_t* WidenTo(std::string_view utf8, char16_t* to);
size_t NarrowedLength(std::u16string_view utf16);
char* NarrowTo(std::u16string_view utf16, char* to);

// Narrows a long text a piece at a time, the pieces converted side by side
// into buffers that serve every round, and hands each piece's UTF-8 to `sink`
// in order: together they are Narrow(utf16), never held whole.
void NarrowInPieces(std::u16string_view utf16, const std::function<void(std::string_view)>& sink);

// The first place at or after `at` where a text can be cut so that its two
// sides, each converted alone, give what the whole text gives: the next ASCII
// unit, or the end. A malformed sequence before an ASCII unit ends there as
// it would in the whole text.
size_t ConversionCut(std::string_view utf8, size_t at);
size_t ConversionCut(std::u16string_view utf16, size_t at);

// The code points of a UTF-8 text, checked as Widen checks it: each bad byte,
// overlong form, surrogate or value past U+10FFFF becomes one U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
// Appends the UTF-8 bytes of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// ASCII-only case mapping: the generated KDX text lower-cases device names
// letter by letter and leaves every other byte alone.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);

}  // namespace pulsebook
