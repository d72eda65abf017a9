#pragma once
// A device file with a simulator section, one example firmware loaded into
// the simavr target, and a listener that keeps what the program did.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/bench/device_file.h"
#include "host/sim/device_facts.h"
#include "host/sim/firmware_target.h"
#include "kdx/device_facts.h"
#include "sim/simavr/simavr_target.h"
#include "tests/support/fixture.h"

namespace pulsebook::test {

inline std::string FirmwarePath(const std::string& name) {
    return std::string(PULSEBOOK_FIRMWARE_DIR) + "/" + name + ".elf";
}

// What the program did, in the order the target told it.
struct CRecorder : sim::ITargetListener {
    struct CEvent {
        char kind;  // 'P' program counter, 'R' read, 'W' write, 'C' packet consumed
        uint64_t cycle;
        uint32_t address;
        uint64_t value;
        bool operator==(const CEvent&) const = default;
    };
    std::vector<CEvent> events;
    std::function<void(const CEvent&)> onEvent;  // may drive the target, as a hook of the engine does
    void Add(CEvent e) {
        events.push_back(e);
        if (onEvent) onEvent(e);
    }
    void OnProgramCounter(uint64_t c, uint32_t a) override { Add({'P', c, a, 0}); }
    void OnProgramRead(uint64_t c, uint32_t a) override { Add({'R', c, a, 0}); }
    void OnProgramWrite(uint64_t c, uint32_t a, uint64_t v) override { Add({'W', c, a, v}); }
    void OnPacketConsumed(uint64_t c, uint32_t a) override { Add({'C', c, a, 0}); }
    std::vector<CEvent> Of(char kind) const {
        std::vector<CEvent> out;
        for (const CEvent& e : events)
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

class CFirmwareRun {
public:
    CFirmwareRun(const std::string& device, const std::string& firmware)
        : device_(LoadDeviceFile(DevicePath(device))), facts_(DeviceFactsOf(device_)) {
        EXPECT_TRUE(device_.simulator.has_value()) << device;
        target_ = std::make_unique<sim::CSimavrTarget>(SimavrConfigOf(*device_.simulator), facts_);
        const std::string error = target_->Load(FirmwarePath(firmware));
        EXPECT_EQ(error, "");
        EXPECT_EQ(target_->ConfigErrors(), std::vector<std::string>{});
        target_->SetListener(&recorder);
    }

    sim::CSimavrTarget& Target() { return *target_; }
    const kdx::CDeviceFacts& Facts() const { return facts_; }

    uint32_t Pin(const std::string& name) const { return Index(name); }
    uint32_t Address(const std::string& name) const { return *facts_.signals[Index(name)].address; }
    sim::CDataRef Register(const std::string& name) const {
        const kdx::CSignalFact& s = facts_.signals[Index(name)];
        return {*s.address, static_cast<uint8_t>(s.width), 0, -1};
    }
    uint32_t CodeSymbol(const std::string& name) const {
        for (const sim::CFirmwareSymbol& s : target_->Symbols().code)
            if (s.name == name) return s.address;
        ADD_FAILURE() << "no code symbol " << name;
        return 0;
    }

    // Runs to `cycle` in steps, as the engine does when it asks for the next event.
    void RunTo(uint64_t cycle) {
        while (target_->Cycle() < cycle) {
            const uint64_t next = std::min(target_->NextEventCycle(), cycle);
            target_->AdvanceTo(next);
        }
    }

    CRecorder recorder;

private:
    uint32_t Index(const std::string& name) const {
        for (uint32_t i = 0; i < facts_.signals.size(); ++i)
            if (facts_.signals[i].name == name) return i;
        ADD_FAILURE() << "no signal " << name;
        return 0;
    }
    CDeviceDescription device_;
    kdx::CDeviceFacts facts_;
    std::unique_ptr<sim::CSimavrTarget> target_;
};

}  // namespace pulsebook::test
