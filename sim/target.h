#pragma once
// What the engine drives: a simulated device seen from its pins, its data
// memory (registers, bit fields, program variables), its program counter
// and its message registers.
//
// The event contract:
// - The engine owns simulated time. It asks the target for the next cycle at
//   which the device itself will do something (NextEventCycle) and lets it
//   run up to a cycle (AdvanceTo); the target never runs past the cycle it
//   was given.
// - While it advances, the target tells its listener what the program did,
//   in cycle order: the program counter reaching an address, a register read
//   (before the program sees the value, so a demand-triggered injection can
//   supply it), a register written, a packet consumed. Hooks of the same
//   cycle come in the order the device did them.
// - A hook may read the target and write pins and data (an injection writes
//   the value the program is about to read); it may not call AdvanceTo or
//   Reset. The target does not call a hook from inside a write the engine
//   makes.
// - Writes the engine makes take effect at once: a read right after a write
//   returns the written value.
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pulsebook::sim {

inline constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

// A place in data memory: a register, a bit field of one, a program variable
// or a plain data address. `width` is 1..64 bits.
struct CDataRef {
    uint32_t address = 0;
    uint8_t width = 8;
    // The field's lowest bit in its register (0 for a whole register).
    uint8_t bitOffset = 0;
    // A bit field whose place in its register the device does not give: the
    // target keeps it as a value of its own, by this number. -1 otherwise.
    int32_t field = -1;
};

// What the program does, as the target reports it to the engine.
class ITargetListener {
public:
    virtual ~ITargetListener() = default;
    virtual void OnProgramCounter(uint64_t cycle, uint32_t address) = 0;
    // The program is about to read the register at `address`.
    virtual void OnProgramRead(uint64_t cycle, uint32_t address) = 0;
    virtual void OnProgramWrite(uint64_t cycle, uint32_t address, uint64_t value) = 0;
    // The message register at `address` has taken the packet last sent to it.
    virtual void OnPacketConsumed(uint64_t cycle, uint32_t address) = 0;
    // The program changed the level of a pin (by the pin's number in the
    // device's pin list): an output it drives. Told for the pins of
    // CWatch::pins only, never for a level the engine drove.
    virtual void OnPinChange(uint64_t /*cycle*/, uint32_t /*pin*/) {}
    // The program reached a place the run was asked to stop at: AdvanceTo
    // returns at `cycle` (its Cycle()), short of the cycle it was given, and
    // the run ends there.
    virtual void OnBreak(uint64_t /*cycle*/) {}
};

// Which of the program's doings this target can report at all; a run says
// what the stimulus therefore never saw.
struct CTargetAbilities {
    bool programCounterMoves = false;
    bool reportsRegisterAccess = false;
    // Addresses of code labels the target knows beyond the device's facts
    // (a recorded run may name them).
    std::map<std::string, uint32_t, std::less<>> codeAddresses;
};

// What the engine listens for. A target with a CPU cannot know ahead when
// its program will reach an address; told what matters, it reports only that
// and runs freely between.
struct CWatch {
    std::vector<uint32_t> pc;     // program addresses of PC-triggered processes
    bool everyPc = false;         // a process waits on the program counter itself
    std::vector<uint32_t> reads;  // registers of demand-triggered injections
    // Registers whose program writes the engine hears: those of
    // demand-triggered traces, and those a `wait until` reads.
    std::vector<uint32_t> writes;
    std::vector<uint32_t> pins;  // pins a `wait until` reads, for OnPinChange
    // A process waits on what is reported (a `wait until` on the program
    // counter, a pin or a register): it must run before the device goes on,
    // so the target stops after the instruction that made the report (after
    // every instruction for the program counter). Without it every report
    // is handled within the hook (a demand- or PC-triggered row injects or
    // records there), and the target runs freely between the engine's own
    // events.
    bool wakes = false;
    bool operator==(const CWatch&) const = default;
};

class ITarget {
public:
    virtual ~ITarget() = default;

    virtual void SetListener(ITargetListener* listener) = 0;
    // What to report from now on. A target never told reports everything it
    // can; one that reports everything anyway may ignore it.
    virtual void Watch(const CWatch& /*watch*/) {}
    virtual CTargetAbilities Abilities() const = 0;
    // Why the program's reads (or writes) of `at` can never be reported, so
    // a demand-triggered row on it is refused when its testbench is loaded;
    // empty when they can.
    virtual std::string CannotHook(const CDataRef& /*at*/, bool /*programReads*/) const { return {}; }

    // Back to cycle 0 with every pin low, every register 0 and the program
    // counter at its first value.
    virtual void Reset() = 0;
    virtual uint64_t Cycle() const = 0;
    // The next cycle, after Cycle(), at which the device does something it
    // reports; kNever when it never will.
    virtual uint64_t NextEventCycle() const = 0;
    // Runs the device to `cycle` (not before Cycle()), reporting on the way.
    // A target may end it short of `cycle` (Cycle() says where) after a
    // report a waiting process may wake on (CWatch::wakes); the engine runs
    // what woke and advances again.
    virtual void AdvanceTo(uint64_t cycle) = 0;

    // Pins by their number in the device's pin list.
    virtual bool ReadPin(uint32_t pin) const = 0;
    virtual void WritePin(uint32_t pin, bool level) = 0;
    virtual uint64_t ReadData(const CDataRef& at) const = 0;
    virtual void WriteData(const CDataRef& at, uint64_t value) = 0;
    virtual uint32_t ProgramCounter() const = 0;

    // Hands the message register at `address` one line of a packet as the
    // stimulus wrote it (quoted strings and hexadecimal words; the device
    // interprets it): a new packet, or more of the one before.
    // OnPacketConsumed says when it took it.
    virtual void SendPacket(uint32_t address, std::string_view text, bool append) = 0;
};

}  // namespace pulsebook::sim
