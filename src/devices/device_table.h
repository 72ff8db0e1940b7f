// The twelve device kinds in menu order; device_index is the position here.
#pragma once

#include <iterator>
#include <string>
#include <string_view>

#include "devices/bjt.h"
#include "devices/darlington.h"
#include "devices/diode.h"
#include "devices/igbt.h"
#include "devices/jfet.h"
#include "devices/mosfet.h"
#include "devices/power_bjt.h"
#include "devices/power_mosfet.h"
#include "devices/scr.h"
#include "devices/sidac.h"
#include "devices/triac.h"
#include "devices/zener.h"
#include "worksheet/generator.h"

namespace devices {

// Each kind's device_index is its place here.
inline constexpr const worksheet::DeviceKind* kDeviceTable[] = {
    &kDiode,  &kZener,       &kBjt,  &kPowerBjt, &kDarlington, &kJfet,
    &kMosfet, &kPowerMosfet, &kIgbt, &kScr,      &kTriac,      &kSidac,
};
inline constexpr int kDeviceCount = static_cast<int>(std::size(kDeviceTable));

// The kind name of a device index ("" outside the table).
const char* kind_name(int index);

// The descriptor of a device index (nullptr outside the table).
const worksheet::DeviceKind* kind_of(int index);

// The kind's name as the command line and a saved worksheet write it:
// command_name(kPowerMosfet) -> "power-mosfet".
std::string command_name(const worksheet::DeviceKind& kind);

// The kind of that command name, exactly as command_name writes it
// (nullptr for any other text).
const worksheet::DeviceKind* kind_of_command_name(std::string_view name);

}  // namespace devices
