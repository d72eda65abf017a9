#pragma once
// From KDX text to the compiled form: the language layer parses and checks
// the text against the device, and this lowers the checked tree into
// instructions, resolving every signal into the engine's signal table and
// every time into cycles.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/program.h"

namespace pulsebook::kdx {
struct CDeviceFacts;
}

namespace pulsebook::sim {

// The signals of a run, shared by its testbench and every appended one, so
// the same name is the same signal.
class CSignalTable {
public:
    uint32_t Intern(const CSignal& signal);
    const CSignal& operator[](uint32_t i) const { return signals_[i]; }
    uint32_t Size() const { return static_cast<uint32_t>(signals_.size()); }
    void Clear() {
        signals_.clear();
        byName_.clear();
    }

private:
    std::vector<CSignal> signals_;
    std::unordered_map<std::string, uint32_t> byName_;
};

struct CCompileResult {
    std::unique_ptr<CProgram> program;
    std::vector<std::string> errors;  // "FILE:LINE:COL: message"
};

// `cyclePs` is the instruction cycle in picoseconds; without one a real time
// unit is an error.
// `abilities` are the target's: what it will never report is noted.
// `cannotHook` (ITarget::CannotHook) refuses a demand-triggered row on a
// place the target cannot hook.
using CCannotHook = std::function<std::string(const CDataRef&, bool programReads)>;
CCompileResult CompileTestbench(std::string_view text, const std::string& fileName, const kdx::CDeviceFacts& facts,
                                std::optional<uint64_t> cyclePs, const CTargetAbilities& abilities,
                                CSignalTable& signals, const CCannotHook& cannotHook = {});

// Cycles of `count` units of `unitFs` femtoseconds on a device of `cycleFs`
// femtosecond cycles, rounded to the nearest cycle (halves up); nothing when
// it does not fit the cycle clock.
std::optional<int64_t> CyclesOf(uint64_t count, uint64_t unitFs, uint64_t cycleFs);
// The femtoseconds of a time unit word (fs, ps, ns, us, ms, sec, min, hr),
// 0 for ic, nothing for any other word.
std::optional<uint64_t> UnitFs(std::string_view word);

}  // namespace pulsebook::sim
