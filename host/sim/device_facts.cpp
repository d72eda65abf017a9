// The device facts of the checker and the engine, from a device description:
// its pins, its registers with their addresses and widths, their bit fields
// at their registers' addresses, and the program's code labels and variables,
// told apart as the component tells them apart.
#include "host/sim/device_facts.h"

#include <algorithm>

#include "host/interfaces.h"
#include "host/symbol_kinds.h"

namespace pulsebook {

namespace {
constexpr unsigned kPinKind = 7;      // the signal-kind code of the device's pins
constexpr unsigned kMessageKind = 4;  // of the registers that take packets
}  // namespace

kdx::CDeviceFacts DeviceFactsOf(const CDeviceDescription& device) {
    kdx::CDeviceFacts facts;
    facts.name = device.name;
    facts.instructionCyclePs = device.instructionCyclePs;
    const auto property = [&](unsigned id) {
        const auto it = device.properties.find(id);
        return it == device.properties.end() ? 0u : it->second;
    };
    facts.dataWordWidth = property(kPropDataWordWidth) == 2 ? 2 : 1;
    facts.programLow = property(kPropProgramLow);
    facts.programHigh = property(kPropProgramHigh);
    facts.dataLow = property(kPropDataLow);
    facts.dataHigh = property(kPropDataHigh);
    const uint32_t registerWidth = 8 * facts.dataWordWidth;

    const auto listed = [&](unsigned kind, const std::string& name) {
        const auto it = device.stimNames.find(kind);
        return it != device.stimNames.end() &&
               std::find(it->second.begin(), it->second.end(), name) != it->second.end();
    };
    if (const auto pins = device.stimNames.find(kPinKind); pins != device.stimNames.end())
        for (const std::string& pin : pins->second)
            facts.signals.push_back(
                {.name = pin, .kind = kdx::ESignalKind::Pin, .width = 1, .address = std::nullopt, .type = kPinKind});
    for (const CSfrEntry& r : device.sfrs)
        facts.signals.push_back({.name = r.name,
                                 .kind = kdx::ESignalKind::Register,
                                 .width = r.width != 0 ? r.width : registerWidth,
                                 .address = r.address,
                                 .type = r.type,
                                 .takesMessages = listed(kMessageKind, r.name)});
    for (const CSfrEntry& f : device.fields) {
        std::optional<uint32_t> address;
        const std::string reg = f.name.substr(0, f.name.find('.'));
        for (const CSfrEntry& r : device.sfrs)
            if (r.name == reg) address = r.address;
        facts.signals.push_back({.name = f.name,
                                 .kind = kdx::ESignalKind::Field,
                                 .width = f.width != 0 ? f.width : 1,
                                 .address = address,
                                 .type = f.type,
                                 .takesMessages = false});
    }
    if (device.hasSymbolTable)
        for (const CSymbolEntry& s : device.symbols) {
            if (IsCodeSymbolType(static_cast<uint8_t>(s.flags), s.kind))
                facts.codeSymbols.push_back({.name = s.name, .address = std::nullopt});
            else if (IsDataSymbolKind(s.kind))
                facts.dataSymbols.push_back({.name = s.name, .address = std::nullopt});
        }
    return facts;
}

}  // namespace pulsebook
