// The power bipolar transistor: a three-terminal subcircuit of two parallel
// Gummel-Poon transistors of one model QPWR (areas 0.67 and 0.33), the
// smaller fed through the base resistor RBS.
#pragma once

#include "worksheet/generator.h"

namespace devices {

extern const worksheet::DeviceKind kPowerBjt;

}  // namespace devices
