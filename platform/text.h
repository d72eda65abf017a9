#pragma once
// Text crosses the host boundary as UTF-16; inside the component it is UTF-8.
#include <string>
#include <string_view>

namespace pulsebook {

std::u16string Widen(std::string_view utf8);
std::string Narrow(std::u16string_view utf16);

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
