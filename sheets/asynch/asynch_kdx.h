#pragma once
// The fired testbench of the Asynch sheet: the one process a fired row
// stands for, and the one-shot testbench that carries it to the running
// simulation. Pure text: the page hands in a copy of the row (with the packet
// already taken from a packet file) and sends what comes back.
#include <string>
#include <string_view>

#include "core/module.h"
#include "core/text_io.h"
#include "sheets/asynch/asynch_row.h"

namespace pulsebook {

// Writes the process of a fired row. A message process takes the next number
// of its kind from `counters`; a row that stands for no process (not ready, a
// message that is only a hint, a packet without lines) writes nothing, uses no
// number and gives false.
bool WriteAsynchProcess(CTextWriter& out, const CAsynchRow& row, CAsynchCounters& counters);
// The same as a text; empty when there is no process.
std::string AsynchProcessText(const CAsynchRow& row, CAsynchCounters& counters);

// The testbench of one fired process for the device `deviceName`.
std::string AsynchTestbench(std::string_view deviceName, std::string_view process);

}  // namespace pulsebook
