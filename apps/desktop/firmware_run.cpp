// The desktop's firmware. A load is tried on a target of its own first, so a
// file simavr cannot take is refused with simavr's reason before any run is
// made on it; the runs then each make their own target from the same file.
#include "apps/desktop/firmware_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "host/sim/device_facts.h"
#if defined(PULSEBOOK_HAS_SIMAVR)
#include "host/sim/firmware_target.h"
#include "sim/simavr/simavr_target.h"
#endif

namespace pulsebook::desktop {

// Checks a firmware file and makes the targets that run it. Load tries the device's settings and
// the file on a temporary target and keeps config_, path_ and symbols_ only if both are accepted.
// The function Maker returns reads config_ and path_ each time it is called, so a Load or Unload
// in between takes effect with the next target. While config_ is null it makes a signal target
// instead.
struct CFirmwareRun::CConfig {
#if defined(PULSEBOOK_HAS_SIMAVR)
    sim::CSimavrConfig simavr;
#endif
};

// The function returned shares ownership of `run`, which therefore lives as long as the maker or a
// recording callback made by it. The trace is used only when no firmware is loaded.
CFirmwareRun::TargetMaker CFirmwareRun::Maker(std::shared_ptr<CFirmwareRun> run,
                                              std::optional<sim::CProgramTrace> trace) {
    return [run = std::move(run), trace = std::move(trace)](kdx::CDeviceFacts& facts) -> std::unique_ptr<sim::ITarget> {
#if defined(PULSEBOOK_HAS_SIMAVR)
        if (run->config_) {
            auto target = std::make_unique<sim::CSimavrTarget>(run->config_->simavr, facts);
            // An empty text from Load means success; only then are the program's symbols put into
            // the facts.
            if (target->Load(run->path_).empty()) sim::SetFirmwareSymbols(facts, target->Symbols());
            // Every pin is recorded, and every register the engine hears written, by the device's names.
            std::vector<uint32_t> pins;
            std::vector<std::string> pinNames;
            std::map<uint32_t, std::pair<std::string, unsigned>> registers;
            for (uint32_t i = 0; i < facts.signals.size(); ++i) {
                const kdx::CSignalFact& s = facts.signals[i];
                if (s.kind == kdx::ESignalKind::Pin) {
                    pins.push_back(i);
                    // Names are stored by signal index, which is what a recorded pin change
                    // carries. With pins at signals 0 and 3 the vector has 4 entries, and 1 and 2
                    // stay empty.
                    pinNames.resize(i + 1);
                    pinNames[i] = s.name;
                } else if (s.kind == kdx::ESignalKind::Register && s.address) {
                    // Where two registers share an address, emplace keeps the first one's name and
                    // width.
                    registers.emplace(*s.address, std::pair{s.name, s.width});
                }
            }
            target->Record(pins, [run, pinNames = std::move(pinNames),
                                  registers = std::move(registers)](const sim::CRecordedChange& c) {
                // Looked up at each change, so a listener may be set after the target was made.
                // Pins are reported with width 1, and a change at an address without a named
                // register is dropped.
                if (!run->onProgramChange) return;
                if (c.pin) {
                    if (c.at < pinNames.size()) run->onProgramChange(c.cycle, pinNames[c.at], 1, c.value);
                } else if (const auto it = registers.find(c.at); it != registers.end()) {
                    run->onProgramChange(c.cycle, it->second.first, it->second.second, c.value);
                }
            });
            return target;
        }
#endif
        if (trace) return std::make_unique<sim::CSignalTarget>(*trace);
        return std::make_unique<sim::CSignalTarget>();
    };
}

// Returns an empty text on success and otherwise the reason to show. Every failure returns before
// the members are set, so the firmware loaded earlier stays in use.
std::string CFirmwareRun::Load(const CDeviceDescription& device, const std::string& path) {
#if defined(PULSEBOOK_HAS_SIMAVR)
    if (!device.simulator)
        return "The device " + device.name +
               " names no simulator: its device file has no \"simulator\" section, so no firmware can run on it.";
    auto config = std::make_shared<CConfig>();
    config->simavr = SimavrConfigOf(*device.simulator);
    const kdx::CDeviceFacts facts = DeviceFactsOf(device);
    sim::CSimavrTarget trial(config->simavr, facts);
    if (!trial.ConfigErrors().empty()) {
        std::string text = "The device file's simulator section does not fit the chip:";
        for (const std::string& e : trial.ConfigErrors()) text += "\n" + e;
        return text;
    }
    if (std::string error = trial.Load(path); !error.empty()) return error;
    config_ = std::move(config);
    path_ = path;
    symbols_ = trial.Symbols();
    return {};
#else
    (void)device;
    (void)path;
    return "This build runs no firmware: simavr's library was not found when it was built.";
#endif
}

void CFirmwareRun::Unload() {
    config_.reset();
    path_.clear();
    symbols_ = {};
}

// Needs the code symbols sorted by address. With "main" at 0x100 and "loop" at 0x140, 0x146 gives
// "loop + 0x6", 0x140 gives "loop", and 0xF0 gives an empty text because no symbol starts at or
// before it. Beyond the last symbol the offset simply grows.
std::string CFirmwareRun::SymbolOf(uint32_t pc) const {
    const std::vector<sim::CFirmwareSymbol>& code = symbols_.code;
    auto after = std::upper_bound(code.begin(), code.end(), pc,
                                  [](uint32_t at, const sim::CFirmwareSymbol& s) { return at < s.address; });
    if (after == code.begin()) return {};
    const sim::CFirmwareSymbol& s = *(after - 1);
    if (pc == s.address) return s.name;
    char offset[24];
    std::snprintf(offset, sizeof offset, " + 0x%X", static_cast<unsigned>(pc - s.address));
    return s.name + offset;
}

}  // namespace pulsebook::desktop
