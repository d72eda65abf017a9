// Waveforms. The export turns the timing model into a dump: variables
// grouped by scope, the changes gathered from every signal and put in cycle
// order. The import reads a dump, maps its variables to the device's
// signals, walks the changes once in time order, keeping for each column
// the value it last put in the table and the value the current time brings,
// and writes a row whenever the time moves on and some column changed. The
// rows reach the page as a workbook section, through the page's own reader.
#include "component/vcd_waveforms.h"

#include <algorithm>
#include <map>

#include "core/notation.h"
#include "core/testbench.h"
#include "files/vcd_file.h"
#include "files/workbook_file.h"
#include "resources/version.h"
#include "sheets/pinreg/pinreg_section.h"
#include "sheets/timing/timing_model.h"

namespace pulsebook {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr CVcdTimescale kNominalTimescale{1, -6};

std::string Blankless(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
    return out;
}

// The timescale that is exactly one instruction cycle, when a dump can state it.
std::optional<CVcdTimescale> CycleTimescale(std::optional<uint64_t> cyclePs) {
    if (!cyclePs) return std::nullopt;
    for (int exponent = 0; exponent >= -15; exponent -= 3)
        for (unsigned magnitude : {1u, 10u, 100u}) {
            const CVcdTimescale scale{magnitude, exponent};
            if (static_cast<Wide>(scale.Femtoseconds()) == static_cast<Wide>(*cyclePs) * 1000) return scale;
        }
    return std::nullopt;
}

std::string PicosecondsText(uint64_t ps) {
    static const std::pair<uint64_t, const char*> units[] = {
        {1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}};
    for (auto [scale, name] : units) {
        if (ps < scale && scale != 1) continue;
        std::string text = std::to_string(ps / scale);
        if (const uint64_t rest = ps % scale; rest != 0) {
            std::string fraction = std::to_string(rest);
            fraction.insert(0, std::to_string(scale).size() - 1 - fraction.size(), '0');
            while (fraction.back() == '0') fraction.pop_back();
            text += "." + fraction;
        }
        return text + " " + name;
    }
    return std::to_string(ps) + " ps";
}

// ---------------------------------------------------------------- export

std::string DumpScope(const CModule& module) {
    return module.device.name.empty() ? "device" : Blankless(module.device.name);
}

// The variables in the order of the signals, so that an import makes the
// columns in the same order; fields of one register that follow each other
// share one opening of its scope.
void AddVariables(const CTimingModel& model, const std::string& scope, CVcdDump& dump) {
    for (size_t i = 0; i < model.signals.size(); ++i) {
        const CTimingSignal& s = model.signals[i];
        CVcdVariable v;
        v.type = s.vector ? "reg" : "wire";
        v.width = s.width;
        v.code = i;
        v.scopes = {scope};
        const size_t dot = s.name.find('.');
        if (dot != std::string::npos) v.scopes.push_back(Blankless(s.name.substr(0, dot)));
        v.reference = Blankless(dot == std::string::npos ? s.name : s.name.substr(dot + 1));
        dump.variables.push_back(std::move(v));
        dump.codes.push_back(VcdCode(i));
    }
}

void AddChanges(const CTimingModel& model, CVcdDump& dump) {
    struct CEntry {
        uint64_t cycle;
        size_t code;
        const std::string* bits;
    };
    std::vector<CEntry> entries;
    std::vector<std::string> unknown(model.signals.size());
    for (size_t i = 0; i < model.signals.size(); ++i) {
        const CTimingSignal& s = model.signals[i];
        if (s.changes.empty() || s.changes.front().cycle != 0) {
            unknown[i].assign(s.width, 'x');
            entries.push_back({0, i, &unknown[i]});
        }
        for (const CTimingChange& c : s.changes) entries.push_back({c.cycle, i, &c.bits});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const CEntry& a, const CEntry& b) {
        return a.cycle != b.cycle ? a.cycle < b.cycle : a.code < b.code;
    });
    dump.changes.reserve(entries.size());
    for (const CEntry& e : entries) dump.changes.push_back({e.cycle, e.code, *e.bits, 0});
}

// ---------------------------------------------------------------- import

// How the dump's times become the table's.
struct CTimeMapping {
    std::string unit = "cyc";
    Wide numerator = 1;    // table time = ceil(time * numerator / denominator)
    Wide denominator = 1;
    bool exact = false;    // the time must convert without a remainder
};

CTimeMapping MappingOf(const CVcdDump& dump, std::optional<uint64_t> cyclePs, CVcdImportReport& report) {
    CTimeMapping m;
    if (std::find(dump.comments.begin(), dump.comments.end(), kVcdCycleComment) != dump.comments.end()) return m;
    CVcdTimescale scale{1, -9};
    if (dump.timescale)
        scale = *dump.timescale;
    else
        report.notes.push_back("The dump gives no $timescale: one time step is taken as 1 ns.");
    const Wide fs = scale.Femtoseconds();
    if (cyclePs) {
        m.numerator = fs;
        m.denominator = static_cast<Wide>(*cyclePs) * 1000;
        report.notes.push_back("Times in steps of " + scale.Text() + " are counted in instruction cycles of " +
                               PicosecondsText(*cyclePs) + ", each change in the first cycle at or after it.");
        return m;
    }
    // The table's real-time unit nearest to the timescale, no finer than ns.
    m.exact = true;
    m.numerator = fs;
    if (scale.exponent >= -3) {
        m.unit = "ms";
        m.denominator = 1'000'000'000'000;
    } else if (scale.exponent == -6) {
        m.unit = "us";
        m.denominator = 1'000'000'000;
    } else {
        m.unit = "ns";
        m.denominator = 1'000'000;
    }
    return m;
}

bool IsOneBit(unsigned kind) { return kind == kSignalPin || kind == kSignalBit; }

// A column: the device signal, and how its values are written.
struct CColumn {
    std::string name;
    CSignalType type;
    unsigned width = 1;     // of the cell's value
    unsigned dumpWidth = 1;  // of the variable
};

// The cell text of a dump value; nothing for a value with x or z bits (or a
// real), which changes nothing.
std::optional<std::string> CellOf(const CColumn& column, const std::string& value) {
    if (value.empty() || value[0] == 'r') return std::nullopt;
    const std::string bits = VcdExtend(value, column.dumpWidth);
    if (bits.find_first_of("xz") != std::string::npos) return std::nullopt;
    if (IsOneBit(column.type.kind)) return std::string(1, bits.back());
    const std::string fitted = VcdExtend(bits, column.width);
    if (column.type.kind == kSignalBitString) return fitted;
    // A register: its hexadecimal digits, four bits each.
    const size_t digits = (fitted.size() + 3) / 4;
    const std::string padded = VcdExtend(fitted, digits * 4);
    std::string hex;
    for (size_t d = 0; d < digits; ++d) {
        int n = 0;
        for (size_t b = 0; b < 4; ++b) n = n * 2 + (padded[d * 4 + b] == '1' ? 1 : 0);
        hex += "0123456789ABCDEF"[n];
    }
    return hex;
}

std::string PathOf(const CVcdVariable& v) {
    std::string path;
    for (const std::string& s : v.scopes) path += s + ".";
    return path + v.reference;
}

// The device's name for a variable: "REG.FIELD" for FIELD in a scope REG,
// else the variable's own name.
std::optional<std::string> DeviceNameOf(const CModule& module, const CVcdVariable& v) {
    if (!v.scopes.empty()) {
        const std::string dotted = v.scopes.back() + "." + v.reference;
        if (LookupSignal(module, dotted)) return dotted;
    }
    if (LookupSignal(module, v.reference)) return v.reference;
    return std::nullopt;
}

bool IsRealType(const std::string& type) { return type == "real" || type == "realtime"; }

}  // namespace

bool ExportVcd(const CModule& module, const CVcdExportOptions& options, CTextWriter& out, std::string& error) {
    CTimingOptions timing;
    timing.cycles = options.cycles;
    timing.cyclePs = options.cyclePs;
    CTimingModel model = BuildTimingModel(module, timing);
    if (!model.error.empty()) {
        error = model.error;
        return false;
    }
    model.notes.insert(model.notes.begin(),
                       "Conditions that depend on the running program (program counter, pin levels) are not "
                       "simulated: clocks that begin or end on them are left out.");
    WriteWaveformsVcd(module, model, options.cyclePs,
                      "the Pin / Register Actions timetable and the clocks on " + DumpScope(module) +
                          ", as their processes drive them",
                      out);
    return true;
}

void WriteWaveformsVcd(const CModule& module, const CTimingModel& model, std::optional<uint64_t> cyclePs,
                       const std::string& what, CTextWriter& out) {
    const std::string scope = DumpScope(module);
    CVcdDump dump;
    dump.date = FormatHeaderTime(HeaderTime(module.ui), " ");
    dump.version = "Pulsebook " + ComponentVersionText();
    dump.comments.push_back(kVcdCycleComment);
    dump.comments.push_back("The first " + std::to_string(model.cycles) + " instruction cycles of " + what + ".");
    const auto cycleScale = CycleTimescale(cyclePs);
    dump.timescale = cycleScale.value_or(kNominalTimescale);
    if (!cyclePs)
        dump.comments.push_back("The device gives no instruction-cycle time: the timescale is nominal.");
    else if (!cycleScale)
        dump.comments.push_back("An instruction cycle is " + PicosecondsText(*cyclePs) +
                                ", which no timescale states: the timescale is nominal.");
    for (const std::string& note : model.notes) dump.comments.push_back(note);

    AddVariables(model, scope, dump);
    AddChanges(model, dump);
    dump.endTime = model.cycles;
    WriteVcd(dump, out);
}

void CRunWaveforms::Change(uint64_t cycle, const std::string& signal, unsigned width, bool vector,
                           const std::string& bits) {
    auto [it, added] = index_.emplace(signal, model_.signals.size());
    if (added) {
        CTimingSignal s;
        s.name = signal;
        s.width = width;
        s.vector = vector;
        model_.signals.push_back(std::move(s));
    }
    std::vector<CTimingChange>& changes = model_.signals[it->second].changes;
    if (!changes.empty() && changes.back().cycle == cycle) {
        changes.back().bits = bits;
        if (changes.size() >= 2 && changes[changes.size() - 2].bits == bits) changes.pop_back();
    } else if (changes.empty() || changes.back().bits != bits) {
        changes.push_back({cycle, bits});
    }
}

CTimingModel CRunWaveforms::Model(uint64_t cycles) const {
    CTimingModel model = model_;
    model.cycles = cycles;
    for (CTimingSignal& s : model.signals) {
        auto past = std::find_if(s.changes.begin(), s.changes.end(),
                                 [&](const CTimingChange& c) { return c.cycle >= cycles; });
        s.changes.erase(past, s.changes.end());
    }
    return model;
}

bool ImportVcd(CModule& module, std::string_view text, const CVcdImportOptions& options, CVcdImportReport& report) {
    report = {};
    IStimPage* page = module.Page(PageId::PinReg);
    if (!page) {
        report.error = "the workbook has no Pin / Register Actions page";
        return false;
    }
    CVcdDump dump;
    try {
        dump = ReadVcd(text);
    } catch (const CVcdError& e) {
        report.error = e.what();
        return false;
    }

    // ---- the variables that map to device signals
    std::map<std::string, size_t> mapped;  // device name -> first variable
    std::vector<std::optional<std::string>> nameOf(dump.variables.size());
    for (size_t i = 0; i < dump.variables.size(); ++i) {
        const CVcdVariable& v = dump.variables[i];
        const std::string where = PathOf(v) + " (line " + std::to_string(v.line) + ")";
        if (IsRealType(v.type)) {
            if (options.signals.empty()) report.skipped.push_back(where + ": a real variable");
            continue;
        }
        nameOf[i] = DeviceNameOf(module, v);
        if (!nameOf[i]) {
            if (options.signals.empty()) report.skipped.push_back(where + ": the device has no such signal");
            continue;
        }
        auto [it, added] = mapped.emplace(*nameOf[i], i);
        if (!added && dump.variables[it->second].code != v.code) {
            report.skipped.push_back(where + ": " + *nameOf[i] + " is the variable at line " +
                                     std::to_string(dump.variables[it->second].line) + " already");
            nameOf[i].reset();
        }
    }
    std::vector<std::string> names;
    if (options.signals.empty()) {
        for (size_t i = 0; i < dump.variables.size(); ++i)
            if (nameOf[i] && mapped.at(*nameOf[i]) == i) names.push_back(*nameOf[i]);
    } else {
        for (const std::string& chosen : options.signals) {
            if (std::find(names.begin(), names.end(), chosen) != names.end()) continue;
            if (mapped.count(chosen))
                names.push_back(chosen);
            else
                report.skipped.push_back(chosen + ": " + (LookupSignal(module, chosen)
                                                              ? "the dump has no variable for it"
                                                              : "the device has no such signal"));
        }
    }
    if (names.empty()) {
        report.error = "none of the dump's variables is a signal of the device to import";
        return false;
    }

    std::vector<CColumn> columns;
    std::vector<std::vector<size_t>> columnsOfCode(dump.codes.size());
    const unsigned registerWidth = module.device.dataWordWidth == 2 ? 16 : 8;
    for (const std::string& name : names) {
        const CVcdVariable& v = dump.variables[mapped.at(name)];
        CColumn c;
        c.name = name;
        c.type = *LookupSignal(module, name);
        c.dumpWidth = v.width;
        if (IsOneBit(c.type.kind))
            c.width = 1;
        else if (c.type.width != 0)
            c.width = c.type.width;
        else
            c.width = c.type.kind == kSignalBitString ? 1 : registerWidth;
        if (c.width != c.dumpWidth)
            report.notes.push_back(name + " is " + std::to_string(c.dumpWidth) + " bits wide in the dump and " +
                                   std::to_string(c.width) + " on the device: its values keep their lowest bits.");
        columnsOfCode[v.code].push_back(columns.size());
        columns.push_back(std::move(c));
    }

    // ---- the rows
    const CTimeMapping mapping = MappingOf(dump, options.cyclePs, report);
    std::vector<std::string> cells;  // rows after each other: the time, then one value per column
    std::vector<std::optional<std::string>> last(columns.size()), pending(columns.size());
    size_t unknownValues = 0;
    std::optional<uint64_t> rowTime;
    const auto flush = [&] {
        if (!rowTime) return;
        std::vector<std::string> row{std::to_string(*rowTime)};
        bool any = false;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (pending[c] && pending[c] != last[c]) {
                row.push_back(*pending[c]);
                last[c] = pending[c];
                any = true;
            } else {
                row.push_back("X");
            }
            pending[c].reset();
        }
        if (any) cells.insert(cells.end(), row.begin(), row.end());
    };
    for (const CVcdChange& change : dump.changes) {
        if (columnsOfCode[change.code].empty()) continue;
        const Wide scaled = static_cast<Wide>(change.time) * mapping.numerator;
        if (mapping.exact && scaled % mapping.denominator != 0) {
            report.error = "line " + std::to_string(change.line) + ": the change at time " +
                           std::to_string(change.time) + " is at no whole number of " + mapping.unit +
                           "; with the device's instruction-cycle time it would be counted in cycles";
            return false;
        }
        const Wide time = (scaled + mapping.denominator - 1) / mapping.denominator;
        if (time > UINT32_MAX) {
            report.error = "line " + std::to_string(change.line) + ": the change at time " +
                           std::to_string(change.time) + " comes after the table's last time, " +
                           std::to_string(UINT32_MAX) + " " + mapping.unit;
            return false;
        }
        if (rowTime != static_cast<uint64_t>(time)) {
            flush();
            rowTime = static_cast<uint64_t>(time);
        }
        for (size_t c : columnsOfCode[change.code]) {
            auto cell = CellOf(columns[c], change.value);
            if (cell)
                pending[c] = std::move(cell);
            else
                ++unknownValues;  // keeps a value read earlier at this time
        }
    }
    flush();
    if (cells.empty()) {
        report.error = "the dump changes none of the chosen signals to a value";
        return false;
    }
    if (unknownValues > 0)
        report.notes.push_back(std::to_string(unknownValues) +
                               " values with x or z bits change nothing: the signal keeps its value.");

    // ---- into the page
    CPinRegTable table;
    table.unit = mapping.unit;
    table.repeat = false;
    for (const CColumn& c : columns) table.signals.push_back(c.name);
    for (const std::string& cell : cells) table.AddCell(cell);
    CStringWriter section;
    WritePinRegSection(table, section);
    CLineReader reader(section.Take());
    if (!page->LoadSection(reader, CurrentLayout(PageId::PinReg))) {
        report.error = "the Pin / Register Actions page did not take the table";
        return false;
    }
    report.columns = names;
    report.unit = mapping.unit;
    report.rows = table.Rows();
    return true;
}

}  // namespace pulsebook
