/*
 * Turns a device description into the flat lists of signals and symbols that a KDX compile checks
 * names against. Signals are appended as pins, then registers, then bit fields, and symbols are
 * sorted into code and data by their kind and flags.
 */
#pragma once
// The checker's device facts from a bench-host device description, as the
// tests need them (the simulator's controller fills its own the same way).
#include <algorithm>

#include "host/bench/device_file.h"
#include "host/interfaces.h"
#include "kdx/device_facts.h"

namespace pulsebook::test {

inline kdx::CDeviceFacts FactsOf(const CDeviceDescription& d) {
    kdx::CDeviceFacts f;
    f.name = d.name;
    f.instructionCyclePs = d.instructionCyclePs;
    // An absent property reads as 0, and below an absent name list as empty, so a sparse
    // description still gives facts.
    const auto property = [&](unsigned id) {
        auto it = d.properties.find(id);
        return it == d.properties.end() ? 0u : it->second;
    };
    f.dataWordWidth = property(kPropDataWordWidth);
    f.programLow = property(kPropProgramLow);
    f.programHigh = property(kPropProgramHigh);
    f.dataLow = property(kPropDataLow);
    f.dataHigh = property(kPropDataHigh);
    const auto names = [&](unsigned kind) {
        auto it = d.stimNames.find(kind);
        return it == d.stimNames.end() ? std::vector<std::string>{} : it->second;
    };
    const std::vector<std::string> messages = names(4);
    for (const std::string& pin : names(7)) f.signals.push_back({pin, kdx::ESignalKind::Pin, 1, std::nullopt, 7, false});
    for (const CSfrEntry& r : d.sfrs) {
        const bool takes = std::find(messages.begin(), messages.end(), r.name) != messages.end();
        f.signals.push_back({r.name, kdx::ESignalKind::Register, r.width, r.address, r.type, takes});
    }
    for (const CSfrEntry& r : d.fields) f.signals.push_back({r.name, kdx::ESignalKind::Field, r.width, std::nullopt, r.type, false});
    for (const CSymbolEntry& s : d.symbols) {
        // Code is tested first and wins: kind 1 with flags 0x45 gives 0x45 & 0xE0 = 0x40, so it is
        // listed as code although kind 1 is also a data kind. A symbol matching neither test is
        // dropped.
        const bool code = s.kind == 6 || s.kind == 7 || (s.flags & 0xE0) == 0x40 || (s.flags & 0x1F) == 0x16;
        const bool data = s.kind == 1 || s.kind == 2 || s.kind == 3 || s.kind == 4 || s.kind == 14;
        if (code) f.codeSymbols.push_back({s.name, std::nullopt});
        else if (data) f.dataSymbols.push_back({s.name, std::nullopt});
    }
    return f;
}

}  // namespace pulsebook::test
