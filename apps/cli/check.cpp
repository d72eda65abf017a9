// pulsebook check: loads a workbook as the component does and reports what
// would otherwise pass without a word: signals the device does not have, rows
// the testbench leaves out and why, loops in which simulated time never
// advances, sections this build does not read, data and packet files that
// cannot be opened, and labels two processes would share.
//
// Every fact comes from the loaded pages through their public questions (the
// snapshots their generators read, their row checks) and from the workbook
// file's format table; nothing here re-reads a section. Findings are listed
// in the order of the file's sections, rows in sheet order.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "apps/cli/commands.h"
#include "apps/cli/conventions.h"
#include "apps/cli/discovery.h"
#include "core/labels.h"
#include "files/workbook_file.h"
#include "platform/file_io.h"
#include "sheet/sheet_texts.h"
#include "sheets/advanced/advanced_page.h"
#include "sheets/asynch/asynch_page.h"
#include "sheets/clock/clock_page.h"
#include "sheets/injection/injection_page.h"
#include "sheets/pinreg/pinreg_page.h"
#include "sheets/trace/trace_page.h"

namespace pulsebook::cli {

namespace {

struct CFinding {
    std::string section;  // the section keyword without "## ", or "workbook"
    std::string place;    // "row", "trigger", "condition", "column", "line"; empty: the whole section
    std::string at;       // the row number, the column's signal, the line number
    std::string kind;     // unknown-signal, not-ready, loop-without-time, unread-section, file-not-found, ...
    std::string message;
};

std::string SectionName(PageId id) { return std::string(SectionKeyword(id)).substr(3); }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A file a process will read: a relative name resolves in the project.
bool CanOpen(const CModule& module, std::string_view name) {
    const std::string path = module.ResolveInProject(std::string(name));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.is_open();
}

// Labels of processes, gathered from every page, to tell which two share one.
class CLabels {
public:
    // `generated`: the name the testbench gives a clock without a label.
    void Add(const std::string& label, const std::string& section, const std::string& place, size_t row,
             bool generated = false) {
        if (label.empty()) return;
        const std::string holder = section + " " + place + " " + std::to_string(row);
        const std::string as = generated ? "the name the testbench gives the unnamed clock of " + holder
                                         : "the label of " + holder;
        const auto [first, fresh] = first_.emplace(label, as);
        if (fresh) return;
        findings_.push_back({section, place, std::to_string(row), "label-collision",
                             (generated ? "the testbench names this unnamed clock " + label + ", which is also "
                                        : "the label " + label + " is also ") +
                                 first->second + ": two processes of one name"});
    }
    std::vector<CFinding> Take() { return std::move(findings_); }

private:
    std::map<std::string, std::string> first_;  // label -> what its first holder is
    std::vector<CFinding> findings_;
};

// File order: the workbook, its unread sections by line, then the pages'
// sections; in a section, the section itself, its columns, then its rows.
void SortFindings(std::vector<CFinding>& findings) {
    auto key = [](const CFinding& f) {
        int section = 99;
        if (f.section == "workbook") section = 0;
        if (f.place == "line") section = 1;
        for (size_t i = 0; i < std::size(kFileOrder); ++i)
            if (f.place != "line" && f.section == SectionName(kFileOrder[i])) section = 2 + static_cast<int>(i);
        const char* places[] = {"", "line", "column", "row", "trigger", "condition"};
        int place = 9;
        for (int i = 0; i < 6; ++i)
            if (f.place == places[i]) place = i;
        const unsigned long number = f.place.empty() || f.place == "column" ? 0 : std::stoul(f.at);
        return std::tuple(section, place, number);
    };
    std::stable_sort(findings.begin(), findings.end(),
                     [&](const CFinding& a, const CFinding& b) { return key(a) < key(b); });
}

class CChecker {
public:
    CChecker(CModule& module, std::vector<CFinding>& findings) : module_(module), findings_(findings) {}

    void Sections(const std::string& text) {
        const std::string& version = module_.workbook.formatVersion;
        const bool newer = CompareVersion(version, kWorkbookFormat) > 0;
        for (const CUnreadSection& u : UnreadSections(text, version)) {
            std::string why;
            if (u.readPast)
                why = "the configuration section of an older workbook, read past: nothing of it is used";
            else if (newer)
                why = "not read: the workbook's format " + version + " is newer than this build's " + kWorkbookFormat;
            else
                why = "not read: workbooks of format " + version + " do not have this section";
            Add(u.keyword.substr(3), "line", std::to_string(u.line), "unread-section", why);
        }
    }

    void PinReg(CPinRegActionsPage& page) {
        const std::string section = SectionName(PageId::PinReg);
        for (const CPinRegSignal& s : page.SignalFacts()) {
            if (!s.type)
                Add(section, "column", std::string(s.name), "unknown-signal",
                    "the device has no signal " + std::string(s.name) + ": the testbench gets none of its values");
            NarrowPort(section, s.name);
        }
        const CPinRegTable table = page.Table();
        for (size_t r = 0; r < table.Rows(); ++r) {
            if (!TrimBlanks(table.Time(r)).empty()) continue;
            bool values = false;
            for (size_t c = 0; c < table.signals.size(); ++c) values = values || !TrimBlanks(table.Value(r, c)).empty();
            if (values) Add(section, "row", r + 1, "not-ready", "not ready: no time; the testbench leaves the row out");
        }
        if (PinRegLoopTime(table) == 0u)
            Add(section, "", "", "loop-without-time",
                "the repeat delay is 0 and no row after the restart time is later: the loop runs for ever at one "
                "moment of simulated time");
    }

    void Advanced(CAdvPinRegPage& page) {
        const std::string section = SectionName(PageId::Advanced);
        const CAdvancedSnapshot s = page.Snapshot(true);
        for (size_t c = 0; c < s.signalNames.size(); ++c) {
            if (!s.signalFacts[c].type)
                Add(section, "column", std::string(s.signalNames[c]), "unknown-signal",
                    "the device has no signal " + std::string(s.signalNames[c]) +
                        ": its values are written into the testbench as they stand");
            NarrowPort(section, s.signalNames[c]);
        }

        std::map<std::string_view, size_t> conditionRow;  // the first row of a name counts
        for (size_t i = 0; i < s.conditions.size(); ++i) {
            const CAdvancedCondition& c = s.conditions[i];
            const auto [first, fresh] = conditionRow.emplace(c.name, i);
            if (!fresh && !c.name.empty())
                Add(section, "condition", i + 1, "label-collision",
                    "the condition name " + std::string(c.name) + " is also the name of condition " +
                        std::to_string(first->second + 1) + ", which triggers wait for: this row is never used");
            const bool tests = !c.type.empty() && c.type != advanced::kAny && !c.signal.empty();
            if (tests && c.signal != advanced::kProgramCounter && !c.signalFacts.type)
                Add(section, "condition", i + 1, "unknown-signal",
                    "the device has no signal " + std::string(c.signal) + " to test");
        }
        CLabelCounts names;
        for (size_t t = 0; t < s.triggers.size(); ++t) {
            const CAdvancedTrigger& trigger = s.triggers[t];
            if (trigger.condition.empty()) {
                bool values = false;
                for (size_t c = 0; c < s.signalNames.size(); ++c) values = values || !s.Value(t, c).empty();
                if (values)
                    Add(section, "trigger", t + 1, "not-ready",
                        "not ready: no condition; the testbench leaves the trigger out");
                continue;
            }
            if (!trigger.enabled) continue;
            labels_.Add(names.Next(trigger.condition), section, "trigger", t + 1);
            if (!conditionRow.count(trigger.condition))
                Add(section, "trigger", t + 1, "unknown-condition",
                    "no condition row is named " + std::string(trigger.condition) +
                        ": the process acts at once, waiting for nothing");
        }
        for (size_t t : TriggersLoopingWithoutWait(s))
            Add(section, "trigger", t + 1, "loop-without-time",
                "a Cont trigger that waits for nothing (no test, no wait, a re-arm delay of 0): it runs for ever at "
                "one moment of simulated time");
    }

    void Clock(CClockPage& page) {
        const std::string section = SectionName(PageId::Clock);
        const CClockSnapshot s = page.Snapshot();
        unsigned long long unnamed = module_.unnamedClocks;
        for (size_t r = 0; r < s.rows.size(); ++r) {
            const CClockRow& row = s.rows[r];
            if (!IsCompleteClock(row)) {
                if (row.pin.empty()) continue;  // an empty row between clocks
                std::string missing;
                const std::pair<std::string_view, const char*> cells[] = {{row.initial, "Initial"},
                                                                          {row.lowCycles, "Low Cycles"},
                                                                          {row.highCycles, "High Cycles"},
                                                                          {row.begin, "Begin"},
                                                                          {row.end, "End"}};
                for (const auto& [text, title] : cells)
                    if (text.empty()) missing += (missing.empty() ? "" : ", ") + std::string(title);
                Add(section, "row", r + 1, "not-ready",
                    "not ready: no " + missing + "; the testbench leaves the clock out");
                continue;
            }
            const std::string label = CleanCellText(row.label);
            if (label.empty())
                labels_.Add("clk_" + std::to_string(++unnamed), section, "row", r + 1, true);
            else
                labels_.Add(label, section, "row", r + 1);
            if (ClockLoopsWithoutTime(row))
                Add(section, "row", r + 1, "loop-without-time",
                    "Low Cycles and High Cycles are both 0: the clock toggles for ever at one moment of simulated "
                    "time");
        }
    }

    template <class TRow>
    void RegisterRows(PageId id, const std::vector<TRow>& rows, bool reads) {
        const std::string section = SectionName(id);
        for (size_t r = 0; r < rows.size(); ++r) {
            const TRow& row = rows[r];
            if (row.file == kBrowseForFilename) {
                Add(section, "row", r + 1, "not-ready",
                    "not ready: no file is chosen; the testbench leaves the row out");
                continue;
            }
            labels_.Add(CleanCellText(row.label), section, "row", r + 1);
            if (reads && !CanOpen(module_, row.file))
                Add(section, "row", r + 1, "file-not-found",
                    std::string(IsMessage(row) ? "the packet file " : "the data file ") + Quoted(row.file) +
                        " cannot be opened");
        }
    }

    void Asynch(CAsynchPage& page) {
        const std::string section = SectionName(PageId::Asynch);
        const CGrid& grid = page.Sheet().Grid();
        for (int r = 1, filled = page.FilledRowCount(); r <= filled; ++r) {
            const int row = CAsynchPage::GridRowOfDataRow(r);
            const std::string& action = grid.Text(row, CAsynchPage::kColAction);
            const CAsynchPage::CValidation fault = page.RowFault(row);
            if (!fault.valid)
                Add(section, "row", r, "not-ready",
                    std::string("not ready: ") + (fault.message ? fault.message : "No action is chosen.") +
                        " The row cannot be fired.");
            else if (page.RowKind(row) == kAsynchNotReady && action == asynch::kFileMessage)
                Add(section, "row", r, "file-not-found",
                    "the packet file " + Quoted(grid.Text(row, CAsynchPage::kColComment)) +
                        " cannot be opened: the row cannot be fired");
            else if (page.RowKind(row) == kAsynchNotReady)
                Add(section, "row", r, "not-ready",
                    "not ready: " + Quoted(action) + " is no action the row can fire");
        }
    }

    void Labels() {
        for (CFinding& f : labels_.Take()) findings_.push_back(std::move(f));
    }

private:
    static bool IsMessage(const CInjectionRow& row) { return row.trigger == "Message"; }
    static bool IsMessage(const CTraceRow&) { return false; }

    // A column of a whole port register is written through the port's field.
    void NarrowPort(const std::string& section, std::string_view name) {
        const auto narrow = NarrowPortField(module_, name);
        if (!narrow) return;
        const std::string bits = std::to_string(narrow->registerWidth - narrow->fieldWidth);
        Add(section, "column", std::string(name), "narrow-port-field",
            "the testbench writes the values of " + std::string(name) + " (" + std::to_string(narrow->registerWidth) +
                " bits) into its field " + narrow->field + ", which has " + std::to_string(narrow->fieldWidth) +
                ": they lose their upper " + bits + " bits");
    }

    void Add(std::string section, std::string place, size_t row, std::string kind, std::string message) {
        Add(std::move(section), std::move(place), std::to_string(row), std::move(kind), std::move(message));
    }
    void Add(std::string section, std::string place, std::string at, std::string kind, std::string message) {
        findings_.push_back({std::move(section), std::move(place), std::move(at), std::move(kind), std::move(message)});
    }

    CModule& module_;
    std::vector<CFinding>& findings_;
    CLabels labels_;
};

template <class T>
T* PageAs(CModule& module, PageId id) {
    return dynamic_cast<T*>(module.Page(id));
}

std::vector<CFinding> Check(CSession& session, const std::string& workbook) {
    CModule& module = session.Component().Module();
    std::vector<CFinding> findings;
    const size_t boxes = session.Ui().Boxes().size();
    if (!LoadWorkbook(module, workbook)) {
        std::string why = "cannot be loaded";
        const auto& shown = session.Ui().Boxes();
        if (shown.size() > boxes) why += ": " + shown.back().text;
        findings.push_back({"workbook", "", "", "not-loaded", why});
        return findings;
    }
    CChecker check(module, findings);
    if (const auto text = ReadWholeFile(module.workbook.path)) check.Sections(*text);
    if (auto* page = PageAs<CPinRegActionsPage>(module, PageId::PinReg)) check.PinReg(*page);
    if (auto* page = PageAs<CAdvPinRegPage>(module, PageId::Advanced)) check.Advanced(*page);
    if (auto* page = PageAs<CClockPage>(module, PageId::Clock)) check.Clock(*page);
    if (auto* page = PageAs<CRegInjectionPage>(module, PageId::Injection))
        check.RegisterRows(PageId::Injection, page->Snapshot(false).rows, true);
    if (auto* page = PageAs<CRegTracePage>(module, PageId::Trace))
        check.RegisterRows(PageId::Trace, page->Snapshot(false).rows, false);
    if (auto* page = PageAs<CAsynchPage>(module, PageId::Asynch)) check.Asynch(*page);
    check.Labels();
    SortFindings(findings);
    return findings;
}

}  // namespace

CLI::App* AddCheckCommand(CLI::App& app, CCheckArgs& args) {
    CLI::App* cmd = app.add_subcommand(
        "check", "Load a workbook and report, one finding per line, what would pass silently (status 1 with findings)");
    cmd->add_option("workbook", args.workbook, "Workbook file (.sbs)")->required();
    cmd->add_option("--format", args.format, "text: SECTION [row N]: finding; json: one object")
        ->type_name("text|json")
        ->check(OneOf({"text", "json"}))
        ->capture_default_str();
    return cmd;
}

int RunCheck(CSession& session, const CCheckArgs& args, std::ostream& out) {
    const std::vector<CFinding> findings = Check(session, args.workbook);
    if (args.format == "json") {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const CFinding& f : findings) {
            nlohmann::ordered_json entry = {{"section", f.section}};
            if (f.place == "column")
                entry["column"] = f.at;
            else if (!f.place.empty())
                entry[f.place] = std::stoul(f.at);
            entry["kind"] = f.kind;
            entry["message"] = f.message;
            list.push_back(entry);
        }
        const nlohmann::ordered_json report = {{"workbook", args.workbook}, {"findings", list}};
        out << report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        for (const CFinding& f : findings)
            out << f.section << (f.place.empty() ? "" : " " + f.place + " " + f.at) << ": " << f.message << "\n";
    }
    return findings.empty() ? kExitOk : kExitFailed;
}

}  // namespace pulsebook::cli
