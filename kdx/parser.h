#pragma once
// Text to syntax tree. The parser recovers at the end of a statement and of a
// process, so one run reports every fault it finds. Hostile input is bounded:
// a text of 4 GiB or more is refused, nesting deeper than kMaxNesting is an
// error, and every loop advances through the text.
#include <memory>
#include <string_view>

#include "kdx/ast.h"
#include "kdx/diagnostics.h"

namespace pulsebook::kdx {

inline constexpr int kMaxNesting = 200;  // statements and expressions inside one another

// Always returns a tree (possibly partial); `diagnostics` gets the faults.
std::unique_ptr<CProgram> ParseKdx(std::string_view text, std::string_view fileName, CDiagnostics& diagnostics);

}  // namespace pulsebook::kdx
