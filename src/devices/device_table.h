// The twelve device kinds in menu order; device_index is the position here.
#pragma once

#include "worksheet/generator.h"

namespace devices {

constexpr int kLastDevice = 11;
constexpr int kEntriesPerColumn = 6;
constexpr int kDeviceCount = 12;

struct DeviceEntry {
  const char* kind_name;              // "DIODE", "ZENER DIODE", ...
  const worksheet::DeviceKind* kind;  // its generator
};

extern const DeviceEntry kDeviceTable[kDeviceCount];

// The kind name of a device index ("" outside the table).
const char* kind_name(int index);

// Runs the generator of a device index; returns false when the kind has no
// generator yet.
bool run_device(int index);

}  // namespace devices
