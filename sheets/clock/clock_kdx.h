#pragma once
// The Clock page's generator: one KDX process per complete clock row, which
// waits for the row's start condition, toggles the pin until the stop
// condition holds and then leaves the pin at the opposite of its first level.
//
// It reads a plain snapshot of the sheet (views into the grid's cells, in
// row order) and the one fact about the program it needs: whether the value
// of a "PC = " condition is one of the program's code symbols. A symbol is
// compared bare, an address (hexadecimal digits only) in the hexadecimal
// frame, and any other name bare as well: it names a label, not an address.
// Nothing here touches a grid, a host or the module.
#include <string>
#include <string_view>
#include <vector>

#include "core/text_io.h"
#include "sheets/clock/clock_condition.h"

namespace pulsebook {

// One row of the clock sheet, as its cells read.
struct CClockRow {
    std::string_view label;
    std::string_view pin;
    std::string_view initial;
    std::string_view lowCycles;
    std::string_view highCycles;
    std::string_view begin;
    std::string_view end;
    std::string_view comment;
    // The value of a "PC = " Begin / End is one of the program's code symbols.
    bool beginOnCodeSymbol = false;
    bool endOnCodeSymbol = false;
};

// The used rows of the sheet (the first data row up to the last with a pin).
struct CClockSnapshot {
    std::vector<CClockRow> rows;
};

// A row produces a process only when its pin, initial level, both cycle
// counts and both conditions are filled in.
bool IsCompleteClock(const CClockRow& row);

// A complete clock whose low and high cycles both count 0: its loop toggles
// the pin for ever at one moment of simulated time.
bool ClockLoopsWithoutTime(const CClockRow& row);

// The rows that make a process, in row order, each with the number of its
// made-up name: a clock without a label is named "clk_" and the next number
// of `unnamedClocks`, which keeps the last number given; a labelled clock
// has 0 and its label, on one line, as its name.
struct CClockProcess {
    size_t row;                  // in the snapshot
    unsigned long long unnamed;  // 0: the clock has a label
};
std::vector<CClockProcess> ClockProcesses(const CClockSnapshot& clocks, unsigned long long& unnamedClocks);
std::string ClockProcessName(const CClockRow& row, unsigned long long unnamed);

// Writes one process per complete row, at `level` and deeper, named as
// ClockProcesses numbers them.
void WriteClockProcesses(CTextWriter& out, int level, const CClockSnapshot& clocks, unsigned long long& unnamedClocks);

}  // namespace pulsebook
