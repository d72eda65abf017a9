#pragma once
// The words of the language: the keywords, the unit and mode words and the
// names of the built-in procedures and functions. A process label, a variable
// or anything else a user names may not be one of them. The bench host answers
// IsKDXReservedWord from this table as well, so the component refuses exactly
// the labels the parser would refuse.
#include <span>
#include <string_view>

namespace pulsebook::kdx {

// Exact match: the language is written in lower case and read as written.
bool IsReservedWord(std::string_view word);

// The whole table, sorted, for documentation and tests.
std::span<const std::string_view> ReservedWords();

}  // namespace pulsebook::kdx
