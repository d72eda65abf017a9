#pragma once
// What the KDX checker and the engine know of a device, from the device
// description the bench host is built from: the same facts the bench host
// serves through its stimulus controller.
#include "host/bench/device_file.h"
#include "kdx/device_facts.h"

namespace pulsebook {

kdx::CDeviceFacts DeviceFactsOf(const CDeviceDescription& device);

}  // namespace pulsebook
