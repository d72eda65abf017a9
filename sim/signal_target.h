#pragma once
// The signal target: a device without a CPU. Pins and data memory are values
// that only the stimulus drives. What the program would do comes from an
// optional trace of a recorded run:
// - a VCD with a variable named PC (its value changes are the program
//   counter), and optionally variables named RD and WR, whose changes to an
//   address say that the program read or wrote the register there;
// - or a text of "CYCLE ADDRESS" lines (decimal cycle, hexadecimal address,
//   "//" comments and empty lines skipped), optionally with a third word R or
//   W and a hexadecimal register address for a read or write; a line
//   "label NAME ADDRESS" gives a code label's (hexadecimal) address.
// Without a trace the program counter never changes and no register is ever
// read or written by the program.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/target.h"

namespace pulsebook::sim {

// One thing the recorded program did.
struct CTraceEvent {
    enum class EKind : uint8_t { ProgramCounter, Read, Write };
    uint64_t cycle = 0;
    EKind kind = EKind::ProgramCounter;
    uint32_t address = 0;  // the PC, or the register read or written
    uint64_t value = 0;    // the value written
};

// A trace read from a file, in cycle order; or why it could not be read
// ("FILE:LINE: message").
struct CProgramTrace {
    std::vector<CTraceEvent> events;
    bool hasRegisterAccess = false;
    std::map<std::string, uint32_t, std::less<>> labels;  // code label -> address
};
struct CTraceReadResult {
    std::optional<CProgramTrace> trace;
    std::string error;
};
// A VCD's time stamps are turned into cycles through its $timescale and
// `cyclePs` when both are known, else taken as cycles.
CTraceReadResult ReadProgramTrace(const std::string& path, std::optional<uint64_t> cyclePs = {});
// The same from text already in memory; `name` is the file named in errors.
CTraceReadResult ParseProgramTrace(std::string_view text, const std::string& name,
                                   std::optional<uint64_t> cyclePs = {});

class CSignalTarget : public ITarget {
public:
    CSignalTarget();
    explicit CSignalTarget(CProgramTrace trace);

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
    // A packet line is taken one cycle after it is sent.
    void SendPacket(uint32_t address, std::string_view text, bool append) override;

    // The packets each message register was handed, as sent (for tests and
    // the run's views).
    const std::map<uint32_t, std::vector<std::string>>& Packets() const { return packets_; }

private:
    CProgramTrace trace_;
    ITargetListener* listener_ = nullptr;
    uint64_t cycle_ = 0;
    size_t next_ = 0;  // the next trace event
    uint32_t pc_ = 0;
    std::vector<bool> pins_;
    std::map<uint32_t, uint64_t> memory_;  // by address, the register's bits
    std::map<int32_t, uint64_t> fields_;   // bit fields without a known place
    std::map<uint32_t, std::vector<std::string>> packets_;
    std::vector<std::pair<uint64_t, uint32_t>> pending_;  // packets not yet taken: cycle, address
};

}  // namespace pulsebook::sim
