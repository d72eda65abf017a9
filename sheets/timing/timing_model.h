#pragma once
// The timing model: what the Pin / Register Actions timetable and the clocks
// drive, as plain data, a list of signals, each with its value changes over
// instruction cycles. It is computed from the pages' snapshots the way the
// simulator runs the processes those pages generate, for a window of cycles;
// a waveform export writes it and a timing preview draws it.
//
// Only what the processes fix by themselves is modelled: the timetable's
// times and its repeat, and the clocks whose Begin is "At Start" or an
// absolute cycle count and whose End is "Never" or an absolute cycle count.
// Conditions on the running program (program counter, pin levels) are not
// simulated; what the model leaves out, and what it takes for granted, is
// said in its notes.
//
// Where several processes drive one signal, their writes are put in time
// order, and in one cycle the process generated later wins.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/clock/clock_kdx.h"
#include "sheets/pinreg/pinreg_kdx.h"

namespace pulsebook {

struct CModule;

// The window when none is asked for and something runs on without end.
inline constexpr uint64_t kDefaultTimingCycles = 1000;
// More value changes than this in a window are refused rather than kept.
inline constexpr size_t kMaxTimingChanges = 5'000'000;

inline constexpr const char* kTimetableDriver = "Pin / Register Actions";

struct CTimingChange {
    uint64_t cycle = 0;
    std::string bits;  // most significant first, each '0', '1' or 'x' (a cell that is no value)
    bool operator==(const CTimingChange&) const = default;
};

struct CTimingSignal {
    std::string name;  // as the table's column or the clock's pin names it
    unsigned width = 1;
    bool vector = false;               // a bit field or a register, rather than a pin or a one-bit field
    std::vector<std::string> drivers;  // kTimetableDriver, "clock heartbeat", "clock in row 3"
    // In cycle order, each a real change; the value before the first is not known.
    std::vector<CTimingChange> changes;
};

struct CTimingOptions {
    // The window, cycles 0 to cycles - 1. Unset: up to the last change when
    // everything comes to rest; when something does not, kDefaultTimingCycles,
    // or with `periodsShown` long enough for that many periods of every
    // process that runs on (a slow clock's edges are never cut off).
    std::optional<uint64_t> cycles;
    std::optional<unsigned> periodsShown = std::nullopt;
    // The time of one instruction cycle, for a timetable in real-time units.
    std::optional<uint64_t> cyclePs;
    // The width of a register the host gives no width for.
    unsigned registerWidth = 8;
    size_t maxChanges = kMaxTimingChanges;
};

struct CTimingModel {
    uint64_t cycles = 0;   // the window
    bool endless = false;  // something keeps changing past any window
    // The cycle by which every process that runs on has gone round `periodsShown`
    // times (its start plus that many periods); 0 when nothing runs on.
    uint64_t periodsReach = 0;
    // The timetable's signals in column order, then the clocks' pins in row order.
    std::vector<CTimingSignal> signals;
    std::vector<std::string> notes;  // what is left out or taken for granted
    std::string error;               // not empty: there is no model (and no signal)
};

// `facts` has one entry per signal column of `table`, as the page gives them.
CTimingModel BuildTimingModel(const CPinRegTable& table, const std::vector<CPinRegSignal>& facts,
                              const CClockSnapshot& clocks, const CTimingOptions& options);

// The same from the pages the module has (either page may be missing or not
// yet created); the register width comes from the device.
CTimingModel BuildTimingModel(const CModule& module, CTimingOptions options);

// The length a user asks a timing window to have: a number of cycles
// ("64000", "64000 cyc") or a time in s, ms, us, ns or ps ("4 ms", "2.5 us"),
// which the device's cycle time turns into the nearest whole number of
// cycles. None, with the reason in `error`, for anything else, for a time on
// a device that gives no cycle time, and for a length of no cycles.
std::optional<uint64_t> TimingLengthCycles(std::string_view text, std::optional<uint64_t> cyclePs, std::string& error);

// What of the workbook a timing model of the timetable and the clocks
// leaves out, one line a page: Asynch rows (they run only when fired) and
// the processes of the pages that wait on the running program (Advanced
// conditions, Register Injection). Empty when nothing is left out.
std::vector<std::string> TimingPagesLeftOut(const CModule& module);

}  // namespace pulsebook
