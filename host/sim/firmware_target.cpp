/*
 * Turns a simulator section into a simavr configuration, and binds a configuration and an ELF path
 * into a factory that builds one target per call.
 */
#include "host/sim/firmware_target.h"

namespace pulsebook {

sim::CSimavrConfig SimavrConfigOf(const CSimulatorSection& section) {
    sim::CSimavrConfig c;
    c.mcu = section.mcu;
    c.frequency = section.frequency;
    c.millivolts = section.millivolts;
    for (const CSimulatorSection::CPin& p : section.pins)
        c.pins.push_back({p.name, p.port, static_cast<uint8_t>(p.bit)});
    c.ports = section.ports;
    c.uarts = section.uarts;
    c.adcs = section.adc;
    return c;
}

std::function<std::unique_ptr<sim::ITarget>(kdx::CDeviceFacts&)> FirmwareTargets(sim::CSimavrConfig config,
                                                                                 std::string elfPath) {
    // The closure owns both values and cannot modify them, so each call starts from the same
    // configuration and reads the ELF file again.
    return [config = std::move(config), elfPath = std::move(elfPath)](kdx::CDeviceFacts& facts) {
        auto target = std::make_unique<sim::CSimavrTarget>(config, facts);
        // An empty string means the load succeeded; otherwise the symbols are skipped and the
        // target is still returned.
        if (target->Load(elfPath).empty()) sim::SetFirmwareSymbols(facts, target->Symbols());
        return std::unique_ptr<sim::ITarget>(std::move(target));
    };
}

}  // namespace pulsebook
