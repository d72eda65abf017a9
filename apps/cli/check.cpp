// pulsebook check: loads a workbook as the component does and prints what
// would otherwise pass without a word, one finding per line or as one JSON
// object. The findings are the component's (component/workbook_check.h);
// a workbook that does not load is one finding, with what its user was told.
// A KDX file, attached to the workbook or named alone, is parsed and checked
// against the device as the simulator would compile it: every error with its
// line and column. With a firmware, the program's symbols are the ELF's, as
// they are when `run --firmware` loads the workbook.
#include <optional>
#include <ostream>

#include <nlohmann/json.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/input.h"
#include "apps/cli/notes.h"
#include "component/workbook_check.h"
#include "files/legacy_import.h"
#include "files/workbook_file.h"
#include "host/sim/device_facts.h"
#include "host/sim/firmware_symbols.h"
#include "kdx/compile.h"
#include "platform/file_io.h"

namespace pulsebook::cli {

namespace {

// The errors of a KDX file compiled for the device; one naming the file when it cannot be read.
kdx::CDiagnostics KdxErrors(CSession& session, const std::string& path) {
    const auto text = ReadWholeFile(path);
    if (!text)
        return {
            {.file = path, .line = 0, .column = 0, .message = "cannot read the file: " + ReasonOf(text.error(), path)}};
    return kdx::CompileKdx(*text, path, DeviceFactsOf(session.Host().Device())).diagnostics;
}

// Nothing when the workbook did not load; its finding in `notLoaded`.
std::optional<std::vector<CFinding>> Check(CSession& session, const std::string& workbook,
                                           std::optional<CFinding>& notLoaded) {
    CModule& module = session.Component().Module();
    const size_t boxes = session.Ui().Boxes().size();
    if (!LoadInput(session, workbook)) {
        const auto& shown = session.Ui().Boxes();
        notLoaded = NotLoadedFinding(shown.size() > boxes ? shown.back().text : std::string());
        return std::nullopt;
    }
    std::vector<CFinding> findings = WorkbookFindings(module);
    if (const std::string& attached = module.workbook.attachedKdxPath; !attached.empty())
        for (const kdx::CDiagnostic& d : KdxErrors(session, attached))
            findings.push_back({.section = "ADVANCEDKDX", .kind = finding_kind::kKdxError, .message = d.Text()});
    return findings;
}

void PrintKdxJson(const std::string& file, const kdx::CDiagnostics& errors, std::ostream& out) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const kdx::CDiagnostic& d : errors)
        list.push_back({{"line", d.line}, {"column", d.column}, {"message", d.message}});
    const nlohmann::ordered_json report = {{"kdx", file}, {"errors", list}};
    out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void PrintJson(const std::string& workbook, const std::vector<CFinding>& findings, std::ostream& out) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const CFinding& f : findings) {
        nlohmann::ordered_json entry = {{"section", f.section}};
        if (f.place == FindingPlace::Column)
            entry["column"] = f.column;
        else if (f.place != FindingPlace::Section)
            entry[FindingPlaceName(f.place)] = f.number;
        if (f.place != FindingPlace::Column && !f.column.empty()) entry["column"] = f.column;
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

// Status 1 with findings, told on standard error as well, so that a status
// other than 0 never comes without a word there.
int Counted(size_t count, const char* what, std::ostream& err) {
    if (count == 0) return kExitOk;
    err << "pulsebook check: " << count << " " << what << (count == 1 ? "" : "s") << "\n";
    return kExitFailed;
}

class CCheckCommand : public CCommand {
public:
    CLI::App* Add(CLI::App& app) override {
        CLI::App* cmd = app.add_subcommand(
            "check",
            "Load a workbook and report, one finding per line, what would pass silently, or a KDX file's errors "
            "(status 1 with findings, 2 when it cannot be loaded)");
        cmd->add_option("workbook", workbook_,
                        "Workbook file (.sbs), or a KDX file (.kdx) to check alone; - reads a workbook from standard "
                        "input")
            ->required();
        cmd->add_option("--format", format_, "text: SECTION [row N]: finding; json: one object")
            ->type_name("text|json")
            ->check(OneOf({"text", "json"}))
            ->capture_default_str();
        cmd->add_option("--firmware", firmware_,
                        "Take the program's symbols from this AVR firmware (ELF), as run --firmware does")
            ->type_name("FILE")
            ->check(ExistingFileArgument());
        return cmd;
    }

    // 0 when nothing was found, 1 with findings, 2 when the workbook or KDX
    // file could not be read (its finding is printed all the same).
    int Run(CCommandContext& context) override {
        if (IsKdxFileName(workbook_)) {
            const kdx::CDiagnostics errors = KdxErrors(context.Session(), workbook_);
            if (format_ == "json")
                PrintKdxJson(workbook_, errors, context.Out());
            else
                for (const kdx::CDiagnostic& d : errors) context.Out() << OneLine(d.Text()) << "\n";
            if (!errors.empty() && errors.front().line == 0) {  // not read
                context.Err() << "pulsebook: " << OneLine(errors.front().Text()) << "\n";
                return kExitUsage;
            }
            return Counted(errors.size(), "error", context.Err());
        }
        // What a save killed half-way left beside the workbook goes, as the next save would remove it.
        if (workbook_ != kStandardInput)
            if (const auto removed = RemoveLeftoverTemporaries(workbook_); removed && !context.Options().quiet)
                for (const std::string& name : *removed)
                    context.Err() << "pulsebook: removed " << name << ", left by a save that did not finish\n";
        // The pages know the firmware's symbols before the workbook that names them loads.
        if (!firmware_.empty())
            if (const std::string error = LoadFirmwareSymbols(context.Session().Host(), firmware_); !error.empty()) {
                context.Err() << "pulsebook: " << OneLine(error) << "\n";
                return kExitUsage;
            }
        std::optional<CFinding> notLoaded;
        const auto checked = Check(context.Session(), workbook_, notLoaded);
        const std::vector<CFinding> findings = checked ? *checked : std::vector<CFinding>{*notLoaded};
        if (format_ == "json")
            PrintJson(workbook_, findings, context.Out());
        else
            PrintText(findings, context.Out());
        if (!checked) return kExitUsage;
        return Counted(findings.size(), "finding", context.Err());
    }

private:
    std::string workbook_;
    std::string format_ = "text";
    std::string firmware_;
};

}  // namespace

std::unique_ptr<CCommand> CheckCommand() { return std::make_unique<CCheckCommand>(); }

void PrintLeftOutRows(const CModule& module, std::initializer_list<PageId> pages, bool quiet, std::ostream& err) {
    if (quiet) return;
    for (const CFinding& f : LeftOutRows(module, pages)) {
        const std::string where = f.Where();
        err << "note: " << f.section << (where.empty() ? "" : " " + where) << ": " << OneLine(f.message) << "\n";
    }
}

}  // namespace pulsebook::cli
