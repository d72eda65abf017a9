#pragma once
// The big workbook of the performance measurements: a Pin / Register Actions
// timetable of N rows and 16 signal columns on the demo device
// (examples/devices/demo8.json), written as a save writes it (CRLF line ends).
//
// The columns mix every kind the generator writes differently: 8 pins, 3
// registers (hexadecimal), 2 port registers (rewritten into their fields), a
// bit string and 2 one-bit fields. Times come in pairs of equal times in a
// shuffled order, values include "X" and empty cells, and the table repeats.
// The same row count always gives the same bytes.
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook {

inline constexpr std::string_view kBigWorkbookDevice = "DEMO8";

// The signal columns, in column order.
const std::vector<std::string>& BigWorkbookSignals();
// The whole workbook file.
std::string BigPinRegWorkbook(int rows);

}  // namespace pulsebook
