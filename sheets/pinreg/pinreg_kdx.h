#pragma once
// The KDX generator of the Pin / Register Actions page: one process from a
// plain snapshot of the table and the facts of its signals.
//
// The process waits from row to row in time order, reports every step and
// assigns the values the step gives; with repeat on, the tail of the table
// from the restart time runs in a loop. The generator reads the cells as they
// stand: times and values are trimmed, "x" or "X" and empty values change
// nothing, and a colon time that does not convert counts for its leading
// number. It knows no grid and no host: whatever it needs of a signal comes
// in its facts.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/notation.h"
#include "core/text_io.h"
#include "platform/memory.h"

namespace pulsebook {

// The table as it stands. The settings and names are views: of the page's
// cells and controls, valid while the page is unchanged (one generation, one
// save); of a test's own strings otherwise. The cells' texts the table holds
// itself, each row's together: the generator reads the rows in time order,
// and a row then costs one place in memory, not one per cell.
struct CPinRegTable {
    std::string_view unit;                  // the unit cell
    bool repeat = false;                    // the "Repeat" box
    std::string_view delay;                 // the "after:" field
    std::string_view restart;               // the restart time shown by the "restart at:" list
    int restartIndex = 0;                   // the list item chosen; 0 when none is
    std::vector<std::string_view> signals;  // the signal columns' names, in column order

    // The used data rows in sheet order: the time, then one value per signal
    // column. Rows without a time are kept.
    size_t Width() const { return signals.size() + 1; }
    size_t Rows() const { return cells_ / Width(); }
    // The row's Width() texts into `cells`: its time, then its values.
    void ReadRow(size_t row, std::string_view* cells) const;
    std::string_view Time(size_t row) const;
    std::string_view Value(size_t row, size_t signal) const;
    // Asks for a row to be brought near before it is read.
    void Prefetch(size_t row) const;

    // Appends a row: its time, then its values; values not given are empty.
    void AddRow(std::initializer_list<std::string_view> texts);
    // Appends one cell: a row is its time and then Width() - 1 values.
    void AddCell(std::string_view text);
    void Reserve(size_t rows, size_t textBytes);
    // Appends `rows` rows at once, taken side by side: cells(row, texts)
    // writes the Width() texts of row `row` (from 0) into `texts`, the same
    // each time it is asked. It is called from the worker pool's threads at
    // once, so it reads what it reads without writing (a grid's TextView,
    // never its Text()).
    using RowSource = std::function<void(size_t row, std::string_view* texts)>;
    void AddRows(size_t rows, const RowSource& cells);

private:
    std::string_view CellAt(size_t& at) const;
    // Each row: its cells, each a length (one byte, or 255 and four bytes) and the text.
    std::vector<char, CUninitializedAllocator<char>> text_;
    std::vector<uint32_t> rowStarts_;
    size_t cells_ = 0;
};

// What the generator needs of one signal column.
struct CPinRegSignal {
    std::string_view name;            // the column's title
    bool portRegister = false;        // a whole port, latch or direction register, written as its field
    std::optional<CSignalType> type;  // the host's answer (for the field of a port register); none: unknown
};

// A time count as the generator reads it (seconds for h:m:s): a colon time
// that does not convert is read for its leading number, as every count is.
uint32_t PinRegTimeCount(std::string_view text, bool hms);

// The simulated time one pass of the repeat loop takes, counted in the
// table's unit (seconds for h:m:s): the waits from the row the loop starts at
// to the last row, and the delay. Nothing when the process has no loop
// (repeat off, no row with a time, or a restart time that no row has). A
// loop of time 0 runs for ever at one moment of simulated time.
std::optional<uint64_t> PinRegLoopTime(const CPinRegTable& table);

// The "after:" delay or the restart time as the generator reads it (seconds
// for h:m:s): an empty text counts as "1".
uint32_t PinRegRepeatCount(std::string_view text, bool hms);

// Writes the table's process at `level`. `signals` has one entry per signal
// column of the table, in column order.
void GeneratePinRegProcess(const CPinRegTable& table, const std::vector<CPinRegSignal>& signals, CTextWriter& out,
                           int level);

}  // namespace pulsebook
