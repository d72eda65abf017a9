/*
 * Renders faults as plain text; the list form joins the single form in the list's own order,
 * without sorting.
 */
#include "kdx/diagnostics.h"

namespace pulsebook::kdx {

std::string CDiagnostic::Text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::string FormatDiagnostics(const CDiagnostics& diagnostics) {
    std::string text;
    for (const CDiagnostic& d : diagnostics) text += d.Text() + "\n";
    return text;
}

}  // namespace pulsebook::kdx
