#pragma once
// The symbols of an AVR firmware, read from its ELF symbol table.
//
// The AVR linker places data memory at 0x800000 and EEPROM at 0x810000 in the
// ELF's one address space; code symbols are flash byte addresses. Data
// symbols are given here by their data-memory address (0x800100 becomes
// 0x100), so they name the same places the device's registers do.
#include <cstdint>
#include <string>
#include <vector>

namespace pulsebook::kdx {
struct CDeviceFacts;
}

namespace pulsebook::sim {

struct CFirmwareSymbol {
    std::string name;
    uint32_t address = 0;  // flash byte address (code) or data address (data)
    uint32_t size = 0;     // bytes
};

struct CFirmwareSymbols {
    std::vector<CFirmwareSymbol> code;  // functions and code labels, by address
    std::vector<CFirmwareSymbol> data;  // variables in data memory, by address
};

struct CElfSymbolsResult {
    CFirmwareSymbols symbols;
    std::string error;  // "FILE: what is wrong"; empty when read
};

// Reads the symbol table of a 32-bit little-endian ELF file. Local labels the
// compiler makes (names starting with ".") and section and file symbols are
// left out; a name given twice keeps its first place.
CElfSymbolsResult ReadElfSymbols(const std::string& path);
CElfSymbolsResult ParseElfSymbols(const std::vector<uint8_t>& bytes, const std::string& name);

// The firmware's symbols as the checker and the engine take them: code
// symbols for PC conditions (`shared label`), data symbols for program
// variables (`shared variable`), with their addresses. Replaces the facts'
// symbols.
void SetFirmwareSymbols(kdx::CDeviceFacts& facts, const CFirmwareSymbols& symbols);

}  // namespace pulsebook::sim
