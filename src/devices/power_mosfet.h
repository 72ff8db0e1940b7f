// The power MOSFET: a subcircuit around a MOS transistor (model DMOS, SPICE
// level 1 or 3) with drain, source and gate resistors, a gate-source
// capacitor, a nonlinear gate-drain capacitance network, a body diode (model
// DSUB) and an optional source lead inductance.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kPowerMosfet;

}  // namespace devices
