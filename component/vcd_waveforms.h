#pragma once
// Waveforms: the workbook's stimulus as a Value Change Dump, and a dump as
// the Pin / Register Actions timetable.
//
// The export writes the timing model (sheets/timing) of the timetable and
// the absolute clocks: one variable per signal in a scope named after the
// device (a bit field in a scope named after its register), each instruction
// cycle as many steps of the $timescale as its real time takes, the changes
// at cycle 0 in $dumpvars with "x" for every signal not driven yet. Its
// comments say what is not simulated.
//
// The import maps the dump's variables to the device's signals by name
// ("REG.FIELD" for a variable FIELD in a scope REG, else the variable's own
// name) and puts one row per time at which a chosen signal changes into the
// page, in place of its table, with "X" for the signals that do not change
// then. A map given with the options names the signal of a variable
// first; a variable that matches no name exactly is matched in any case.
// Changes that fall into one cycle are counted per signal and told;
// pulses they lose refuse the import unless it resamples. A dump this export wrote counts in cycles; any other dump's
// times are turned into cycles with the device's instruction-cycle time, or else kept in the page's real-time unit
// nearest to its timescale.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/module.h"
#include "core/text_io.h"
#include "platform/result.h"
#include "sheets/timing/timing_model.h"

namespace pulsebook {

// The comment that says a dump counts instruction cycles.
inline constexpr const char* kVcdCycleComment = "Pulsebook: one time step is one instruction cycle";

struct CVcdExportOptions {
    std::optional<uint64_t> cycles = std::nullopt;   // unset: as the timing model chooses
    std::optional<uint64_t> cyclePs = std::nullopt;  // the device's instruction-cycle time
    // Every register and bit field as 1-bit wires ("PORTC.0" ...), for
    // logic-analyser software that reads wires alone.
    bool splitVectors = false;
    // More value changes than this are refused; unset: the timing model's
    // own bound (kMaxTimingChanges).
    std::optional<size_t> maxChanges = std::nullopt;
};

// Writes the dump; false, with the reason in `error` and nothing written,
// when the stimulus cannot be modelled.
bool ExportVcd(const CModule& module, const CVcdExportOptions& options, CTextWriter& out, std::string& error);

// The value changes of a simulation run as a timing model, for the same
// dump and the same drawing: signals in the order they first change, each
// change a real one; several writes in one cycle leave the last.
class CRunWaveforms {
public:
    // `vector`: a register or a field of several bits, rather than a pin.
    void Change(uint64_t cycle, const std::string& signal, unsigned width, bool vector, const std::string& bits);
    // The model of cycles 0 to `cycles` - 1 (changes from `cycles` on are left out).
    CTimingModel Model(uint64_t cycles) const;
    bool Empty() const { return model_.signals.empty(); }

private:
    CTimingModel model_;
    std::map<std::string, size_t> index_;
};

struct CWaveformsDumpOptions {
    std::optional<uint64_t> cyclePs = std::nullopt;  // the device's instruction-cycle time
    std::string what{};                              // what the dump holds, for its comment
    bool splitVectors = false;                       // every bit of a vector a wire of its own
};

// Writes `model` as the export writes the timing model, `what` saying in its
// comment what the dump holds and the model's notes after it. False, with
// the reason in `error`, when the dump's times would pass what a dump states.
bool WriteWaveformsVcd(const CModule& module, const CTimingModel& model, const CWaveformsDumpOptions& options,
                       CTextWriter& out, std::string& error);

struct CVcdImportOptions {
    std::vector<std::string> signals = {};  // the device's names, in column order; empty: every one the dump has
    // Dump names and the device signals they stand for, before any name is
    // matched: a variable's full path ("tb.dut.D0"), "SCOPE.NAME" or its own
    // name ("D0").
    std::vector<std::pair<std::string, std::string>> map = {};
    std::optional<uint64_t> cyclePs = std::nullopt;  // the device's instruction-cycle time
    // Where changes of one signal fall into one cycle, each cycle keeps the
    // signal's last value; a pulse shorter than a cycle is then lost, which
    // refuses the import unless resampling was asked for.
    bool resample = false;
};

struct CVcdImportReport {
    std::vector<std::string> columns;  // the signal columns made
    std::string unit;                  // the table's unit
    size_t rows = 0;
    std::vector<std::string> skipped;  // the variables or chosen names left out, each with why
    std::vector<std::string> notes;    // what the values or times were turned into
    size_t lostPulses = 0;             // pulses shorter than a cycle, over all columns
    std::string error;                 // when nothing was imported
};

// One line of a name map, "DUMPNAME=SIGNAL" (blanks around either name
// ignored; the last "=" divides them); nothing when it is not of that form.
std::optional<std::pair<std::string, std::string>> ParseVcdMapEntry(std::string_view line);

// A map file: one entry a line, blank lines and lines beginning with "#"
// left out. An error names the first line that is no entry.
Result<std::vector<std::pair<std::string, std::string>>> ParseVcdMap(std::string_view text);

// A variable of a dump, for a user to choose the device signal it stands for.
struct CVcdVariableChoice {
    std::string dumpName;  // its full path, as a map names it
    unsigned width = 1;
    std::string signal;  // the device's signal the import takes it as by name; empty: none
};

// The dump's variables in its order (real ones left out), each with the
// signal its name gives it, read from the declarations alone; the reader's
// error for declarations that break the format.
Result<std::vector<CVcdVariableChoice>> VcdVariableChoices(const CModule& module, std::string_view text);

// The device's signals a variable can stand for: pins, bit fields, then
// registers, each once, in the host's order.
std::vector<std::string> VcdSignalChoices(const CModule& module);

// Reads `text` as a dump and replaces the Pin / Register Actions table with
// it (no repeat). False, the page untouched and the reason in the report's
// error, for a malformed dump, no signal to import or no value to give one,
// or times the table cannot hold.
bool ImportVcd(CModule& module, std::string_view text, const CVcdImportOptions& options, CVcdImportReport& report);

}  // namespace pulsebook
