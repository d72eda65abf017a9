#include "kdx/compile.h"

#include <algorithm>

#include "kdx/checker.h"
#include "kdx/parser.h"

namespace pulsebook::kdx {

CCompileResult CompileKdx(std::string_view text, std::string_view fileName, const CDeviceFacts& facts) {
    CCompileResult result;
    std::unique_ptr<CProgram> program = ParseKdx(text, fileName, result.diagnostics);
    // A tree with parse faults is still checked: its names and types are
    // reported in the same run.
    CheckKdx(*program, facts, result.diagnostics);
    // In the order of the text, whichever pass found them.
    std::stable_sort(result.diagnostics.begin(), result.diagnostics.end(), [](const CDiagnostic& a, const CDiagnostic& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    if (result.diagnostics.empty()) result.program = std::move(program);
    return result;
}

}  // namespace pulsebook::kdx
