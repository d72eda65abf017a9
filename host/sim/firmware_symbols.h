#pragma once
// A firmware's symbols as the host's program symbols: when a firmware is
// loaded, the bench host's symbol table answers its code symbols (for PC
// conditions) and data symbols (for variables and demand-triggered rows),
// and the component hears that the program's symbols changed (host event 4),
// so its pages read the lists again.
#include <string>
#include <vector>

#include "host/bench/bench_host.h"
#include "sim/elf_symbols.h"

namespace pulsebook {

// The host event that tells the component the program's symbols changed.
inline constexpr unsigned kHostEventSymbolsChanged = 4;

// The symbol table's entries of a firmware: each code symbol a code label
// (kind 6), each data symbol a variable (kind 1), by address.
std::vector<CSymbolEntry> HostSymbolsOf(const sim::CFirmwareSymbols& symbols);

// Makes the firmware's symbols the host's and raises host event 4.
void SetFirmwareSymbols(CBenchHost& host, const sim::CFirmwareSymbols& symbols);

// Reads the ELF file's symbol table and makes its symbols the host's (as
// SetFirmwareSymbols). Empty on success; otherwise "FILE: what is wrong",
// and the host keeps the symbols it had. `read`, when given, receives the
// symbols with their addresses.
std::string LoadFirmwareSymbols(CBenchHost& host, const std::string& elfPath, sim::CFirmwareSymbols* read = nullptr);

}  // namespace pulsebook
