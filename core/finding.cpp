// The finding records and the one rule across pages: no two processes of one name.
#include "core/finding.h"

#include <map>

#include "core/labels.h"

namespace pulsebook {

const char* FindingPlaceName(FindingPlace place) {
    switch (place) {
        case FindingPlace::Section: return "";
        case FindingPlace::Line: return "line";
        case FindingPlace::Column: return "column";
        case FindingPlace::Row: return "row";
        case FindingPlace::Trigger: return "trigger";
        case FindingPlace::Condition: return "condition";
    }
    return "";
}

std::string CFinding::Where() const {
    if (place == FindingPlace::Section) return {};
    if (place == FindingPlace::Column) return "column " + column;
    std::string where = std::string(FindingPlaceName(place)) + " " + std::to_string(number);
    if (!column.empty()) where += " column " + column;
    return where;
}

std::string RewriteNotice(const std::string& where, const CCellVerdict& verdict) {
    const std::string written = verdict.written.empty() ? "nothing" : verdict.written;
    return where + ": " + verdict.reason + "; " + written + " was written";
}

std::optional<CFinding> CellRuleFinding(CFinding at, const CCellVerdict& verdict) {
    if (!verdict.Tells()) return std::nullopt;
    at.kind = finding_kind::kCellRule;
    at.message = verdict.reason + (verdict.asStored.empty() ? "" : "; " + verdict.asStored);
    return at;
}

std::vector<CFinding> SharedProcessNames(const std::vector<CProcessName>& names) {
    std::vector<CFinding> findings;
    std::map<std::string, std::string> first;  // name -> what its first holder is
    for (const CProcessName& p : names) {
        if (p.name.empty()) continue;
        const std::string holder = p.section + " " + FindingPlaceName(p.place) + " " + std::to_string(p.number);
        const std::string as =
            p.madeUp ? "the name the testbench gives the unnamed clock of " + holder : "the label of " + holder;
        const auto [held, fresh] = first.emplace(p.name, as);
        if (fresh) continue;
        findings.push_back(
            {.section = p.section,
             .place = p.place,
             .number = p.number,
             .kind = finding_kind::kLabelCollision,
             .message = (p.madeUp ? "the testbench names this unnamed clock " + p.name + ", which is also "
                                  : "the label " + p.name + " is also ") +
                        held->second + ": two processes of one name"});
    }
    return findings;
}

std::vector<CFinding> SharedDrivenSignals(const std::vector<CDrivenSignal>& drivers) {
    std::vector<CFinding> findings;
    std::map<std::string, std::string> first;  // signal -> its first driver
    for (const CDrivenSignal& d : drivers) {
        if (d.signal.empty()) continue;
        const CFinding at{.section = d.section, .place = d.place, .number = d.number, .column = d.column};
        const auto [held, fresh] = first.emplace(d.signal, d.section + " " + at.Where());
        if (fresh) continue;
        findings.push_back({.section = d.section,
                            .place = d.place,
                            .number = d.number,
                            .column = d.column,
                            .kind = finding_kind::kTwoDrivers,
                            .message = d.signal + " is also driven by " + held->second +
                                       ": two processes drive one signal, and in a cycle where both write it the "
                                       "later write holds"});
    }
    return findings;
}

std::optional<CFinding> NarrowPortFinding(const CSignalCatalog& catalog, const std::string& section,
                                          std::string_view name) {
    const auto narrow = NarrowPortField(catalog, name);
    if (!narrow) return std::nullopt;
    const std::string bits = std::to_string(narrow->registerWidth - narrow->fieldWidth);
    return CFinding{.section = section,
                    .place = FindingPlace::Column,
                    .column = std::string(name),
                    .kind = finding_kind::kNarrowPortField,
                    .message = "the testbench writes the values of " + std::string(name) + " (" +
                               std::to_string(narrow->registerWidth) + " bits) into its field " + narrow->field +
                               ", which has " + std::to_string(narrow->fieldWidth) + ": they lose their upper " + bits +
                               " bits"};
}

}  // namespace pulsebook
