#pragma once
// Findings and process names as one line each, so that a test compares whole
// lists and a failure shows them readably:
//   "CLOCK row 2 not-ready: not ready: no End; ..."
//   "CLOCK row 1 clk_1 (made up)"
#include <string>
#include <vector>

#include "core/finding.h"

namespace pulsebook::test {

inline std::vector<std::string> Listed(const std::vector<CFinding>& findings) {
    std::vector<std::string> out;
    for (const CFinding& f : findings) {
        const std::string where = f.Where();
        out.push_back(f.section + (where.empty() ? "" : " " + where) + " " + f.kind + ": " + f.message);
    }
    return out;
}

inline std::vector<std::string> Listed(const std::vector<CProcessName>& names) {
    std::vector<std::string> out;
    for (const CProcessName& n : names)
        out.push_back(n.section + " " + FindingPlaceName(n.place) + " " + std::to_string(n.number) + " " + n.name +
                      (n.madeUp ? " (made up)" : ""));
    return out;
}

}  // namespace pulsebook::test
