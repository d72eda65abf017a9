#pragma once
// What the lexer, parser and checker report: one line per fault, naming the
// file, the line and the column (both from 1) where it was found.
#include <cstdint>
#include <string>
#include <vector>

namespace pulsebook::kdx {

struct CDiagnostic {
    std::string file;
    uint32_t line = 0;
    uint32_t column = 0;
    std::string message;  // what was expected, what was found

    // "FILE:LINE:COL: message"
    std::string Text() const;
};

using CDiagnostics = std::vector<CDiagnostic>;

// Every diagnostic's Text(), one a line, each ended by '\n'.
std::string FormatDiagnostics(const CDiagnostics& diagnostics);

}  // namespace pulsebook::kdx
