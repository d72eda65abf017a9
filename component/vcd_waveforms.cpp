// Waveforms. The export turns the timing model into a dump: variables
// grouped by scope (or split into wires a bit), the changes of every signal
// merged in cycle order as the writer takes them, one time step the largest
// timescale that divides the cycle. The import reads a dump as a stream:
// when the declarations end it maps the variables to the device's signals
// (a map first, then by name, then by name in any case); then it walks the
// changes once in time order, keeping for each column the value it last put
// in the table and the value the current time brings, making a row
// whenever the time moves on and some column changed, and
// counting per column the changes that share a cycle and the pulses they
// lose. That first read writes nothing; a second one, once the import is
// sure to be taken, puts the rows straight into the page's sheet.
#include "component/vcd_waveforms.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <span>

#include "core/notation.h"
#include "core/testbench.h"
#include "files/vcd_file.h"
#include "files/workbook_file.h"
#include "host/signal_walk.h"
#include "platform/result.h"
#include "resources/version.h"
#include "sheet/undo_stack.h"
#include "sheets/pinreg/pinreg_page.h"
#include "sheets/sheet_page.h"
#include "sheets/timing/timing_model.h"

namespace pulsebook {

namespace {

// Products of dump times and femtoseconds outgrow 64 bits: 20,000 steps of 1 s are already 2 *
// 10^19 fs, above the 64-bit limit of about 1.8 * 10^19.
__extension__ typedef unsigned __int128 Wide;

// One microsecond per step, used when the cycle time is unknown or no timescale can state it.
constexpr CVcdTimescale kNominalTimescale{1, -6};

// White space separates the tokens of a dump, so a blank inside a name would split it. "MY PORT"
// becomes "MY_PORT".
std::string Blankless(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = '_';
    return out;
}

// The time step of a device's dump: the largest timescale that divides its
// instruction cycle, so that every cycle is a whole number of steps and a
// viewer, or a tool that drops our comments, shows the real time.
struct CCycleSteps {
    CVcdTimescale scale;
    uint64_t steps = 1;  // time steps per instruction cycle
};

std::optional<CCycleSteps> CycleSteps(std::optional<uint64_t> cyclePs) {
    if (!cyclePs || *cyclePs == 0) return std::nullopt;
    const Wide cycleFs = static_cast<Wide>(*cyclePs) * 1000;
    for (int exponent = 0; exponent >= -15; exponent -= 3)
        for (unsigned magnitude : {100u, 10u, 1u}) {
            const CVcdTimescale scale{magnitude, exponent};
            const Wide fs = scale.Femtoseconds();
            if (cycleFs % fs == 0 && cycleFs / fs <= UINT64_MAX)
                return CCycleSteps{scale, static_cast<uint64_t>(cycleFs / fs)};
        }
    return std::nullopt;
}

// The comment that gives the number of time steps in a cycle, for a reader
// whose device does not know the cycle time.
std::string StepsComment(uint64_t steps) {
    return "Pulsebook: one instruction cycle is " + std::to_string(steps) + " time steps";
}

std::optional<uint64_t> StepsOfComment(const std::vector<std::string>& comments) {
    const std::string prefix = "Pulsebook: one instruction cycle is ", suffix = " time steps";
    for (const std::string& c : comments) {
        if (!c.starts_with(prefix) || !c.ends_with(suffix) || c.size() <= prefix.size() + suffix.size()) continue;
        const std::string number = c.substr(prefix.size(), c.size() - prefix.size() - suffix.size());
        if (number.find_first_not_of("0123456789") != std::string::npos || number.size() > 18) continue;
        if (const uint64_t steps = std::stoull(number); steps > 0) return steps;
    }
    return std::nullopt;
}

std::string PicosecondsText(uint64_t ps) {
    static const std::pair<uint64_t, const char*> units[] = {
        {1'000'000'000'000, "s"}, {1'000'000'000, "ms"}, {1'000'000, "us"}, {1'000, "ns"}, {1, "ps"}};
    for (auto [scale, name] : units) {
        // Takes the largest unit that fits at least once. Zero fits none of them and ends at the
        // last one, as "0 ps".
        if (ps < scale && scale != 1) continue;
        std::string text = std::to_string(ps / scale);
        if (const uint64_t rest = ps % scale; rest != 0) {
            std::string fraction = std::to_string(rest);
            // The remainder needs its leading zeros to keep its place value. For 83,050 ps the
            // rest is 50, padded to "050" and trimmed to "05", which gives "83.05 ns". The
            // trimming stops because the rest is not zero.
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
        // The signal's index in the model serves as its code. AddChanges numbers its changes the
        // same way, so both must be given the same model.
        v.code = i;
        v.scopes = {scope};
        // Splits at the first dot: "REG.FIELD" becomes reference FIELD inside scope REG, below the
        // device's scope. DeviceNameOf joins the innermost scope and the reference again on
        // import. A name without a dot sits directly in the device's scope.
        const size_t dot = s.name.find('.');
        if (dot != std::string::npos) v.scopes.push_back(Blankless(s.name.substr(0, dot)));
        v.reference = Blankless(dot == std::string::npos ? s.name : s.name.substr(dot + 1));
        dump.variables.push_back(std::move(v));
        dump.codes.push_back(VcdCode(i));
    }
}

// Every vector as 1-bit wires, "PORTC.0" for its least significant bit on,
// for logic-analyser software that shows wires alone: the variables made
// and, for each code of the whole variables, its bits' codes (least
// significant first).
std::vector<std::vector<size_t>> SplitVectors(CVcdDump& dump) {
    std::vector<CVcdVariable> whole = std::move(dump.variables);
    dump.variables.clear();
    dump.codes.clear();
    std::vector<std::vector<size_t>> lanes(whole.size());
    for (const CVcdVariable& v : whole) {
        for (unsigned bit = 0; bit < v.width; ++bit) {
            lanes[v.code].push_back(dump.codes.size());
            CVcdVariable wire = v;
            if (v.width > 1) {
                wire.type = "wire";
                wire.width = 1;
                wire.range.clear();
                wire.reference = v.reference + "." + std::to_string(bit);
            }
            wire.code = dump.codes.size();
            dump.codes.push_back(VcdCode(wire.code));
            dump.variables.push_back(std::move(wire));
        }
    }
    return lanes;
}

size_t BitCount(const std::vector<std::vector<size_t>>& lanes) {
    size_t n = 0;
    for (const auto& l : lanes) n += l.size();
    return n;
}

// The model's changes into the writer, in cycle order and in one cycle in
// the order of the signals, merged as they are written (none is copied); a
// signal whose first change is after cycle 0 starts as x. Split into bits,
// a bit is written only where it changes.
void WriteChanges(const CTimingModel& model, uint64_t perCycle, const std::vector<std::vector<size_t>>* lanes,
                  CVcdWriter& writer) {
    const size_t n = model.signals.size();
    std::vector<size_t> next(n, 0);  // per signal: its next change
    std::vector<std::string> unknown(n);
    std::vector<char> lastBit(lanes ? BitCount(*lanes) : 0, 0);
    // (cycle, signal) of each signal's next change, the least first.
    using Entry = std::pair<uint64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (size_t i = 0; i < n; ++i) {
        const CTimingSignal& s = model.signals[i];
        if (s.changes.empty() || s.changes.front().cycle != 0) unknown[i].assign(s.width, 'x');
        if (!unknown[i].empty() || !s.changes.empty())
            queue.emplace(unknown[i].empty() ? s.changes.front().cycle : 0, i);
    }
    const auto write = [&](uint64_t cycle, size_t signal, const std::string& bits) {
        const uint64_t time = cycle * perCycle;
        if (!lanes) return writer.Change(time, signal, bits);
        const std::vector<size_t>& codes = (*lanes)[signal];
        const std::string value = VcdExtend(bits, codes.size());
        for (size_t b = 0; b < codes.size(); ++b) {
            const char bit = value[value.size() - 1 - b];
            if (lastBit[codes[b]] == bit) continue;
            lastBit[codes[b]] = bit;
            writer.Change(time, codes[b], std::string_view(&value[value.size() - 1 - b], 1));
        }
    };
    while (!queue.empty()) {
        const auto [cycle, i] = queue.top();
        queue.pop();
        const CTimingSignal& s = model.signals[i];
        if (!unknown[i].empty()) {
            write(0, i, unknown[i]);
            unknown[i].clear();
        } else {
            write(cycle, i, s.changes[next[i]].bits);
            ++next[i];
        }
        if (next[i] < s.changes.size()) queue.emplace(s.changes[next[i]].cycle, i);
    }
}

// ---------------------------------------------------------------- import

// How the dump's times become the table's.
struct CTimeMapping {
    std::string unit = "cyc";
    Wide numerator = 1;  // table time = ceil(time * numerator / denominator)
    Wide denominator = 1;
    bool exact = false;  // the time must convert without a remainder
};

CTimeMapping MappingOf(const CVcdDump& dump, std::optional<uint64_t> cyclePs, CVcdImportReport& report) {
    CTimeMapping m;
    if (std::find(dump.comments.begin(), dump.comments.end(), kVcdCycleComment) != dump.comments.end()) return m;
    // Our own dump on a device that does not know its cycle time: the
    // comment says how many steps make a cycle.
    if (const auto steps = StepsOfComment(dump.comments); steps && !cyclePs) {
        m.denominator = *steps;
        m.exact = true;
        return m;
    }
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
    unsigned width = 1;      // of the cell's value
    unsigned dumpWidth = 1;  // of the variable
};

// The cell text of a dump value; nothing for a value with x or z bits (or a
// real), which changes nothing.
std::optional<std::string> CellOf(const CColumn& column, const std::string& value) {
    // An empty result means "no new value" and is not an error; the caller counts it and goes on.
    if (value.empty() || value[0] == 'r') return std::nullopt;
    const std::string bits = VcdExtend(value, column.dumpWidth);
    // Tested at the dump's width, before the value is cut to the device's. An x in the upper half
    // of a 16-bit variable therefore drops the value even for an 8-bit register.
    if (bits.find_first_of("xz") != std::string::npos) return std::nullopt;
    // The lowest bit is written last.
    if (IsOneBit(column.type.kind)) return std::string(1, bits.back());
    const std::string fitted = VcdExtend(bits, column.width);
    if (column.type.kind == kSignalBitString) return fitted;
    // A register: its hexadecimal digits, four bits each.
    const size_t digits = (fitted.size() + 3) / 4;
    // Rounds the width up to whole hexadecimal digits. Ten bits need (10 + 3) / 4 = 3 digits, so
    // 1010110111 becomes 0010 1011 0111 and is written as 2B7.
    const std::string padded = VcdExtend(fitted, digits * 4);
    std::string hex;
    for (size_t d = 0; d < digits; ++d) {
        int n = 0;
        for (size_t b = 0; b < 4; ++b) n = n * 2 + (padded[d * 4 + b] == '1' ? 1 : 0);
        hex += "0123456789ABCDEF"[n];
    }
    return hex;
}

// Gives the full path for messages. Matching with the device uses the innermost scope alone.
std::string PathOf(const CVcdVariable& v) {
    std::string path;
    for (const std::string& s : v.scopes) path += s + ".";
    return path + v.reference;
}

// The names a variable goes by: its full path, "SCOPE.NAME" with its own
// scope, and its own name, the most particular first.
std::vector<std::string> NamesOf(const CVcdVariable& v) {
    std::vector<std::string> names{PathOf(v)};
    if (!v.scopes.empty() && v.scopes.size() > 1) names.push_back(v.scopes.back() + "." + v.reference);
    if (!v.scopes.empty()) names.push_back(v.reference);
    return names;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The device's signals by their lower-case names, for a dump whose tool
// changes the case of every name (VHDL's are written in lower case). A
// lower-case name that two signals share stands for neither.
std::map<std::string, std::optional<std::string>> FoldedNames(const CModule& module) {
    std::map<std::string, std::optional<std::string>> folded;
    if (!module.stimCtrl) return folded;
    for (unsigned kind :
         {kKindPin, kKindAsynchPin, kKindBitField, kKindPickerBitFields, kKindSfr, kKindPickerRegisters}) {
        for (const std::string& name : StimSignalNames(*module.stimCtrl, kind)) {
            auto [it, added] = folded.emplace(Lower(name), name);
            if (!added && it->second && *it->second != name) it->second.reset();
        }
    }
    return folded;
}

// The device's name for a variable: "REG.FIELD" for FIELD in a scope REG,
// else the variable's own name; failing both, the device's signal of that
// name in another case.
std::optional<std::string> DeviceNameOf(const CModule& module, const CVcdVariable& v,
                                        const std::map<std::string, std::optional<std::string>>& folded,
                                        CVcdImportReport& report) {
    std::vector<std::string> names;
    if (!v.scopes.empty()) names.push_back(v.scopes.back() + "." + v.reference);
    names.push_back(v.reference);
    for (const std::string& name : names)
        if (LookupSignal(module, name)) return name;
    for (const std::string& name : names) {
        const auto it = folded.find(Lower(name));
        if (it != folded.end() && it->second && LookupSignal(module, *it->second)) {
            report.notes.push_back(PathOf(v) + " (line " + std::to_string(v.line) + ") is taken as " + *it->second +
                                   ": the device has no signal of its exact name");
            return it->second;
        }
    }
    return std::nullopt;
}

bool IsRealType(const std::string& type) { return type == "real" || type == "realtime"; }

// The device signal each variable of the dump stands for.
struct CVariableMap {
    std::map<std::string, size_t> first;             // device name -> its first variable
    std::vector<std::optional<std::string>> nameOf;  // per variable; none when it maps to no signal
};

// Each variable mapped to the device's signal the map gives it, or else to
// the signal of its name. A real variable, one of no device signal, and a
// second variable of one signal are left out; the first two are told only
// when no signals were chosen (all are to be taken).
Result<CVariableMap> MapVariables(const CModule& module, const CVcdDump& dump, const CVcdImportOptions& options,
                                  CVcdImportReport& report) {
    const bool tellUnmapped = options.signals.empty();
    // The map's entries: each a dump name and the device signal it stands for.
    std::map<std::string, std::string> given;
    std::map<std::string, bool> used;
    for (const auto& [dumpName, signal] : options.map) {
        if (!LookupSignal(module, signal))
            return MakeError("the map gives " + dumpName + " to " + signal + ", which is no signal of the device");
        given[dumpName] = signal;
        used[dumpName] = false;
    }
    const auto folded = FoldedNames(module);
    CVariableMap map;
    map.nameOf.resize(dump.variables.size());
    for (size_t i = 0; i < dump.variables.size(); ++i) {
        const CVcdVariable& v = dump.variables[i];
        const std::string where = PathOf(v) + " (line " + std::to_string(v.line) + ")";
        if (IsRealType(v.type)) {
            if (tellUnmapped) report.skipped.push_back(where + ": a real variable");
            continue;
        }
        std::optional<std::string>& name = map.nameOf[i];
        for (const std::string& n : NamesOf(v))
            if (const auto it = given.find(n); it != given.end()) {
                name = it->second;
                used[n] = true;
                break;
            }
        if (!name) name = DeviceNameOf(module, v, folded, report);
        if (!name) {
            if (tellUnmapped) report.skipped.push_back(where + ": the device has no such signal");
            continue;
        }
        auto [it, added] = map.first.emplace(*name, i);
        if (!added && dump.variables[it->second].code != v.code) {
            report.skipped.push_back(where + ": " + *name + " is the variable at line " +
                                     std::to_string(dump.variables[it->second].line) + " already");
            name.reset();
        }
    }
    for (const auto& [dumpName, wasUsed] : used)
        if (!wasUsed)
            report.skipped.push_back(dumpName + ": the map names it and the dump has no variable of that name");
    return map;
}

// The signals to import, in column order: those chosen that the dump has, or
// without a choice every mapped one in the dump's order.
Result<std::vector<std::string>> ChooseSignals(const CModule& module, const CVcdDump& dump, const CVariableMap& map,
                                               const std::vector<std::string>& chosen, CVcdImportReport& report) {
    std::vector<std::string> names;
    if (chosen.empty()) {
        for (size_t i = 0; i < dump.variables.size(); ++i)
            if (map.nameOf[i] && map.first.at(*map.nameOf[i]) == i) names.push_back(*map.nameOf[i]);
    } else {
        for (const std::string& name : chosen) {
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            if (map.first.count(name))
                names.push_back(name);
            else
                report.skipped.push_back(
                    name + ": " +
                    (LookupSignal(module, name) ? "the dump has no variable for it" : "the device has no such signal"));
        }
    }
    if (names.empty()) return MakeError("none of the dump's variables is a signal of the device to import");
    return names;
}

// The table's columns, and for each variable code the columns it changes.
struct CColumns {
    std::vector<CColumn> columns;
    std::vector<std::vector<size_t>> ofCode;
};

CColumns ColumnsOf(const CModule& module, const CVcdDump& dump, const CVariableMap& map,
                   const std::vector<std::string>& names, CVcdImportReport& report) {
    CColumns out;
    out.ofCode.resize(dump.codes.size());
    const unsigned registerWidth = module.device.dataWordWidth == 2 ? 16 : 8;
    for (const std::string& name : names) {
        const CVcdVariable& v = dump.variables[map.first.at(name)];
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
        out.ofCode[v.code].push_back(out.columns.size());
        out.columns.push_back(std::move(c));
    }
    return out;
}

// A change's time in the table's unit.
Result<uint64_t> TableTime(const CVcdChange& change, const CTimeMapping& mapping) {
    const Wide scaled = static_cast<Wide>(change.time) * mapping.numerator;
    if (mapping.exact && scaled % mapping.denominator != 0)
        return MakeError("line " + std::to_string(change.line) + ": the change at time " + std::to_string(change.time) +
                         " is at no whole number of " + mapping.unit +
                         "; with the device's instruction-cycle time it would be counted in cycles");
    const Wide time = (scaled + mapping.denominator - 1) / mapping.denominator;
    if (time > UINT32_MAX)
        return MakeError("line " + std::to_string(change.line) + ": the change at time " + std::to_string(change.time) +
                         " comes after the table's last time, " + std::to_string(UINT32_MAX) + " " + mapping.unit);
    return static_cast<uint64_t>(time);
}

// The table's rows, one after another, from the changes in time order. Each
// column keeps the value it last put in the table and the value the current
// time brings; a row is made when the time moves on and a column changed,
// and handed on, its cells viewed for the call alone: the time, then one
// value per column, "X" for one it leaves as it was.
class CRowCells {
public:
    using Out = std::function<void(std::span<const std::string_view> cells)>;
    CRowCells(size_t columns, Out out) : last_(columns), pending_(columns), cells_(columns + 1), out_(std::move(out)) {}

    void MoveTo(uint64_t time) {
        if (time_ == time) return;
        Flush();
        time_ = time;
    }
    void Bring(size_t column, std::string cell) { pending_[column] = std::move(cell); }
    // Makes the row of the current time, when some column changed there.
    void Flush() {
        if (!time_) return;
        bool any = false;
        for (size_t c = 0; c < pending_.size(); ++c) {
            if (pending_[c] && pending_[c] != last_[c]) {
                last_[c] = std::move(pending_[c]);
                cells_[c + 1] = *last_[c];
                any = true;
            } else {
                cells_[c + 1] = "X";
            }
            pending_[c].reset();
        }
        if (!any) return;
        ++rows_;
        if (!out_) return;
        timeText_ = std::to_string(*time_);
        cells_[0] = timeText_;
        out_(cells_);
    }
    size_t Rows() const { return rows_; }

private:
    std::vector<std::optional<std::string>> last_, pending_;
    std::vector<std::string_view> cells_;
    std::string timeText_;
    std::optional<uint64_t> time_;
    Out out_;
    size_t rows_ = 0;
};

// What one column's changes lose where several fall into one time of the
// table: the changes at distinct times of the dump that share a table time
// with another, and among them the values held for less than that time (each
// one a pulse the table cannot show). Changes at one time of the dump count
// as one, the last; a value written again is no change.
class CMergeCount {
public:
    void Bring(uint64_t tableTime, uint64_t dumpTime, const std::string& cell) {
        if (tableTime_ != tableTime) {
            Close();
            tableTime_ = tableTime;
        }
        if (!values_.empty() && dumpTime_ == dumpTime) {
            values_.back() = cell;
            if (values_.size() >= 2 && values_[values_.size() - 2] == cell) values_.pop_back();
            if (values_.size() == 1 && values_.back() == before_) values_.clear();
        } else if (values_.empty() ? cell != before_ : cell != values_.back()) {
            values_.push_back(cell);
        }
        dumpTime_ = dumpTime;
    }
    void Close() {
        if (values_.size() > 1) {
            merged_ += values_.size();
            for (size_t i = 0; i + 1 < values_.size(); ++i)
                if (values_[i] != values_.back()) ++lost_;
        }
        if (!values_.empty()) before_ = values_.back();
        values_.clear();
    }
    size_t Merged() const { return merged_; }
    size_t Lost() const { return lost_; }

private:
    std::optional<uint64_t> tableTime_, dumpTime_;
    std::optional<std::string> before_;
    std::vector<std::string> values_;  // the table time's values so far, each unlike the one before
    size_t merged_ = 0, lost_ = 0;
};

// The import as the dump is read: the variables mapped and the columns made
// when the declarations end, then each change into the rows. The first
// error stops the read.
class CImportSink : public IVcdSink {
public:
    // `out`, when given, takes each row as it is made.
    CImportSink(const CModule& module, const CVcdImportOptions& options, CVcdImportReport& report,
                CRowCells::Out out = nullptr)
        : module_(module), options_(options), report_(report), out_(std::move(out)) {}

    void Declarations(const CVcdDump& header) override {
        const Result<CVariableMap> mapped = MapVariables(module_, header, options_, report_);
        if (!mapped) return Fail(mapped.error());
        Result<std::vector<std::string>> names = ChooseSignals(module_, header, *mapped, options_.signals, report_);
        if (!names) return Fail(names.error());
        names_ = std::move(*names);
        columns_ = ColumnsOf(module_, header, *mapped, names_, report_);
        mapping_ = MappingOf(header, options_.cyclePs, report_);
        rows_.emplace(columns_.columns.size(), out_);
        merges_.resize(columns_.columns.size());
    }

    bool Change(const CVcdChange& change) override {
        if (!rows_) return false;
        if (columns_.ofCode[change.code].empty()) return true;
        const Result<uint64_t> time = TableTime(change, mapping_);
        if (!time) {
            Fail(time.error());
            return false;
        }
        rows_->MoveTo(*time);
        for (size_t c : columns_.ofCode[change.code]) {
            if (auto cell = CellOf(columns_.columns[c], change.value)) {
                merges_[c].Bring(*time, change.time, *cell);
                rows_->Bring(c, std::move(*cell));
            } else {
                ++unknownValues_;  // keeps a value read earlier at this time
            }
        }
        return true;
    }

    // The rows after the last change: what is lost within single times told,
    // and refused when pulses are lost unless resampled.
    Result<void> Finish() {
        if (!error_.empty()) return MakeError(error_);
        rows_->Flush();
        size_t lost = 0;
        const char* within = mapping_.unit == "cyc" ? "cycle" : mapping_.unit.c_str();
        for (size_t c = 0; c < merges_.size(); ++c) {
            merges_[c].Close();
            if (merges_[c].Merged() == 0) continue;
            report_.notes.push_back(columns_.columns[c].name + ": " + std::to_string(merges_[c].Merged()) +
                                    " changes fall within single " + within + "s; " +
                                    std::to_string(merges_[c].Lost()) + " pulses are shorter than a " + within +
                                    " and are lost");
            lost += merges_[c].Lost();
        }
        report_.lostPulses = lost;
        if (lost > 0 && !options_.resample)
            return MakeError(std::to_string(lost) + " pulses are shorter than " +
                             (mapping_.unit == "cyc" ? std::string("an instruction cycle") : "1 " + mapping_.unit) +
                             " and would be lost; resampled, each signal keeps its last value in a " + within);
        if (rows_->Rows() == 0) return MakeError("the dump changes none of the chosen signals to a value");
        if (unknownValues_ > 0)
            report_.notes.push_back(std::to_string(unknownValues_) +
                                    " values with x or z bits change nothing: the signal keeps its value.");
        return {};
    }

    size_t Rows() const { return rows_ ? rows_->Rows() : 0; }
    // The row of the last time, without what Finish tells.
    void LastRow() {
        if (rows_) rows_->Flush();
    }
    const std::vector<std::string>& Names() const { return names_; }
    const std::string& Unit() const { return mapping_.unit; }

private:
    void Fail(const Error& error) {
        if (error_.empty()) error_ = error.message;
    }

    const CModule& module_;
    const CVcdImportOptions& options_;
    CVcdImportReport& report_;
    std::string error_;
    std::vector<std::string> names_;
    CColumns columns_;
    CTimeMapping mapping_;
    CRowCells::Out out_;
    std::optional<CRowCells> rows_;
    std::vector<CMergeCount> merges_;
    size_t unknownValues_ = 0;
};

}  // namespace

std::optional<std::pair<std::string, std::string>> ParseVcdMapEntry(std::string_view line) {
    const auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
        return std::string(t);
    };
    const size_t eq = line.rfind('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string dumpName = trim(line.substr(0, eq)), signal = trim(line.substr(eq + 1));
    if (dumpName.empty() || signal.empty()) return std::nullopt;
    return std::make_pair(std::move(dumpName), std::move(signal));
}

Result<std::vector<std::pair<std::string, std::string>>> ParseVcdMap(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> map;
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') continue;
        const auto entry = ParseVcdMapEntry(line);
        if (!entry) {
            std::string shown(line.substr(0, std::min<size_t>(line.size(), 60)));
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
            return MakeError("line " + std::to_string(number) + ": \"" + shown + "\" is not DUMPNAME=SIGNAL");
        }
        map.push_back(*entry);
    }
    return map;
}

namespace {

// The declarations, and nothing after them.
class CDeclarationsSink : public IVcdSink {
public:
    void Declarations(const CVcdDump& header) override { header_ = header; }
    bool Change(const CVcdChange&) override { return false; }
    const CVcdDump& Header() const { return header_; }

private:
    CVcdDump header_;
};

}  // namespace

Result<std::vector<CVcdVariableChoice>> VcdVariableChoices(const CModule& module, std::string_view text) {
    CDeclarationsSink sink;
    try {
        ReadVcd(text, sink);
    } catch (const CVcdError& e) {
        return MakeError(e.what());
    }
    const auto folded = FoldedNames(module);
    std::vector<CVcdVariableChoice> choices;
    CVcdImportReport unused;
    for (const CVcdVariable& v : sink.Header().variables) {
        if (IsRealType(v.type)) continue;
        choices.push_back({PathOf(v), v.width, DeviceNameOf(module, v, folded, unused).value_or("")});
    }
    return choices;
}

std::vector<std::string> VcdSignalChoices(const CModule& module) {
    std::vector<std::string> names;
    if (!module.stimCtrl) return names;
    std::map<std::string, bool> seen;
    for (unsigned kind :
         {kKindPin, kKindAsynchPin, kKindBitField, kKindPickerBitFields, kKindSfr, kKindPickerRegisters})
        for (std::string& name : StimSignalNames(*module.stimCtrl, kind))
            if (seen.emplace(name, true).second && LookupSignal(module, name)) names.push_back(std::move(name));
    return names;
}

bool ExportVcd(const CModule& module, const CVcdExportOptions& options, CTextWriter& out, std::string& error) {
    CTimingOptions timing;
    timing.cycles = options.cycles;
    timing.cyclePs = options.cyclePs;
    if (options.maxChanges) timing.maxChanges = *options.maxChanges;
    CTimingModel model = BuildTimingModel(module, timing);
    if (!model.error.empty()) {
        error = model.error;
        return false;
    }
    model.notes.insert(model.notes.begin(),
                       "Conditions that depend on the running program (program counter, pin levels) are not "
                       "simulated: clocks that begin or end on them are left out.");
    return WriteWaveformsVcd(module, model,
                             {.cyclePs = options.cyclePs,
                              .what = "the Pin / Register Actions timetable and the clocks on " + DumpScope(module) +
                                      ", as their processes drive them",
                              .splitVectors = options.splitVectors},
                             out, error);
}

bool WriteWaveformsVcd(const CModule& module, const CTimingModel& model, const CWaveformsDumpOptions& options,
                       CTextWriter& out, std::string& error) {
    const std::string scope = DumpScope(module);
    CVcdDump dump;
    dump.date = FormatHeaderTime(HeaderTime(module.ui), " ");
    dump.version = "Pulsebook " + ComponentVersionText();
    dump.comments.push_back(kVcdCycleComment);
    dump.comments.push_back("The first " + std::to_string(model.cycles) + " instruction cycles of " + options.what +
                            ".");
    const auto steps = CycleSteps(options.cyclePs);
    dump.timescale = steps ? steps->scale : kNominalTimescale;
    if (!steps)
        dump.comments.push_back("The device gives no instruction-cycle time: the timescale is nominal.");
    else if (steps->steps != 1)
        dump.comments.front() = StepsComment(steps->steps);
    for (const std::string& note : model.notes) dump.comments.push_back(note);

    const uint64_t perCycle = steps ? steps->steps : 1;
    if (model.cycles > UINT64_MAX / perCycle) {
        error = "the dump's " + std::to_string(model.cycles) + " cycles of " + std::to_string(perCycle) +
                " time steps each go past the last time a dump can state";
        return false;
    }
    AddVariables(model, scope, dump);
    std::optional<std::vector<std::vector<size_t>>> lanes;
    if (options.splitVectors) lanes = SplitVectors(dump);
    CVcdWriter writer(dump, out);
    WriteChanges(model, perCycle, lanes ? &*lanes : nullptr, writer);
    writer.Finish(model.cycles * perCycle);
    return true;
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
        auto past =
            std::find_if(s.changes.begin(), s.changes.end(), [&](const CTimingChange& c) { return c.cycle >= cycles; });
        s.changes.erase(past, s.changes.end());
    }
    return model;
}

bool ImportVcd(CModule& module, std::string_view text, const CVcdImportOptions& options, CVcdImportReport& report) {
    report = {};
    auto* page = dynamic_cast<CPinRegActionsPage*>(module.Page(PageId::PinReg));
    if (!page) {
        report.error = "the workbook has no Pin / Register Actions page";
        return false;
    }
    // Two reads of the dump: the first finds what the import would refuse
    // and counts the rows, with the page untouched; the second writes the
    // rows straight into the page, which then holds them as it holds any,
    // so that nothing holds the whole table besides.
    CImportSink sink(module, options, report);
    CVcdDump header;
    try {
        header = ReadVcd(text, sink);
    } catch (const CVcdError& e) {
        report = {};  // what was made of the declarations says nothing of a dump that is no dump
        report.error = e.what();
        return false;
    }
    // What the reader read past comes first, as it came first in the dump.
    report.notes.insert(report.notes.begin(), header.notes.begin(), header.notes.end());
    if (const Result<void> done = sink.Finish(); !done) {
        report.error = done.error().message;
        return false;
    }
    const size_t rows = sink.Rows();
    {
        // The page's whole table is replaced: one step of the workbook's undo.
        CUndoStack* stack = nullptr;
        if (auto* sheets = dynamic_cast<CSheetPage*>(page); sheets && sheets->Sheet().HasGrid())
            stack = sheets->Sheet().Grid().UndoStack();
        const CUndoStep step(stack);
        page->LoadRows(sink.Unit(), sink.Names(), rows, [&](const CPinRegActionsPage::RowWriter& put) {
            CVcdImportReport again;  // the first read told all there is
            CImportSink writer(module, options, again, put);
            ReadVcd(text, writer);
            writer.LastRow();
        });
    }
    report.columns = sink.Names();
    report.unit = sink.Unit();
    report.rows = rows;
    return true;
}

}  // namespace pulsebook
