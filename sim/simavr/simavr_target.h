#pragma once
// A target with a real AVR CPU behind it: the firmware runs in simavr.
//
// Time: one engine cycle is one CPU clock at the configured frequency;
// `AdvanceTo(c)` runs every instruction that starts at a cycle up to c (a
// two- to four-cycle instruction may end after c). The program counter is
// simavr's: a flash BYTE address, as avr-gcc, avr-objdump and the ELF symbol
// table write it.
//
// What a stimulus does:
// - a pin write drives the pin's input level: what the program reads from
//   its PINx bit (an output pin keeps the level the program drives);
// - a write to a port signal (PORTB, PINB: the `ports` of the configuration)
//   drives all eight pins of that port the same way;
// - a write to the UART data register (UDR0) puts a byte into the UART's
//   receiver; a packet goes in byte by byte as the UART receives, and it is
//   consumed when the program has read its last byte;
// - a write to the ADC data register sets the analog input of the channel the
//   program's multiplexer selects, to the voltage that converts to that value
//   against the reference the program selects, so the next conversion gives it;
//   written while the program reads the ADC's result (a demand-triggered
//   injection), it is also the value that read returns;
// - a write to any other register or data address writes it as the program
//   would see it (its I/O side effects do not happen).
// Reads return what the program would read; a port signal reads the levels
// at the port's pins. Read from a hook of a program write, a register gives
// the value the program wrote (UDR0 would otherwise read the receiver).
//
// Hooks: the program counter reaching an address is told before the
// instruction there runs; a program read of an I/O register before the
// program gets the value (so an injection supplies it), a write after it
// took effect. Only I/O registers (data addresses 0x20 to the chip's I/O end)
// can be hooked; a variable in RAM cannot. A pin the engine watches is told
// when the program changes its level, from inside the instruction that did
// it; only watched pins are hooked at all.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/elf_symbols.h"
#include "sim/target.h"

namespace pulsebook::kdx {
struct CDeviceFacts;
}

namespace pulsebook::sim {

// How the device's names meet the simulated chip (the device file's
// `simulator` section, by name).
struct CSimavrConfig {
    std::string mcu;             // simavr's chip name: "atmega328p"
    uint32_t frequency = 0;      // CPU clock in Hz
    uint32_t millivolts = 5000;  // VCC, AVCC and AREF
    struct CPin {
        std::string name;  // the device's pin: PB0
        char port = 'B';
        uint8_t bit = 0;
    };
    std::vector<CPin> pins;
    std::map<std::string, char> ports;  // a register that stands for a whole port's pins -> port letter
    std::map<std::string, char> uarts;  // message register -> UART number ('0')
    std::vector<std::string> adcs;      // the ADC's data register (ADC)
};

// One byte the firmware sent on a UART.
struct CUartByte {
    uint64_t cycle = 0;
    char uart = '0';
    uint8_t byte = 0;
};

enum class EFirmwareState { Running, Sleeping, Done, Crashed };

// A change the program made to a recorded pin or register.
struct CRecordedChange {
    uint64_t cycle = 0;
    bool pin = false;    // a pin (by its number in the device's pin list), else a register (by its data address)
    uint32_t at = 0;     // the pin's number or the register's address
    uint64_t value = 0;  // the pin's level (0 or 1) or the byte written
};

struct CSimavrLoad;

class CSimavrTarget : public ITarget {
public:
    // The device's names are resolved against `facts` here, once; nothing
    // runs until Load succeeds.
    CSimavrTarget(CSimavrConfig config, const kdx::CDeviceFacts& facts);
    ~CSimavrTarget() override;
    CSimavrTarget(const CSimavrTarget&) = delete;
    CSimavrTarget& operator=(const CSimavrTarget&) = delete;

    // Loads the firmware and resets to cycle 0. On failure the message names
    // the file and what is wrong, and the target keeps the firmware before.
    std::string Load(const std::string& elfPath);
    const CFirmwareSymbols& Symbols() const { return symbols_; }
    // What of the configuration the chip or the device does not have, one
    // message a thing ("pin PB9: simavr's atmega328p has no port B bit 9").
    const std::vector<std::string>& ConfigErrors() const { return configErrors_; }
    // Why a demand-triggered hook on `address` cannot work, or empty: only
    // the I/O registers of the chip can be seen being read and written.
    std::string CannotHookAccess(uint32_t address) const;
    std::string CannotHook(const CDataRef& at, bool programReads) const override;

    // Until told, every instruction's PC and every I/O register access is
    // reported, so the engine steps once per instruction.
    void Watch(const CWatch& watch) override;

    // Records, apart from what the engine listens for, every level the
    // program gives these pins and every new value it writes to the
    // registers the engine hears written (those of demand-triggered traces
    // and waits): told to `onChange` from inside the instruction, in cycle
    // order. Recording never makes the run stop, so it costs the firmware's
    // speed nothing but the calls themselves. Pins the engine drives are not
    // told. An empty function stops recording.
    void Record(const std::vector<uint32_t>& pins, std::function<void(const CRecordedChange&)> onChange);

    // Ends every AdvanceTo as soon as the program counter reaches `address`
    // (before the instruction there runs); the listener's OnBreak says
    // when. None: runs as told.
    void BreakAt(std::optional<uint32_t> address);
    // The cycle at which the program reached the break address, since the
    // last Load, Reset or BreakAt.
    std::optional<uint64_t> BreakReached() const;

    EFirmwareState State() const;
    // "the firmware crashed at PC 0x01A4", "the firmware sleeps with
    // interrupts off", or empty while it runs.
    std::string StateText() const;
    const std::vector<CUartByte>& UartOutput() const { return uartOut_; }
    // What simavr said (its warnings and errors) and packets the target
    // could not read, in order, since the firmware was loaded.
    const std::vector<std::string>& Messages() const;
    uint32_t Frequency() const { return config_.frequency; }

    void SetListener(ITargetListener* listener) override;
    CTargetAbilities Abilities() const override;
    void Reset() override;
    uint64_t Cycle() const override;
    uint64_t NextEventCycle() const override;
    void AdvanceTo(uint64_t cycle) override;
    bool ReadPin(uint32_t pin) const override;
    void WritePin(uint32_t pin, bool level) override;
    uint64_t ReadData(const CDataRef& at) const override;
    void WriteData(const CDataRef& at, uint64_t value) override;
    uint32_t ProgramCounter() const override;
    // The text is quoted strings ("AT\r") and hexadecimal bytes (0D, 16#0A#),
    // blank-separated; each byte goes to the UART as it is ready for it. A
    // text that is neither is no packet: Messages() says why, and it is never
    // taken.
    void SendPacket(uint32_t address, std::string_view text, bool append) override;

    struct CImpl;

private:
    CSimavrConfig config_;
    CFirmwareSymbols symbols_;
    std::vector<std::string> configErrors_;
    std::vector<CUartByte> uartOut_;
    std::unique_ptr<CImpl> impl_;
};

// Bytes of a packet line: quoted strings (a doubled quote is one quote) and
// hexadecimal words (41, 0x41, 16#41#). Empty optional and `error` when the
// text is neither.
std::optional<std::vector<uint8_t>> PacketBytes(std::string_view text, std::string* error = nullptr);

}  // namespace pulsebook::sim
