#pragma once
// Text crosses the host boundary as UTF-16; inside the component it is UTF-8.
#include <string>
#include <string_view>

namespace pulsebook {

std::u16string Widen(std::string_view utf8);
std::string Narrow(std::u16string_view utf16);

// ASCII-only case mapping: the generated KDX text lower-cases device names
// letter by letter and leaves every other byte alone.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);

}  // namespace pulsebook
