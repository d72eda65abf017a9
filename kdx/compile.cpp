#include "kdx/compile.h"

#include <algorithm>
#include <new>
#include <string>

#include "kdx/checker.h"
#include "kdx/parser.h"

namespace pulsebook::kdx {

namespace {

CCompileResult Compile(std::string_view text, std::string_view fileName, const CDeviceFacts& facts) {
    CCompileResult result;
    std::unique_ptr<CProgram> program = ParseKdx(text, fileName, result.diagnostics);
    // A tree with parse faults is still checked: its names and types are
    // reported in the same run.
    CheckKdx(*program, facts, result.diagnostics);
    // In the order of the text, whichever pass found them.
    std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(),
                     [](const CDiagnostic& a, const CDiagnostic& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    if (result.diagnostics.empty()) result.program = std::move(program);
    return result;
}

}  // namespace

CCompileResult CompileKdx(std::string_view text, std::string_view fileName, const CDeviceFacts& facts) {
    try {
        return Compile(text, fileName, facts);
    } catch (const std::bad_alloc&) {
        // A text too big for this process's memory is refused like any other fault.
        CCompileResult result;
        result.diagnostics.push_back(
            {std::string(fileName), 1, 1,
             "expected a text whose tree fits in memory, found " + std::to_string(text.size()) + " bytes that do not"});
        return result;
    }
}

}  // namespace pulsebook::kdx
