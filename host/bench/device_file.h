#pragma once
// Device description files: the JSON contract from which the bench host is
// built. Other tools write such files, so the reader is strict: an unknown
// key, a wrong type or bad JSON is an error that names the file, the key (or
// the line) and what is wrong, and nothing is half-loaded.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace pulsebook {

struct CSfrEntry {
    std::string name;
    std::optional<unsigned> address;  // fields have none
    unsigned type = 0;
    unsigned width = 0;
};

struct CSymbolEntry {
    std::string name;
    int kind = 0;
    unsigned flags = 0;  // type-flag byte
};

// How a real simulator stands behind the device (the file's "simulator"
// section): which simulator and chip, its clock, and which of the device's
// names are which of the chip's pins, ports and peripherals. Register
// addresses are the sfrs' own: data-memory addresses of the chip.
struct CSimulatorSection {
    std::string name;            // the simulator: "simavr"
    std::string mcu;             // its chip name: "atmega328p"
    unsigned frequency = 0;      // CPU clock in Hz: one instruction cycle is one clock
    unsigned millivolts = 5000;  // supply and analog reference
    struct CPin {
        std::string name;
        char port = 'A';
        unsigned bit = 0;
    };
    std::vector<CPin> pins;             // by name
    std::map<std::string, char> ports;  // register -> the port whose pins it stands for
    std::map<std::string, char> uarts;  // message register -> the UART ('0') it receives into
    std::vector<std::string> adc;       // registers whose values are the ADC's samples
};

struct CDeviceDescription {
    std::string name;
    std::map<unsigned, unsigned> properties;                 // property id -> value
    std::map<unsigned, std::vector<std::string>> stimNames;  // signal-kind code -> names in order
    std::vector<CSfrEntry> sfrs;
    std::vector<CSfrEntry> fields;
    std::vector<CSymbolEntry> symbols;
    bool hasSymbolTable = true;  // false only when the host is built without one
    std::optional<std::vector<std::string>> reservedWords;
    std::set<std::string> failing;
    // The time of one instruction cycle in picoseconds, when the file gives it
    // ("instructionCycle": "250 ns"): what turns real-time stimulus into cycles.
    std::optional<uint64_t> instructionCyclePs;
    // What the file holds that reads but will not work as meant, one line
    // each, naming the file and the key (a port field narrower than its
    // register). Front ends show them; nothing else depends on them.
    std::vector<std::string> warnings;
    std::optional<CSimulatorSection> simulator;
};

class CDeviceFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the pages handle: a register or field of 1 to 32 bits.
inline constexpr unsigned kMaxDeviceWidth = 32;
// The most symbols a file may list: the pages' drop-downs hold them all.
inline constexpr size_t kMaxDeviceSymbols = 1000000;

// Both throw CDeviceFileError; `source` names the file in messages and warnings.
CDeviceDescription ParseDeviceDescription(const std::string& json, const std::string& source);
CDeviceDescription LoadDeviceFile(const std::string& path);

// An instruction-cycle time as the file writes it: a decimal number (a
// fraction allowed) and a unit, ps, ns, us, ms or s, with or without a blank
// between ("250 ns", "62.5ns"), in picoseconds. Nothing for any other text, a
// time of zero, or one that is no whole number of picoseconds.
std::optional<uint64_t> ParseCycleTime(const std::string& text);

// The simulators a device file may name in its "simulator" section.
const std::set<std::string>& KnownSimulators();

// The host operations a device file may make fail.
const std::set<std::string>& FailableOperations();

}  // namespace pulsebook
