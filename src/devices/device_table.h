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

// The descriptor of a device index (nullptr outside the table).
const worksheet::DeviceKind* kind_of(int index);

}  // namespace devices
