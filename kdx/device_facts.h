#pragma once
// The device as the checker and the engine see it: plain data, filled by the
// host side from whatever describes the device (the bench host's device file,
// a simulator). Names are matched exactly, as the device writes them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pulsebook::kdx {

enum class ESignalKind : uint8_t {
    Pin,       // one bit, "'0'" or "'1'"
    Register,  // a special function register at a data address
    Field,     // a bit field REGISTER.FIELD of a register
};

struct CSignalFact {
    std::string name;
    ESignalKind kind = ESignalKind::Pin;
    uint32_t width = 1;               // bits
    std::optional<uint32_t> address;  // registers only (a field's is its register's)
    uint32_t type = 0;                // the device's signal-type code (7 pin, 100/101/102 field, 120/121 register)
    bool takesMessages = false;       // a register packetin may send packets to (it has NAME_packet_done)
};

struct CSymbolFact {
    std::string name;
    std::optional<uint64_t> address;  // when the program is known
};

struct CDeviceFacts {
    std::string name;                            // compared without case with "testbench for "name""
    std::optional<uint64_t> instructionCyclePs;  // what turns ns/us/ms/sec into cycles
    uint32_t dataWordWidth = 1;                  // 1: 8-bit registers, 2: 16-bit
    uint64_t programLow = 0, programHigh = 0;    // program address range (PC values)
    uint64_t dataLow = 0, dataHigh = 0;          // data address range
    std::vector<CSignalFact> signals;            // pins, registers and fields
    std::vector<CSymbolFact> codeSymbols;        // may be declared "shared label"
    std::vector<CSymbolFact> dataSymbols;        // may be declared "shared variable"
};

}  // namespace pulsebook::kdx
