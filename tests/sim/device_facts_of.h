#pragma once
// The device facts of a device file, as a host gives them to the engine:
// pins from the pin names, registers with their addresses, fields, message
// registers, and the program's code and data symbols by their kinds.
#include <algorithm>
#include <string>

#include "host/bench/device_file.h"
#include "host/interfaces.h"
#include "kdx/device_facts.h"

namespace pulsebook::test {

inline kdx::CDeviceFacts FactsOf(const CDeviceDescription& d) {
    kdx::CDeviceFacts f;
    f.name = d.name;
    f.instructionCyclePs = d.instructionCyclePs;
    if (const auto it = d.properties.find(kPropDataWordWidth); it != d.properties.end()) f.dataWordWidth = it->second;
    auto names = [&](unsigned kind) {
        const auto it = d.stimNames.find(kind);
        return it == d.stimNames.end() ? std::vector<std::string>{} : it->second;
    };
    const std::vector<std::string> messages = names(4);
    for (const std::string& pin : names(7)) f.signals.push_back({pin, kdx::ESignalKind::Pin, 1, {}, 7, false});
    for (const CSfrEntry& r : d.sfrs)
        f.signals.push_back({r.name, kdx::ESignalKind::Register, r.width, r.address, r.type,
                             std::find(messages.begin(), messages.end(), r.name) != messages.end()});
    for (const CSfrEntry& r : d.fields) f.signals.push_back({r.name, kdx::ESignalKind::Field, r.width, {}, r.type, false});
    for (const CSymbolEntry& s : d.symbols) {
        const bool code = s.kind == 6 || s.kind == 7 || (s.flags & 0xE0) == 0x40 || (s.flags & 0x1F) == 0x16;
        const bool data = s.kind == 1 || s.kind == 2 || s.kind == 3 || s.kind == 4 || s.kind == 14;
        if (code) f.codeSymbols.push_back({s.name, std::nullopt});
        else if (data) f.dataSymbols.push_back({s.name, std::nullopt});
    }
    return f;
}

}  // namespace pulsebook::test
