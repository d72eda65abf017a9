// pulsebook check: loads a workbook as the component does and prints what
// would otherwise pass without a word, one finding per line or as one JSON
// object. The findings are the component's (component/workbook_check.h);
// a workbook that does not load is one finding, with what its user was told.
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "component/workbook_check.h"
#include "files/workbook_file.h"

namespace pulsebook::cli {

namespace {

std::vector<CFinding> Check(CSession& session, const std::string& workbook) {
    CModule& module = session.Component().Module();
    const size_t boxes = session.Ui().Boxes().size();
    if (!LoadWorkbook(module, workbook)) {
        const auto& shown = session.Ui().Boxes();
        return {NotLoadedFinding(shown.size() > boxes ? shown.back().text : std::string())};
    }
    return WorkbookFindings(module);
}

void PrintJson(const std::string& workbook, const std::vector<CFinding>& findings, std::ostream& out) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CFinding& f : findings) {
        nlohmann::ordered_json entry = {{"section", f.section}};
        if (f.place == FindingPlace::Column)
            entry["column"] = f.column;
        else if (f.place != FindingPlace::Section)
            entry[FindingPlaceName(f.place)] = f.number;
        entry["kind"] = f.kind;
        entry["message"] = f.message;
        list.push_back(entry);
    }
    const nlohmann::ordered_json report = {{"workbook", workbook}, {"findings", list}};
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

// SECTION [PLACE N]: finding
void PrintText(const std::vector<CFinding>& findings, std::ostream& out) {
    for (const CFinding& f : findings) {
        const std::string where = f.Where();
        out << f.section << (where.empty() ? "" : " " + where) << ": " << f.message << "\n";
    }
}

class CCheckCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "check",
            "Load a workbook and report, one finding per line, what would pass silently (status 1 with findings)");
        cmd->add_option("workbook", workbook_, "Workbook file (.sbs)")->required();
        cmd->add_option("--format", format_, "text: SECTION [row N]: finding; json: one object")
            ->type_name("text|json")
            ->check(OneOf({"text", "json"}))
            ->capture_default_str();
        return cmd;
    }

    // 0 when nothing was found, 1 with findings (a workbook that does not load is one).
    int Run(CCommandContext& context) override {
        const std::vector<CFinding> findings = Check(context.Session(), workbook_);
        if (format_ == "json")
            PrintJson(workbook_, findings, context.Out());
        else
            PrintText(findings, context.Out());
        return findings.empty() ? kExitOk : kExitFailed;
    }

private:
    std::string workbook_;
    std::string format_ = "text";
};

}  // namespace

std::unique_ptr<CCommand> CheckCommand() { return std::make_unique<CCheckCommand>(); }

}  // namespace pulsebook::cli
