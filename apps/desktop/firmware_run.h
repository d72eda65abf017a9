#pragma once
// CFirmwareRun: the firmware the desktop's simulator runs, when one is
// loaded (Device > Load Firmware...). It makes the target of every run the
// simulation host's controller makes: a simavr target with the firmware in
// it, at cycle 0, with the firmware's symbols and their addresses in the
// run's facts; until a firmware is loaded, or on a build without simavr, the
// signal target (with the program trace when there is one).
//
// Every target it makes records what the program does on its own: each
// level it gives a pin and each new value it writes to a register the engine
// listens to, told to onProgramChange by the device's names, so the Timing
// dock draws the firmware's pins beside what the stimulus drove.
//
// It knows nothing of Qt; the window holds it in a shared pointer that the
// controller's target maker holds too, so it outlives every target.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/bench/device_file.h"
#include "kdx/device_facts.h"
#include "sim/elf_symbols.h"
#include "sim/signal_target.h"
#include "sim/target.h"

namespace pulsebook::desktop {

class CFirmwareRun {
public:
    using TargetMaker = std::function<std::unique_ptr<sim::ITarget>(kdx::CDeviceFacts& facts)>;

    // What CSimRunOptions::makeTarget is to be for the simulator that runs `run`'s firmware.
    static TargetMaker Maker(std::shared_ptr<CFirmwareRun> run, std::optional<sim::CProgramTrace> trace);

    // Loads the ELF file for `device`: empty on success, else why not ("FILE:
    // what is wrong", a device without a simulator section, a build without
    // simavr). On failure the firmware loaded before stays.
    std::string Load(const CDeviceDescription& device, const std::string& path);
    // Back to no firmware (another device was chosen).
    void Unload();
    bool Loaded() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    const sim::CFirmwareSymbols& Symbols() const { return symbols_; }
    // The code symbol at or before `pc`, as "main" or "main + 0x1A"; empty when there is none.
    std::string SymbolOf(uint32_t pc) const;

    std::function<void(uint64_t cycle, const std::string& signal, unsigned width, uint64_t value)> onProgramChange;

private:
    struct CConfig;
    std::shared_ptr<const CConfig> config_;  // the chip's configuration while a firmware is loaded
    std::string path_;
    sim::CFirmwareSymbols symbols_;
};

}  // namespace pulsebook::desktop
