#pragma once
// Waveforms: the workbook's stimulus as a Value Change Dump, and a dump as
// the Pin / Register Actions timetable.
//
// The export writes the timing model (sheets/timing) of the timetable and
// the absolute clocks: one variable per signal in a scope named after the
// device (a bit field in a scope named after its register), one time step per
// instruction cycle, the changes at cycle 0 in $dumpvars with "x" for every
// signal not driven yet. Its comments say what is not simulated.
//
// The import maps the dump's variables to the device's signals by name
// ("REG.FIELD" for a variable FIELD in a scope REG, else the variable's own
// name) and puts one row per time at which a chosen signal changes into the
// page, in place of its table, with "X" for the signals that do not change
// then. A dump this export wrote counts in cycles; any other dump's times are
// turned into cycles with the device's instruction-cycle time, or else kept
// in the page's real-time unit nearest to its timescale.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/module.h"
#include "core/text_io.h"
#include "sheets/timing/timing_model.h"

namespace pulsebook {

// The comment that says a dump counts instruction cycles.
inline constexpr const char* kVcdCycleComment = "Pulsebook: one time step is one instruction cycle";

struct CVcdExportOptions {
    std::optional<uint64_t> cycles = std::nullopt;   // unset: as the timing model chooses
    std::optional<uint64_t> cyclePs = std::nullopt;  // the device's instruction-cycle time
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

// Writes `model` as the export writes the timing model, `what` saying in its
// comment what the dump holds and `notes` after it.
void WriteWaveformsVcd(const CModule& module, const CTimingModel& model, std::optional<uint64_t> cyclePs,
                       const std::string& what, CTextWriter& out);

struct CVcdImportOptions {
    std::vector<std::string> signals = {};  // the device's names, in column order; empty: every one the dump has
    std::optional<uint64_t> cyclePs = std::nullopt;  // the device's instruction-cycle time
};

struct CVcdImportReport {
    std::vector<std::string> columns;  // the signal columns made
    std::string unit;                  // the table's unit
    size_t rows = 0;
    std::vector<std::string> skipped;  // the variables or chosen names left out, each with why
    std::vector<std::string> notes;    // what the values or times were turned into
    std::string error;                 // when nothing was imported
};

// Reads `text` as a dump and replaces the Pin / Register Actions table with
// it (no repeat). False, the page untouched and the reason in the report's
// error, for a malformed dump, no signal to import or no value to give one,
// or times the table cannot hold.
bool ImportVcd(CModule& module, std::string_view text, const CVcdImportOptions& options, CVcdImportReport& report);

}  // namespace pulsebook
