#pragma once
// Firmware in simavr behind the simulation host (built where simavr is): the
// device file's simulator section as the target's configuration, and the
// targets of a run with a firmware.
#include <functional>
#include <memory>
#include <string>

#include "host/bench/device_file.h"
#include "kdx/device_facts.h"
#include "sim/simavr/simavr_target.h"

namespace pulsebook {

sim::CSimavrConfig SimavrConfigOf(const CSimulatorSection& section);

// For CSimRunOptions::makeTarget: every run gets a fresh simavr target with
// the firmware of `elfPath` in it, at cycle 0, and the run's facts get the
// firmware's symbols with their addresses. A firmware that does not load
// leaves a target with nothing to run (its StateText says so); load it once
// with CSimavrTarget::Load first to report why.
std::function<std::unique_ptr<sim::ITarget>(kdx::CDeviceFacts&)> FirmwareTargets(sim::CSimavrConfig config,
                                                                                 std::string elfPath);

}  // namespace pulsebook
