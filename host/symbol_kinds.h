#pragma once
// What the host's symbol table says a symbol is: a place in the program (a
// code label, a PC value) or a variable in data memory. The component reads
// the lists of both from the host, and the simulation host gives the same
// lists to the checker, so both tell them apart by this one rule.
#include <cstdint>

namespace pulsebook {

inline bool IsCodeSymbolType(uint8_t flags, int kind) {
    return (flags & 0xE0) == 0x40 || (flags & 0x1F) == 0x16 || kind == 6 || kind == 7;
}

inline bool IsDataSymbolKind(int kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 14; }

}  // namespace pulsebook
